#pragma once

#include "ControlMenu.h"
#include "ControlSliders.h"
#include "ValueEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace orvalis
{

// A slider with its caption and its value read-out, bound to the parameter of
// its ID. The labels sit in the component's own area; the area around the
// drawn control passes clicks through to the window behind. A click on the
// read-out (or Enter on the focused slider) opens a field to type a value
// in; a right-click anywhere on it opens its menu.
template <typename SliderType> class LabelledControl : public juce::Component
{
public:
    LabelledControl (const char* parameterId, const char* captionText, std::uint32_t captionColour, float valueHeight);

    // Binds the slider to its parameter, names it after it for screen readers
    // and gives it its tooltip; a parameter missing from the tree leaves the
    // slider unbound.
    void bindTo (juce::AudioProcessorValueTreeState& tree);

    // Opens the text field over the read-out, holding the parameter's value as text.
    void openValueEntry();
    ValueEntry& getValueEntry() noexcept { return entry; }

    // The control's menu, with the host's items of the editor it sits in; null while unbound.
    std::shared_ptr<ControlMenu> createMenu();
    void showMenu();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // setText itself skips an unchanged text, so a steady read-out never repaints.
    void setReadout (const juce::String& text) { value.setText (text, juce::dontSendNotification); }

    const char* getParameterId() const noexcept { return parameterId; }
    SliderType& getSlider() noexcept { return slider; }
    juce::Label& getCaption() noexcept { return caption; }
    juce::Label& getValue() noexcept { return value; }

protected:
    SliderType slider;
    juce::Label caption;
    juce::Label value;

private:
    const char* parameterId;
    juce::RangedAudioParameter* parameter = nullptr;
    ValueEntry entry;
    bool pressOnReadout = false;
    // Declared after the slider so it is released before the slider it binds.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

// The vertical fader of one harmonic order: its amount above, its name below,
// fader and caption in the order's colour.
class LabelledFader final : public LabelledControl<FaderSlider>
{
public:
    LabelledFader (const char* parameterId, const char* captionText, std::uint32_t colour);

    void resized() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelledFader)
};

// One amplifier knob: its name above, its value below.
class LabelledKnob final : public LabelledControl<KnobSlider>
{
public:
    LabelledKnob (const char* parameterId, const char* captionText, std::uint32_t fillColour);

    void resized() override;

    // A knob that has no effect in the current setting is dimmed and ignores
    // the mouse and keys; its labels stay as they are.
    void setActive (bool active);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelledKnob)
};

} // namespace orvalis
