/*
 * Builds and opens the right-click menu of a parameter's control, and lets a toggle button show it
 * without switching. The host context comes from the enclosing editor, the host's items follow the
 * menu's own, and the open menu is kept alive by its callback. ControlSwitch remembers how a press
 * began, so that its drag and release are handled the same way.
 */
#include "ControlMenu.h"

#include "processor/ParameterGesture.h"

#include <utility>

namespace orvalis
{

ControlMenu::ControlMenu (juce::RangedAudioParameter& parameter, juce::AudioProcessorEditorHostContext* host,
                          std::function<void()> enterValue)
{
    // The callback runs after the constructor has returned, so the parameter must outlive the
    // menu. Its default is a 0..1 proportion, hence the conversion to a plain value.
    juce::RangedAudioParameter* target = &parameter;
    menu.addItem (resetText, true, false,
                  [target]
                  { changeParameterInGesture (*target, target->convertFrom0to1 (target->getDefaultValue())); });
    if (enterValue != nullptr)
        menu.addItem (juce::String::fromUTF8 (enterValueText), true, false, std::move (enterValue));

    if (host == nullptr)
        return;
    hostMenu = host->getContextMenuForParameter (&parameter);
    if (hostMenu == nullptr)
        return;
    const auto hostItems = hostMenu->getEquivalentPopupMenu();
    // Leaving here avoids a separator with nothing below it.
    if (hostItems.getNumItems() == 0)
        return;
    menu.addSeparator();
    for (juce::PopupMenu::MenuItemIterator item (hostItems); item.next();)
        menu.addItem (item.getItem());
}

std::shared_ptr<ControlMenu> createControlMenu (juce::Component& control, juce::RangedAudioParameter& parameter,
                                                std::function<void()> enterValue)
{
    // A control outside any editor still gets a menu, without host items.
    auto* editor = control.findParentComponentOfClass<juce::AudioProcessorEditor>();
    return std::make_shared<ControlMenu> (parameter, editor != nullptr ? editor->getHostContext() : nullptr,
                                          std::move (enterValue));
}

void showControlMenu (juce::Component& control, std::shared_ptr<ControlMenu> menu)
{
    if (menu == nullptr)
        return;
    // At the pointer, as context menus open; the callback holds the menu, so
    // the host's items stay valid while it is open.
    menu->menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control).withMousePosition(),
                              [menu] (int) {});
}

//==============================================================================
void ControlSwitch::mouseDown (const juce::MouseEvent& e)
{
    menuPress = e.mods.isPopupMenu();
    if (! menuPress)
    {
        juce::ToggleButton::mouseDown (e);
        return;
    }
    if (onContextMenu != nullptr)
        onContextMenu();
}

void ControlSwitch::setMenuParameter (juce::RangedAudioParameter* parameter)
{
    menuParameter = parameter;
    // The menu is built anew at each right-click, so the host is asked for its items each time.
    onContextMenu = [this] { showControlMenu (*this, createMenu()); };
}

std::shared_ptr<ControlMenu> ControlSwitch::createMenu()
{
    return menuParameter != nullptr ? createControlMenu (*this, *menuParameter, {}) : nullptr;
}

void ControlSwitch::mouseDrag (const juce::MouseEvent& e)
{
    if (! menuPress)
        juce::ToggleButton::mouseDrag (e);
}

void ControlSwitch::mouseUp (const juce::MouseEvent& e)
{
    // Reading the flag also clears it, which ends the menu press; the button gets no release for a
    // press it never saw.
    if (! std::exchange (menuPress, false))
        juce::ToggleButton::mouseUp (e);
}

} // namespace orvalis
