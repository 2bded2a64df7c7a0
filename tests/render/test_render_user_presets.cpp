/*
 * Stores presets in the folder the tool will search, runs the tool with a preset name or a state
 * file, and reads the result back through a fresh processor. The tests cover how a typed name is
 * matched, which preset wins when names clash, and how unusable files are reported. Beyond
 * presets, they cover a state block from a later format and the version text. Test and tool share
 * presets through the disk alone, so a preset must be saved before the run that names it.
 */
#include "RenderFixtures.h"

#include "processor/OrvalisAudioProcessor.h"
#include "processor/StateFormat.h"
#include "processor/TubePresets.h"
#include "processor/UserPresets.h"

namespace orvalis::test
{
namespace
{

// The tool finds the user's presets where the plug-in keeps them: under
// XDG_DATA_HOME, which every tool test points at a folder of its own.
class UserPresetRuns : public ToolTest
{
protected:
    // Each call builds a new object on the same folder, so nothing is carried from one call to the
    // next except the files.
    UserPresets presets() const { return UserPresets (dataFolder().getChildFile ("Kestrane Audio/Orvalis/Presets")); }

    // Starts from a factory program and then moves five parameters. The program has to be applied
    // first, or it would overwrite values set here, such as the drive.
    static PresetSettings settingsWith (float drive, float outputGain, int program)
    {
        OrvalisAudioProcessor processor;
        processor.applyPreset (program);
        // The first entry spells out std::pair because the list's element type is deduced from it;
        // the bare braces after it are then converted to that type.
        for (const auto& [id, value] : { std::pair { "drive", drive },
                                         { "outputGain", outputGain },
                                         { "h5", 0.27f },
                                         { "antiImd", 0.0f },
                                         { "power", 0.0f } })
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        return captureSettings (processor);
    }

