// Switching oversampling or the Anti-IMD mode while a tone plays: the
// harmonics go on at their level through the switch instead of dropping out
// while a cold path warms up, and a later switch never resumes stale memories.
#include "EngineTestSupport.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace orvalis::test
{
namespace
{

constexpr double toneHz = 110.0;
constexpr int block = 480;
constexpr std::size_t changeAt = 48000;
constexpr std::size_t total = 96000;
constexpr std::size_t window = 2400; // 50 ms: the harmonics stay clear of the tone

struct SwitchCase
{
    const char* name;
    bool fromOversampled, fromAntiImd;
    bool toOversampled, toAntiImd;
};

EngineParameters colour (bool oversample4x, bool antiImd)
{
    auto p = neutralParameters();
    p.drive = 0.6f;
    p.h2 = 1.0f;
    p.h3 = 0.6f;
    p.oversample4x = oversample4x;
    p.antiImd = antiImd;
    return p;
}

// Runs the tone, switching from the first to the second setting at changeAt.
std::vector<float> render (const EngineParameters& before, const EngineParameters& after)
{
    HarmonicEngine engine;
    engine.setParameters (before);
    engine.prepare (testRate, 1);
    std::vector<std::vector<float>> head { makeSine (toneHz, 0.5, testRate, total) };
    std::vector<std::vector<float>> tail { std::vector<float> (head.front().begin() + changeAt, head.front().end()) };
    head.front().resize (changeAt);
    runBlocks (engine, head, block);
    engine.setParameters (after);
    runBlocks (engine, tail, block);
    head.front().insert (head.front().end(), tail.front().begin(), tail.front().end());
    return head.front();
}

class PathSwitch : public ::testing::TestWithParam<SwitchCase>
{
};

// Once the fade is over, every 50 ms window holds each harmonic between the
// levels of the old and the new setting. Entering the Anti-IMD mode the band
// envelopes start at the full-band level and settle to their own, which keeps
// the harmonics up to about 2 dB low for the first 100 ms; a path that started
// cold would leave them 30 dB low for that long. (While a fade runs,
// the two paths' harmonics differ in phase, so their blend dips briefly.)
TEST_P (PathSwitch, HarmonicsAreBackAtTheirLevelAsSoonAsTheFadeEnds)
{
    const auto& c = GetParam();
    const auto from = colour (c.fromOversampled, c.fromAntiImd);
    const auto to = colour (c.toOversampled, c.toAntiImd);
    const auto switched = render (from, to);
    const auto steadyOld = render (from, from);
    const auto steadyNew = render (to, to);

    constexpr std::size_t longestFade = 1440; // three 10 ms stages
    for (const int order : { 2, 3 })
    {
        const double f = order * toneHz;
        double lowest = 1e9, highest = -1e9;
        for (std::size_t start = changeAt + longestFade; start + window <= total; start += window / 2)
        {
            const double level = toDecibels (toneAmplitude (switched, start, window, f, testRate));
            const double a = toDecibels (toneAmplitude (steadyOld, start, window, f, testRate));
            const double b = toDecibels (toneAmplitude (steadyNew, start, window, f, testRate));
            lowest = std::min (lowest, level - std::min (a, b));
            highest = std::max (highest, level - std::max (a, b));
            EXPECT_GE (level, std::min (a, b) - 2.5) << c.name << ", harmonic " << order << " at sample " << start;
            EXPECT_LE (level, std::max (a, b) + 1.0) << c.name << ", harmonic " << order << " at sample " << start;
        }
        std::printf ("[ figure ] %s, harmonic %d after the fade: at most %.2f dB below the lower, %.2f dB above the "
                     "higher steady level\n",
                     c.name, order, -lowest, highest);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, PathSwitch,
                          ::testing::Values (SwitchCase { "AntiImdOn", false, false, false, true },
                                             SwitchCase { "AntiImdOff", false, true, false, false },
                                             SwitchCase { "AntiImdOnOversampled", true, false, true, true },
                                             SwitchCase { "OversamplingOn", false, true, true, true },
                                             SwitchCase { "OversamplingOff", true, true, false, true },
                                             SwitchCase { "OversamplingOffFullBand", true, false, false, false },
                                             SwitchCase { "BothAtOnce", false, false, true, true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A path that was switched away from is cleared: switching back later gives
// exactly what a path fresh from prepare gives after the same switch, however
// different the audio was that ran through it before.
TEST (PathSwitch, ALaterSwitchNeverResumesStaleMemories)
{
    const auto on = colour (true, true);
    const auto off = colour (false, false);

    const auto run = [&] (float loudness)
    {
        HarmonicEngine engine;
        engine.setParameters (on);
        engine.prepare (testRate, 1);
        std::vector<std::vector<float>> s { makeSine (toneHz, loudness, testRate, 24000) };
        runBlocks (engine, s, block);
        // The switch away fades while that tone still plays, so the paths
        // left behind hold memories of it.
        engine.setParameters (off);
        s.front() = makeSine (toneHz, loudness, testRate, 4800);
        runBlocks (engine, s, block);
        s.front() = makeSine (toneHz, 0.5, testRate, 96000);
        runBlocks (engine, s, block);
        engine.setParameters (on);
        s.front() = makeSine (toneHz, 0.5, testRate, 9600);
        runBlocks (engine, s, block);
        return s.front();
    };

    // Only the last 9600 samples are compared; the 4x path and the Anti-IMD
    // bands saw a loud or a quiet tone before they were switched off.
    const auto afterLoud = run (0.9f);
    const auto afterQuiet = run (0.05f);
    double largest = 0.0;
    for (std::size_t n = 0; n < afterLoud.size(); ++n)
        largest = std::max (largest, static_cast<double> (std::abs (afterLoud[n] - afterQuiet[n])));
    EXPECT_LT (largest, 1e-6);
}

} // namespace
} // namespace orvalis::test
