#include "OrvalisAudioProcessorEditor.h"

#include "EditorDynamics.h"
#include "style/Palette.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
constexpr float lampLit = 0.01f;

// The window light's resolution: one step moves the brightest glow (the
// spill's centre, 0.24 of full alpha) by less than a quarter of an alpha step.
constexpr int lightSteps = 256;

juce::uint8 byte (int value) { return static_cast<juce::uint8> (value); }

// How far the tube's tint runs along the mixer's outline from its left edge,
// and along the amplifier's from below the tube.
constexpr float mixerTintReach = 140.0f;
constexpr float ampTintReach = 180.0f;

// A panel's outline, lit on the side facing the tube, and its title.
void paintPanelEdge (juce::Graphics& g, StrokeCache& outlines, juce::Rectangle<float> panel,
                     const juce::ColourGradient& outline, const char* title, float titleWidth)
{
    using namespace palette;
    g.setGradientFill (outline);
    outlines.drawRoundedRectangle (g, panel, LitBackground::panelCornerRadius, 1.2f);

    g.setColour (colour (textDim));
    g.setFont (font (smallestTextHeight));
    g.drawText (title, juce::Rectangle<float> (panel.getX() + 14.0f, panel.getY() + 8.0f, titleWidth, 16.0f),
                juce::Justification::left, false);
}
} // namespace

void OrvalisAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int width = static_cast<int> (std::ceil (static_cast<float> (getWidth()) * pixelScale));
    const int height = static_cast<int> (std::ceil (static_cast<float> (getHeight()) * pixelScale));
    if (width <= 0 || height <= 0)
        return;

    const auto toPixels = layoutTransform.scaled (pixelScale);
    const auto light = shownLight;
    const bool prepared = litBackground.isPreparedFor (toPixels, width, height);
    if (! prepared)
        litBackground.prepare (getBackgroundLayout(), toPixels, width, height);
    if (! prepared || ! litLayer.isValid() || light != litLayerLight)
    {
        // A light that moved changes only what either light reaches; the rest of the layer stays as it is.
        const auto everything = juce::Rectangle<int> (width, height);
        const auto changed = ! prepared || ! litLayer.isValid() ? everything
                                                                : lightLayoutArea (litLayerLight)
                                                                      .getUnion (lightLayoutArea (light))
                                                                      .transformedBy (toPixels)
                                                                      .getSmallestIntegerContainer()
                                                                      .expanded (2)
                                                                      .getIntersection (everything);
        litLayer = litBackground.compose (light.level(), juce::Colour (light.colour), changed);
        juce::Graphics layer (litLayer);
        layer.reduceClipRegion (changed);
        layer.addTransform (toPixels);
        paintLitDetails (layer, light);
        litLayerLight = light;
    }
    {
        // Opaque children cover parts of the window completely: the layer is not copied beneath them.
        const juce::Graphics::ScopedSaveState unclipped (g);
        for (const auto& hidden : litBackground.getHiddenAreas())
        {
            const auto area = hidden.transformedBy (layoutTransform);
            g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom (
                static_cast<int> (std::ceil (area.getX())), static_cast<int> (std::ceil (area.getY())),
                static_cast<int> (std::floor (area.getRight())), static_cast<int> (std::floor (area.getBottom()))));
        }
        g.drawImageTransformed (litLayer, juce::AffineTransform::scale (1.0f / pixelScale));
    }

    // The lamp moves tick by tick and is drawn over the layer.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (layoutTransform);
    if (g.clipRegionIntersects (logoArea.expanded (6)))
        drawLogo (g, logoArea.toFloat());
}

LitBackground::Layout OrvalisAudioProcessorEditor::getBackgroundLayout() const
{
    LitBackground::Layout layout { juce::Rectangle<float> (static_cast<float> (windowWidth),
                                                           static_cast<float> (windowHeight)),
                                   tubeVisual.getBounds().toFloat(),
                                   mixerPanelArea.toFloat(),
                                   ampPanelArea.toFloat(),
                                   {} };
    layout.hidden.push_back (tubeVisual.getOpaqueArea() + tubeVisual.getPosition().toFloat());
    for (const auto& area : display.getOpaqueAreas())
        layout.hidden.push_back (area + display.getPosition().toFloat());
    return layout;
}

juce::Rectangle<float> OrvalisAudioProcessorEditor::lightLayoutArea (const Light& light) const
{
    // The light itself, and the panel outlines it tints (see paintLitDetails):
    // the mixer's from its left edge for mixerTintReach, the amplifier's
    // along a slant from below the tube for ampTintReach.
    const auto layout = getBackgroundLayout();
    auto area = LitBackground::litArea (layout, light.level());
    const auto mixer = mixerPanelArea.toFloat();
    area = area.getUnion (mixer.withWidth (std::min (mixer.getWidth(), mixerTintReach)));
    const auto amp = ampPanelArea.toFloat();
    const float ampTintRight = tubeVisual.getBounds().toFloat().getCentreX()
                               + (ampTintReach * ampTintReach + amp.getHeight() * amp.getHeight()) / ampTintReach;
    area = area.getUnion (amp.withRight (std::min (amp.getRight(), ampTintRight)));
    // The outlines' strokes and the half-pixel antialiasing of every edge.
    return area.expanded (2.0f);
}

juce::Rectangle<int> OrvalisAudioProcessorEditor::getLightArea() const
{
    return toWindowArea (lightLayoutArea (shownLight).getSmallestIntegerContainer())
        .expanded (1)
        .getIntersection (getLocalBounds());
}

