#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace orvalis
{

// What a right-click on a control bound to a parameter offers: the default
// value back, a typed value where the control takes one, and after them the
// host's own items for that parameter where the host offers any (automation,
// MIDI learn and the like).
struct ControlMenu
{
    static constexpr const char* resetText = "Reset to default";
    static constexpr const char* enterValueText = "Enter value\xe2\x80\xa6";

    // Builds the menu; enterValue may be empty for a control that takes no
    // typed value. The host's menu is kept with it, as its items may call back into it.
    ControlMenu (juce::RangedAudioParameter& parameter, juce::AudioProcessorEditorHostContext* host,
                 std::function<void()> enterValue);

    juce::PopupMenu menu;
    std::shared_ptr<juce::HostProvidedContextMenu> hostMenu;
};

// The menu of a control, with the host's items of the editor it sits in.
std::shared_ptr<ControlMenu> createControlMenu (juce::Component& control, juce::RangedAudioParameter& parameter,
                                                std::function<void()> enterValue);

// Opens a menu beside a control; it (and the host's menu in it) lives until it closes.
void showControlMenu (juce::Component& control, std::shared_ptr<ControlMenu> menu);

// A switch bound to a parameter: a right-click opens its menu instead of
// switching it.
class ControlSwitch final : public juce::ToggleButton
{
public:
    explicit ControlSwitch (const juce::String& buttonText) : juce::ToggleButton (buttonText) {}

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Gives the switch its menu for the parameter it is bound to; a right-click opens it.
    void setMenuParameter (juce::RangedAudioParameter* parameter);
    // Its menu; null while it has no parameter.
    std::shared_ptr<ControlMenu> createMenu();

    std::function<void()> onContextMenu;

private:
    juce::RangedAudioParameter* menuParameter = nullptr;
    bool menuPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlSwitch)
};

} // namespace orvalis
