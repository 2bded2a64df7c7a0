#include "visualisations/GlowBackdrop.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvalis
{

namespace
{

// The renderer's colour table for a gradient and the transform it is drawn through.
struct ColourTable
{
    ColourTable (const juce::ColourGradient& gradient, const juce::AffineTransform& transform)
    {
        juce::HeapBlock<juce::PixelARGB> table;
        const int entries = gradient.createLookupTable (transform, table);
        colours.assign (table.get(), table.get() + entries);
        last = entries - 1;
    }

    std::vector<juce::PixelARGB> colours;
    int last = 0;
};

// A vertical gradient's colour per pixel row, indexed in the renderer's fixed point.
struct RowGradient
{
    RowGradient (const GlowBackdrop::VerticalGradient& gradient, float scale)
        : table (juce::ColourGradient (gradient.topColour, 0.0f, gradient.top, gradient.bottomColour, 0.0f,
                                       gradient.bottom, false),
                 toPixelCentres (scale))
    {
        // The renderer samples a gradient at pixel centres, as if its points sat half a pixel up.
        const float top = gradient.top * scale - 0.5f, bottom = gradient.bottom * scale - 0.5f;
        step = juce::roundToInt (static_cast<double> (static_cast<juce::int64> (table.last) << scaleBits)
                                 / static_cast<double> (bottom - top));
        start = juce::roundToInt (top * static_cast<float> (step));
    }

    static juce::AffineTransform toPixelCentres (float scale)
    {
        return juce::AffineTransform::scale (scale).translated (-0.5f, -0.5f);
    }

    juce::PixelARGB at (int y) const
    {
        return table.colours[static_cast<size_t> (juce::jlimit (0, table.last, (y * step - start) >> scaleBits))];
    }

    static constexpr int scaleBits = 12;
    ColourTable table;
    int step = 0, start = 0;
};

// A glow's colour at any pixel: its table indexed by the distance from its centre.
struct RadialColours
{
    RadialColours (const GlowBackdrop::Glow& glow, float scale)
        : centre (glow.centre * scale - juce::Point<float> (0.5f, 0.5f)), radius (glow.radius * scale),
          table (juce::ColourGradient (glow.colour, centre, glow.colour.withAlpha (0.0f),
                                       centre + juce::Point<float> (radius, 0.0f), true),
                 {})
    {
        reach2 = radius * radius;
        perPixel = radius > 0.0f ? static_cast<float> (table.last) / radius : 0.0f;
    }

    int indexAt (float distance) const { return std::min (table.last, juce::roundToInt (distance * perPixel)); }

    // The glow's colour at one pixel, exactly as the renderer picks it.
    juce::PixelARGB at (int x, float dy2) const
    {
        const float dx = static_cast<float> (x) - centre.x;
        const float d2 = dx * dx + dy2;
        return table.colours[static_cast<size_t> (d2 >= reach2 ? table.last : indexAt (std::sqrt (d2)))];
    }

    // Lays the glow over the pixels [from, to) of row y, all fully inside the shape.
    void layOver (juce::PixelARGB* row, int from, int to, int y) const
    {
        const float dy = static_cast<float> (y) - centre.y;
        const float dy2 = dy * dy;
        const float rowReach2 = reach2 - dy2;
        if (! (rowReach2 > 0.0f))
            return;
        const float half = std::sqrt (rowReach2);
        const int start = std::max (from, static_cast<int> (std::floor (centre.x - half)));
        const int end = std::min (to, static_cast<int> (std::ceil (centre.x + half)) + 1);
        const auto distance = [&] (int x)
        { return std::sqrt (juce::square (static_cast<float> (x) - centre.x) + dy2); };

        // The distance is smooth along a row away from the centre: it is taken
        // exactly every few pixels and followed linearly between, which picks
        // the same colour entry or its neighbour. Near the centre, where it
        // bends sharply for the table's resolution, every pixel is taken exactly.
        constexpr int block = 8;
        const float bendsWithin = 16.0f * std::max (perPixel, 0.5f);
        float nextDistance = distance (start);
        for (int x0 = start; x0 < end; x0 += block)
        {
            const int x1 = std::min (x0 + block, end);
            const float d0 = nextDistance;
            nextDistance = distance (x0 + block);
            const float nearestX = juce::jlimit (static_cast<float> (x0), static_cast<float> (x1 - 1), centre.x);
            if (juce::square (nearestX - centre.x) + dy2 < bendsWithin * bendsWithin)
            {
                for (int x = x0; x < x1; ++x)
                    row[x].blend (at (x, dy2));
                continue;
            }
            const float from0 = d0 * perPixel * 65536.0f + 32768.0f;
            auto index = static_cast<juce::int64> (from0);
            const auto step = static_cast<juce::int64> ((nextDistance - d0) * perPixel * 65536.0f / block);
            const auto last = static_cast<juce::int64> (table.last);
            for (int x = x0; x < x1; ++x, index += step)
                row[x].blend (
                    table.colours[static_cast<size_t> (std::min (last, std::max<juce::int64> (0, index >> 16)))]);
        }
    }

    juce::Point<float> centre;
    float radius;
    ColourTable table;
    float reach2 = 0.0f, perPixel = 0.0f;
};

inline void blend (juce::PixelARGB& pixel, const juce::PixelARGB& layer, int level)
{
    if (level >= 255)
        pixel.blend (layer);
    else
        pixel.blend (layer, static_cast<juce::uint32> (level));
}

} // namespace

void GlowBackdrop::addGlow (const Glow& glow)
{
    jassert (numGlows < maxGlows);
    if (numGlows < maxGlows)
        glows[static_cast<size_t> (numGlows++)] = glow;
}

void GlowBackdrop::render (juce::Image& target, float scale, const juce::Image& coverage) const
{
    if (! target.isValid() || target.getFormat() != juce::Image::ARGB || ! (scale > 0.0f)
        || coverage.getBounds() != target.getBounds())
        return;

    const RowGradient backgroundRows (background, scale), bandRows (band, scale);
    std::vector<RadialColours> lights;
    for (int i = 0; i < numGlows; ++i)
        lights.emplace_back (glows[static_cast<size_t> (i)], scale);
    const float bandEdge = bandTop * scale;

    const juce::Image::BitmapData out (target, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData shape (coverage, juce::Image::BitmapData::readOnly);
    std::vector<juce::PixelARGB> row (static_cast<size_t> (out.width));

    for (int y = 0; y < out.height; ++y)
    {
        const auto base = backgroundRows.at (y);
        // The share of the row the band covers: the row its edge crosses gets part of it.
        const int bandLevel = juce::roundToInt (255.0f
                                                * juce::jlimit (0.0f, 1.0f, static_cast<float> (y + 1) - bandEdge));
        const auto bandColour = bandRows.at (y);
        // Where the shape covers only part of a pixel, every layer is laid at that part.
        const auto* levels = shape.getLinePointer (y);
        const auto levelAt = [&] (int x) { return static_cast<int> (levels[x * shape.pixelStride]); };
        const auto edgePixel = [&] (int x)
        {
            const int level = levelAt (x);
            juce::PixelARGB p (0, 0, 0, 0);
            if (level > 0)
            {
                blend (p, base, level);
                if (bandLevel < 255)
                    for (const auto& light : lights)
                        blend (p, light.at (x, juce::square (static_cast<float> (y) - light.centre.y)), level);
                if (bandLevel > 0)
                    blend (p, bandColour, level >= 255 ? bandLevel : (level * bandLevel) / 255);
            }
            return p;
        };

        // The pixels the shape covers fully, [left, right), get the layers span by span.
        int left = 0, right = out.width;
        while (left < right && levelAt (left) < 255)
            ++left;
        while (right > left && levelAt (right - 1) < 255)
            --right;

        auto* line = out.getLinePointer (y);
        const auto put = [&] (int x, juce::PixelARGB p)
        { *reinterpret_cast<juce::PixelARGB*> (line + x * out.pixelStride) = p; };
        for (int x = 0; x < left; ++x)
            put (x, edgePixel (x));
        for (int x = right; x < out.width; ++x)
            put (x, edgePixel (x));
        if (left >= right)
            continue;

        // Pixels packed one after the other are worked on in place; others through the row.
        const bool packed = out.pixelStride == static_cast<int> (sizeof (juce::PixelARGB));
        auto* pixels = packed ? reinterpret_cast<juce::PixelARGB*> (line) : row.data();
        std::fill (pixels + left, pixels + right, bandLevel >= 255 ? bandColour : base);
        if (bandLevel < 255)
        {
            for (const auto& light : lights)
                light.layOver (pixels, left, right, y);
            if (bandLevel > 0)
                for (int x = left; x < right; ++x)
                    pixels[x].blend (bandColour, static_cast<juce::uint32> (bandLevel));
        }
        if (! packed)
            for (int x = left; x < right; ++x)
                put (x, row[static_cast<size_t> (x)]);
    }
}

} // namespace orvalis
