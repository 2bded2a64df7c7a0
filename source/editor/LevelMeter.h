#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace orvalis
{

// A stereo peak meter: two bars of segments over a caption, with marks at
// 0, -6, -12, -24 and -48 dB beside the bars. Once a tick it follows the
// highest peaks since the previous tick with the meters' ballistics; a line
// holds each bar's highest recent peak and falls back to the bar 1.5 s after
// it was last reached; a light under each bar comes on when its channel went
// over 0 dBFS and stays on until the meter is clicked. It repaints only when
// what it draws changes.
class LevelMeter final : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit LevelMeter (const juce::String& captionText);

    static constexpr double peakHoldMilliseconds = 1500.0;
    static constexpr std::array<float, 5> scaleMarksDb { 0.0f, -6.0f, -12.0f, -24.0f, -48.0f };

    // The highest linear peaks of the two channels since the previous call,
    // at the time given (in milliseconds of any steady clock) or now.
    void follow (float leftPeak, float rightPeak);
    void follow (float leftPeak, float rightPeak, double nowMilliseconds);

    float getLeft() const noexcept { return sides[0].level; }
    float getRight() const noexcept { return sides[1].level; }
    float getHeldLeft() const noexcept { return sides[0].held; }
    float getHeldRight() const noexcept { return sides[1].held; }
    bool isClippedLeft() const noexcept { return sides[0].clipped; }
    bool isClippedRight() const noexcept { return sides[1].clipped; }

    // Puts both clip lights out, as a click on the meter does.
    void clearClips();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    struct Side
    {
        float level = 0.0f;
        float held = 0.0f;
        double heldSince = 0.0;
        bool clipped = false;

        void follow (float peak, double now) noexcept;
    };

    // What the meter draws: lit and held segments and the clip lights of both bars.
    using Key = std::array<int, 6>;
    Key drawnKey() const noexcept;
    void repaintIfChanged();

    juce::String caption;
    std::array<Side, 2> sides;
    Key shownKey {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace orvalis
