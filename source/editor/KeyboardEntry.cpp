/*
 * Follows a component from window to window and listens to the keys of whichever window holds it.
 * Tab and Shift+Tab pull the focus to its first or last control while nothing inside has it; other
 * keys go to onShortcut.
 */
#include "KeyboardEntry.h"

namespace orvalis
{

KeyboardEntry::KeyboardEntry (juce::Component& c) : owner (c)
{
    owner.addComponentListener (this);
    listenTo (owner.getTopLevelComponent());
}

KeyboardEntry::~KeyboardEntry()
{
    listenTo (nullptr);
    owner.removeComponentListener (this);
}

void KeyboardEntry::componentParentHierarchyChanged (juce::Component&) { listenTo (owner.getTopLevelComponent()); }

void KeyboardEntry::listenTo (juce::Component* newWindow)
{
    if (newWindow == window.getComponent())
        return;
    // The safe pointer turns null when the old window is deleted, so a dead window is never
    // touched.
    if (window != nullptr)
        window->removeKeyListener (this);
    window = newWindow;
    if (window != nullptr)
        window->addKeyListener (this);
}

bool KeyboardEntry::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Key presses compare equal only with the same modifiers, so Ctrl+Tab matches neither and goes
    // to onShortcut.
    const bool forwards = key == juce::KeyPress (juce::KeyPress::tabKey);
    const bool backwards = key == juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    // A hidden owner leaves its window's keys unused, shortcuts included.
    if (! owner.isShowing())
        return false;
    if (! (forwards || backwards))
        return onShortcut != nullptr && onShortcut (key);

    // Once a control inside has the focus, the framework's own traversal moves it on.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (owner.isParentOf (focused))
            return false;

    if (const auto traverser = owner.createKeyboardFocusTraverser())
    {
        const auto controls = traverser->getAllComponents (&owner);
        if (! controls.empty())
        {
            (forwards ? controls.front() : controls.back())->grabKeyboardFocus();
            return true;
        }
    }
    return false;
}

} // namespace orvalis
