#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace orvalis
{

// The preset selector. Choosing the item already shown calls onReselect (the
// framework's box reports no change for it), so a user gets back to a preset
// after editing it by picking it again. The preset shown carries a trailing
// " *" while the settings differ from it.
class PresetBox final : public juce::ComboBox
{
public:
    PresetBox();

    static constexpr const char* modifiedMark = " *";

    void showPopup() override;

    // Tells every item which one is shown now, so that choosing that same one
    // again reports a reselection. Called each time the list opens.
    void armReselection();

    // Adds a preset under its name; ids are the box's item ids.
    void addPreset (const juce::String& name, int id);
    void clearPresets();

    // Shows a preset without reporting a change, marked while modified.
    void showChosen (int id, bool modified);

    // The preset step after id (or before it, for step -1) in the list's order, wrapping round.
    int presetIdAfter (int id, int step) const;

    juce::String getPresetName (int id) const;

    std::function<void()> onReselect;

private:
    struct Preset
    {
        juce::String name;
        int id;
    };
    std::vector<Preset> presets;
    int markedId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};

} // namespace orvalis
