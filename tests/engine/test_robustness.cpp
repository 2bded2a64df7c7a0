/*
 * Feeds the engine hostile or unusual input and calls, and compares the result with a plain run
 * that should match it. Nearly all comparisons are exact, since two runs that do the same
 * arithmetic in the same order must agree in every bit. The parameterised tests repeat over
 * several switch settings, while the rest fix one setting and test the calling contract: empty
 * blocks, surplus channels, missing preparation and values out of range. Engines get their
 * parameters before prepare, so a run starts on its targets.
 */
#include "EngineTestSupport.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace orvalis::test
{
namespace
{

struct SwitchCase
{
    bool oversample4x;
    bool antiImd;
    bool tubeEq;
};

// Keeps all four harmonics, the drive and the warmth above zero, so a fault in one of those parts
// can reach the output; parameters not set here stay at their defaults.
EngineParameters fullColour (const SwitchCase& c)
{
    EngineParameters p;
    p.drive = 0.8f;
    p.h2 = 0.7f;
    p.h3 = 0.6f;
    p.h4 = 0.5f;
    p.h5 = 0.4f;
    p.warmth = 0.6f;
    p.oversample4x = c.oversample4x;
    p.antiImd = c.antiImd;
    p.tubeEq = c.tubeEq;
    return p;
}

class EverySwitch : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P (EverySwitch, InvalidSamplesActLikeZerosAndPoisonNothing)
{
    const auto p = fullColour (GetParam());
    auto in = makeNoise (0.3, 12000, 11);
    auto zeroed = in;
    // Finite magnitudes beyond +120 dBFS are no signal either.
    const std::size_t bad[] = { 100, 5000, 5001, 9000, 9500, 9501 };
    // The values pair with the positions by index. Positions 5000 and 5001 put opposite infinities
    // side by side, and the last value, -2.0e6, is finite but about +126 dBFS.
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::max(),       -2.0e6f };
    for (int k = 0; k < 6; ++k)
    {
        in[bad[k]] = values[k];
        zeroed[bad[k]] = 0.0f;
    }

    const auto out = processMono (p, in);
    // Matching the zeroed run to the end means the bad samples are replaced before they reach any
    // filter memory; a NaN let into a recursive filter would stay there.
    EXPECT_EQ (out, processMono (p, zeroed));
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
}

TEST_P (EverySwitch, LoudButPlausibleInputIsProcessedNotDropped)
{
    // +100 dBFS is absurd for audio yet below the validity limit: the dry
    // path must carry it, not replace it by silence.
    auto p = fullColour (GetParam());
    p.mix = 0.0f;
    std::vector<float> in (4000, 0.0f);
    std::fill (in.begin() + 2000, in.begin() + 2200, 1.0e5f);
    const auto out = processMono (p, in);
    double peak = 0.0;
    for (float v : out)
        peak = std::max (peak, static_cast<double> (std::abs (v)));
    // The threshold lies 20 dB under the 1.0e5 burst, which leaves room for filtering but not for
    // a dropped signal.
    EXPECT_GT (peak, 1.0e4);
}

TEST_P (EverySwitch, InvalidSampleInSilenceGivesZero)
{
    std::vector<float> in (2000, 0.0f);
    in[1000] = std::numeric_limits<float>::quiet_NaN();
    const auto out = processMono (fullColour (GetParam()), in);
    EXPECT_EQ (out, std::vector<float> (2000, 0.0f));
}

TEST_P (EverySwitch, SilenceAfterALoudPassageDecaysToExactZeros)
{
    auto in = makeNoise (0.5, 24000, 5);
    // Adds 240000 zeros after 24000 samples of noise. Only the last 48000 are checked, so the
    // tails have 192000 samples to die away.
    in.resize (24000 + 5 * 48000, 0.0f);
    const auto out = processMono (fullColour (GetParam()), in);
    // A recursive filter's tail only shrinks towards zero, so asking for exact zeros also rules
    // out a tiny residue that never ends.
    for (std::size_t n = out.size() - 48000; n < out.size(); ++n)
        ASSERT_EQ (out[n], 0.0f) << "at " << n;
}

TEST_P (EverySwitch, RandomBlockSizesGiveTheSameOutputAsOneLongBlock)
{
    const auto p = fullColour (GetParam());
    const std::size_t length = 60000;
    std::vector<std::vector<float>> whole { makeNoise (0.3, length, 1), makeNoise (0.3, length, 2) };
    auto pieces = whole;

    HarmonicEngine a, b;
    for (auto* e : { &a, &b })
    {
        e->setParameters (p);
        e->prepare (testRate, 2);
    }
    runBlocks (a, whole, static_cast<int> (length));

    // The fixed seed repeats the same block sizes from run to run, so a failure can be reproduced
    // with the same standard library.
    std::mt19937 rng (99);
    std::uniform_int_distribution<int> size (1, 8192);
    std::size_t start = 0;
    while (start < length)
    {
        const int n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (size (rng)), length - start));
        float* ptrs[] = { pieces[0].data() + start, pieces[1].data() + start };
        // Setting unchanged parameters before every block must not restart a glide or a fade,
        // because the single long run sets them only once.
        b.setParameters (p);
        b.process (ptrs, 2, n, nullptr);
        start += static_cast<std::size_t> (n);
    }
    EXPECT_EQ (whole, pieces);
}

