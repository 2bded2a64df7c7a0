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
        item.action = [safe, id, shown]
        {
            if (safe != nullptr && id == shown && id != 0 && safe->onReselect != nullptr)
                safe->onReselect();
        };
    }
}

} // namespace orvalis
