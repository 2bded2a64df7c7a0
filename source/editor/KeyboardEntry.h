#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orvalis
{

// Lets Tab bring the keyboard focus into a component from its window when
// nothing inside has it yet: the framework moves focus only from a control
// that already has it, and the window's controls never take it from a click.
// Also hands the component's own shortcuts every other key its window gets,
// wherever the focus is (a key no control uses travels up to the window).
class KeyboardEntry final : private juce::KeyListener, private juce::ComponentListener
{
public:
    explicit KeyboardEntry (juce::Component& owner);
    ~KeyboardEntry() override;

    // Returns whether it used the key.
    std::function<bool (const juce::KeyPress&)> onShortcut;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void listenTo (juce::Component* window);

    juce::Component& owner;
    juce::Component::SafePointer<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardEntry)
};

} // namespace orvalis
