/*
 * Keeps its own list of names and ids beside the combo box's items, so a preset's plain name stays
 * known while its item carries the modified mark. showChosen moves mark and selection together
 * without notifying, and markedId remembers which item to restore. Reselection works separately,
 * through actions put on the menu items just before the popup opens.
 */
#include "PresetBox.h"

namespace orvalis
{

PresetBox::PresetBox() { setTitle ("Tube preset"); }

void PresetBox::showPopup()
{
    armReselection();
    juce::ComboBox::showPopup();
}

void PresetBox::armReselection()
{
    // Only the item shown when the list opened reports a reselection, whatever
    // order the menu's own callbacks run in.
    const int shown = getSelectedId();
    const SafePointer<PresetBox> safe (this);
    for (juce::PopupMenu::MenuItemIterator it (*getRootMenu(), true); it.next();)
    {
        auto& item = it.getItem();
        const int id = item.itemID;
        // The menu item holds this action, which may run after the box is gone, so the safe
        // pointer is asked first.
        item.action = [safe, id, shown]
        {
            if (safe != nullptr && id == shown && id != 0 && safe->onReselect != nullptr)
                safe->onReselect();
        };
    }
}

void PresetBox::addPreset (const juce::String& name, int id)
{
    presets.push_back ({ name, id });
    addItem (name, id);
}

void PresetBox::clearPresets()
{
    presets.clear();
    markedId = 0;
    clear (juce::dontSendNotification);
}

juce::String PresetBox::getPresetName (int id) const
{
    for (const auto& preset : presets)
        if (preset.id == id)
            return preset.name;
    return {};
}

void PresetBox::showChosen (int id, bool modified)
{
    const int wantMarked = modified ? id : 0;
    if (wantMarked == markedId && id == getSelectedId())
        return;

    if (markedId != 0 && markedId != wantMarked)
        changeItemText (markedId, getPresetName (markedId));
    if (wantMarked != 0 && wantMarked != markedId)
        changeItemText (wantMarked, getPresetName (wantMarked) + modifiedMark);
    markedId = getPresetName (wantMarked).isEmpty() ? 0 : wantMarked;
    // Selecting again puts the changed text on the box's label.
    setSelectedId (id, juce::dontSendNotification);
}

int PresetBox::presetIdAfter (int id, int step) const
{
    const int count = static_cast<int> (presets.size());
    if (count == 0)
        return 0;
    int index = 0;
    for (int i = 0; i < count; ++i)
        if (presets[static_cast<size_t> (i)].id == id)
            index = i;
    // The second remainder keeps a backward step in range: with 3 presets, index 0 and step -1
    // give -1, then 2, the last preset.
    const int next = ((index + step) % count + count) % count;
    return presets[static_cast<size_t> (next)].id;
}

} // namespace orvalis