    // The settings of the state block the tool wrote.
    PresetSettings savedSettings (const char* name) const
    {
        // Loading the block into a new processor lets the tests compare settings as values, with
        // nothing left over from an earlier load.
        const auto block = fileBytes (file (name));
        OrvalisAudioProcessor processor;
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        return captureSettings (processor);
    }
};

TEST_F (UserPresetRuns, PresetFindsAUserPresetByName)
{
    const auto mine = settingsWith (0.81f, -4.5f, 3);
    ASSERT_EQ (presets().save ("Warm Bass", mine).getErrorMessage().toStdString(), "");
    // A second preset with other values makes a wrong match visible, which a folder with one
    // preset could not do.
    ASSERT_EQ (presets().save ("Other", settingsWith (0.1f, 2.0f, 1)).getErrorMessage().toStdString(), "");

    for (const char* typed : { "Warm Bass", "warm bass" })
    {
        const auto result = run ({ "--preset", typed, "--save-state", "out.state" });
        ASSERT_EQ (result.exitCode, 0) << typed << ": " << result.err;
        EXPECT_EQ (savedSettings ("out.state"), mine) << typed;
    }

    // The --set changes still come after the preset.
    const auto result = run ({ "--preset", "Warm Bass", "--set", "drive=0.2", "--save-state", "set.state" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    auto expected = mine;
    // Index 0 of the values is the drive. The change replaces the preset's 0.81, while the rest,
    // such as the output gain of -4.5, must stay as saved.
    expected.values[0] = 0.2f;
    EXPECT_EQ (savedSettings ("set.state"), expected);
}

// The three user presets carry program 0 and drive 0.93, while the expected programs are 2, 2 and
// 3. A run that picked the user's file would therefore report program 0.
TEST_F (UserPresetRuns, FactoryPresetNamesWinOverUserPresets)
{
    for (const char* clash : { "KT88", "2", "12ax7" })
        ASSERT_EQ (presets().save (clash, settingsWith (0.93f, 6.0f, 0)).getErrorMessage().toStdString(), "");

    const std::pair<const char*, int> factory[] = { { "KT88", 2 }, { "2", 2 }, { "12ax7", 3 } };
    for (const auto& [typed, program] : factory)
    {
        const auto result = run ({ "--preset", typed, "--save-state", "out.state" });
        ASSERT_EQ (result.exitCode, 0) << typed << ": " << result.err;
        const auto saved = savedSettings ("out.state");
        EXPECT_EQ (saved.program, program) << typed;
        EXPECT_FLOAT_EQ (saved.values[0], getTubePresets()[static_cast<size_t> (program)].values.drive) << typed;
    }
}

TEST_F (UserPresetRuns, UnreadableOrUnknownUserPresetsAreRefused)
{
    // Leaves one usable preset beside the bad files, so the refusals below do not come from an
    // empty folder.
    ASSERT_EQ (presets().save ("fine", settingsWith (0.5f, 0.0f, 0)).getErrorMessage().toStdString(), "");
    const auto presetFolder = presets().getFolder();
    ASSERT_TRUE (
        presetFolder.getChildFile ("broken.orvalispreset").replaceWithText ("<OrvalisPreset formatVersion=\"1\">"));
    // These two files differ in letter case alone, so the test needs a file system that keeps
    // both. Typing "twice" matches one name exactly, and that file then fails on its root element
    // with exit code 1. Typing "Twice" matches neither exactly and both loosely, so it counts as
    // unknown, with exit code 2.
    ASSERT_TRUE (presetFolder.getChildFile ("twice.orvalispreset").replaceWithText ("<Twice/>"));
    ASSERT_TRUE (presetFolder.getChildFile ("TWICE.orvalispreset").replaceWithText ("<Twice/>"));
    writeAudioFile (file ("in.wav"), makeMusicLikeSignal (2, 4800, 48000.0), 48000.0, 24);
    guard (file ("in.wav"));

    // A name that is no preset is a wrong command line; a preset file that
    // cannot be used is a file that failed.
    struct Refused
    {
        const char* typed;
        const char* message;
        int exitCode;
    };
    // Each message is searched for as a part of the error output, so "nothing" can appear twice to
    // check two pieces of the same text.
    const Refused refused[] = {
        { "broken", "\"broken\" cannot be used: it is not a preset: the document is cut off", 1 },
        { "nothing", "unknown preset 'nothing' (presets: 0 300B", 2 },
        { "nothing", "and no user preset named 'nothing' in ", 2 },
        { "twice", "\"twice\" cannot be used: it is not a preset: its root element is <Twice>", 1 },
        // Two presets in other letter case: neither is meant.
        { "Twice", "no user preset named 'Twice'", 2 },
    };
    for (const auto& [typed, message, exitCode] : refused)
    {
        const auto result = run ({ "--preset", typed, "in.wav", "out.wav" });
        EXPECT_EQ (result.exitCode, exitCode) << typed;
        EXPECT_NE (result.err.find (message), std::string::npos) << typed << ": " << result.err;
        // A refused preset must stop the run before any output appears under the final name.
        EXPECT_FALSE (file ("out.wav").exists()) << typed;
    }
}

// A state block of a later format version: the tool uses what it knows and
// says that the rest was left out.
TEST_F (UserPresetRuns, StateOfALaterVersionIsUsedWithANotice)
{
    juce::MemoryBlock block;
    // Wraps the XML in the binary form JUCE uses for plug-in state. The slot attribute, the
    // "sparkle" parameter and the Later element stand for content a newer format might add;
    // program 4 and drive 0.66 must still get through.
    juce::AudioProcessor::copyXmlToBinary (
        *juce::parseXML ("<OrvalisState formatVersion=\"9\" selectedPreset=\"4\" slot=\"B\"><PARAM id=\"drive\" "
                         "value=\"0.66\"/><PARAM id=\"sparkle\" value=\"1\"/><Later/></OrvalisState>"),
        block);
    ASSERT_TRUE (file ("later.state").replaceWithData (block.getData(), block.getSize()));
    guard (file ("later.state"));

    const auto result = run ({ "--state", "later.state", "--save-state", "out.state" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.err.find ("later version of Orvalis (state format 9, this version reads 1)"), std::string::npos)
        << result.err;
    const auto saved = savedSettings ("out.state");
    EXPECT_EQ (saved.program, 4);
    EXPECT_FLOAT_EQ (saved.values[0], 0.66f);

    // A state of this version says nothing.
    const auto again = run ({ "--state", "out.state", "--save-state", "again.state" });
    ASSERT_EQ (again.exitCode, 0) << again.err;
    EXPECT_EQ (again.err, "");
}

TEST_F (ToolTest, VersionNamesTheToolItsVersionAndItsLicence)
{
    const auto result = run ({ "--version" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto lines = juce::StringArray::fromLines (juce::String (result.out));
    // The first line must match in full, with the version taken from the build's own macro, so a
    // version change needs no edit here. The licence may stand on any line, but must fill it.
    EXPECT_EQ (lines[0], juce::String ("orvalis-render ") + JucePlugin_VersionString);
    EXPECT_TRUE (lines.contains ("License: GPL-3.0-or-later")) << result.out;

    const auto help = run ({ "--help" });
    EXPECT_NE (help.out.find ("--version"), std::string::npos);
    EXPECT_NE (help.out.find ("factory presets' names and indices win"), std::string::npos);
}

} // namespace
} // namespace orvalis::test
