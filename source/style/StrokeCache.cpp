/*
 * Draws stroked shapes by filling outlines kept from earlier calls. A request is hashed, compared
 * in full with the outlines stored under that hash, and either filled at once or stroked, stored
 * and then filled. The rounded rectangle and the uneven ellipse are built as paths and take the
 * same route.
 */
#include "StrokeCache.h"

#include <cstring>
#include <utility>

namespace orvalis
{

namespace
{
// FNV-1a over the bytes of a value.
template <typename Value> void fold (std::uint64_t& hash, const Value& value) noexcept
{
    // Meant for types without padding, whose bytes would be arbitrary. 0.0f and -0.0f hash
    // differently though they are equal, which costs a second entry but never a wrong outline.
    unsigned char bytes[sizeof (Value)];
    std::memcpy (bytes, &value, sizeof (Value));
    for (const auto byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
}

// Shapes that differ almost always differ in their bounds; equal keys are compared in full.
std::uint64_t keyOf (const juce::Path& path, const juce::PathStrokeType& type, const juce::AffineTransform& transform,
                     float pixelScale) noexcept
{
    std::uint64_t hash = 14695981039346656037ull;
    const auto bounds = path.getBounds();
    for (const float value : { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                               type.getStrokeThickness(), transform.mat00, transform.mat01, transform.mat02,
                               transform.mat10, transform.mat11, transform.mat12, pixelScale })
        fold (hash, value);
    fold (hash, static_cast<int> (type.getJointStyle()));
    fold (hash, static_cast<int> (type.getEndStyle()));
    return hash;
}
} // namespace

void StrokeCache::strokePath (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type,
                              const juce::AffineTransform& transform)
{
    // The same accuracy juce::Graphics::strokePath asks for.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto key = keyOf (path, type, transform, pixelScale);
    // Different shapes with the same bounds and stroke share a key, hence the range and the full
    // comparison.
    const auto [first, last] = outlines.equal_range (key);
    for (auto it = first; it != last; ++it)
    {
        const auto& outline = it->second;
        if (outline.pixelScale == pixelScale && outline.type == type && outline.transform == transform
            && outline.shape == path)
        {
            g.fillPath (outline.stroke);
            return;
        }
    }

    // Clearing comes before the insertion, so the new outline survives: with 256 stored, the next
    // new one is left alone in the map. It also invalidates first and last, which must not be used
    // after this.
    if (outlines.size() >= capacity)
        outlines.clear();
    juce::Path stroke;
    type.createStrokedPath (stroke, path, transform, pixelScale);
    const auto& outline =
        outlines.emplace (key, Outline { path, type, transform, pixelScale, std::move (stroke) })->second;
    g.fillPath (outline.stroke);
}

void StrokeCache::drawRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize,
                                        float thickness)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, cornerSize);
    strokePath (g, shape, juce::PathStrokeType (thickness));
}

void StrokeCache::drawEllipse (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    // A circle's outline is two circles filled, which is cheap already.
    if (area.getWidth() == area.getHeight())
    {
        g.drawEllipse (area, thickness);
        return;
    }
    juce::Path shape;
    shape.addEllipse (area);
    strokePath (g, shape, juce::PathStrokeType (thickness));
}

} // namespace orvalis