float OrvalisAudioProcessorEditor::Light::level() const noexcept
{
    return static_cast<float> (glowStep) / static_cast<float> (lightSteps);
}

OrvalisAudioProcessorEditor::Light OrvalisAudioProcessorEditor::currentLight() const
{
    // The window is lit by the tube's steady glow; the flicker plays on the tube
    // itself, where it is seen, and would otherwise repaint the whole window
    // every tick for changes below one alpha step.
    const float level = juce::jlimit (0.0f, 1.0f, tubeVisual.glow);
    return { juce::roundToInt (level * static_cast<float> (lightSteps)),
             palette::glowColour (tubeVisual.oddBalance).getARGB() };
}

juce::uint32 OrvalisAudioProcessorEditor::lampKey (float lamp) noexcept
{
    using namespace palette;
    if (! (lamp > lampLit))
        return 0;
    // The three lamp colours' alpha bytes; the logo is drawn from nothing else.
    const auto halo = atAlpha (evenAmber, 0.55f * lamp).getAlpha();
    const auto glass = atAlpha (evenAmber, 0.45f + 0.45f * lamp).getAlpha();
    const auto filament = atAlpha (evenAmber, 0.45f + 0.55f * lamp).getAlpha();
    return 0x1000000u | (static_cast<juce::uint32> (halo) << 16) | (static_cast<juce::uint32> (glass) << 8) | filament;
}

void OrvalisAudioProcessorEditor::paintLitDetails (juce::Graphics& g, const Light& light) const
{
    using namespace palette;
    const auto width = static_cast<float> (windowWidth);
    const float glowLevel = light.level();
    const auto glow = juce::Colour (light.colour);
    const float tubeX = tubeVisual.getBounds().toFloat().getCentreX();

    if (width - 14.0f > 14.0f)
    {
        g.setColour (colour (outline).withAlpha (byte (204)));
        g.fillRect (juce::Rectangle<float> (14.0f, 54.0f, width - 28.0f, 1.0f));
    }

    g.setColour (colour (textBright));
    g.setFont (font (18.0f));
    g.drawText ("ORVALIS", juce::Rectangle<float> (56.0f, 10.0f, 210.0f, 22.0f), juce::Justification::left, false);
    g.setColour (colour (evenAmber).withAlpha (byte (217)));
    // In the regular weight, narrowed as far as needed, the line fits beside the power switch at the smallest
    // readable height.
    g.setFont (font (smallestTextHeight, false));
    g.drawFittedText ("KESTRANE AUDIO - VACUUM TUBE EMULATOR", juce::Rectangle<int> (56, 31, 220, 14),
                      juce::Justification::left, 1, 0.9f);

    {
        const auto panel = mixerPanelArea.toFloat();
        const float midY = panel.getCentreY();
        paintPanelEdge (g, litOutlines, panel,
                        juce::ColourGradient (colour (outline).interpolatedWith (glow, 0.45f * glowLevel), panel.getX(),
                                              midY, colour (outline), panel.getX() + mixerTintReach, midY, false),
                        "HARMONIC ORDER MIXER  (CHEBYSHEV SYNTHESIS)", 340.0f);
    }
    {
        const auto panel = ampPanelArea.toFloat();
        paintPanelEdge (g, litOutlines, panel,
                        juce::ColourGradient (colour (outline).interpolatedWith (glow, 0.36f * glowLevel), tubeX,
                                              panel.getY(), colour (outline), tubeX + ampTintReach, panel.getBottom(),
                                              false),
                        "AMPLIFIER STAGE", 180.0f);
    }
}

void OrvalisAudioProcessorEditor::drawLogo (juce::Graphics& g, juce::Rectangle<float> area) const
{
    using namespace palette;
    const float r = 0.46f * std::min (area.getWidth(), area.getHeight());
    const float cx = area.getCentreX();
    const float cy = area.getCentreY();
    const float lamp = lampLevel;
    const bool lit = lamp > lampLit;

    if (lit)
    {
        // The halo fades to nothing exactly at the edge of the disc it fills.
        const float haloRadius = 1.35f * r;
        g.setGradientFill (juce::ColourGradient (atAlpha (evenAmber, 0.55f * lamp), cx, cy, atAlpha (oddOrange, 0.0f),
                                                 cx + haloRadius, cy, true));
        g.fillEllipse (cx - haloRadius, cy - haloRadius, 2.0f * haloRadius, 2.0f * haloRadius);
    }

    const juce::Rectangle<float> glass (cx - 0.52f * r, cy - 0.85f * r, 1.04f * r, 1.55f * r);
    g.setColour (colour (0xFF23202A));
    g.fillRoundedRectangle (glass, 0.48f * r);
    g.setColour (lit ? atAlpha (evenAmber, 0.45f + 0.45f * lamp) : colour (outline).brighter (0.15f));
    litOutlines.drawRoundedRectangle (g, glass, 0.48f * r, 1.3f);

    g.setColour (lit ? atAlpha (colour (evenAmber).brighter (0.35f), 0.45f + 0.55f * lamp) : colour (0xFF34303D));
    g.fillRoundedRectangle (cx - 0.16f * r, cy - 0.35f * r, 0.32f * r, 0.72f * r, 2.5f);

    g.setColour (colour (0xFF3A3544));
    g.fillRoundedRectangle (cx - 0.44f * r, glass.getBottom() - 2.0f, 0.88f * r, 0.32f * r, 2.0f);
}

} // namespace orvalis
