/*
 * Checks the small maths functions on their own, without an engine: the soft limiter, the harmonic
 * polynomials and their weights, the gain compensation and the filter designs. Expected values
 * come from closed formulas, or from a second call whose arguments are already within the limits.
 */
#include "FilterDesign.h"
#include "GainStage.h"
#include "HarmonicPolynomials.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis::test
{
namespace
{

TEST (SoftLimit, IsTheIdentityUpToTheKneeAndOddSymmetric)
{
    EXPECT_EQ (softLimit (0.97), 0.97);
    EXPECT_EQ (softLimit (-0.5), -0.5);
    for (double x = 0.0; x < 4.0; x += 0.01)
        ASSERT_EQ (softLimit (-x), -softLimit (x)) << x;
}

TEST (SoftLimit, IsContinuousWithSlopeOneAtTheKneeAndNeverExceedsOne)
{
    const double h = 1e-7;
    EXPECT_NEAR ((softLimit (0.97 + h) - softLimit (0.97)) / h, 1.0, 1e-5);
    // Carrying the last value along makes the loop prove that the curve never falls, beginning
    // with the step off the knee.
    double previous = softLimit (0.97);
    for (double x = 0.9701; x < 10.0; x += 0.0005)
    {
        const double y = softLimit (x);
        ASSERT_GE (y, previous) << x;
        ASSERT_LE (y, 1.0) << x;
        previous = y;
    }
    // Close to 1 well above the knee (in double precision it reaches 1.0 exactly
    // from about 1.49 on).
    EXPECT_NEAR (softLimit (-2.0), -1.0, 1e-12);
}

TEST (ChebyshevPolynomials, EachTurnsAFullScaleSineIntoOneUnitHarmonic)
{
    double (*const polynomials[]) (double) = { chebyshevP2, chebyshevP3, chebyshevP4, chebyshevP5 };
    // The sine fits exactly 10 cycles into the buffer, so harmonic k has 10k whole cycles and none
    // leaks into another's measurement. Passing the length as the rate makes frequencies count
    // cycles per buffer.
    const std::size_t length = 4800;
    for (int order = 2; order <= 5; ++order)
    {
        std::vector<double> y (length);
        for (std::size_t n = 0; n < length; ++n)
            y[n] = polynomials[order - 2](std::sin (2.0 * pi * 10.0 * static_cast<double> (n) / length));

        for (int k = 1; k <= 6; ++k)
        {
            const double expected = k == order ? 1.0 : 0.0;
            EXPECT_NEAR (toneAmplitude (y, 0, length, 10.0 * k, length), expected, 1e-9)
                << "P" << order << " harmonic " << k;
        }
    }
}

TEST (HarmonicWeights, ScaleWithTheSquareOfTheClampedDrive)
{
    const auto full = harmonicWeights (1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_DOUBLE_EQ (full.w2, 0.36);
    EXPECT_DOUBLE_EQ (full.w3, 0.3);
    EXPECT_DOUBLE_EQ (full.w4, 0.22);
    EXPECT_DOUBLE_EQ (full.w5, 0.18);

    // Half drive squares to 0.25, so w2 is 0.36 * 0.25 = 0.09, and h3 at 0.5 gives w3 = 0.3 * 0.25
    // * 0.5 = 0.0375.
    const auto half = harmonicWeights (0.5f, 1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_DOUBLE_EQ (half.w2, 0.09);
    EXPECT_DOUBLE_EQ (half.w3, 0.0375);
    EXPECT_DOUBLE_EQ (half.w4, 0.0);

    const auto over = harmonicWeights (3.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_DOUBLE_EQ (over.w2, full.w2);
    // Squaring -1 would give full weight, so the zero shows that the drive is clamped before it is
    // squared.
    EXPECT_DOUBLE_EQ (harmonicWeights (-1.0f, 1.0f, 1.0f, 1.0f, 1.0f).w2, 0.0);
}

TEST (AutoGainFactor, RestoresTheRmsOfTheStrongestSetting)
{
    EXPECT_DOUBLE_EQ (autoGainFactor (0, 0, 0, 0), 1.0);
    // The squared weights add up to 0.3004, and 1 / sqrt (1.3004) is about 0.877, or -1.14 dB.
    EXPECT_NEAR (toDecibels (autoGainFactor (0.36, 0.3, 0.22, 0.18)), -1.14, 0.01);
}

TEST (FilterDesign, DegenerateRatesAndFrequenciesStayUsable)
{
    Biquad b;
    // A value the design must overwrite: a rate of zero yields a filter that passes its input
    // unchanged, not leftover coefficients.
    b.b0 = 5.0;
    designLowPass (b, 0.0, 1000.0, butterworthQ);
    EXPECT_EQ (b.b0, 1.0);
    EXPECT_EQ (b.a1, 0.0);

    EXPECT_EQ (onePoleCoefficient (0.0, 4200.0), 1.0);
    EXPECT_EQ (onePoleCoefficient (48000.0, 0.0), 1.0);
    EXPECT_EQ (dcBlockerPole (-5.0, 10.0), 0.995);
    EXPECT_EQ (onePoleCoefficient (8000.0, 4200.0), onePoleCoefficient (8000.0, 3600.0));
    EXPECT_EQ (dcBlockerPole (100.0, 10.0), dcBlockerPole (100.0, 5.0));

    // A corner above the Nyquist frequency is pulled down to 0.45 of the rate:
    // the filter stays stable and still low-passes.
    designLowPass (b, 8000.0, 6000.0, 0.01);
    Biquad reference;
    // The reference differs in Q as well as in corner, so equal coefficients show that a Q of 0.01
    // is raised to 0.1.
    designLowPass (reference, 8000.0, 3600.0, 0.1);
    EXPECT_EQ (b.b0, reference.b0);
    EXPECT_EQ (b.a2, reference.a2);
    EXPECT_LT (std::abs (b.a2), 1.0);
}

TEST (FilterDesign, ButterworthLowAndHighPassAreThreeDecibelsDownAtTheCorner)
{
    for (const bool high : { false, true })
    {
        Biquad b;
        if (high)
            designHighPass (b, 48000.0, 800.0, butterworthQ);
        else
            designLowPass (b, 48000.0, 800.0, butterworthQ);

        std::vector<double> y (48000);
        for (std::size_t n = 0; n < y.size(); ++n)
            y[n] = b.process (std::sin (2.0 * pi * 800.0 * static_cast<double> (n) / 48000.0));
        // The gain of these designs at the corner equals Q, and 1 / sqrt (2) is -3.01 dB. The
        // measured half holds 400 whole cycles.
        EXPECT_NEAR (toDecibels (toneAmplitude (y, 24000, 24000, 800.0, 48000.0)), -3.01, 0.01);
    }
}

} // namespace
} // namespace orvalis::test
