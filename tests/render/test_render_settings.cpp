/*
 * Checks how the tool turns its command line into processor settings, mostly by having it save a
 * state block. The tests build the same settings in a processor of their own and compare either
 * the bytes of the two blocks or the values read back from them. One test compares rendered audio
 * instead, and another the parameter table printed by the help text.
 */
#include "RenderFixtures.h"

#include "processor/OrvalisAudioProcessor.h"
#include "processor/TubePresets.h"

namespace orvalis::test
{
namespace
{

// Takes the value in the parameter's own units, such as decibels, and converts it to the 0 to 1
// range the host interface expects. A failed ASSERT leaves this helper but not the test that
// called it.
void setPlain (OrvalisAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock stateOf (OrvalisAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

float plainValue (OrvalisAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

class StateFiles : public ToolTest
{
};

TEST_F (StateFiles, SaveStateWritesTheProcessorsOwnBytes)
{
    const auto result = run ({ "--preset", "KT88", "--set", "drive=0.5", "--set", "antiImd=0", "--set",
                               "outputGain=-3.5", "--save-state", "kt88.state" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    OrvalisAudioProcessor expected;
    // The preset goes first because it sets the drive as well; applied after the changes, it would
    // overwrite the 0.5.
    expected.applyPreset (2);
    setPlain (expected, "drive", 0.5f);
    setPlain (expected, "antiImd", 0.0f);
    setPlain (expected, "outputGain", -3.5f);

    // Comparing whole blocks also catches a difference in a parameter that the command line does
    // not name.
    EXPECT_TRUE (fileBytes (file ("kt88.state")) == stateOf (expected));
}

// The state is restored first, the preset applied over it and the --set
// changes last; what a preset does not touch keeps the state's value.
TEST_F (StateFiles, StateThenPresetThenChanges)
{
    // The saved values are chosen to show which step won. Program 5 and drive 0.9 must give way to
    // 12AX7's program 3 and drive 0.30, while power and antiImd stay at the state's 0. Had the
    // state been applied last, drive would read 0.9.
    OrvalisAudioProcessor saved;
    saved.applyPreset (5);
    setPlain (saved, "drive", 0.9f);
    setPlain (saved, "power", 0.0f);
    setPlain (saved, "antiImd", 0.0f);
    const auto block = stateOf (saved);
    file ("saved.state").replaceWithData (block.getData(), block.getSize());
    guard (file ("saved.state"));

    const auto result = run (
        { "--state", "saved.state", "--preset", "12ax7", "--set", "h5=0.3", "--save-state", "out.state" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    OrvalisAudioProcessor restored;
    const auto written = fileBytes (file ("out.state"));
    restored.setStateInformation (written.getData(), static_cast<int> (written.getSize()));
    EXPECT_EQ (restored.getCurrentProgram(), 3);
    EXPECT_FLOAT_EQ (plainValue (restored, "drive"), 0.30f);
    EXPECT_FLOAT_EQ (plainValue (restored, "h5"), 0.3f);
    EXPECT_EQ (plainValue (restored, "power"), 0.0f);
    EXPECT_EQ (plainValue (restored, "antiImd"), 0.0f);
}

// The same settings reach the renderer by two routes: typed out in the first run, which also saves
// them, and loaded from that saved state in the second. The runs must stay in this order, since
// the second reads the first one's file.
TEST_F (StateFiles, RenderFromAStateIsTheRenderOfItsSettings)
{
    writeAudioFile (file ("in.wav"), makeMusicLikeSignal (2, 20000, 48000.0), 48000.0, 24);
    guard (file ("in.wav"));
    const std::vector<std::string> settings { "--preset", "EL34", "--set", "warmth=0.8", "--set", "h5=0.6" };

    auto direct = settings;
    direct.insert (direct.end(), { "--save-state", "el34.state", "in.wav", "direct.wav" });
    const auto first = run (direct);
    ASSERT_EQ (first.exitCode, 0) << first.err;

    const auto second = run ({ "--state", "el34.state", "in.wav", "restored.wav" });
    ASSERT_EQ (second.exitCode, 0) << second.err;

    EXPECT_TRUE (fileBytes (file ("direct.wav")) == fileBytes (file ("restored.wav")));
    // Without this check, a tool that merely copied its input would pass the comparison above.
    EXPECT_FALSE (fileBytes (file ("direct.wav")) == fileBytes (file ("in.wav")));
}

TEST_F (StateFiles, ARestoredStateIsSavedUnchanged)
{
    OrvalisAudioProcessor saved;
    saved.applyPreset (6);
    // Moves one value away from the preset, so the block cannot be rebuilt from the program number
    // alone.
    setPlain (saved, "mix", 0.42f);
    const auto block = stateOf (saved);
    file ("a.state").replaceWithData (block.getData(), block.getSize());
    guard (file ("a.state"));

    const auto result = run ({ "--state", "a.state", "--save-state", "b.state" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (fileBytes (file ("b.state")) == block);
}

struct PresetSpelling
{
    const char* text;
    int index;
};

class PresetNames : public ToolTest, public ::testing::WithParamInterface<PresetSpelling>
{
};

TEST_P (PresetNames, SelectTheirPreset)
{
    const auto result = run ({ "--preset", GetParam().text, "--save-state", "p.state" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    OrvalisAudioProcessor expected;
    expected.applyPreset (GetParam().index);
    EXPECT_TRUE (fileBytes (file ("p.state")) == stateOf (expected));
}

// An index, a name in either letter case and a full title must all work. Several names begin with
// digits, so the whole text has to count: "2" is index 2, but the title starting with "2A3" is
// index 4, and "12AX7" is index 3.
INSTANTIATE_TEST_SUITE_P (Spellings, PresetNames,
                          ::testing::Values (PresetSpelling { "2", 2 }, PresetSpelling { "KT88", 2 },
                                             PresetSpelling { "kt88", 2 }, PresetSpelling { "0", 0 },
                                             PresetSpelling { "6l6gc", 5 }, PresetSpelling { "6SN7GT", 6 },
                                             PresetSpelling { "2A3 - Direct-Heated Triode", 4 },
                                             PresetSpelling { "12AX7", 3 }));

// The parameter list of --help as a user reads it: ID, name, range in plain
// units and default, one line each, in index order.
TEST_F (StateFiles, HelpListsEveryParameterWithRangeAndDefault)
{
    const auto result = run ({ "--help" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto start = result.out.find ("Parameters (--set ID=VALUE):\n");
    ASSERT_NE (start, std::string::npos) << result.out;
    auto lines = juce::StringArray::fromLines (juce::String (result.out.substr (start)));
    // Keeps the heading and the 13 parameter lines. The second argument is a number of lines to
    // remove, not an end index; it is larger than what is left, and removeRange stops at the end
    // of the array.
    lines.removeRange (14, lines.size());

    // The comparison is exact down to the padding: IDs fill a column of 14 characters and names
    // one of 22, so a longer ID or name that widens a column changes each line here.
    const juce::StringArray expected {
        "Parameters (--set ID=VALUE):",
        "    drive         Drive                 0 to 1, default 0.38",
        "    h2            2nd Harmonic (Even)   0 to 1, default 0.85",
        "    h3            3rd Harmonic (Odd)    0 to 1, default 0.06",
        "    h4            4th Harmonic (Even)   0 to 1, default 0.05",
        "    h5            5th Harmonic (Odd)    0 to 1, default 0",
        "    mix           Mix                   0 to 1, default 1",
        "    outputGain    Output Trim           -12 to 12 dB, default 0",
        "    warmth        Tube Warmth           0 to 1, default 0.35",
        "    tubeEq        Tube EQ Voicing       0 or 1 (off/on), default 1",
        "    autoGain      Auto-Gain             0 or 1 (off/on), default 1",
        "    oversample4x  4x Oversampling       0 or 1 (off/on), default 1",
        "    power         Power                 0 or 1 (off/on), default 1",
        "    antiImd       Anti-IMD              0 or 1 (off/on), default 1",
    };
    EXPECT_EQ (lines, expected) << lines.joinIntoString ("\n");
}

} // namespace
} // namespace orvalis::test
