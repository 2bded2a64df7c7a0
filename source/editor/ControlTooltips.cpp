/*
 * Supplies the help text for a parameter and decides where in the window a tip opens. The tooltip
 * window installs its own look-and-feel, placement, whose getTooltipBounds calls back into
 * placeTip. That takes the position TubeLookAndFeel would choose and tries the mirrored one only
 * if the first covers a component registered through keepClearOf. The rectangles compared are in
 * the parent's coordinates.
 */
#include "ControlTooltips.h"

#include "processor/ParameterIDs.h"

#include <cstring>

namespace orvalis
{

namespace tooltips
{
namespace
{
struct Tip
{
    const char* id;
    const char* text;
};

// The faders' and knobs' tips end with how to set them other than by dragging.
constexpr const char* sliderHelp = " Double-click for the default, click the value to type one, right-click for more.";

const Tip parameterTips[] = {
    { ParameterIDs::drive, "Drive: how hard the tube is pushed. More drive gives more of the harmonics set below." },
    { ParameterIDs::h2, "2nd harmonic: an even overtone one octave up. Adds warmth and body." },
    { ParameterIDs::h3, "3rd harmonic: an odd overtone an octave and a fifth up. Adds edge and presence." },
    { ParameterIDs::h4, "4th harmonic: an even overtone two octaves up. Adds sweetness and air." },
    { ParameterIDs::h5, "5th harmonic: an odd overtone two octaves and a third up. Adds bite and grit." },
    { ParameterIDs::mix, "Mix: how much of the tube sound is blended with your dry signal; 100% is all tube." },
    { ParameterIDs::outputGain, "Output: the level leaving the plug-in, from -12 dB to +12 dB." },
    { ParameterIDs::warmth,
      "Warmth: how strongly the tube's tone shaping is applied. Works only while Tube EQ is on." },
    { ParameterIDs::tubeEq,
      "Tube EQ: shapes the tone the way a tube stage colours it. The Warmth knob sets how much." },
    { ParameterIDs::autoGain,
      "Auto-Gain: keeps the loudness steady as you add harmonics, so you hear the colour change, not a louder sound." },
    { ParameterIDs::oversample4x,
      "4x OS: runs the tube at four times the sample rate for a cleaner top end. Uses more processor power and "
      "delays the sound by 4 samples." },
    { ParameterIDs::power, "Power: switches the tube off and lets your audio through untouched." },
    { ParameterIDs::antiImd, "Anti-IMD: makes the harmonics from the low, middle and high parts of the sound "
                             "separately, so bass and high notes do not muddy each other. Your dry signal is never "
                             "changed." },
};

// The result of findParameter is dereferenced unchecked, so the ID must be a known one;
// forParameter asks only after finding it in parameterTips.
bool isSlider (const char* id) { return ! findParameter (id)->isSwitch(); }
} // namespace

juce::String forParameter (const char* parameterId)
{
    // Compares the characters and not the pointers, so an ID built elsewhere matches too.
    for (const auto& tip : parameterTips)
        if (std::strcmp (tip.id, parameterId) == 0)
            return juce::String (tip.text) + (isSlider (parameterId) ? sliderHelp : "");
    return {};
}
juce::String levelMeter (const char* which)
{
    return juce::String (which)
           + " level, left and right. Marks at 0, -6, -12, -24 and -48 dB; the line above a bar holds the "
             "recent peak. The red light beside the caption stays on after the level went over 0 dB: click the "
             "meter to clear it.";
}
} // namespace tooltips

//==============================================================================
ControlTooltipWindow::ControlTooltipWindow (juce::Component& parent)
    : juce::TooltipWindow (&parent), parentComponent (parent)
{
    setLookAndFeel (&placement);
}

// placement is a member and is destroyed before the TooltipWindow base, which must let go of it
// first.
ControlTooltipWindow::~ControlTooltipWindow() { setLookAndFeel (nullptr); }

// Held as a SafePointer, which turns null when the component is deleted; coversKeptArea then skips
// the entry.
void ControlTooltipWindow::keepClearOf (juce::Component& component) { keptClear.emplace_back (&component); }

bool ControlTooltipWindow::coversKeptArea (juce::Rectangle<int> tip) const
{
    // The area is converted afresh on each call, so a component that moved or was resized since it
    // was registered is still found.
    for (const auto& kept : keptClear)
        if (kept != nullptr && kept->isVisible()
            && tip.intersects (parentComponent.getLocalArea (kept.getComponent(), kept->getLocalBounds())))
            return true;
    return false;
}

juce::Rectangle<int> ControlTooltipWindow::placeTip (const juce::String& text, juce::Point<int> pointer,
                                                     juce::Rectangle<int> parentArea)
{
    // The explicit class name bypasses Placement's override, which would call placeTip again
    // without end.
    const auto usual = placement.TubeLookAndFeel::getTooltipBounds (text, pointer, parentArea);
    if (! coversKeptArea (usual))
        return usual;

    // The same tip mirrored to the other side of the pointer, vertically.
    const int gap = usual.getY() >= pointer.y ? usual.getY() - pointer.y : pointer.y - usual.getBottom();
    // For a pointer at y 100 and a tip from 112 to 132, the gap is 12 and the mirrored tip runs
    // from 68 to 88. It is pushed back inside the parent before the test below, so the test sees
    // where it would really open.
    const auto flipped = (usual.getY() >= pointer.y ? usual.withBottomY (pointer.y - gap)
                                                    : usual.withY (pointer.y + gap))
                             .constrainedWithin (parentArea);
    // If both sides cover a kept area, the usual place wins.
    return coversKeptArea (flipped) ? usual : flipped;
}

} // namespace orvalis
