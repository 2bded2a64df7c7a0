#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace orvalis
{

// Outlines stroked once and filled from then on. Turning a shape into the
// outline of its stroke costs more than filling that outline, and a control
// strokes the same shapes every time the window behind it repaints (each
// time the tube's light moves). The outline kept is the one
// juce::Graphics::strokePath makes for the same shape, stroke and pixel
// scale, and it is filled the way strokePath fills it, so the pixels are
// the same as stroking afresh.
class StrokeCache
{
public:
    // What g.strokePath (path, type, transform) draws.
    void strokePath (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type,
                     const juce::AffineTransform& transform = {});

    // What g.drawRoundedRectangle and g.drawEllipse draw.
    void drawRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float thickness);
    void drawEllipse (juce::Graphics& g, juce::Rectangle<float> area, float thickness);

    // More outlines than a window shows at once: past this many, the cache
    // starts afresh (a knob that turns leaves one outline per position).
    static constexpr std::size_t capacity = 256;

    std::size_t size() const noexcept { return outlines.size(); }

private:
    struct Outline
    {
        juce::Path shape;
        juce::PathStrokeType type;
        juce::AffineTransform transform;
        float pixelScale;
        juce::Path stroke;
    };

    std::unordered_multimap<std::uint64_t, Outline> outlines;
};

} // namespace orvalis
