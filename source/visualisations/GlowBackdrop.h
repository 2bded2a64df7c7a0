#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace orvalis
{

// A smooth backdrop drawn in one pass: a vertical gradient, radial glows
// laid over it one after the other, and a band along the bottom in a
// gradient of its own that covers the glows. Each pixel gets what the
// renderer's gradient fills would give it layer by layer, with the same
// colour tables and the same blending, but it is worked out once and
// written once instead of being blended again for every layer.
struct GlowBackdrop
{
    // A colour running from one height to another, held beyond both ends.
    struct VerticalGradient
    {
        float top = 0.0f, bottom = 1.0f;
        juce::Colour topColour, bottomColour;
    };

    // A light falling off linearly from its colour (at that colour's alpha)
    // at the centre to nothing at the radius.
    struct Glow
    {
        juce::Point<float> centre;
        float radius = 0.0f;
        juce::Colour colour;
    };

    static constexpr int maxGlows = 3;

    VerticalGradient background;
    std::array<Glow, maxGlows> glows {};
    int numGlows = 0;
    // The band covers everything from bandTop down.
    float bandTop = 0.0f;
    VerticalGradient band;

    void addGlow (const Glow& glow);

    // Draws the backdrop, its coordinates times scale, into the whole of an
    // ARGB image, inside a shape given by its coverage of each pixel (a
    // single-channel image of the same size): a pixel the shape covers in
    // part gets each layer in that part, as a fill clipped to the shape would.
    void render (juce::Image& target, float scale, const juce::Image& coverage) const;
};

} // namespace orvalis
