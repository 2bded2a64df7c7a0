#include "ValueEntry.h"

#include "processor/ParameterGesture.h"
#include "processor/ValueTexts.h"
#include "style/Palette.h"

#include <algorithm>

namespace orvalis
{

namespace
{
constexpr int fieldWidth = 76;
}

bool enterTypedValue (juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto* info = findParameter (parameter.getParameterID().toStdString());
    if (info == nullptr)
        return false;
    const auto plain = plainValueFromText (*info, text);
    if (! plain.has_value())
        return false;
    changeParameterInGesture (parameter, *plain);
    return true;
}

ValueEntry::ValueEntry()
{
    setVisible (false);
    setMultiLine (false);
    setJustification (juce::Justification::centred);
    setSelectAllWhenFocused (true);
    setIndents (2, 0);
    setColour (juce::TextEditor::backgroundColourId, palette::colour (palette::chip));
    setColour (juce::TextEditor::textColourId, palette::colour (palette::textBright));
    setColour (juce::TextEditor::outlineColourId, palette::colour (palette::evenAmber));
    setColour (juce::TextEditor::focusedOutlineColourId, palette::colour (palette::evenAmber));
}

bool ValueEntry::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress (juce::KeyPress::returnKey))
        close (true);
    else if (key == juce::KeyPress (juce::KeyPress::escapeKey))
        close (false);
    else
        return juce::TextEditor::keyPressed (key);
    return true;
}

void ValueEntry::focusLost (juce::Component::FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);

    // A window that gets the focus back from the system (after the menu that
    // opened the field closed, say) hands it to itself, not to a control:
    // the field takes it back once rather than closing unasked.
    auto* window = getTopLevelComponent();
    if (isVisible() && ! reclaimedFocus && window != this && juce::Component::getCurrentlyFocusedComponent() == window)
    {
        reclaimedFocus = true;
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<ValueEntry> (this)]
            {
            if (safe != nullptr && safe->isVisible())
                safe->grabKeyboardFocus();
        });
        return;
    }
    close (true);
}

void ValueEntry::open (juce::Rectangle<int> area, const juce::String& text, const juce::Font& font)
{
    // Wide enough for the longest value text ("-12.0 dB"), centred on the read-out.
    setBounds (area.withSizeKeepingCentre (std::min (area.getWidth(), fieldWidth), area.getHeight()));
    setFont (font);
    setText (text, false);
    reclaimedFocus = false;
    setVisible (true);
    toFront (false);
    grabKeyboardFocus();
    selectAll();
}

void ValueEntry::close (bool commit)
{
    // Hiding the field takes its focus away, which would close it a second time.
    if (closing || ! isVisible())
        return;
    const juce::ScopedValueSetter<bool> guard (closing, true);
    const auto text = getText();
    setVisible (false);
    if (commit && onCommit != nullptr)
        onCommit (text);
}

} // namespace orvalis
