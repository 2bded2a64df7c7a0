/*
 * Pins the input-to-output curve that evaluateTransferCurve derives from drive, harmonic amounts,
 * mix, auto gain and bypass, and the label and colour chosen from the same settings. The expected
 * numbers are worked by hand from the harmonic terms, with softLimit applied where the ends of the
 * curve reach it. Each test builds its settings through one helper and then changes single fields,
 * so nothing carries over between tests.
 */
#include "engine/GainStage.h"
#include "engine/HarmonicPolynomials.h"
#include "style/Palette.h"
#include "visualisations/SpectrumAndCurveDisplay.h"
#include "visualisations/TransferCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace orvalis
{
namespace
{

// Auto gain is switched off so that expected values are the plain sum of input and harmonics,
// without a level correction. A test that wants the correction turns it back on.
EngineParameters amounts (float drive, float h2, float h3, float h4, float h5, float mix)
{
    EngineParameters p;
    p.drive = drive;
    p.h2 = h2;
    p.h3 = h3;
    p.h4 = h4;
    p.h5 = h5;
    p.mix = mix;
    p.autoGain = false;
    return p;
}

TEST (TransferCurve, PureSecondHarmonicBendsTheNegativeHalfUp)
{
    auto p = amounts (1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // A full second harmonic adds 0.72 at x = 1, so 1.72 goes into the limiter, which brings it to
    // within 0.001 of 1.
    EXPECT_NEAR (evaluateTransferCurve (1.0, p), softLimit (1.72), 1e-12);
    EXPECT_NEAR (evaluateTransferCurve (1.0, p), 1.0, 1e-3);
    EXPECT_EQ (evaluateTransferCurve (0.0, p), 0.0);
    // The even term has the same sign at both ends: -1 + 0.72 = -0.28. That is small enough for
    // the limiter to leave it alone within the tolerance.
    EXPECT_NEAR (evaluateTransferCurve (-1.0, p), -0.28, 1e-6);

    p.autoGain = true;
    // Auto gain divides by the root of 1 plus the squared harmonic level, about 1.063 here, so
    // -0.28 becomes about -0.263.
    EXPECT_NEAR (evaluateTransferCurve (-1.0, p), -0.28 / std::sqrt (1.0 + 0.36 * 0.36), 1e-6);
}

TEST (TransferCurve, PureThirdHarmonicIsSymmetricAndCompressive)
{
    const auto p = amounts (1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    // The third harmonic subtracts 0.3 (4x^3 - 3x): at x = 1 that is 1 - 0.3 = 0.7, and at x = 0.5
    // it is 0.5 + 0.3 = 0.8. The term is odd, so negative inputs mirror these values.
    EXPECT_NEAR (evaluateTransferCurve (1.0, p), 0.7, 1e-6);
    EXPECT_NEAR (evaluateTransferCurve (-1.0, p), -0.7, 1e-6);
    EXPECT_NEAR (evaluateTransferCurve (0.5, p), 0.8, 1e-6);
    EXPECT_NEAR (evaluateTransferCurve (-0.5, p), -0.8, 1e-6);
}

TEST (TransferCurve, ZeroDriveStillSoftLimitsTheEnds)
{
    const auto p = amounts (0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    // With no drive the harmonic amounts drop out and only the limiter is left. It pulls the ends
    // below 1 but passes 0.5 through exactly, as the last check shows.
    EXPECT_EQ (evaluateTransferCurve (1.0, p), softLimit (1.0));
    EXPECT_LT (evaluateTransferCurve (1.0, p), 1.0);
    EXPECT_EQ (evaluateTransferCurve (-1.0, p), -softLimit (1.0));
    EXPECT_EQ (evaluateTransferCurve (0.5, p), 0.5);
}

TEST (TransferCurve, MixBlendsTowardsTheIdentityAndInputIsClamped)
{
    auto p = amounts (1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f);
    // Half mix lands midway between the input 0.5 and the fully shaped 0.8.
    EXPECT_NEAR (evaluateTransferCurve (0.5, p), 0.65, 1e-6);
    EXPECT_NEAR (evaluateTransferCurve (3.0, p), evaluateTransferCurve (1.0, p), 1e-12);

    p.mix = 0.0f;
    EXPECT_EQ (evaluateTransferCurve (0.3, p), 0.3);
}

TEST (TransferCurve, PowerOffIsTheIdentityButKeepsTheColour)
{
    auto p = amounts (1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    p.bypassed = true;
    // The match is exact even at -1 and 1, where the zero-drive curve falls short of 1, so power
    // off must skip the limiter too.
    for (double x : { -1.0, -0.37, 0.0, 0.81, 1.0 })
        EXPECT_EQ (evaluateTransferCurve (x, p), x);
    EXPECT_STREQ (transferModeLabel (p), "LINEAR");
    EXPECT_EQ (SpectrumAndCurveDisplay::transferCurveColour (p), palette::oddOrange);
}

TEST (TransferCurve, ModeLabelCases)
{
    struct Case
    {
        EngineParameters p;
        const char* label;
    };
    // Even is h2 + h4 and odd is h3 + h5, as in the row where 0.5 + 0.3 makes the odd side. A
    // drive of 0.01, or amounts of only 0.005 each, still counts as linear.
    const Case cases[] = {
        { amounts (1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f), "ASYM / EVEN" },
        { amounts (1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f), "SYM / ODD" },
        { amounts (1.0f, 0.8f, 0.5f, 0.0f, 0.0f, 1.0f), "HYBRID TUBE" }, // even exactly 1.6 x odd
        { amounts (1.0f, 0.0f, 0.5f, 0.0f, 0.3f, 1.0f), "SYM / ODD" },
        { amounts (1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f), "HYBRID TUBE" },
        { amounts (0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f), "LINEAR" },
        { amounts (0.01f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f), "LINEAR" },
        { amounts (1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f), "LINEAR" },
        { amounts (1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), "LINEAR" },
        { amounts (1.0f, 0.005f, 0.005f, 0.0f, 0.0f, 1.0f), "LINEAR" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ (transferModeLabel (c.p), c.label)
            << "drive " << c.p.drive << " h2 " << c.p.h2 << " h3 " << c.p.h3 << " h5 " << c.p.h5 << " mix " << c.p.mix;
}

TEST (TransferCurve, ColourFollowsTheOddShareOfTheAmounts)
{
    // With no amounts at all there is no odd share to compute, and the colour falls back to the
    // even one.
    EXPECT_EQ (SpectrumAndCurveDisplay::transferCurveColour (amounts (1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f)),
               palette::evenAmber);
    EXPECT_EQ (SpectrumAndCurveDisplay::transferCurveColour (amounts (1.0f, 1.0f, 0.0f, 0.5f, 0.0f, 1.0f)),
               palette::evenAmber);
    EXPECT_EQ (SpectrumAndCurveDisplay::transferCurveColour (amounts (1.0f, 0.0f, 0.2f, 0.0f, 0.1f, 1.0f)),
               palette::oddOrange);
    // Equal amounts give an odd share of 0.5 / 1.0, which is the halfway blend of the two colours.
    EXPECT_EQ (SpectrumAndCurveDisplay::transferCurveColour (amounts (1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f)),
               juce::Colour (palette::evenAmber).interpolatedWith (juce::Colour (palette::oddOrange), 0.5f).getARGB());
}

} // namespace
} // namespace orvalis
