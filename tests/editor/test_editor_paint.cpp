/*
 * Renders the editor to off-screen images and reads single pixels to check the background, the
 * logo lamp and the output meter. The tests set the processor's state, run enough ticks for the
 * animation to settle, and only then take a snapshot. Sample points are worked out from the
 * layout, so a change of geometry in the editor has to be followed here.
 */
#include "EditorProbe.h"

#include "processor/ParameterIDs.h"
#include "style/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis
{
namespace
{

void powerOff (OrvalisAudioProcessor& processor)
{
    auto* p = processor.parameters.getParameter (ParameterIDs::power);
    p->setValueNotifyingHost (0.0f);
}

class EditorPaint : public ::testing::Test
{
protected:
    juce::Image snapshot (float scale = 1.0f)
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    }

    void ticks (int count)
    {
        for (int t = 0; t < count; ++t)
            ui.tick();
    }

    OrvalisAudioProcessor processor;
    EditorPtr editor = openEditor (processor);
    EditorProbe ui { *editor };
};

TEST_F (EditorPaint, BackgroundIsTheVerticalGradientAtEveryPixelScale)
{
    // With the power off nothing glows, so the left margin shows the bare background.
    powerOff (processor);
    // Cutting the power only starts the fade. The lamp and any other glow need these ticks to die
    // away before the margin is bare.
    ticks (60);

    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        const auto picture = snapshot (scale);
        // The expected picture is drawn by the same renderer under the same scale, so gradient
        // rounding matches and the pixels can be compared exactly.
        juce::Image expected (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF17151C), 0.0f, 0.0f,
                                                     juce::Colour (palette::windowBackground), 0.0f, 568.0f, false));
            g.fillRect (0, 0, 860, 568);
        }

        int mismatches = 0;
        // Eight units of the unscaled layout, which is 8, 12 and 16 pixels at the three scales.
        const int margin = static_cast<int> (8.0f * scale);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < margin; ++x)
                mismatches += picture.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (mismatches, 0) << "scale " << scale;
        // Ties the top row to the literal colour as well, apart from the comparison with the drawn
        // gradient.
        EXPECT_EQ (picture.getPixelAt (margin / 2, 0), juce::Colour (0xFF17151C)) << "scale " << scale;
    }
}

TEST_F (EditorPaint, LogoFilamentIsDarkWithPowerOffAndWarmWhileLit)
{
    // The filament's centre, in the middle of the logo area.
    ticks (5);
    const auto lit = snapshot().getPixelAt (33, 31);
    EXPECT_GT (lit.getRed(), lit.getBlue() + 100);

    powerOff (processor);
    ticks (30);
    // Stops here if the lamp is not fully out, because the exact colour below holds only with no
    // glow mixed in.
    ASSERT_EQ (ui.lampLevel(), 0.0f);
    EXPECT_EQ (snapshot().getPixelAt (33, 31), juce::Colour (0xFF34303D));
}

TEST_F (EditorPaint, LogoHaloFadesToNothingAtTheEdgeOfItsDisc)
{
    // The logo's centre is (33, 31) and its halo disc's radius 1.35 x 17.48 = 23.6.
    ticks (40);
    const auto at = [] (float fraction)
    {
        // Dividing by the root of two splits the distance evenly over x and y, so the point lies
        // on the diagonal down and to the left. For 0.6 the distance is 14.16, d is 10.01 and the
        // pixel is (22, 41).
        const float d = fraction * 23.6f / std::sqrt (2.0f);
        return juce::Point<int> (static_cast<int> (33.0f - d), static_cast<int> (31.0f + d));
    };
    // No tick runs between the two snapshots, so the lamp level is the only thing that differs
    // between them.
    ui.setLampLevel (0.8f);
    const auto lit = snapshot();
    ui.setLampLevel (0.0f);
    const auto dark = snapshot();

    const auto difference = [&] (juce::Point<int> p)
    {
        const auto a = lit.getPixelAt (p.x, p.y), b = dark.getPixelAt (p.x, p.y);
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()) });
    };
    EXPECT_GT (difference (at (0.6f)), 25) << "the halo glows inside";
    EXPECT_LE (difference (at (0.97f)), 3) << "no hard edge where the disc ends";
    EXPECT_EQ (difference (at (1.05f)), 0);
}

TEST_F (EditorPaint, OutputMeterLightsTheSegmentsItsLevelCallsFor)
{
    struct Case
    {
        float level;
        int lit;
    };
    const Case cases[] = { { 1.0f, 13 }, { 1.12f, 14 }, { 0.25f, 10 }, { 0.002f, 0 } };

    // Segment geometry of the 36 x 76 meter area: 14 segments of (58 - 22.5) / 14
    // pixels, 1.5 apart, filling up from the bottom of the bars.
    const auto area = ui.outMeterArea().toFloat();
    const float barsTop = area.getY() + 2.0f;
    const float barsHeight = area.getHeight() - 14.0f - 4.0f;
    // 22.5 is fifteen gaps of 1.5: thirteen between the segments and one at each end. That leaves
    // 35.5 pixels, or about 2.54 for each segment.
    const float segment = (barsHeight - 22.5f) / 14.0f;
    const int leftBarX = juce::roundToInt (area.getX() + 3.0f + 6.0f);

    for (const auto& c : cases)
    {
        processor.outputLevelLeft.store (c.level);
        processor.outputLevelRight.store (c.level);
        // The bars move gradually, and the cases go down from 1.12 to 0.25 to 0.002, so they need
        // time to fall before the picture is taken.
        ticks (80);
        const auto picture = snapshot();

        int litSegments = 0;
        for (int i = 0; i < 14; ++i)
        {
            // Counts up from the bottom: segment 0 starts about 53.96 pixels below the top of the
            // bars and segment 13 just 1.5 below it. The sample is taken halfway down the segment,
            // away from the gaps.
            const float top = barsTop + barsHeight - 1.5f - static_cast<float> (i + 1) * segment
                              - 1.5f * static_cast<float> (i);
            const auto pixel = picture.getPixelAt (leftBarX, static_cast<int> (top + segment / 2.0f));
            const auto expectedLit = juce::Colour (i <= 8 ? palette::meterGreen
                                                          : (i <= 11 ? palette::meterAmber : palette::meterRed));
            // A segment counts as lit only in its exact colour. One that is not must lie at or
            // above the expected count, so the lit ones form an unbroken run from the bottom, and
            // the total below rules out extra ones.
            if (pixel == expectedLit)
                ++litSegments;
            else
                EXPECT_GE (i, c.lit) << "segment " << i << " should be lit at level " << c.level;
        }
        EXPECT_EQ (litSegments, c.lit) << "level " << c.level;
    }
}

} // namespace
} // namespace orvalis
