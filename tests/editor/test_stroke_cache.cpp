#include "style/StrokeCache.h"

#include <gtest/gtest.h>

namespace orvalis
{
namespace
{

// Draws into a fresh picture at a pixel scale, over a background that is not
// uniform, so a different blend or coverage anywhere shows.
template <typename Draw> juce::Image picture (float pixelScale, Draw&& draw)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (60.0f * pixelScale), juce::roundToInt (40.0f * pixelScale),
                       true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xFF203040), 0.0f, 0.0f, juce::Colour (0x80A06020), 60.0f, 40.0f, false));
    g.fillAll();
    g.setColour (juce::Colour (0xC0F0D080));
    draw (g);
    return image;
}

int differentPixels (const juce::Image& a, const juce::Image& b)
{
    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            different += a.getPixelAt (x, y) == b.getPixelAt (x, y) ? 0 : 1;
    return different;
}

juce::Path arc (float endAngle)
{
    juce::Path p;
    p.addCentredArc (30.0f, 20.0f, 14.0f, 14.0f, 0.0f, -2.4f, endAngle, true);
    return p;
}

TEST (StrokeCache, DrawsTheSamePixelsAsStrokingAfreshAtEveryPixelScale)
{
    const juce::PathStrokeType rounded (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto mirror = juce::AffineTransform::scale (-1.0f, 1.0f, 30.0f, 20.0f);
    for (const float scale : { 1.0f, 0.7f, 1.25f, 2.0f })
    {
        SCOPED_TRACE (scale);
        StrokeCache cache;
        // Drawn twice through the cache: the second time from the kept outline.
        for (int pass = 0; pass < 2; ++pass)
        {
            EXPECT_EQ (0, differentPixels (picture (scale,
                                                    [] (juce::Graphics& g) {
                g.drawRoundedRectangle ({ 3.5f, 4.0f, 50.0f, 30.5f }, 6.0f, 1.2f);
                                           }),
                                           picture (scale,
                                                    [&] (juce::Graphics& g) {
                cache.drawRoundedRectangle (g, { 3.5f, 4.0f, 50.0f, 30.5f }, 6.0f, 1.2f);
                                           })));
            EXPECT_EQ (0, differentPixels (
                              picture (scale, [&] (juce::Graphics& g) { g.strokePath (arc (1.0f), rounded, mirror); }),
                              picture (scale, [&] (juce::Graphics& g)
                                       { cache.strokePath (g, arc (1.0f), rounded, mirror); })));
            EXPECT_EQ (0, differentPixels (picture (scale,
                                                    [] (juce::Graphics& g) {
                g.drawEllipse ({ 10.0f, 25.5f, 40.0f, 9.0f }, 0.9f);
                                           }),
                                           picture (scale,
                                                    [&] (juce::Graphics& g) {
                cache.drawEllipse (g, { 10.0f, 25.5f, 40.0f, 9.0f }, 0.9f);
                                           })));
        }
        EXPECT_EQ (cache.size(), 3u);
    }
}

// Shapes that share their bounds and stroke (the case the cache's key cannot
// tell apart) each get their own outline, and so does a shape drawn at a new
// pixel scale or through another transform.
TEST (StrokeCache, NeverFillsTheOutlineOfAnotherShape)
{
    StrokeCache cache;
    const juce::Rectangle<float> box (5.0f, 5.0f, 50.0f, 30.0f);
    struct Case
    {
        float corner, scale;
        juce::AffineTransform transform;
    };
    const Case cases[] = {
        { 2.0f, 1.0f, {} }, { 12.0f, 1.0f, {} }, // the same bounds as the first
        { 2.0f, 2.0f, {} }, { 2.0f, 1.0f, juce::AffineTransform::translation (2.0f, 1.0f) },
        { 2.0f, 1.0f, {} }, // the first again, from the cache
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.corner) + " at " + juce::String (c.scale));
        juce::Path shape;
        shape.addRoundedRectangle (box, c.corner);
        const juce::PathStrokeType stroke (1.5f);
        EXPECT_EQ (
            0, differentPixels (
                   picture (c.scale, [&] (juce::Graphics& g) { g.strokePath (shape, stroke, c.transform); }),
                   picture (c.scale, [&] (juce::Graphics& g) { cache.strokePath (g, shape, stroke, c.transform); })));
    }
    EXPECT_EQ (cache.size(), 4u);
}

TEST (StrokeCache, StartsAfreshWhenFullAndKeepsDrawingCorrectly)
{
    StrokeCache cache;
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // A knob turned through many positions, then a position drawn again.
    for (size_t i = 0; i < StrokeCache::capacity + 10; ++i)
        picture (1.0f, [&] (juce::Graphics& g)
                 { cache.strokePath (g, arc (-2.0f + 0.01f * static_cast<float> (i)), stroke); });
    EXPECT_LE (cache.size(), StrokeCache::capacity);
    EXPECT_EQ (0,
               differentPixels (picture (1.0f, [&] (juce::Graphics& g) { g.strokePath (arc (0.5f), stroke); }),
                                picture (1.0f, [&] (juce::Graphics& g) { cache.strokePath (g, arc (0.5f), stroke); })));
}

} // namespace
} // namespace orvalis
