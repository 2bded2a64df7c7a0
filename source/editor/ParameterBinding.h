#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvalis
{

// Told when a user's edit in the window begins and when it ends, so that
// everything between the two can be kept as one step.
class EditListener
{
public:
    virtual ~EditListener() = default;
    virtual void editStarted() = 0;
    virtual void editEnded() = 0;
};

// Binds a control to a parameter without listening to the parameter: the
// window's timer calls refresh(), which shows the value when it has moved.
// A parameter's listeners are called on whichever thread sets it, the audio
// thread included, and the framework's attachments post a message from
// there. The control's own edits reach the host inside change gestures.
class ParameterBinding
{
public:
    explicit ParameterBinding (juce::RangedAudioParameter& p) : parameter (p) {}
    virtual ~ParameterBinding() = default;

    // Message thread: shows the parameter's value if it differs from the one shown.
    void refresh();

    void setEditListener (EditListener* listener) noexcept { editListener = listener; }

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

protected:
    void beginEdit();
    void setAsPartOfEdit (float plainValue);
    void endEdit();
    void setAsCompleteEdit (float plainValue);

private:
    // Puts the plain value on the control without reporting it back.
    virtual void show (float plainValue) = 0;

    juce::RangedAudioParameter& parameter;
    EditListener* editListener = nullptr;
    float shownValue = -1.0f; // normalised; no parameter value is negative
    bool showing = false;

    JUCE_DECLARE_NON_COPYABLE (ParameterBinding)
};

class SliderBinding final : public ParameterBinding, private juce::Slider::Listener
{
public:
    SliderBinding (juce::RangedAudioParameter& parameter, juce::Slider& slider);
    ~SliderBinding() override;

private:
    void show (float plainValue) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    bool ignoreCallbacks = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderBinding)
};

class ButtonBinding final : public ParameterBinding, private juce::Button::Listener
{
public:
    ButtonBinding (juce::RangedAudioParameter& parameter, juce::Button& button);
    ~ButtonBinding() override;

private:
    void show (float plainValue) override;
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonBinding)
};

} // namespace orvalis
