/*
 * Keeps one painted layer as an image at physical pixel size and draws it again until its area,
 * pixel size or content key changes. On a change the caller's callback repaints the image first.
 * Only the latest layer is held, so alternating keys repaint every time.
 */
#include "visualisations/LayerCache.h"

namespace orvalis
{

void LayerCache::draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t contentKey,
                       const std::function<void (juce::Graphics&)>& render)
{
    if (area.isEmpty())
        return;

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixelWidth = juce::roundToInt (static_cast<float> (area.getWidth()) * scale);
    const int pixelHeight = juce::roundToInt (static_cast<float> (area.getHeight()) * scale);
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;

    // Rounding shifts the scale slightly: 101 units at 1.25 give 126 pixels, so sx is 126 / 101.
    const float sx = static_cast<float> (pixelWidth) / static_cast<float> (area.getWidth());
    const float sy = static_cast<float> (pixelHeight) / static_cast<float> (area.getHeight());

    // The key must change with whatever render draws, or the old picture stays.
    if (! image.isValid() || area != cachedArea || pixelWidth != cachedPixelWidth || pixelHeight != cachedPixelHeight
        || contentKey != cachedKey)
    {
        // A same-sized image is reused but cleared, or old pixels would show through.
        if (! image.isValid() || image.getWidth() != pixelWidth || image.getHeight() != pixelHeight)
            image = juce::Image (juce::Image::ARGB, pixelWidth, pixelHeight, true);
        else
            image.clear (image.getBounds());

        juce::Graphics layer (image);
        // Moves the area's corner to the image's origin before scaling, so render draws in the
        // caller's coordinates.
        layer.addTransform (
            juce::AffineTransform::translation (static_cast<float> (-area.getX()), static_cast<float> (-area.getY()))
                .scaled (sx, sy));
        render (layer);

        cachedArea = area;
        cachedPixelWidth = pixelWidth;
        cachedPixelHeight = pixelHeight;
        cachedKey = contentKey;
        ++renderCount;
    }

    // Scaled back by the same factors, the image lands pixel on pixel; it is
    // composed opaque whatever colour the caller left set.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale (1.0f / sx, 1.0f / sy)
                                .translated (static_cast<float> (area.getX()), static_cast<float> (area.getY())));
}

// With no valid image, the next draw renders again even for an unchanged key.
void LayerCache::clear() { image = {}; }

} // namespace orvalis
