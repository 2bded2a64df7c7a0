/*
 * Checks the seven tube presets, both applied directly and chosen through the host's program
 * interface. The expected rows and names are written out here in preset order, and an applied
 * preset is compared with its row through the plain parameter values. Applying one sets host
 * parameters 0 to 10 and the current program, while power and antiImd keep what they had. Other
 * tests cover indices outside the table, stepping round the list, and the order of gestures the
 * host hears.
 */
#include "processor/OrvalisAudioProcessor.h"
#include "processor/TubePresets.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvalis
{
namespace
{

// Reads the stored value in plain units, such as dB for the trim. The lookup result is used
// unchecked, so the ID must name an existing parameter.
float plain (OrvalisAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Takes plain units and converts them, because the setter expects 0 to 1: a trim of 5 dB goes in
// as 17 / 24, about 0.708. The ID must exist here too.
void setPlain (OrvalisAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

struct PresetRow
{
    float drive, h2, h3, h4, h5, mix, outputGain, warmth;
    bool tubeEq;
};

// Rows as a user reads them off the product sheet; autoGain and oversampling
// are on in every preset.
const PresetRow expectedRows[] = {
    { 0.38f, 0.85f, 0.06f, 0.05f, 0.0f, 1.0f, 0.0f, 0.35f, true },
    { 0.44f, 0.45f, 0.70f, 0.15f, 0.10f, 1.0f, 0.0f, 0.30f, true },
    { 0.42f, 0.08f, 0.80f, 0.04f, 0.20f, 1.0f, 0.0f, 0.25f, true },
    { 0.30f, 0.70f, 0.18f, 0.05f, 0.0f, 1.0f, 0.0f, 0.25f, true },
    { 0.43f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, false },
    { 0.42f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, false },
    { 0.24f, 0.40f, 0.35f, 0.05f, 0.05f, 0.90f, 0.0f, 0.15f, true },
};

// Same order as expectedRows, since one preset index reads both arrays.
const char* const expectedNames[] = {
    "300B - Single-Ended Triode",      "EL34 - Single-Ended Pentode", "KT88 - Push-Pull Tetrode",
    "12AX7 - Dual-Triode Preamp",      "2A3 - Direct-Heated Triode",  "6L6GC - Push-Pull Beam Tetrode",
    "6SN7GT - Dual-Triode Line Stage",
};

class PresetRows : public ::testing::TestWithParam<int>
{
};

TEST_P (PresetRows, ApplySetsElevenParametersAndLeavesPowerAndAntiImd)
{
    const int index = GetParam();
    const auto& row = expectedRows[index];
    OrvalisAudioProcessor processor;

    // Start from somewhere else, with power and Anti-IMD off, so every change shows.
    processor.applyPreset (index == 0 ? 1 : 0);
    // Every row has a trim of 0 dB, so the starting preset would already match. Only a value moved
    // away by hand shows that the preset writes it.
    setPlain (processor, "outputGain", 5.0f);
    setPlain (processor, "autoGain", 0.0f);
    setPlain (processor, "oversample4x", 0.0f);
    // These two are switched off because they default to on. If a preset touched them, the checks
    // for 0 below would fail.
    setPlain (processor, "power", 0.0f);
    setPlain (processor, "antiImd", 0.0f);

    processor.applyPreset (index);

    EXPECT_EQ (processor.getCurrentProgram(), index);
    // Values pass through the 0 to 1 scale and back, so a small float error is allowed, well under
    // the 0.001 step.
    EXPECT_NEAR (plain (processor, "drive"), row.drive, 1e-6f);
    EXPECT_NEAR (plain (processor, "h2"), row.h2, 1e-6f);
    EXPECT_NEAR (plain (processor, "h3"), row.h3, 1e-6f);
    EXPECT_NEAR (plain (processor, "h4"), row.h4, 1e-6f);
    EXPECT_NEAR (plain (processor, "h5"), row.h5, 1e-6f);
    EXPECT_NEAR (plain (processor, "mix"), row.mix, 1e-6f);
    EXPECT_NEAR (plain (processor, "outputGain"), row.outputGain, 1e-6f);
    EXPECT_NEAR (plain (processor, "warmth"), row.warmth, 1e-6f);
    // Switches hold exactly 0 or 1, so they are compared without a tolerance.
    EXPECT_EQ (plain (processor, "tubeEq"), row.tubeEq ? 1.0f : 0.0f);
    EXPECT_EQ (plain (processor, "autoGain"), 1.0f);
    EXPECT_EQ (plain (processor, "oversample4x"), 1.0f);
    EXPECT_EQ (plain (processor, "power"), 0.0f);
    EXPECT_EQ (plain (processor, "antiImd"), 0.0f);

    EXPECT_EQ (processor.getProgramName (index), expectedNames[index]);
}

// The end of Range is excluded, so this runs indices 0 to 6.
INSTANTIATE_TEST_SUITE_P (AllSeven, PresetRows, ::testing::Range (0, 7));

TEST (Presets, RowZeroEqualsTheDefaults)
{
    OrvalisAudioProcessor fresh;
    OrvalisAudioProcessor applied;
    // Preset 3 first moves drive, h2, h3 and warmth off their defaults, so preset 0 has real work
    // to do.
    applied.applyPreset (3);
    applied.applyPreset (0);
    for (auto* p : fresh.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        EXPECT_FLOAT_EQ (plain (applied, ranged->paramID.toRawUTF8()), plain (fresh, ranged->paramID.toRawUTF8()))
            << ranged->paramID;
    }
}

TEST (Presets, IndicesOutsideTheTableChangeNothing)
{
    OrvalisAudioProcessor processor;
    processor.applyPreset (2);
    // No row has a drive above 0.44, so 0.9 would be lost if any preset were applied by mistake.
    setPlain (processor, "drive", 0.9f);

    // -1 and 7 are the nearest indices on either side of the valid 0 to 6. Both ways in must leave
    // the program and the edited drive alone.
    for (const int index : { -1, 7, 100 })
    {
        processor.applyPreset (index);
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 2);
        EXPECT_NEAR (plain (processor, "drive"), 0.9f, 1e-6f);
    }
}

TEST (Programs, CountNamesAndRenaming)
{
    OrvalisAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 7);
    EXPECT_EQ (processor.getProgramName (0), "300B - Single-Ended Triode");
    EXPECT_EQ (processor.getProgramName (-1), "");
    EXPECT_EQ (processor.getProgramName (7), "");
    // Renaming is accepted as a call but has no effect on the name.
    processor.changeProgramName (0, "Mine");
    EXPECT_EQ (processor.getProgramName (0), "300B - Single-Ended Triode");

    processor.setCurrentProgram (4);
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    // Preset 4 turns tubeEq off while the default is on, so this shows that choosing a program
    // also sets its values.
    EXPECT_EQ (plain (processor, "tubeEq"), 0.0f);
}

TEST (Presets, CyclingSevenTimesReturnsToTheStart)
{
    OrvalisAudioProcessor processor;
    // Starting at the last preset makes the next step wrap at once, as (6 + 1) % 7 is 0.
    processor.applyPreset (6);
    processor.applyPreset ((processor.currentPreset + 1) % numTubePresets);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    for (int i = 0; i < numTubePresets; ++i)
        processor.applyPreset ((processor.currentPreset + 1) % numTubePresets);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

// Records what a host sees of parameter changes.
struct GestureRecorder final : juce::AudioProcessorListener
{
    std::vector<std::pair<char, int>> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        events.push_back ({ 'v', index });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'b', index });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'e', index });
    }
};

TEST (Presets, EachParameterChangesInItsOwnGestureInIndexOrder)
{
    OrvalisAudioProcessor processor;
    GestureRecorder recorder;
    processor.addListener (&recorder);
    // Preset 1 leaves five values at their defaults, mix and trim among them, yet each still gets
    // its full gesture.
    processor.applyPreset (1);
    processor.removeListener (&recorder);

    std::vector<std::pair<char, int>> expected;
    // Indices 0 to 10 give 33 events. Power at 11 and antiImd at 12 must not appear.
    for (int index = 0; index <= 10; ++index)
    {
        expected.push_back ({ 'b', index });
        expected.push_back ({ 'v', index });
        expected.push_back ({ 'e', index });
    }
    EXPECT_EQ (recorder.events, expected);
}

} // namespace
} // namespace orvalis
