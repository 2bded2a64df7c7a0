/*
 * Feeds plain numbers to the functions behind the editor's meters, read-outs and logo lamp,
 * without opening an editor. The ballistics take the old value and return the next one, so a test
 * plays a run of ticks by passing each result back in.
 */
#include "editor/EditorDynamics.h"
#include "editor/ReadoutText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis
{
namespace
{

float dbfs (float decibels) { return std::pow (10.0f, decibels / 20.0f); }

TEST (EditorMeterScale, SegmentCountsAcrossTheRange)
{
    struct Case
    {
        float level;
        int lit;
    };
    const Case cases[] = {
        { 1.0f, 13 },  // 0 dBFS leaves the top red segment dark
        { 1.12f, 14 }, // about +0.98 dBFS: all fourteen light from +0.964 dBFS up
        { dbfs (0.9f), 13 },  { 2.0f, 14 },    { 0.002f, 0 }, // about -54 dBFS
        { dbfs (-54.0f), 0 }, { 0.00001f, 0 }, { 0.0f, 0 },   { -0.5f, 0 }, { dbfs (-12.0f), 10 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (litMeterSegments (c.level), c.lit) << c.level;
}

TEST (EditorReadouts, OutputTrimShowsASignOnlyAboveZero)
{
    EXPECT_EQ (outputGainReadout (0.1f), "+0.1 dB");
    EXPECT_EQ (outputGainReadout (0.0f), "0.0 dB");
    EXPECT_EQ (outputGainReadout (-12.0f), "-12.0 dB");
    EXPECT_EQ (outputGainReadout (1.5f), "+1.5 dB");
    EXPECT_EQ (outputGainReadout (-3.0f), "-3.0 dB");
    EXPECT_EQ (outputGainReadout (12.0f), "+12.0 dB");
}

TEST (EditorReadouts, PercentagesAndAmountsRoundHalvesToEven)
{
    EXPECT_EQ (harmonicReadout (0.85f), "85");
    // 0.125 is exact in binary, so this is a true tie: 12.5 goes to the even 12, where rounding
    // halves up would give 13.
    EXPECT_EQ (harmonicReadout (0.125f), "12");
    EXPECT_EQ (harmonicReadout (0.0f), "0");
    EXPECT_EQ (percentReadout (0.38f), "38%");
    EXPECT_EQ (percentReadout (1.0f), "100%");
}

TEST (EditorReadouts, WarmthReadsOffWithoutTheTubeEq)
{
    EngineParameters p;
    p.warmth = 0.35f;
    EXPECT_EQ (warmthReadout (p), "35%");
    p.tubeEq = false;
    EXPECT_EQ (warmthReadout (p), "OFF");
}

TEST (EditorBallistics, PeaksRiseFastAndFallSlowly)
{
    // A rise covers 65% of the gap in one call, while a fall from 1 to 0 covers only 14% and
    // leaves 0.86.
    EXPECT_FLOAT_EQ (followPeak (0.0f, 1.0f), 0.65f);
    EXPECT_FLOAT_EQ (followPeak (1.0f, 0.0f), 0.86f);
    EXPECT_FLOAT_EQ (followPeak (0.5f, 0.5f), 0.5f);
}

TEST (EditorLogoLamp, FollowsDriveAndOutputWithinItsLimits)
{
    EngineParameters p;
    p.drive = 1.0f;
    float lamp = 0.35f;
    lamp = nextLampLevel (lamp, p, 0.0f);
    // One call moves the lamp 18% of the way to its target, here 0.75: 0.35 + 0.4 x 0.18 = 0.422.
    EXPECT_NEAR (lamp, 0.35f + (0.75f - 0.35f) * 0.18f, 1e-6f);

    for (int i = 0; i < 200; ++i)
        lamp = nextLampLevel (lamp, p, 2.0f);
    EXPECT_NEAR (lamp, 1.0f, 1e-5f); // target clamped to 1

    p.drive = 0.0f;
    for (int i = 0; i < 200; ++i)
        lamp = nextLampLevel (lamp, p, 0.0f);
    EXPECT_NEAR (lamp, 0.3f, 1e-5f);
}

TEST (EditorLogoLamp, PowerOffReachesExactlyZeroOnTheTwentySecondTick)
{
    EngineParameters p;
    p.bypassed = true;
    float lamp = 0.35f;
    int ticks = 0;
    while (lamp > 0.0f && ticks < 100)
    {
        lamp = nextLampLevel (lamp, p, 0.8f);
        ++ticks;
    }
    // Steps of 18% alone would still leave about 0.0044 after 22 ticks, so an exact zero needs a
    // cut-off near the end. The limit of 100 in the loop stops a lamp that never gets there from
    // hanging the test.
    EXPECT_EQ (ticks, 22);
    EXPECT_EQ (lamp, 0.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (lamp = nextLampLevel (lamp, p, 0.8f), 0.0f);
}

} // namespace
} // namespace orvalis
