#pragma once

#include "engine/EngineParameters.h"
#include "style/StrokeCache.h"
#include "visualisations/GlowBackdrop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace orvalis
{

// The picture of the selected vacuum tube, whose heaters glow with the
// sound. The editor owns it, advances its animation from its timer, calls
// repaint when the frame changed and installs the click handler that swaps
// to the next tube preset.
class TubeVisualComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    // How a tube is drawn: its name, the circuit it stands for, where its
    // glow sits (fractions of the picture's width and height) and whether a
    // beam tube's blue haze shows.
    struct TubeArt
    {
        const char* name;
        const char* caption;
        float glowX;
        float glowY;
        bool beamGlow;
    };

    static constexpr int numTubes = 7;

    // In the order of the tube presets.
    static constexpr std::array<TubeArt, numTubes> tubeArtTable { {
        { "300B", "SINGLE-ENDED TRIODE", 0.498f, 0.587f, false },
        { "EL34", "SINGLE-ENDED PENTODE", 0.495f, 0.43f, true },
        { "KT88", "PUSH-PULL TETRODE", 0.496f, 0.531f, true },
        { "12AX7", "DUAL-TRIODE PREAMP", 0.5f, 0.577f, false },
        { "2A3", "DIRECT-HEATED TRIODE", 0.507f, 0.467f, false },
        { "6L6GC", "PUSH-PULL BEAM TETRODE", 0.496f, 0.546f, true },
        { "6SN7GT", "DUAL-TRIODE LINE STAGE", 0.505f, 0.43f, false },
    } };

    // The three pictures of each tube, in this order.
    enum Picture
    {
        dark = 0,
        lit,
        bloom,
        numPictures
    };

    TubeVisualComponent();
    ~TubeVisualComponent() override;

    void mouseUp (const juce::MouseEvent& event) override;

    // Draws the frame of the current state from a small cache of rendered
    // frames, drawing it afresh (drawFrame) only when no frame matches.
    void paint (juce::Graphics& g) override;

    // One tick of the animation: glow, colour balance and flicker follow the
    // settings and the louder smoothed output peak (0..1).
    void advance (const EngineParameters& p, float outputPeak);

    // Whether the frame the current state needs differs from the one last
    // painted: the editor's timer can skip repainting a tube that looks the same.
    bool hasFrameChanged() const;

    // Draws every layer of the picture for a glow level (0..1.15) and an odd
    // balance (0..1); the other state comes from the members below.
    void drawFrame (juce::Graphics& g, float glowLevel, float oddShare) const;

    // The smooth layers drawFrame lays first for a glow level and an odd
    // balance: the dark gradient, the heater's ambient and core glows (and a
    // beam tube's blue haze) and the shelf's band, in the component's coordinates.
    GlowBackdrop getBackdrop (float glowLevel, float oddShare) const;

    // The glow with its slight flicker, 0..1.15.
    float getGlowLevel() const;

    // The part of the component every frame covers with opaque pixels, in its own coordinates.
    juce::Rectangle<float> getOpaqueArea() const;

    // The caption above the tube.
    juce::String getCaptionText() const;

    // One of the embedded pictures (260 x 340); invalid when it failed to decode.
    const juce::Image& getPicture (int tube, Picture which) const;

    // The same picture rendered at twice the size, for drawing at high
    // pixel densities; invalid when it failed to decode.
    const juce::Image& getSharpPicture (int tube, Picture which) const;

    // One picture of the current tube as last drawn: resampled to the
    // physical pixels it covers; invalid before the first drawing.
    const juce::Image& getScaledPicture (Picture which) const;

    // The scaled bloom tinted for its halo as last drawn; invalid before the first halo.
    const juce::Image& getHaloPicture() const { return tintedHalo.image; }

    // Glow levels and odd balances that differ by less than these steps
    // share one cached frame: under a level of brightness apart.
    static constexpr float glowStep = 0.01f;
    static constexpr float oddBalanceStep = 1.0f / 256.0f;

    std::function<void()> onClick;
    int tubeIndex = 0;
    float glow = 0.5f;
    float oddBalance = 0.15f;
    float flickerPhase = 0.0f;
    bool powerOff = false;

private:
    using PictureSet = std::array<std::array<juce::Image, numPictures>, numTubes>;

    // What a cached frame was drawn from; frames are equal when all of it is.
    struct FrameKey
    {
        int tube = -1;
        int glowSteps = 0;
        int oddSteps = 0;
        bool powerOff = false;
        int width = 0;
        int height = 0;
        int pixelWidth = 0;
        int pixelHeight = 0;

        bool operator== (const FrameKey& other) const;
    };

    struct CachedFrame
    {
        FrameKey key;
        juce::Image image;
        juce::uint32 lastUse = 0;
    };

    // Enough frames for the flicker of a steady glow to come round again.
    static constexpr size_t numCachedFrames = 8;

    // A picture resampled once to where it is drawn, in physical pixels.
    struct ScaledPicture
    {
        juce::Image source;
        juce::Rectangle<float> area;
        juce::Image image;
    };

    // Where the picture sits and where its glow centres, in the component's coordinates.
    struct Geometry
    {
        juce::Rectangle<float> picture;
        juce::Point<float> glowCentre;
        float titleHeight = 0.0f;
    };
    Geometry geometry() const;

    // The backdrop rendered inside the rounded outline into the physical pixels it covers and blitted there.
    void drawBackdrop (juce::Graphics& g, const GlowBackdrop& backdrop) const;
    // The physical pixels the backdrop covers at a pixel scale, and the rounded outline's coverage of them.
    juce::Rectangle<int> backdropBox (float scale) const;
    const juce::Image& backdropShapeFor (float scale) const;
    // Every layer drawFrame lays over the backdrop.
    void drawOverBackdrop (juce::Graphics& g, float glowLevel, float oddShare) const;

    void drawScaledPicture (juce::Graphics& g, const juce::Image& source, Picture which, juce::Rectangle<float> picture,
                            float opacity) const;

    // The bloom's halo: the bloom picture as last drawn at picture, tinted
    // with a colour and stretched over halo.
    void drawHalo (juce::Graphics& g, juce::Rectangle<float> picture, juce::Rectangle<float> halo, juce::Colour tint,
                   float opacity) const;

    // The scaled bloom in one colour, kept while the bloom and the colour stay.
    struct TintedHalo
    {
        juce::Image source;
        juce::uint32 colour = 0;
        juce::Image image;
    };

    FrameKey currentKey (float pixelScale) const;
    const juce::Image& frameFor (const FrameKey& key);

    PictureSet tubeImages;
    mutable PictureSet sharpTubeImages;
    mutable std::array<ScaledPicture, numPictures> scaledPictures;
    mutable TintedHalo tintedHalo;
    // The backdrop's pixels, and the rounded outline's coverage of them at the scale they were drawn for.
    mutable juce::Image backdropLayer;
    struct Shape
    {
        juce::Image image;
        float scale = 0.0f;
    };
    mutable Shape backdropShape;
    // The shelf contact's and the frame's outlines, stroked once for every frame drawn.
    mutable StrokeCache outlines;
    std::array<CachedFrame, numCachedFrames> frames;
    juce::uint32 frameClock = 0;
    FrameKey paintedKey;
    float paintedPixelScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubeVisualComponent)
};

} // namespace orvalis
