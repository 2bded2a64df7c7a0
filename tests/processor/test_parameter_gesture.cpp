/*
 * Checks what a listener hears when changeParameterInGesture sets one parameter from a plain
 * value. Each case builds its own processor, attaches a HostRecorder, makes one change, and
 * compares the recorded events with the expected begin, value and end, then reads back the stored
 * plain value. Apart from the power case, the inputs lie off the parameter's steps or outside its
 * range, so snapping and clamping show in both results.
 */
#include "processor/OrvalisAudioProcessor.h"
#include "processor/ParameterGesture.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvalis
{
namespace
{

struct HostEvent
{
    char kind; // 'b'egin, 'v'alue, 'e'nd
    int index;
    float normalised;

    // A tolerance of 1e-6 absorbs float rounding, yet stays far below one drive step of 0.001.
    bool operator== (const HostEvent& other) const
    {
        return kind == other.kind && index == other.index && std::abs (normalised - other.normalised) < 1e-6f;
    }
};

void PrintTo (const HostEvent& e, std::ostream* os) { *os << e.kind << e.index << '@' << e.normalised; }

// What a host hears of parameter changes.
struct HostRecorder final : juce::AudioProcessorListener
{
    std::vector<HostEvent> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ 'v', index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'b', index, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'e', index, 0.0f });
    }
};

struct GestureCase
{
    const char* id;
    int index;
    float plainValue;
    float heldValue; // plain, after snapping to the parameter's steps and range
};

void PrintTo (const GestureCase& c, std::ostream* os) { *os << c.id << '=' << c.plainValue; }

class ChangeInGesture : public ::testing::TestWithParam<GestureCase>
{
};

TEST_P (ChangeInGesture, SnapsAndTellsTheHostInOneGesture)
{
    const auto& c = GetParam();
    OrvalisAudioProcessor processor;
    auto* parameter = processor.parameters.getParameter (c.id);
    ASSERT_NE (parameter, nullptr);

    HostRecorder recorder;
    processor.addListener (&recorder);
    changeParameterInGesture (*parameter, c.plainValue);
    // The recorder is destroyed before the processor, so it has to be detached while both still
    // exist.
    processor.removeListener (&recorder);

    // For -3.44 dB the held value is -3.4, which the host hears as (-3.4 + 12) / 24, about 0.358.
    const float normalised = parameter->convertTo0to1 (c.heldValue);
    const std::vector<HostEvent> expected { { 'b', c.index, 0.0f },
                                            { 'v', c.index, normalised },
                                            { 'e', c.index, 0.0f } };
    EXPECT_EQ (recorder.events, expected);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.heldValue);
}

INSTANTIATE_TEST_SUITE_P (
    Values, ChangeInGesture,
    ::testing::Values (GestureCase { "drive", 0, 0.61234f, 0.612f }, GestureCase { "drive", 0, 1.5f, 1.0f },
                       GestureCase { "outputGain", 6, -3.44f, -3.4f }, GestureCase { "outputGain", 6, -40.0f, -12.0f },
                       GestureCase { "tubeEq", 8, 0.2f, 0.0f }, GestureCase { "power", 11, 0.0f, 0.0f }));

} // namespace
} // namespace orvalis
