/*
 * Fills the preset box and carries out what is picked from it, apart from factory presets. An id
 * leads through listed to a preset name, and the name leads to a file in storage; the editor
 * memory keeps the chosen name, since ids can shift at each rebuild. Saving, renaming and deleting
 * pass through a dialog that answers later, then change storage first, the memory next, and end
 * with rebuild and onPresetLoaded. A failure in storage is told to the user and leaves memory and
 * list as they were.
 */
#include "UserPresetMenu.h"

#include "processor/TubePresets.h"

#include <algorithm>

namespace orvalis
{

namespace
{
// Readable user presets take the ids from firstUserPresetId up to here, the
// unreadable ones those after it.
constexpr int firstUnreadableId = 501;
// Readable presets beyond this count are left out of the box and of listed, so their ids never run
// into the unreadable range.
constexpr int maxListed = firstUnreadableId - PresetBox::firstUserPresetId;
} // namespace

UserPresetMenu::UserPresetMenu (PresetBox& b, EditorConnection& c, EditHistory& h)
    : box (b), connection (c), history (h)
{
    rebuild();
}

void UserPresetMenu::rebuild()
{
    // The box's selection goes with its items and is not put back here, so it has to be shown
    // again afterwards.
    box.clearPresets();
    const auto& presets = getTubePresets();
    // The id is the table index plus one, because 0 means no selection in a combo box. A nameless
    // slot is skipped without moving the others: index 3 has id 4 either way.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name != nullptr && presets[i].name[0] != '\0')
            box.addPreset (presets[i].name, static_cast<int> (i) + 1);

    listed.clear();
    const auto entries = storage.list();
    if (! entries.empty())
    {
        box.addSeparator();
        box.addSectionHeading ("Your presets");
    }
    int unreadableId = firstUnreadableId;
    for (const auto& entry : entries)
    {
        if (entry.readable && static_cast<int> (listed.size()) < maxListed)
        {
            // The id uses the size before the push, so listed[id - firstUserPresetId] is this very
            // name. Swapping the two lines would shift each lookup by one.
            box.addPreset (entry.name, PresetBox::firstUserPresetId + static_cast<int> (listed.size()));
            listed.push_back (entry.name);
        }
        else if (! entry.readable && unreadableId < PresetBox::firstCommandId)
        {
            box.addUnavailable (entry.name + " (cannot be read: " + entry.problem + ")", unreadableId++);
        }
    }

    box.addSeparator();
    box.addItem (juce::String::fromUTF8 ("Save preset\xe2\x80\xa6"), save);
    box.addItem (juce::String::fromUTF8 ("Rename\xe2\x80\xa6"), rename);
    box.addItem (juce::String::fromUTF8 ("Delete\xe2\x80\xa6"), remove);
    box.addItem ("Show folder", showFolder);
}

int UserPresetMenu::chosenUserPresetId() const
{
    // The search goes by name, so the id found is right for the present list; a name no longer
    // listed gives 0, like no choice at all.
    const auto& name = connection.getEditorMemory().choices.chosenUserPreset;
    if (name.isEmpty())
        return 0;
    for (size_t i = 0; i < listed.size(); ++i)
        if (listed[i] == name)
            return PresetBox::firstUserPresetId + static_cast<int> (i);
    return 0;
}

bool UserPresetMenu::handleChoice (int id)
{
    const int userIndex = id - PresetBox::firstUserPresetId;
    if (userIndex >= 0 && userIndex < static_cast<int> (listed.size()))
    {
        load (listed[static_cast<size_t> (userIndex)]);
        return true;
    }

    // This is a copy, because the rename dialog answers later, when the remembered choice may
    // already be another.
    const auto chosen = connection.getEditorMemory().choices.chosenUserPreset;
    switch (id)
    {
        case save:
            askForName ("Save preset", "A name for the settings as they are now:", chosen, "Save",
                        [this] (const juce::String& name) { confirmSave (name); });
            return true;
        case rename:
            if (chosen.isEmpty())
                tell ("Rename preset", juce::Result::fail ("Choose one of your own presets first."));
            else
                askForName ("Rename preset", "A new name for \"" + chosen + "\":", chosen, "Rename",
                            [this, chosen] (const juce::String& name) { renameTo (chosen, name); });
            return true;
        case remove:
            if (chosen.isEmpty())
                tell ("Delete preset", juce::Result::fail ("Choose one of your own presets first."));
            else
                confirmRemove (chosen);
            return true;
        case showFolder:
            // Creating the folder first gives the system something to open; an existing folder is
            // left as it is.
            storage.getFolder().createDirectory();
            storage.getFolder().startAsProcess();
            return true;
        // An unreadable entry such as 501 counts as handled though nothing is done, while a
        // factory id such as 3 returns false and goes back to the caller.
        default: return id >= firstUnreadableId;
    }
}

void UserPresetMenu::load (const juce::String& name)
{
    PresetSettings settings;
    const auto result = storage.load (name, settings);
    if (result.failed())
    {
        tell ("Preset not loaded", result);
        return;
    }

    // Starting from the current values lets a parameter that is not found keep the value it has.
    auto values = readParameterValues (connection);
    // The file holds plain values. Each is snapped into the parameter's range before it is
    // normalised: with a range of 0 to 10 in steps of 1, a stored 12.3 becomes 10 and then 1.0.
    for (size_t i = 0; i < values.size(); ++i)
        if (auto* parameter = connection.findParameter (parameterTable[i].id))
            values[i] = parameter->convertTo0to1 (
                parameter->getNormalisableRange().snapToLegalValue (settings.values[i]));

    history.record (
        [&]
        {
        applyParameterValues (connection, values);
        connection.markChosenPreset (settings.program);
        auto& choices = connection.getEditorMemory().choices;
        choices.chosenUserPreset = name;
        // The parameters are read again, so the memory keeps what they hold after the change
        // rather than what was asked for.
        choices.userPresetValues = readParameterValues (connection);
    });
    if (onPresetLoaded != nullptr)
        onPresetLoaded();
}

void UserPresetMenu::confirmSave (const juce::String& name)
{
    if (std::find (listed.begin(), listed.end(), name) == listed.end())
    {
        saveAs (name);
        return;
    }
    // Saving over a preset of the same name replaces it: asked first.
    const auto safe = safeBox;
    // The call returns at once and the answer comes later. The menu has no safe pointer of its
    // own, so the box stands in for it: the menu must live at least as long as the box.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Replace preset",
                                        "You already have a preset called \"" + name + "\". Replace it?", "Replace",
                                        "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create (
                                            [this, safe, name] (int result)
                                            {
        if (result != 0 && safe != nullptr)
            saveAs (name);
                                        }));
}

