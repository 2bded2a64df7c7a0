#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace orvalis
{

// The window's background as the tube lights it: the vertical gradient, the
// warm light spilling from the tube over the whole window, and the bodies of
// the two lower panels with the glow the tube casts into them.
//
// All of it is smooth, and only the light changes while the window is shown:
// what does not depend on the light is rendered once per size and pixel
// scale, and a new light is composed onto it pixel by pixel, the same
// picture the gradients would paint at a fraction of their cost. The crisp
// parts drawn over the background (texts, rules, panel outlines) are the
// editor's, drawn onto the composed image.
class LitBackground
{
public:
    // Where things are, in the layout's coordinates.
    struct Layout
    {
        juce::Rectangle<float> window;
        juce::Rectangle<float> tube; // the light's source is its centre; an empty tube casts none
        juce::Rectangle<float> mixerPanel;
        juce::Rectangle<float> ampPanel;
        // Areas opaque children cover completely: the light is not composed there.
        std::vector<juce::Rectangle<float>> hidden;
    };

    // Below this glow level the tube casts no light.
    static constexpr float glowVisible = 0.02f;
    static constexpr float panelCornerRadius = 10.0f;

    // Renders what does not depend on the light into width x height pixels,
    // the layout drawn through toPixels (a uniform scale).
    void prepare (const Layout& layout, const juce::AffineTransform& toPixels, int width, int height);

    bool isPreparedFor (const juce::AffineTransform& toPixels, int width, int height) const noexcept;

    // The prepared layout's areas hidden by opaque children, in the layout's coordinates.
    const std::vector<juce::Rectangle<float>>& getHiddenAreas() const noexcept { return layout.hidden; }

    // The background lit by a glow level (0..1) of a colour, in an RGB image
    // of the prepared size; the image is reused by the next call.
    juce::Image compose (float glowLevel, juce::Colour glow);

    // The same, composed anew only inside an area of pixels: the rest of the
    // image is left as the last call made it. A light that moves changes
    // nothing outside the union of its old and new litArea, so that union is
    // all a new light needs.
    juce::Image compose (float glowLevel, juce::Colour glow, juce::Rectangle<int> pixelArea);

    // Every point a glow level's light reaches (the spill and the panels'
    // glows), in the layout's coordinates, within the window.
    static juce::Rectangle<float> litArea (const Layout& layout, float glowLevel);

    // A light falling off linearly from a centre to nothing at a radius.
    struct Radial
    {
        juce::Point<float> centre; // in pixels
        float radius = 0.0f;       // in pixels
        float peakAlpha = 0.0f;    // per unit of glow level
    };

    // One pixel row's view of a radial light: the fraction of its peak alpha
    // at any x of the row, negative beyond its reach (always, without a light).
    struct RadialRow
    {
        RadialRow (const Radial* light, int y);
        float alphaAt (int x) const;

        float centreX, dy2, inverseRadius;
        bool shines;
    };

private:
    // Copies the backdrop into the area and lights it row by row (not at all at a glow level of 0).
    void composeRows (juce::Rectangle<int> area, float glowLevel, juce::Colour glow);

    Layout layout;
    juce::AffineTransform pixelTransform;
    float pixelsPerUnit = 1.0f;

    // The gradient and the panel bodies as they are with the tube dark.
    juce::Image backdrop;
    // How much of each pixel the panel bodies cover (0..255).
    juce::Image panelCoverage;
    // The bare gradient, one pixel per row.
    juce::Image gradientColumn;
    juce::Image composed;

    juce::Point<float> lightCentre;
    Radial mixerGlow, ampGlow;
    juce::Rectangle<int> mixerRows, ampRows; // the panels' pixel bounds
    std::vector<juce::Rectangle<int>> hiddenPixels;
    float mixerFillAlpha = 0.0f, ampFillAlpha = 0.0f;
};

} // namespace orvalis
