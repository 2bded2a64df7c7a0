/*
 * Carries values both ways between a parameter and a slider or button. Towards the control,
 * refresh() compares the parameter with the value last shown and calls show(), whose
 * ignoreCallbacks flag stops the resulting notification from coming back as an edit. Towards the
 * host, control callbacks become either one complete edit or, during a slider drag, many parts
 * between beginEdit() and endEdit().
 */
#include "ParameterBinding.h"

namespace orvalis
{

void ParameterBinding::refresh()
{
    const float now = parameter.getValue();
    // A nested call made while show() runs stops here. The first call gets past the value test
    // because shownValue starts at -1.
    if (now == shownValue || showing)
        return;
    shownValue = now;
    const juce::ScopedValueSetter<bool> inShow (showing, true);
    show (parameter.convertFrom0to1 (now));
}

void ParameterBinding::beginEdit()
{
    // The listener hears of the edit before the gesture opens, and in endEdit() after it closes,
    // so its step encloses the whole gesture.
    if (editListener != nullptr)
        editListener->editStarted();
    parameter.beginChangeGesture();
}

void ParameterBinding::setAsPartOfEdit (float plainValue)
{
    const float normalised = parameter.convertTo0to1 (plainValue);
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
    // The control shows the value the parameter took (snapped to its steps) at once.
    refresh();
}

void ParameterBinding::endEdit()
{
    parameter.endChangeGesture();
    if (editListener != nullptr)
        editListener->editEnded();
}

void ParameterBinding::setAsCompleteEdit (float plainValue)
{
    // Setting the value already held opens no gesture and leaves no step. The conversion snaps
    // first: with a range of 0 to 10 in steps of 1, 3.4 becomes 3, or 0.3 normalised, and nothing
    // happens if the parameter is at 0.3.
    if (parameter.getValue() == parameter.convertTo0to1 (plainValue))
        return;
    beginEdit();
    setAsPartOfEdit (plainValue);
    endEdit();
}

//==============================================================================
SliderBinding::SliderBinding (juce::RangedAudioParameter& p, juce::Slider& s) : ParameterBinding (p), slider (s)
{
    // These functions hold the parameter by reference and stay in the slider after the binding is
    // gone, so the parameter must outlive their use.
    slider.valueFromTextFunction = [&p] (const juce::String& text)
    { return static_cast<double> (p.convertFrom0to1 (p.getValueForText (text))); };
    slider.textFromValueFunction = [&p] (double value)
    { return p.getText (p.convertTo0to1 (static_cast<float> (value)), 0); };
    slider.setDoubleClickReturnValue (true, p.convertFrom0to1 (p.getDefaultValue()));

    // The slider moves along the parameter's own range, skew and steps.
    const auto range = p.getNormalisableRange();
    const auto withEnds = [range] (double start, double end)
    {
        auto r = range;
        r.start = static_cast<float> (start);
        r.end = static_cast<float> (end);
        return r;
    };
    juce::NormalisableRange<double> sliderRange { static_cast<double> (range.start), static_cast<double> (range.end),
                                                  [withEnds] (double start, double end, double proportion) {
        return static_cast<double> (withEnds (start, end).convertFrom0to1 (static_cast<float> (proportion)));
                                                 },
                                                  [withEnds] (double start, double end, double value) {
        return static_cast<double> (withEnds (start, end).convertTo0to1 (static_cast<float> (value)));
    },
        [withEnds] (double start, double end, double value)
    { return static_cast<double> (withEnds (start, end).snapToLegalValue (static_cast<float> (value))); } };
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    // The range has to be in place first, since the slider limits the value to it.
    refresh();
    slider.addListener (this);
}

SliderBinding::~SliderBinding() { slider.removeListener (this); }

void SliderBinding::show (float plainValue)
{
    const juce::ScopedValueSetter<bool> ignore (ignoreCallbacks, true);
    // The notification must be synchronous: a later one would arrive after ignoreCallbacks is
    // reset and count as a user's edit.
    slider.setValue (plainValue, juce::sendNotificationSync);
}

void SliderBinding::sliderValueChanged (juce::Slider*)
{
    if (ignoreCallbacks)
        return;
    // A change outside a drag (a key, a typed value) is an edit of its own.
    const auto value = static_cast<float> (slider.getValue());
    if (dragging)
        setAsPartOfEdit (value);
    else
        setAsCompleteEdit (value);
}

void SliderBinding::sliderDragStarted (juce::Slider*)
{
    // Repeated starts or ends are dropped, which keeps gestures paired.
    if (dragging)
        return;
    dragging = true;
    beginEdit();
}

void SliderBinding::sliderDragEnded (juce::Slider*)
{
    if (! dragging)
        return;
    dragging = false;
    endEdit();
}

//==============================================================================
ButtonBinding::ButtonBinding (juce::RangedAudioParameter& p, juce::Button& b) : ParameterBinding (p), button (b)
{
    refresh();
    button.addListener (this);
}

ButtonBinding::~ButtonBinding() { button.removeListener (this); }

void ButtonBinding::show (float plainValue)
{
    const juce::ScopedValueSetter<bool> ignore (ignoreCallbacks, true);
    // A button has two states, so 0.5 shows as on and 0.49 as off.
    button.setToggleState (plainValue >= 0.5f, juce::sendNotificationSync);
}

void ButtonBinding::buttonClicked (juce::Button*)
{
    if (! ignoreCallbacks)
        setAsCompleteEdit (button.getToggleState() ? 1.0f : 0.0f);
}

} // namespace orvalis
