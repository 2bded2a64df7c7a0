#pragma once

#include "style/TubeLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace orvalis
{

// The tooltips of the window's controls, in a musician's words.
namespace tooltips
{
// The tooltip of the control bound to a parameter, or an empty text for an unknown ID.
juce::String forParameter (const char* parameterId);

inline constexpr const char* presetBox = "Tube preset: the tube type the settings are modelled on. Choosing one "
                                         "sets the drive, the four harmonics, the mix, the output and the tone.";
inline constexpr const char* evenOnly = "Even Only: the 2nd and 4th harmonics only, for a warm, round sound.";
inline constexpr const char* oddOnly = "Odd Only: the 3rd and 5th harmonics only, for an edgy, present sound.";
inline constexpr const char* balanced = "Balanced: a mix of even and odd harmonics, warm with a little edge.";
inline constexpr const char* clear = "Clear: sets all four harmonics to 0, so no colour is added.";
// A level meter's tip, for "Input" or "Output".
juce::String levelMeter (const char* which);
} // namespace tooltips

// The window's tooltip window. A tip that would cover one of the areas it
// is told to keep clear (the value read-outs) opens on the other side of the
// pointer instead, so a tip never hides the figures a user is looking at.
class ControlTooltipWindow final : public juce::TooltipWindow
{
public:
    explicit ControlTooltipWindow (juce::Component& parent);
    ~ControlTooltipWindow() override;

    // Tips keep clear of this component's area, wherever it sits inside the parent.
    void keepClearOf (juce::Component& component);

    // Where a tip for a pointer at a point of the parent is placed, in the parent's coordinates.
    juce::Rectangle<int> placeTip (const juce::String& text, juce::Point<int> pointer, juce::Rectangle<int> parentArea);

private:
    struct Placement final : public TubeLookAndFeel
    {
        explicit Placement (ControlTooltipWindow& w) : window (w) {}
        juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea) override
        {
            return window.placeTip (tipText, screenPos, parentArea);
        }
        ControlTooltipWindow& window;
    };

    bool coversKeptArea (juce::Rectangle<int> tip) const;

    juce::Component& parentComponent;
    Placement placement { *this };
    std::vector<juce::Component::SafePointer<juce::Component>> keptClear;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlTooltipWindow)
};

} // namespace orvalis