// Four of the eight combinations are enough for any two switches to meet in all four on/off
// pairings.
INSTANTIATE_TEST_SUITE_P (Switches, EverySwitch,
                          ::testing::Values (SwitchCase { false, false, false }, SwitchCase { false, true, true },
                                             SwitchCase { true, false, true }, SwitchCase { true, true, false }));

TEST (Robustness, BlockOfZeroSamplesChangesNothingButStillTakesTheTargets)
{
    auto p = fullColour ({ false, false, true });
    const auto in = makeNoise (0.3, 4096, 4);

    HarmonicEngine plain, withEmpty;
    for (auto* e : { &plain, &withEmpty })
    {
        e->setParameters (p);
        e->prepare (testRate, 1);
    }
    std::vector<std::vector<float>> a { in }, b { in };
    runBlocks (plain, a, 512);

    float sample = 0.25f;
    float* ptr[] = { &sample };
    withEmpty.process (ptr, 1, 0, nullptr);
    EXPECT_EQ (sample, 0.25f);
    runBlocks (withEmpty, b, 512);
    // The empty block came before the first real one, so equality shows that it advanced no
    // filter, smoother or fade.
    EXPECT_EQ (a, b);

    p.oversample4x = true;
    withEmpty.setParameters (p);
    withEmpty.process (ptr, 1, 0, nullptr);
    EXPECT_EQ (withEmpty.getLatencySamples(), 5);
}

TEST (Robustness, ChannelsBeyondThePreparedOnesAreLeftAlone)
{
    const auto p = fullColour ({ true, true, true });
    HarmonicEngine engine;
    engine.setParameters (p);
    engine.prepare (testRate, 1);
    const auto in = makeNoise (0.3, 2048, 8);
    std::vector<std::vector<float>> s { in, in, in };
    runBlocks (engine, s, 256);
    // Shows that the engine did run on the prepared channel; otherwise the two checks below would
    // pass for an engine that does nothing.
    EXPECT_NE (s[0], in);
    EXPECT_EQ (s[1], in);
    EXPECT_EQ (s[2], in);
}

TEST (Robustness, MonoMatchesEachChannelOfAStereoRun)
{
    const auto p = fullColour ({ true, true, true });
    // Different noise and levels on the two sides make any leak or swap between channels visible
    // against the mono runs.
    const auto left = makeNoise (0.3, 8192, 21);
    const auto right = makeNoise (0.2, 8192, 22);

    HarmonicEngine stereo;
    stereo.setParameters (p);
    stereo.prepare (testRate, 2);
    std::vector<std::vector<float>> s { left, right };
    runBlocks (stereo, s, 300);

    EXPECT_EQ (processMono (p, left, 300), s[0]);
    EXPECT_EQ (processMono (p, right, 300), s[1]);
}

TEST (Robustness, NothingHappensBeforePrepareOrWithoutChannels)
{
    HarmonicEngine engine;
    float sample = 0.5f;
    float* ptr[] = { &sample };
    engine.process (ptr, 1, 1, nullptr);
    EXPECT_EQ (sample, 0.5f);

    engine.prepare (testRate, 1);
    // The engine is prepared by now, so the null channel array and the channel count of zero must
    // each be caught on their own.
    engine.process (nullptr, 1, 1, nullptr);
    engine.process (ptr, 0, 1, nullptr);
    EXPECT_EQ (sample, 0.5f);
}

TEST (Robustness, OutOfRangeParametersAreClamped)
{
    auto wild = fullColour ({ false, false, true });
    wild.drive = 7.0f;
    wild.h2 = -3.0f;
    wild.h3 = 2.0f;
    wild.mix = 1.5f;
    // NaN compares false with everything, so a clamp made of plain comparisons may let it through;
    // here it must end up as 0.
    wild.warmth = std::numeric_limits<float>::quiet_NaN();
    wild.outputGainDb = 40.0f;

    auto tame = wild;
    tame.drive = 1.0f;
    tame.h2 = 0.0f;
    tame.h3 = 1.0f;
    tame.mix = 1.0f;
    tame.warmth = 0.0f;
    tame.outputGainDb = 12.0f;

    const auto in = makeNoise (0.1, 8192, 30);
    EXPECT_EQ (processMono (wild, in), processMono (tame, in));
}

TEST (Robustness, NonPositiveRateAndChannelCountFallBackToDefaults)
{
    const auto p = fullColour ({ true, false, true });
    const auto in = makeNoise (0.2, 4096, 31);
    HarmonicEngine engine;
    engine.setParameters (p);
    // The rate falls back to 48000 and the channel count to at least one, as the comparison with a
    // regular 48000 Hz mono run requires.
    engine.prepare (-1.0, 0);
    std::vector<std::vector<float>> s { in };
    runBlocks (engine, s, 512);
    EXPECT_EQ (s.front(), processMono (p, in, 512, nullptr, 48000.0));
}

} // namespace
} // namespace orvalis::test
