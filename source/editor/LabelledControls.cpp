#include "LabelledControls.h"

#include "style/Palette.h"

namespace orvalis
{

namespace
{
constexpr float captionHeight = 11.0f;

void styleLabel (juce::Label& label, const juce::String& text, std::uint32_t colour, float height)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, palette::colour (colour));
    label.setFont (palette::font (height));
    label.setJustificationType (juce::Justification::centred);
}
} // namespace

template <typename SliderType>
LabelledControl<SliderType>::LabelledControl (const char* id, const char* captionText, std::uint32_t captionColour,
                                              float valueHeight)
    : parameterId (id)
{
    // Only the control and its labels take the mouse, never the space between them.
    setInterceptsMouseClicks (false, true);

    styleLabel (caption, captionText, captionColour, captionHeight);
    styleLabel (value, {}, palette::textBright, valueHeight);
    addAndMakeVisible (slider);
    addAndMakeVisible (caption);
    addAndMakeVisible (value);
}

template <typename SliderType> void LabelledControl<SliderType>::bindTo (EditorConnection& connection)
{
    if (auto* parameter = connection.findParameter (parameterId))
    {
        binding = std::make_unique<SliderBinding> (*parameter, slider);
        slider.setTitle (parameter->getName (64));
    }
}

template class LabelledControl<FaderSlider>;
template class LabelledControl<KnobSlider>;

//==============================================================================
LabelledFader::LabelledFader (const char* id, const char* captionText, std::uint32_t colour)
    : LabelledControl (id, captionText, colour, 12.0f)
{
    slider.setColour (juce::Slider::trackColourId, palette::colour (colour));
}

void LabelledFader::resized()
{
    auto column = getLocalBounds();
    value.setBounds (column.removeFromTop (18));
    caption.setBounds (column.removeFromBottom (18));
    slider.setBounds (column.reduced (8, 0));
}

//==============================================================================
LabelledKnob::LabelledKnob (const char* id, const char* captionText, std::uint32_t fillColour)
    : LabelledControl (id, captionText, palette::textDim, 11.5f)
{
    // From 7:30 clockwise to 4:30, a 270 degree sweep.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.setColour (juce::Slider::rotarySliderFillColourId, palette::colour (fillColour));
}

void LabelledKnob::resized()
{
    auto column = getLocalBounds();
    caption.setBounds (column.removeFromTop (15));
    value.setBounds (column.removeFromBottom (16));
    slider.setBounds (column.reduced (10, 0));
}

void LabelledKnob::setActive (bool active)
{
    slider.setEnabled (active);
    slider.setAlpha (active ? 1.0f : 0.4f);
}

} // namespace orvalis
