#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orvalis
{

// The tube preset selector. Choosing the item already shown calls
// onReselect (the framework's box reports no change for it), so a user gets
// back to a preset after editing it by picking it again.
class PresetBox final : public juce::ComboBox
{
public:
    PresetBox();

    void showPopup() override;

    // Tells every item which one is shown now, so that choosing that same one
    // again reports a reselection. Called each time the list opens.
    void armReselection();

    std::function<void()> onReselect;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};

} // namespace orvalis
