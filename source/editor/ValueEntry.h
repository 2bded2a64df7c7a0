#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace orvalis
{

// Moves a parameter to the value a typed text stands for, as one gesture the
// host records as one move. Text that is not a value in the parameter's unit
// changes nothing and gives false.
bool enterTypedValue (juce::RangedAudioParameter& parameter, const juce::String& text);

// The text field that opens over a control's read-out to take a typed value.
// Enter or leaving the field hands the text on; Escape closes it and keeps
// the old value.
class ValueEntry final : public juce::TextEditor
{
public:
    ValueEntry();

    // Shows the field over an area of its parent, holding the text, all of it selected.
    void open (juce::Rectangle<int> area, const juce::String& text, const juce::Font& font);
    bool isOpen() const noexcept { return isVisible(); }

    std::function<void (const juce::String&)> onCommit;

    // Enter, Escape and the loss of focus close the field at once, not by a
    // message afterwards as the framework's field does.
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (juce::Component::FocusChangeType cause) override;

private:
    void close (bool commit);

    bool closing = false;
    bool reclaimedFocus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueEntry)
};

} // namespace orvalis