void UserPresetMenu::saveAs (const juce::String& name)
{
    const auto valid = UserPresets::checkName (name);
    if (valid.failed())
    {
        tell ("Preset not saved", valid);
        return;
    }

    PresetSettings settings;
    // This is the reverse of load: normalised values become plain ones for the file. A parameter
    // that is not found leaves the default entry of the settings.
    for (size_t i = 0; i < settings.values.size(); ++i)
        if (auto* parameter = connection.findParameter (parameterTable[i].id))
            settings.values[i] = parameter->convertFrom0to1 (parameter->getValue());
    // The factory preset underneath is stored too; load hands it back to markChosenPreset.
    settings.program = connection.getChosenPreset();

    const auto result = storage.save (name, settings);
    if (result.failed())
    {
        tell ("Preset not saved", result);
        return;
    }
    auto& choices = connection.getEditorMemory().choices;
    choices.chosenUserPreset = name;
    choices.userPresetValues = readParameterValues (connection);
    // The list must hold the new name before the callback runs, or chosenUserPresetId would return
    // 0 for it.
    rebuild();
    if (onPresetLoaded != nullptr)
        onPresetLoaded();
}

void UserPresetMenu::renameTo (const juce::String& from, const juce::String& to)
{
    const auto result = storage.rename (from, to);
    if (result.failed())
    {
        tell ("Preset not renamed", result);
        return;
    }
    auto& choices = connection.getEditorMemory().choices;
    // The choice follows only if it is still the renamed preset. The remembered values stay, since
    // a rename changes no settings.
    if (choices.chosenUserPreset == from)
        choices.chosenUserPreset = to;
    rebuild();
    if (onPresetLoaded != nullptr)
        onPresetLoaded();
}

void UserPresetMenu::confirmRemove (const juce::String& name)
{
    const auto safe = safeBox;
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Delete preset",
                                        "Delete your preset \"" + name + "\"? This cannot be undone.", "Delete", "Keep",
                                        nullptr,
                                        juce::ModalCallbackFunction::create (
                                            [this, safe, name] (int result)
                                            {
        if (result == 0 || safe == nullptr)
            return;
        const auto removed = storage.remove (name);
        if (removed.failed())
        {
            tell ("Preset not deleted", removed);
            return;
        }
        // Only the choice is dropped; the parameters keep the values the deleted preset gave them.
        auto& choices = connection.getEditorMemory().choices;
        if (choices.chosenUserPreset == name)
            choices.chosenUserPreset.clear();
        rebuild();
        if (onPresetLoaded != nullptr)
            onPresetLoaded();
                                        }));
}

void UserPresetMenu::askForName (const juce::String& title, const juce::String& message, const juce::String& suggestion,
                                 const juce::String& action, std::function<void (const juce::String&)> then)
{
    // The last argument of enterModalState hands the window over to be deleted on dismissal, so
    // nothing here deletes it.
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", suggestion);
    window->addButton (action, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    const auto safe = safeBox;
    // The window is deleted after its callback has run, so the name can still be read there.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, window, then] (int result)
                                 {
        // Only the action button gives 1; Cancel and Escape give 0 and then is not called. The
        // name is passed on trimmed, and may be empty.
        if (result == 1 && safe != nullptr)
            then (window->getTextEditorContents ("name").trim());
                             }),
                             true);
    // The name can be typed straight away.
    if (auto* field = window->getTextEditor ("name"))
    {
        // This comes after enterModalState because only a showing component can take the focus.
        // With all text selected, typing replaces the suggestion.
        field->selectAll();
        field->grabKeyboardFocus();
    }
}

void UserPresetMenu::tell (const juce::String& title, const juce::Result& result)
{
    // The result has to be a failed one, as a successful result carries an empty message.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, result.getErrorMessage());
}

} // namespace orvalis
