#pragma once

#include "EditHistory.h"
#include "PresetBox.h"
#include "processor/UserPresets.h"

#include <functional>
#include <vector>

namespace orvalis
{

// The preset box's list and menu: the factory presets, the user's own presets
// under them (files that cannot be read shown greyed with their problem), and
// the commands "Save preset…", "Rename…", "Delete…" and "Show folder". A user
// preset chosen is one step of the history, like a factory one.
class UserPresetMenu
{
public:
    UserPresetMenu (PresetBox& box, EditorConnection& connection, EditHistory& history);

    // Lists everything again, from the preset folder as it is now.
    void rebuild();

    // Acts on a chosen item that is a user preset or a command; returns
    // whether it was one (a factory preset is left to the caller).
    bool handleChoice (int id);

    // The box id of the user preset chosen, or 0 when none is (a factory
    // preset is shown).
    int chosenUserPresetId() const;

    // Told after a user preset has set the values, so the window shows them.
    std::function<void()> onPresetLoaded;

private:
    enum Command
    {
        save = PresetBox::firstCommandId,
        rename,
        remove,
        showFolder
    };

    void load (const juce::String& name);
    void askForName (const juce::String& title, const juce::String& message, const juce::String& suggestion,
                     const juce::String& action, std::function<void (const juce::String&)> then);
    void confirmSave (const juce::String& name);
    void saveAs (const juce::String& name);
    void renameTo (const juce::String& from, const juce::String& to);
    void confirmRemove (const juce::String& name);
    static void tell (const juce::String& title, const juce::Result& result);

    PresetBox& box;
    EditorConnection& connection;
    EditHistory& history;
    UserPresets storage;
    std::vector<juce::String> listed; // the readable user presets, by box id order
    juce::Component::SafePointer<PresetBox> safeBox { &box };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserPresetMenu)
};

} // namespace orvalis
