#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis
{

// A stereo peak meter: two bars of segments over a caption. Once a tick it
// follows the latest peaks with the meters' ballistics, and repaints only
// when a bar lights a different number of segments.
class LevelMeter final : public juce::Component
{
public:
    explicit LevelMeter (const juce::String& captionText);

    // The latest linear peaks of the two channels.
    void follow (float leftPeak, float rightPeak);

    float getLeft() const noexcept { return left; }
    float getRight() const noexcept { return right; }

    void paint (juce::Graphics& g) override;

private:
    // The lit segment counts of the two bars; equal keys draw identical meters.
    int segmentKey() const noexcept;

    juce::String caption;
    float left = 0.0f;
    float right = 0.0f;
    int shownKey = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace orvalis
