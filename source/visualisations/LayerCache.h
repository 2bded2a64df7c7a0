#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

namespace orvalis
{

// A part of a component drawn once into an image at the physical pixel
// scale it is shown at, and composed from that image until the area, the
// scale or the content changes. The content is named by a key the owner
// computes from whatever the drawing depends on.
class LayerCache
{
public:
    // Draws the layer for area (component coordinates) into g, calling
    // render (with g's coordinates unchanged) only when nothing cached fits.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t contentKey,
               const std::function<void (juce::Graphics&)>& render);

    // Frees the image; the next draw renders afresh.
    void clear();

    // How many times the layer has been rendered.
    int getRenderCount() const noexcept { return renderCount; }

private:
    juce::Image image;
    juce::Rectangle<int> cachedArea;
    int cachedPixelWidth = 0;
    int cachedPixelHeight = 0;
    std::uint64_t cachedKey = 0;
    int renderCount = 0;
};

// Folds values into a 64-bit content key (FNV-1a over their bytes).
class ContentKey
{
public:
    template <typename Value> ContentKey& add (const Value& value) noexcept
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (&value);
        for (size_t i = 0; i < sizeof (Value); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
        return *this;
    }

    std::uint64_t get() const noexcept { return hash; }

private:
    std::uint64_t hash = 14695981039346656037ull;
};

} // namespace orvalis
