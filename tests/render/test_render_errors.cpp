/*
 * Runs the tool with arguments it must refuse and checks that it fails cleanly: the expected exit
 * code, a single error line, nothing on standard output and no file added or removed. SetUp()
 * fills a fresh set of good and bad files, then the one test body runs once for each entry in the
 * table at the end. In that table exit code 1 goes with problems in files and folders, and 2 with
 * problems in the command line itself.
 */
#include "RenderFixtures.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

namespace orvalis::test
{
namespace
{

// Every run starts from the same folder: a valid input, files that only
// look like audio or state, and an output from an earlier run that a failed
// run must leave alone.
class RefusedRun : public ToolTest, public ::testing::WithParamInterface<RefusedCase>
{
protected:
    // The base class is set up first, before file() and folder are used. The ASSERT checks stop
    // the set-up early if the folder or the link cannot be made, as cases below depend on both.
    void SetUp() override
    {
        ToolTest::SetUp();
        writeAudioFile (file ("in.wav"), makeMusicLikeSignal (2, 4800, 48000.0), 48000.0, 24);
        // A proper WAV apart from its channel count, so the ThreeChannels case is refused for that
        // reason and not for a damaged file.
        writeAudioFile (file ("three.wav"), makeMusicLikeSignal (3, 4800, 48000.0), 48000.0, 16);
        // Starts with the RIFF tag but has no WAVE type after it, so a check of the first four
        // bytes alone would accept it.
        file ("noise.wav").replaceWithText ("RIFF but not really a wave file");
        file ("notes.txt").replaceWithText ("just some text");
        file ("garbage.state").replaceWithText ("not a state block");

        // Well-formed for the framework, but another plug-in's document: the
        // processor would ignore it without a word.
        juce::MemoryBlock foreign;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OtherPluginState"), foreign);
        file ("foreign.state").replaceWithData (foreign.getData(), foreign.getSize());

        file ("existing.wav").replaceWithText ("an earlier render");
        // Serves as an input that is a folder and as the detour in sub/../in.wav. It has to stay
        // empty, which the test checks separately.
        ASSERT_TRUE (file ("sub").createDirectory().wasOk());
        // The link is the argument: link.wav is created and points to in.wav. Writing to link.wav
        // would therefore destroy the input, although the two names differ.
        ASSERT_TRUE (file ("in.wav").createSymbolicLink (file ("link.wav"), true));

        // Has to come last, since it hands guard() the files that exist at this moment. The search
        // is not recursive and skips folders, so sub is left out.
        for (const auto& child : folder.findChildFiles (juce::File::findFiles, false, "*"))
            guard (child);
    }
};

TEST_P (RefusedRun, ExitsWithOneLineAndLeavesNothingBehind)
{
    const auto& c = GetParam();
    // Taken before the run, so that a partial or temporary file left in the folder shows up as a
    // difference afterwards.
    const auto before = folderContents (folder);

    const auto result = run (c.arguments);

    EXPECT_EQ (result.exitCode, c.exitCode);
    EXPECT_NE (result.err.find (c.message), std::string::npos) << result.err;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the prefix; the result is npos otherwise.
    EXPECT_EQ (result.err.rfind ("orvalis-render: error: ", 0), 0u) << result.err;
    EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE (result.out.empty()) << result.out;
    EXPECT_EQ (folderContents (folder), before);
    EXPECT_EQ (folderContents (file ("sub")), std::vector<std::string> {});
}

// Each entry gives a name, the arguments, a fragment of the expected message and the exit code.
// Keep one fault per entry, with the rest valid, or the tool may report the other fault first.
// Range cases use values outside the stated limits, such as preset 7 for 0 to 6 or -12.5 dB for
// -12 to 12. NameOfCase supplies the gtest names, which must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P (
    Cases, RefusedRun,
    ::testing::Values (
        RefusedCase { "MissingInput", { "absent.wav", "out.wav" }, "input file not found", 1 },
        RefusedCase { "InputIsAFolder", { "sub", "out.wav" }, "input is a folder", 1 },
        RefusedCase { "UnreadableInput", { "noise.wav", "out.wav" }, "not a valid WAV", 1 },
        RefusedCase { "UnknownFormat", { "notes.txt", "out.wav" }, "unknown audio format", 1 },
        RefusedCase { "ThreeChannels", { "three.wav", "out.wav" }, "only mono and stereo", 1 },
        RefusedCase {
            "UnknownParameter", { "--set", "fuzz=1", "in.wav", "out.wav" }, "unknown parameter ID 'fuzz'", 2 },
        RefusedCase { "ParameterIdIsCaseSensitive",
                      { "--set", "Drive=0.5", "in.wav", "out.wav" },
                      "unknown parameter ID 'Drive'",
                      2 },
        RefusedCase { "AssignmentWithoutValue", { "--set", "drive", "in.wav", "out.wav" }, "--set takes id=value", 2 },
        RefusedCase { "UnknownPresetName", { "--preset", "EL99", "in.wav", "out.wav" }, "unknown preset 'EL99'", 2 },
        RefusedCase { "EmptyPreset", { "--preset=", "in.wav", "out.wav" }, "--preset needs a value", 2 },
        RefusedCase { "PresetIndexOutOfRange", { "--preset", "7", "in.wav", "out.wav" }, "presets are 0 to 6", 2 },
        RefusedCase {
            "NotANumber", { "--set", "drive=abc", "in.wav", "out.wav" }, "value for drive is not a number", 2 },
        RefusedCase { "NumberWithTrailingText", { "--set", "drive=0.5x", "in.wav", "out.wav" }, "not a number", 2 },
        RefusedCase { "AboveTheRange", { "--set", "drive=1.5", "in.wav", "out.wav" }, "drive takes 0 to 1", 2 },
        RefusedCase { "BelowTheDecibelRange",
                      { "--set", "outputGain=-12.5", "in.wav", "out.wav" },
                      "outputGain takes -12 to 12 dB",
                      2 },
        RefusedCase { "SwitchNotZeroOrOne", { "--set", "antiImd=0.7", "in.wav", "out.wav" }, "antiImd is a switch", 2 },
        RefusedCase {
            "MissingStateFile", { "--state", "absent.state", "in.wav", "out.wav" }, "state file not found", 1 },
        RefusedCase { "GarbageStateFile",
                      { "--state", "garbage.state", "in.wav", "out.wav" },
                      "is not an Orvalis state file",
                      1 },
        RefusedCase { "ForeignStateBlock",
                      { "--state", "foreign.state", "in.wav", "out.wav" },
                      "is not an Orvalis state file",
                      1 },
        RefusedCase { "OutputIsTheInput", { "in.wav", "in.wav" }, "refusing to overwrite the source", 1 },
        RefusedCase {
            "OutputIsTheInputByAnotherPath", { "in.wav", "sub/../in.wav" }, "refusing to overwrite the source", 1 },
        RefusedCase { "OutputIsALinkToTheInput", { "in.wav", "link.wav" }, "refusing to overwrite the source", 1 },
        RefusedCase { "FailedRenderKeepsAnEarlierOutput", { "noise.wav", "existing.wav" }, "not a valid WAV", 1 },
        RefusedCase { "OutputNotWav", { "in.wav", "out.flac" }, "output must be a .wav file", 1 },
        RefusedCase { "OutputFolderMissing", { "in.wav", "absent/out.wav" }, "output folder does not exist", 1 },
        RefusedCase {
            "StateTargetIsTheInput", { "--save-state", "in.wav", "in.wav", "out.wav" }, "must not be the input", 1 },
        RefusedCase { "UnknownOption", { "--frobnicate", "in.wav", "out.wav" }, "unknown option --frobnicate", 2 },
        RefusedCase { "MissingOutput", { "in.wav" }, "missing OUTPUT", 2 },
        RefusedCase { "BadBits", { "--bits", "20", "in.wav", "out.wav" }, "--bits takes 16, 24 or 32f", 2 },
        RefusedCase { "BadBlockSize", { "--block", "0", "in.wav", "out.wav" }, "--block takes a whole number", 2 },
        RefusedCase { "PresetWithAllPresets",
                      { "--measure", "--all-presets", "--preset", "KT88" },
                      "--preset cannot be used",
                      2 },
        RefusedCase { "DemoIntoAFile", { "--demo", "in.wav" }, "--demo needs a folder", 1 },
        RefusedCase { "MeasureWithFiles", { "--measure", "in.wav" }, "--measure reads no files", 2 }),
    NameOfCase {});

} // namespace
} // namespace orvalis::test
