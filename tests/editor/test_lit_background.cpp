/*
 * Compares the window backdrop that LitBackground composes with the same picture painted layer by
 * layer through juce::Graphics. One layout feeds both sides: prepare() takes it with a transform
 * and a pixel size, compose() then yields the image for a light level and glow colour, and a
 * pixel-by-pixel search finds the largest channel difference. The remaining checks use compose()
 * alone, to show that hidden areas stay unlit and that composing a single area leaves the other
 * pixels as they were.
 */
#include "editor/LitBackground.h"
#include "style/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis
{
namespace
{

// The window's parts where the editor puts them, in layout coordinates.
LitBackground::Layout windowLayout()
{
    // The tube's rectangle has its centre at (109, 327), from which the light spreads. A gap 10
    // units wide, from x 204 to 214, separates it from the mixer panel; the dark-tube test samples
    // its light there.
    return { { 0.0f, 0.0f, 860.0f, 568.0f },
             { 14.0f, 220.0f, 190.0f, 214.0f },
             { 214.0f, 220.0f, 632.0f, 214.0f },
             { 14.0f, 444.0f, 832.0f, 114.0f },
             {} };
}

// The same background painted layer by layer with the renderer's own
// gradients: the picture the composed one has to match.
juce::Image paintedBackground (const LitBackground::Layout& layout, float scale, float level, juce::Colour glow)
{
    using namespace palette;
    // The pixels start uncleared, which is fine because the first gradient fill covers every one
    // of them.
    juce::Image image (juce::Image::RGB, juce::roundToInt (860.0f * scale), juce::roundToInt (568.0f * scale), false);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    // Every pixel, also a last row or column only partly inside the layout.
    const auto everyPixel = image.getBounds().toFloat().transformedBy (juce::AffineTransform::scale (1.0f / scale));
    g.setGradientFill (
        juce::ColourGradient (colour (0xFF17151C), 0.0f, 0.0f, colour (windowBackground), 0.0f, 568.0f, false));
    g.fillRect (everyPixel);

    const auto centre = layout.tube.getCentre();
    // The radius grows with the level: 270 units at 0, 345.6 at 0.6 and 396 at 1.
    const float reach = (0.75f + 0.35f * level) * 360.0f;
    g.setGradientFill (juce::ColourGradient (atAlpha (glow, 0.24f * level), centre.x, centre.y, atAlpha (glow, 0.0f),
                                             centre.x + reach, centre.y, true));
    g.fillRect (everyPixel);

    // Panels go on after the tube's light, so their fill, at 240 or 242 of 255, lets only a little
    // of it through before their own light is added. The saved state drops the rounded clip when
    // the lambda returns; otherwise the second panel would be clipped to the first.
    const auto panel = [&] (juce::Rectangle<float> area, juce::uint8 fill, const juce::ColourGradient& light)
    {
        g.setColour (colour (chip).withAlpha (fill));
        g.fillRoundedRectangle (area, LitBackground::panelCornerRadius);
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (area, LitBackground::panelCornerRadius);
        g.reduceClipRegion (clip);
        g.setGradientFill (light);
        g.fillRect (area);
    };
    const auto& mixer = layout.mixerPanel;
    panel (mixer, 240,
           juce::ColourGradient (atAlpha (glow, 0.15f * level), mixer.getX() - 10.0f, mixer.getCentreY(),
                                 atAlpha (glow, 0.0f), mixer.getX() + 190.0f, mixer.getCentreY(), true));
    const auto& amp = layout.ampPanel;
    // A radial gradient's radius is the distance between its two points, here 170 across and 142
    // down, about 221 units.
    panel (amp, 242,
           juce::ColourGradient (atAlpha (glow, 0.13f * level), centre.x, amp.getY() - 8.0f, atAlpha (glow, 0.0f),
                                 centre.x + 170.0f, amp.getBottom() + 20.0f, true));
    return image;
}

int largestDifference (const juce::Image& a, const juce::Image& b, juce::Point<int>& where)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()) });
            // Being strict, this keeps the first of several equal maxima in row order, and leaves
            // the caller's point untouched when the images are identical.
            if (d > largest)
            {
                largest = d;
                where = { x, y };
            }
        }
    return largest;
}

