#include "EngineTestSupport.h"
#include "FilterDesign.h"
#include "SignalMeasure.h"
#include "TubeEq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvalis::test
{
namespace
{

double gainDbAt (Biquad filter, double frequency, double rate = testRate)
{
    const auto length = static_cast<std::size_t> (rate);
    const auto in = makeSine (frequency, 1.0, rate, length);
    std::vector<double> out (length);
    for (std::size_t n = 0; n < length; ++n)
        out[n] = filter.process (in[n]);
    return toDecibels (toneAmplitude (out, length / 2, length / 2, frequency, rate));
}

class TubeEqAmount : public ::testing::TestWithParam<double>
{
};

TEST_P (TubeEqAmount, ShelvesReachTheirPlateausAndHalfOfThemAtTheCorners)
{
    const double amount = GetParam();
    const auto d = designTubeEq (testRate, amount);
    const double plateau = 3.5 * amount;

    EXPECT_NEAR (gainDbAt (d.lowShelf, 10.0), plateau, 0.02 * plateau);
    EXPECT_NEAR (gainDbAt (d.lowShelf, 130.0), plateau / 2.0, 0.05 * plateau);
    EXPECT_NEAR (gainDbAt (d.lowShelf, 5000.0), 0.0, 0.01 * plateau);

    EXPECT_NEAR (gainDbAt (d.highShelf, 23000.0), -plateau, 0.03 * plateau);
    EXPECT_NEAR (gainDbAt (d.highShelf, 8000.0), -plateau / 2.0, 0.05 * plateau);
    EXPECT_NEAR (gainDbAt (d.highShelf, 200.0), 0.0, 0.01 * plateau);
}

INSTANTIATE_TEST_SUITE_P (Amounts, TubeEqAmount, ::testing::Values (0.04, 0.35, 1.0));

TEST (TubeEq, RumbleFilterOnlyAboveAmountFiveHundredths)
{
    EXPECT_LT (gainDbAt (designTubeEq (testRate, 0.35).rumble, 10.0), -10.0);
    EXPECT_NEAR (gainDbAt (designTubeEq (testRate, 0.35).rumble, 1000.0), 0.0, 0.01);
    EXPECT_NEAR (gainDbAt (designTubeEq (testRate, 0.04).rumble, 10.0), 0.0, 1e-6);
}

TEST (TubeEq, HighShelfCornerMovesDownAtLowRates)
{
    const double rate = 16000.0;
    const auto d = designTubeEq (rate, 1.0);
    EXPECT_NEAR (gainDbAt (d.highShelf, 7200.0, rate), -1.75, 0.1);
}

// The engine applies the voicing to its whole output, scaled by the mix.
TEST (TubeEq, EngineAppliesTheVoicingWithWarmthTimesMix)
{
    auto p = neutralParameters();
    p.tubeEq = true;
    p.warmth = 1.0f;
    p.mix = 0.5f;
    const std::size_t length = 48000;
    auto measure = [&] (double f)
    {
        const auto out = processMono (p, makeSine (f, 0.25, testRate, length));
        return toDecibels (toneAmplitude (out, length / 2, length / 2, f, testRate) / 0.25);
    };
    EXPECT_NEAR (measure (130.0), 3.5 * 0.5 / 2.0, 0.15);
    EXPECT_NEAR (measure (8000.0), -3.5 * 0.5 / 2.0, 0.15);
    EXPECT_NEAR (measure (20000.0), -3.5 * 0.5, 0.15);
    EXPECT_LT (measure (8.0), -10.0);
}

TEST (TubeEq, OffOrAtMixZeroTheEngineIsIdentity)
{
    auto p = neutralParameters();
    p.warmth = 1.0f;
    const auto in = makeNoise (0.2, 20000, 7);
    EXPECT_EQ (processMono (p, in), in);
    p.tubeEq = true;
    p.mix = 0.0f;
    EXPECT_EQ (processMono (p, in), in);
}

// The engine fades the rumble filter in and out around amount 0.05 instead of
// switching it; once the fade is over it is fully in or fully out. Warmth
// moves from the first value to the second half-way through.
struct RumbleCase
{
    float fromWarmth, toWarmth;
    double expected10HzDb; // after the change has settled
    double tolerance;
};

class EngineRumble : public ::testing::TestWithParam<RumbleCase>
{
};

TEST_P (EngineRumble, IsFullyInAboveAmountFiveHundredthsAndFullyOutBelow)
{
    const auto& c = GetParam();
    auto p = neutralParameters();
    p.tubeEq = true;
    p.warmth = c.fromWarmth;
    HarmonicEngine engine;
    engine.setParameters (p);
    engine.prepare (testRate, 1);

    const std::size_t half = 96000;
    const auto in = makeSine (10.0, 0.25, testRate, 2 * half);
    std::vector<std::vector<float>> first { std::vector<float> (in.begin(), in.begin() + half) };
    std::vector<std::vector<float>> second { std::vector<float> (in.begin() + half, in.end()) };
    runBlocks (engine, first, 512);
    p.warmth = c.toWarmth;
    engine.setParameters (p);
    runBlocks (engine, second, 512);

    const double level = toDecibels (toneAmplitude (second.front(), half / 2, half / 2, 10.0, testRate) / 0.25);
    EXPECT_NEAR (level, c.expected10HzDb, c.tolerance);
}

// At 10 Hz the low shelf gives its plateau, +3.5 dB * amount; the 20 Hz
// Butterworth high-pass takes 12.30 dB off.
INSTANTIATE_TEST_SUITE_P (Changes, EngineRumble,
                          ::testing::Values (RumbleCase { 0.35f, 0.04f, 3.5 * 0.04, 0.02 },
                                             RumbleCase { 0.04f, 0.35f, 3.5 * 0.35 - 12.30, 0.15 },
                                             RumbleCase { 0.04f, 0.045f, 3.5 * 0.045, 0.02 },
                                             RumbleCase { 1.0f, 0.0f, 0.0, 1e-4 }));

// However a change of warmth falls on the blocks and the EQ's update points,
// once the glide is over the shelves rest on the design of the amount set, as
// an engine that had that amount from the start has them: a render must not
// depend on when in a block a preset or a gesture arrived.
TEST (TubeEq, AfterAGlideTheShelvesRestOnTheAmountSet)
{
    auto p = neutralParameters();
    p.tubeEq = true;
    p.warmth = 0.25f;
    const std::size_t length = 96000, tail = 24000;
    auto in = makeNoise (0.3, length, 11);
    const auto settled = processMono (p, in);

    for (const int changeAt : { 0, 7, 300, 4100 })
    {
        p.warmth = 0.35f;
        HarmonicEngine engine;
        engine.setParameters (p);
        engine.prepare (testRate, 1);
        std::vector<std::vector<float>> before { std::vector<float> (in.begin(), in.begin() + changeAt) };
        std::vector<std::vector<float>> after { std::vector<float> (in.begin() + changeAt, in.end()) };
        runBlocks (engine, before, 512);
        p.warmth = 0.25f;
        engine.setParameters (p);
        runBlocks (engine, after, 512);

        double largest = 0.0;
        for (std::size_t n = length - tail; n < length; ++n)
            largest = std::max (largest,
                                std::abs (static_cast<double> (after.front()[n - static_cast<std::size_t> (changeAt)])
                                          - static_cast<double> (settled[n])));
        EXPECT_LT (largest, 1e-7) << "warmth changed at sample " << changeAt;
    }
}

} // namespace
} // namespace orvalis::test
