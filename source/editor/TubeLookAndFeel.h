#pragma once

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
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

private:
    static void drawPowerSwitch (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down);
    static void drawPill (juce::Graphics& g, juce::ToggleButton& button, bool highlighted);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubeLookAndFeel)
};

} // namespace orvalis