TEST (LitBackground, ComposedLightMatchesTheLayersPaintedByTheRenderer)
{
    const auto layout = windowLayout();
    struct Case
    {
        float scale, level, oddBalance;
    };
    const Case cases[] = {
        { 1.0f, 0.6f, 0.1f }, { 2.0f, 0.6f, 0.1f }, { 1.5f, 1.0f, 0.9f }, { 0.7f, 0.3f, 0.5f }, { 2.0f, 0.03f, 0.0f }
    };
    for (const auto& c : cases)
    {
        const auto toPixels = juce::AffineTransform::scale (c.scale);
        const int width = juce::roundToInt (860.0f * c.scale), height = juce::roundToInt (568.0f * c.scale);
        LitBackground background;
        background.prepare (layout, toPixels, width, height);
        ASSERT_TRUE (background.isPreparedFor (toPixels, width, height));

        const auto glow = palette::glowColour (c.oddBalance);
        const auto composed = background.compose (c.level, glow);
        const auto painted = paintedBackground (layout, c.scale, c.level, glow);
        ASSERT_EQ (composed.getBounds(), painted.getBounds());

        // The renderer rounds each layer to whole levels, and the edge of a
        // panel's rounded corner once more for its clip; the composition rounds once.
        juce::Point<int> where;
        EXPECT_LE (largestDifference (composed, painted, where), 4)
            << "scale " << c.scale << ", level " << c.level << ", at " << where.toString();
    }
}

TEST (LitBackground, ADarkTubeLeavesTheBareBackdropAndHiddenAreasStayUnlit)
{
    auto layout = windowLayout();
    const juce::Rectangle<float> hidden { 24.0f, 230.0f, 170.0f, 194.0f };
    layout.hidden.push_back (hidden);
    LitBackground background;
    background.prepare (layout, {}, 860, 568);

    // Copies of a juce::Image share their pixels, so a real copy keeps the dark picture
    // independent of the lit compose below.
    const auto dark = background.compose (0.0f, palette::glowColour (0.0f)).createCopy();
    juce::Point<int> where;
    // At level 0 each glow has zero alpha, which leaves no light to round differently, so the
    // match must be exact.
    EXPECT_EQ (largestDifference (dark, paintedBackground (layout, 1.0f, 0.0f, palette::glowColour (0.0f)), where), 0)
        << where.toString();

    // Lit, the window brightens next to the tube but not where a child covers it.
    const auto lit = background.compose (1.0f, palette::glowColour (0.0f));
    EXPECT_GT (lit.getPixelAt (209, 327).getRed(), dark.getPixelAt (209, 327).getRed() + 20);
    // This point is the tube's centre, well inside the hidden rectangle.
    EXPECT_EQ (lit.getPixelAt (109, 327), dark.getPixelAt (109, 327));
}

TEST (LitBackground, ComposingAnAreaChangesThatAreaAloneAndAsAWholeComposeWould)
{
    // Odd edges and a hidden area inside the panels, so that spans start and
    // end at every position within the composer's blocks.
    auto layout = windowLayout();
    // At scale 1.5 its left edge falls at pixel 451.5 and its top at 394.5, so it also starts in
    // the middle of a pixel.
    layout.hidden.push_back ({ 301.0f, 263.0f, 97.0f, 41.0f });
    const auto toPixels = juce::AffineTransform::scale (1.5f);
    const int width = 1290, height = 852;
    LitBackground background;
    background.prepare (layout, toPixels, width, height);
    const auto glow = palette::glowColour (0.4f);

    // A separate instance, so the expected picture is not affected by the repeated composing on
    // the other one.
    LitBackground reference;
    reference.prepare (layout, toPixels, width, height);
    const auto expected = reference.compose (0.45f, glow);

    // The first area encloses the hidden rectangle, the second spans the full width down to the
    // last row, and the third is a single column of pixels.
    const juce::Rectangle<int> areas[] = { { 317, 331, 613, 298 }, { 0, 640, 1290, 212 }, { 5, 5, 1, 847 } };
    for (const auto& area : areas)
    {
        // A whole compose at another level resets every pixel for each area, so a write outside
        // the area at 0.45 would show up against the 0.7 picture.
        const auto before = background.compose (0.7f, glow).createCopy();
        const auto composed = background.compose (0.45f, glow, area);
        int outsideChanged = 0, largestInside = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto p = composed.getPixelAt (x, y);
                if (! area.contains (x, y))
                {
                    outsideChanged += p == before.getPixelAt (x, y) ? 0 : 1;
                    continue;
                }
                const auto q = expected.getPixelAt (x, y);
                largestInside = std::max ({ largestInside, std::abs (p.getRed() - q.getRed()),
                                            std::abs (p.getGreen() - q.getGreen()),
                                            std::abs (p.getBlue() - q.getBlue()) });
            }
        // Inside, the light is sampled from the area's own left edge: within one level of the whole compose.
        EXPECT_EQ (outsideChanged, 0) << "area " << area.toString();
        EXPECT_LE (largestInside, 1) << "area " << area.toString();
    }
}

} // namespace
} // namespace orvalis
