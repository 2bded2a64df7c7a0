/*
 * Lays out the analysis strip's two panels and decides when each needs repainting. A tick drains
 * the analysis stream, then compares a key of what each panel should show with the key stored when
 * that panel was last painted. Painting stores those keys, so a change keeps being reported until
 * it has been drawn. The toggle button itself holds the split state, which analysis, keys and
 * painting all read through isSplitView.
 */
#include "SpectrumAndCurveDisplay.h"

#include "style/Palette.h"

#include <algorithm>

namespace orvalis
{

namespace
{
constexpr float panelCornerRadius = 8.0f;
} // namespace

SpectrumAndCurveDisplay::SpectrumAndCurveDisplay (OrvalisAudioProcessor& processorToShow) : processor (processorToShow)
{
    // The split view is the one a fresh window opens with.
    splitButton.setToggleState (true, juce::dontSendNotification);
    splitButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    splitButton.setTooltip ("Toggle separate live spectrum lines for 1st, 2nd, 3rd, 4th, and 5th harmonic orders");
    // The click needs no handler for the state: painting and the next analysis read it from the
    // button.
    splitButton.onClick = [this] { repaint(); };
    addAndMakeVisible (splitButton);

    // The arrays start zeroed, and 0 dB is the top of the scale, so without this the first paint
    // would show every line at full level.
    for (auto& spectrum : spectra)
        spectrum.fill (floorDb);

    discardWaitingFrames();
}

SpectrumAndCurveDisplay::~SpectrumAndCurveDisplay() = default;

bool SpectrumAndCurveDisplay::isSplitView() const { return splitButton.getToggleState(); }

void SpectrumAndCurveDisplay::setSplitView (bool split)
{
    // The notification is held back, so the repaint is asked for here instead of through onClick.
    splitButton.setToggleState (split, juce::dontSendNotification);
    repaint();
}

bool SpectrumAndCurveDisplay::updateAnalysis()
{
    // This runs before any comparison and on every tick, because it also empties the stream and
    // moves the smoothing on.
    const bool spectraMoved = readAndAnalyse();

    // Only what changed is repainted: the spectrum panel while its lines move
    // or its badge changes, the curve panel when the settings change its curve.
    const auto p = processor.getParameterSnapshot();
    const auto spectrumKey = spectrumPanelKey (p);
    const auto curveKey = curvePanelKey (p);
    const bool spectrumChanged = spectraMoved || spectrumKey != paintedSpectrumKey;
    const bool curveChanged = curveKey != paintedCurveKey;
    // The outline is 1.2 wide and centred on the panel's edge, so it reaches 0.6 outside; the
    // extra pixel covers it.
    if (spectrumChanged)
        repaint (getSpectrumPanelBounds().expanded (1.0f).getSmallestIntegerContainer());
    if (curveChanged)
        repaint (getCurvePanelBounds().expanded (1.0f).getSmallestIntegerContainer());
    return spectrumChanged || curveChanged;
}

juce::Rectangle<float> SpectrumAndCurveDisplay::getSpectrumPanelBounds() const
{
    const auto width = static_cast<float> (getWidth());
    // A width of 810 gives the spectrum 480, which leaves a gap of 10 and 320 for the curve panel.
    return { 0.0f, 0.0f, std::min (width, 0.6f * (width - 10.0f)), static_cast<float> (getHeight()) };
}

juce::Rectangle<float> SpectrumAndCurveDisplay::getCurvePanelBounds() const
{
    const auto width = static_cast<float> (getWidth());
    const float spectrumWidth = getSpectrumPanelBounds().getWidth();
    const float gap = std::min (width - spectrumWidth, 10.0f);
    return { spectrumWidth + gap, 0.0f, width - spectrumWidth - gap, static_cast<float> (getHeight()) };
}

std::array<juce::Rectangle<float>, 2> SpectrumAndCurveDisplay::getOpaqueAreas() const
{
    // Each panel is filled inside its rounded outline.
    return { getSpectrumPanelBounds().reduced (panelCornerRadius), getCurvePanelBounds().reduced (panelCornerRadius) };
}

void SpectrumAndCurveDisplay::paint (juce::Graphics& g)
{
    paintSpectrumPanel (g, getSpectrumPanelBounds());
    paintCurvePanel (g, getCurvePanelBounds());
}

void SpectrumAndCurveDisplay::resized()
{
    // The toggle sits in the spectrum panel's title row, just left of the THD badge.
    const int width = getWidth();
    const int spectrumWidth = std::min (width, static_cast<int> (0.6 * (width - 10)));
    // Each deduction takes at most the room that is left, so it never goes negative. At a width of
    // 810, room falls from 460 to 366 to 360, and the button spans 306 to 370, left of the badge
    // at 378.
    int room = std::max (spectrumWidth - 20, 0);
    room -= std::min (room, 94);
    room -= std::min (room, 6);
    const int buttonWidth = std::min (room, 64);
    const int buttonHeight = std::min (std::max (getHeight() - 8, 0), 20);
    splitButton.setBounds (10 + room - buttonWidth, 4, buttonWidth, buttonHeight);
}

void SpectrumAndCurveDisplay::drawPanelFrame (juce::Graphics& g, juce::Rectangle<float> panel,
                                              const juce::String& title) const
{
    using namespace palette;
    g.setColour (colour (panelFill));
    g.fillRoundedRectangle (panel, panelCornerRadius);
    g.setColour (colour (outline));
    g.drawRoundedRectangle (panel, panelCornerRadius, 1.2f);

    g.setColour (colour (textDim));
    g.setFont (font (smallestTextHeight));
    g.drawText (title,
                juce::Rectangle<float> (panel.getX() + 10.0f, panel.getY() + 6.0f,
                                        std::max (panel.getWidth() - 20.0f, 0.0f),
                                        std::min (std::max (panel.getHeight() - 12.0f, 0.0f), 14.0f)),
                juce::Justification::left, false);
}

} // namespace orvalis
