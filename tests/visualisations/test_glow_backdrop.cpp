// The one-pass backdrop must give what the renderer's own gradient fills
// give when they are laid one after the other inside a rounded outline.

#include "visualisations/GlowBackdrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace orvalis
{
namespace
{

constexpr float width = 190.0f, height = 214.0f, corner = 10.0f;

GlowBackdrop makeBackdrop (int glows)
{
    GlowBackdrop backdrop;
    backdrop.background = { 0.0f, height, juce::Colour (0xFF0B0A0E), juce::Colour (0xFF050407) };
    const GlowBackdrop::Glow all[] {
        { { 96.0f, 120.0f }, 260.0f, juce::Colour (0xFFFFA040).withAlpha (0.4f) }, // past every edge
        { { 96.0f, 120.0f }, 90.0f, juce::Colour (0xFFFFE0B0).withAlpha (0.35f) },
        { { 20.0f, 30.0f }, 40.0f, juce::Colour (0xFF4DA6FF).withAlpha (0.6f) }, // cut by the corner
    };
    for (int i = 0; i < glows; ++i)
        backdrop.addGlow (all[i]);
    backdrop.bandTop = height - 40.0f;
    backdrop.band = { height - 38.0f, height, juce::Colour (0xFF1B1822), juce::Colour (0xFF0B0A0E) };
    return backdrop;
}

// The same layers as separate fills clipped to the rounded outline.
juce::Image layeredFills (const GlowBackdrop& backdrop, float scale, juce::Rectangle<int> box)
{
    juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    juce::Graphics g (image);
    juce::Path rounded;
    rounded.addRoundedRectangle (0.0f, 0.0f, width, height, corner);
    g.reduceClipRegion (rounded, juce::AffineTransform::scale (scale));
    g.addTransform (juce::AffineTransform::scale (scale));
    const auto vertical = [] (const GlowBackdrop::VerticalGradient& v)
    { return juce::ColourGradient (v.topColour, 0.0f, v.top, v.bottomColour, 0.0f, v.bottom, false); };
    g.setGradientFill (vertical (backdrop.background));
    g.fillRect (0.0f, 0.0f, width, height);
    for (int i = 0; i < backdrop.numGlows; ++i)
    {
        // Drawn in physical pixels, where the renderer uses its plain radial gradient.
        const auto& glow = backdrop.glows[static_cast<size_t> (i)];
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        const auto centre = glow.centre * scale;
        g.setGradientFill (juce::ColourGradient (glow.colour, centre, glow.colour.withAlpha (0.0f),
                                                 centre + juce::Point<float> (glow.radius * scale, 0.0f), true));
        g.fillRect (juce::Rectangle<float> (width, height) * scale);
    }
    g.setGradientFill (vertical (backdrop.band));
    g.fillRect (0.0f, backdrop.bandTop, width, height - backdrop.bandTop);
    return image;
}

TEST (GlowBackdrop, GivesWhatTheLayeredFillsGive)
{
    for (const float scale : { 1.0f, 1.5f, 2.0f })
        for (const int glows : { 0, 1, 3 })
        {
            SCOPED_TRACE (juce::String (glows) + " glows at " + juce::String (scale) + "x");
            const auto backdrop = makeBackdrop (glows);
            const auto box = (juce::Rectangle<float> (width, height) * scale).getSmallestIntegerContainer();
            const auto expected = layeredFills (backdrop, scale, box);

            juce::Image shape (juce::Image::SingleChannel, box.getWidth(), box.getHeight(), true);
            {
                juce::Graphics g (shape);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.setColour (juce::Colours::white);
                g.fillRoundedRectangle (0.0f, 0.0f, width, height, corner);
            }
            juce::Image actual (juce::Image::ARGB, box.getWidth(), box.getHeight(), false);
            backdrop.render (actual, scale, shape);

            // Inside the outline a glow's colour may come from the neighbouring
            // entry of its table, a level or so, and no more; where the outline
            // cuts a pixel, the layers' coverage is combined in a slightly
            // different order.
            int inside = 0, largestInside = 0, edgeOff = 0;
            for (int y = 0; y < box.getHeight(); ++y)
                for (int x = 0; x < box.getWidth(); ++x)
                {
                    const auto a = actual.getPixelAt (x, y), e = expected.getPixelAt (x, y);
                    const int d = std::max (
                        { std::abs (a.getRed() - e.getRed()), std::abs (a.getGreen() - e.getGreen()),
                          std::abs (a.getBlue() - e.getBlue()), std::abs (a.getAlpha() - e.getAlpha()) });
                    if (shape.getPixelAt (x, y).getAlpha() == 255)
                    {
                        ++inside;
                        largestInside = std::max (largestInside, d);
                    }
                    else
                        edgeOff += d > 24 ? 1 : 0;
                }
            EXPECT_GT (inside, box.getWidth() * box.getHeight() * 9 / 10);
            EXPECT_LE (largestInside, 2);
            EXPECT_EQ (edgeOff, 0);
        }
}

} // namespace
} // namespace orvalis
