#pragma once

#include "StrokeCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

// The valve-amplifier look of the window's controls: glowing knob arcs, lit
// fader columns, pill switches with a lamp, the power switch and a dark
// preset box. Everything not drawn here is the framework's dark scheme.
class TubeLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Toggle buttons with this component ID are drawn as the power switch.
    static constexpr const char* powerSwitchId = "powerSwitch";

    TubeLookAndFeel();
    ~TubeLookAndFeel() override = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // A vertical fader's travel is inset by half its thumb, so the thumb
    // reaches both ends of the groove and follows the pointer all the way.
    int getSliderThumbRadius (juce::Slider& slider) override;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::Font getPopupMenuFont() override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    // The tooltip text laid out in the product's face; a figure and its unit
    // (or the next figure of a range) are never split across lines.
    static juce::TextLayout layOutTooltip (const juce::String& text);

    // The ring drawn round a control that has keyboard focus.
    static void drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

    static constexpr int faderThumbRadius = 8;
    static constexpr float tooltipMaxWidth = 460.0f;

private:
    void drawPowerSwitch (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down);
    void drawPill (juce::Graphics& g, juce::ToggleButton& button, bool highlighted);

    // The controls' outlines, arcs and symbols, stroked once for all the repaints that draw them again.
    StrokeCache outlines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubeLookAndFeel)
};

} // namespace orvalis
