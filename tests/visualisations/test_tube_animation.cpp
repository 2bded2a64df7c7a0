/*
 * Steps the tube animation by hand, one call to advanceTubeAnimation per tick, and checks how
 * glow, odd balance and flicker phase move. The TubeAnimation passed in carries all progress from
 * one tick to the next, so the tests set a starting glow and then count or repeat calls.
 */
#include "visualisations/TubeAnimation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis
{
namespace
{

TEST (TubeAnimation, PoweredTubeRisesTowardsItsTarget)
{
    EngineParameters p; // the default preset
    TubeAnimation tube;
    tube.glow = 0.0f;
    advanceTubeAnimation (tube, p, 0.0f);

    // Worked through, level is about 0.498, n 0.724, total 0.9425 and target 0.628.
    const float level = std::pow (0.38f, 0.72f);
    const float n = 0.45f + 0.55f * level;
    const float total = 0.85f + 0.65f * 0.05f + 0.06f;
    const float target = 0.28f * 0.65f * total * n + 0.22f + 0.52f * level + 0.07f * 0.35f;
    // One tick covers a fifth of the way from 0 to the target, about 0.126. The balance moves 18%
    // of its way, from 0.15 to about 0.134.
    EXPECT_NEAR (tube.glow, 0.2f * target, 1e-6f);
    EXPECT_NEAR (tube.oddBalance, 0.15f + (0.06f / total - 0.15f) * 0.18f, 1e-6f);
    EXPECT_FALSE (tube.powerOff);
    EXPECT_FLOAT_EQ (tube.flickerPhase, 0.085f);
}

TEST (TubeAnimation, GlowNeverDropsBelowTheFloorWhilePowered)
{
    EngineParameters p;
    p.drive = 0.0f;
    p.mix = 0.0f;
    TubeAnimation tube;
    for (int i = 0; i < 300; ++i)
        advanceTubeAnimation (tube, p, 0.0f);
    EXPECT_NEAR (tube.glow, 0.1f, 1e-4f);
}

TEST (TubeAnimation, PowerOffFadesFromFullToExactlyZeroOnTheThirtySixthTick)
{
    EngineParameters p;
    p.bypassed = true;
    TubeAnimation tube;
    tube.glow = 1.0f;
    int ticks = 0;
    // The cap of 100 turns a glow that never reaches zero into a failed count instead of an
    // endless loop.
    while (tube.glow > 0.0f && ticks < 100)
    {
        advanceTubeAnimation (tube, p, 1.0f);
        ++ticks;
    }
    EXPECT_EQ (ticks, 36);
    EXPECT_TRUE (tube.powerOff);
}

TEST (TubeAnimation, OddHarmonicsPullTheBalanceAndFlickerWraps)
{
    EngineParameters p;
    p.h2 = p.h4 = 0.0f;
    p.h3 = 1.0f;
    TubeAnimation tube;
    for (int i = 0; i < 200; ++i)
    {
        advanceTubeAnimation (tube, p, 0.0f);
        ASSERT_GE (tube.flickerPhase, 0.0f);
        ASSERT_LE (tube.flickerPhase, 6.2831855f);
    }
    EXPECT_NEAR (tube.oddBalance, 1.0f, 1e-5f);
    // Without wrapping, 200 steps of 0.085 would reach 17, so a phase below 11 proves a wrap.
    EXPECT_LT (tube.flickerPhase, 200 * 0.085f - 6.0f); // wrapped at least once
}

} // namespace
} // namespace orvalis
