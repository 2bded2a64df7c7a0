/*
 * Tests rendering many files with one command, by running the real tool in a temporary folder and
 * checking its exit code, its printed text and the files it leaves. Fixtures generate the inputs,
 * guard them against change and build the command lines. The main yardstick is byte equality: a
 * batch must write the same files as single renders, whatever the job count and whichever other
 * input fails. Further tests cover refused command lines, interruption by a signal, the progress
 * bar, and the job count's effect on demo files and measurements.
 */
#include "RenderFixtures.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace orvalis::test
{
namespace
{

// Describes an input to generate. The extension in name picks the format it is written in, and
// numSamples counts samples per channel.
struct InputFile
{
    const char* name;
    int channels;
    double sampleRate;
    int bits;
    int numSamples;
};

// Every format, channel count and a spread of rates and lengths, down to an
// empty file and one shorter than the plug-in's latency.
const std::vector<InputFile> sixteenInputs {
    { "01-vocal.wav", 2, 48000.0, 24, 9000 },  { "02-bass.wav", 1, 44100.0, 16, 7001 },
    { "03-keys.aiff", 2, 88200.0, 24, 5000 },  { "04-gtr.flac", 1, 22050.0, 16, 4000 },
    { "05-pad.ogg", 2, 44100.0, 32, 6000 },    { "06-click.wav", 2, 48000.0, 32, 1 },
    { "07-empty.wav", 2, 48000.0, 24, 0 },     { "08-hats.wav", 1, 96000.0, 24, 12000 },
    { "09-snare.flac", 2, 48000.0, 24, 3000 }, { "10-room.wav", 2, 32000.0, 16, 8000 },
    { "11-lead.aiff", 1, 48000.0, 16, 2500 },  { "12-long.wav", 2, 48000.0, 24, 96000 },
    { "13-fx.wav", 1, 48000.0, 32, 4444 },     { "14-choir.flac", 2, 96000.0, 24, 6000 },
    { "15-perc.wav", 2, 176400.0, 24, 10000 }, { "16-sub.wav", 1, 44100.0, 24, 70000 },
};

// Batch and single renders must both use these, or their bytes could not be compared; withSettings
// adds them.
const std::vector<std::string> batchSettings { "--preset", "KT88", "--set", "drive=0.7", "--block", "100" };

// Mirrors the naming the tests expect from the tool: "03-keys.aiff" becomes "03-keys.wav", and a
// leading folder is dropped. createFileWithoutCheckingPath is used because JUCE's ordinary File
// constructor objects to relative paths in debug builds.
juce::String outputNameFor (const char* inputName)
{
    return juce::File::createFileWithoutCheckingPath (inputName).getFileNameWithoutExtension() + ".wav";
}

// Counts matches that do not overlap, as the search resumes behind each match: "aa" is found twice
// in "aaaa". part must not be empty, or the search would never advance.
size_t countOf (const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + part.size()))
        ++count;
    return count;
}

// Looks for the marker anywhere in a name, and only at the top level of the folder.
bool hasPartialFile (const juce::File& folder)
{
    const auto names = folderContents (folder);
    return std::any_of (names.begin(), names.end(),
                        [] (const std::string& name) { return name.find (".partial-") != std::string::npos; });
}

// Puts the shared settings in front, so the arguments passed in keep their order and stay at the
// end. The list is taken by value and can be changed freely.
std::vector<std::string> withSettings (std::vector<std::string> arguments)
{
    arguments.insert (arguments.begin(), batchSettings.begin(), batchSettings.end());
    return arguments;
}

// Adds input generation and a standard batch command to the per-test folder of ToolTest.
class BatchTest : public ToolTest
{
protected:
    void writeInputs (const std::vector<InputFile>& inputs)
    {
        for (const auto& input : inputs)
        {
            writeAudioFile (file (input.name), makeMusicLikeSignal (input.channels, input.numSamples, input.sampleRate),
                            input.sampleRate, input.bits);
            // Guarding comes after writing, so the finished file is what TearDown compares with.
            // Writing the same name again later in a test would make that check fail.
            guard (file (input.name));
        }
    }

    // Renders the inputs into a new folder in one batch; returns the run.
    ToolResult renderBatch (const std::vector<std::string>& inputs, const std::string& outDir,
                            std::vector<std::string> options = {}) const
    {
        // EXPECT is needed here because ASSERT works only in functions that return void. The
        // folder has to be there first: the tool refuses an output folder that does not exist.
        EXPECT_TRUE (file (outDir).createDirectory().wasOk());
        // The command line reads: shared settings, extra options, inputs, then the output folder.
        // outDir stays relative, which works because the tool runs inside the test's folder.
        auto arguments = withSettings (std::move (options));
        arguments.insert (arguments.end(), inputs.begin(), inputs.end());
        arguments.insert (arguments.end(), { "--out-dir", outDir });
        return run (arguments);
    }
};

// Keeps the order of the list, which becomes the order on the command line.
std::vector<std::string> namesOf (const std::vector<InputFile>& inputs)
{
    std::vector<std::string> names;
    for (const auto& input : inputs)
        names.push_back (input.name);
    return names;
}

std::vector<std::string> sortedOutputNames (const std::vector<InputFile>& inputs)
{
    std::vector<std::string> names;
    for (const auto& input : inputs)
        names.push_back (outputNameFor (input.name).toStdString());
    // Sorted after the extensions have changed, to match the order that folderContents returns.
    // Because that listing includes hidden names, comparing the two also shows that no temporary
    // file was left over.
    std::sort (names.begin(), names.end());
    return names;
}

// Renders the same sixteen files three ways: one job, eight jobs, and one command per file. The
// last serves as the reference for both batches.
TEST_F (BatchTest, SixteenFilesAreTheSingleFileRendersWhateverTheJobCount)
{
    writeInputs (sixteenInputs);
    const auto inputs = namesOf (sixteenInputs);

    const auto serial = renderBatch (inputs, "jobs1", { "--jobs", "1" });
    ASSERT_EQ (serial.exitCode, 0) << serial.err;
    const auto parallel = renderBatch (inputs, "jobs8", { "--jobs", "8" });
    ASSERT_EQ (parallel.exitCode, 0) << parallel.err;

    EXPECT_EQ (folderContents (file ("jobs1")), sortedOutputNames (sixteenInputs));
    EXPECT_EQ (folderContents (file ("jobs8")), sortedOutputNames (sixteenInputs));
    EXPECT_TRUE (parallel.err.empty()) << parallel.err;
    // The folder was given as a relative name, but the summary is expected to show its full path.
    EXPECT_NE (parallel.out.find ("rendered 16 of 16 files into " + file ("jobs8").getFullPathName().toStdString()),
               std::string::npos)
        << parallel.out;

    ASSERT_TRUE (file ("single").createDirectory().wasOk());
    for (const auto& input : sixteenInputs)
    {
        const auto name = outputNameFor (input.name);
        // Without --out-dir, the two names are one input and one output. The settings are the same
        // as in the batches, which is what makes the byte comparison fair.
        const auto single = run (withSettings ({ input.name, ("single/" + name).toStdString() }));
        ASSERT_EQ (single.exitCode, 0) << single.err;

        // Bytes are compared instead of samples, so differences in headers would count as well.
        const auto reference = fileBytes (file ("single/" + name));
        EXPECT_TRUE (fileBytes (file ("jobs1/" + name)) == reference) << name << " with --jobs 1";
        EXPECT_TRUE (fileBytes (file ("jobs8/" + name)) == reference) << name << " with --jobs 8";

        // The batch's line for the file is the single render's line.
        EXPECT_NE (parallel.out.find (juce::String (single.out).replace ("/single/", "/jobs8/").toStdString()),
                   std::string::npos)
            << single.out << " not in\n"
            << parallel.out;
    }
}

// An input that must fail within an otherwise good batch. argument is passed to the tool and must
// also appear in its error line, together with message.
struct BadInputCase
{
    const char* name;
    const char* argument;
    const char* message;
};

// GoogleTest finds this by the type's namespace and prints the case's name; without it, failures
// would show the raw bytes of the struct.
void PrintTo (const BadInputCase& c, std::ostream* os) { *os << c.name; }

// Each case runs with all the bad files in place but passes only its own to the tool. The good
// inputs stay the same throughout.
class FailingInput : public BatchTest, public ::testing::WithParamInterface<BadInputCase>
{
protected:
    void SetUp() override
    {
        // Must come first, since it creates the folder that the files below go into.
        BatchTest::SetUp();
        writeInputs (goodInputs);
        // One file or folder for each kind of failure. The text in noise.wav starts with RIFF but
        // is not a WAVE file, and absent.wav from the case list is deliberately not created.
        writeAudioFile (file ("three.wav"), makeMusicLikeSignal (3, 4800, 48000.0), 48000.0, 16);
        file ("noise.wav").replaceWithText ("RIFF but not really a wave file");
        file ("notes.txt").replaceWithText ("just some text");
        ASSERT_TRUE (file ("sub").createDirectory().wasOk());
    }

    // Their base names differ, so the four outputs do not collide. Formats, rates and lengths are
    // mixed as well.
    const std::vector<InputFile> goodInputs { { "a.wav", 2, 48000.0, 24, 20000 },
                                              { "b.flac", 1, 44100.0, 16, 15000 },
                                              { "c.wav", 2, 96000.0, 32, 30000 },
                                              { "d.aiff", 2, 48000.0, 16, 25000 } };
};

TEST_P (FailingInput, FailsAloneAndTheOthersAreWritten)
{
    const auto& c = GetParam();
    const auto good = namesOf (goodInputs);
    auto inputs = good;
    // Gives the order a.wav, b.flac, the bad input, c.wav, d.aiff, so good files stand both before
    // and after the failure.
    inputs.insert (inputs.begin() + 2, c.argument);

    // The good files rendered without the bad one show what the outputs should be. This also
    // proves that a failure in the second run comes from the added input.
    const auto reference = renderBatch (good, "reference");
    ASSERT_EQ (reference.exitCode, 0) << reference.err;

    const auto result = renderBatch (inputs, "out", { "--jobs", "4" });

    EXPECT_EQ (result.exitCode, 1);
    const auto expectedLine = std::string ("orvalis-render: error: ") + c.argument + ": ";
    // rfind with position 0 can only match at the very start, so this means "begins with".
    EXPECT_EQ (result.err.rfind (expectedLine, 0), 0u) << result.err;
    EXPECT_NE (result.err.find (c.message), std::string::npos) << result.err;
    // The leading line break ties the summary to the start of a line. Five files are the four good
    // ones and the bad one.
    EXPECT_NE (result.err.find ("\norvalis-render: error: 1 of 5 files failed; the others were written\n"),
               std::string::npos)
        << result.err;
    // Two line breaks leave room for just the file's error and the summary, so nothing else may be
    // reported.
    EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 2) << result.err;
    EXPECT_EQ (countOf (result.out, "wrote "), good.size()) << result.out;
    EXPECT_NE (result.out.find ("rendered 4 of 5 files"), std::string::npos) << result.out;

    // An exact listing, so the failed input must leave neither an output nor a partial file.
    EXPECT_EQ (folderContents (file ("out")), sortedOutputNames (goodInputs));
    for (const auto& input : goodInputs)
    {
        const auto name = outputNameFor (input.name);
        EXPECT_TRUE (fileBytes (file ("out/" + name)) == fileBytes (file ("reference/" + name))) << name;
    }
}

// NameOfCase turns the name field into part of the test's name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Inputs, FailingInput,
                          ::testing::Values (BadInputCase { "NotAWaveFile", "noise.wav", "cannot read input" },
                                             BadInputCase { "Missing", "absent.wav", "input file not found" },
                                             BadInputCase { "ThreeChannels", "three.wav", "only mono and stereo" },
                                             BadInputCase { "UnknownFormat", "notes.txt", "unknown audio format" },
                                             BadInputCase { "AFolder", "sub", "input is a folder" }),
                          NameOfCase {});

// Valid inputs, an empty output folder holding only a link to one of the
// inputs, and a plain file: a refused batch must change none of it.
class RefusedBatch : public BatchTest, public ::testing::WithParamInterface<RefusedCase>
{
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        writeInputs ({ { "a.wav", 2, 48000.0, 24, 4800 },
                       { "b.wav", 1, 48000.0, 16, 4800 },
                       { "c.aiff", 2, 44100.0, 24, 4800 } });
        ASSERT_TRUE (file ("sub").createDirectory().wasOk());
        // Shares its base name with a.wav, so both would be written as a.wav. It lies in a
        // subfolder because the clash is about output names, not input paths.
        writeAudioFile (file ("sub/a.flac"), makeMusicLikeSignal (2, 4800, 48000.0), 48000.0, 16);
        guard (file ("sub/a.flac"));
        file ("notes.txt").replaceWithText ("just some text");
        ASSERT_TRUE (file ("out").createDirectory().wasOk());
        // The link out/c.wav points to a.wav. Rendering c.aiff into out would therefore write
        // through the link onto another input.
        ASSERT_TRUE (file ("a.wav").createSymbolicLink (file ("out/c.wav"), true));
    }
};

TEST_P (RefusedBatch, BeforeRenderingAnything)
{
    const auto& c = GetParam();
    // Both listings are taken before the run and compared afterwards. They catch added or removed
    // names, while the guards on the audio inputs catch changed contents.
    const auto before = folderContents (folder);
    const auto outBefore = folderContents (file ("out"));

    const auto result = run (c.arguments);

    EXPECT_EQ (result.exitCode, c.exitCode);
    EXPECT_NE (result.err.find (c.message), std::string::npos) << result.err;
    EXPECT_EQ (result.err.rfind ("orvalis-render: error: ", 0), 0u) << result.err;
    // With the check above, this pins the output to a single line that starts with the error
    // prefix.
    EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE (result.out.empty()) << result.out;
    EXPECT_EQ (folderContents (folder), before);
    EXPECT_EQ (folderContents (file ("out")), outBefore);
    // One case names an input in sub, so nothing may have been written beside it.
    EXPECT_EQ (folderContents (file ("sub")), std::vector<std::string> { "a.flac" });
}

// The cases expect exit code 2 where the arguments themselves are at fault, and 1 where the
// trouble lies with a file or folder the run would touch. The job counts 0 and 257 lie just
// outside the range 1 to 256. "sub/../a.wav" checks that inputs are compared by the file they lead
// to, not by their spelling. In StateTargetIsAnOutput, out/b.wav is also where b.wav would be
// rendered.
INSTANTIATE_TEST_SUITE_P (
    Cases, RefusedBatch,
    ::testing::Values (
        RefusedCase { "TwoInputsOneOutputName",
                      { "a.wav", "b.wav", "sub/a.flac", "--out-dir", "out" },
                      "inputs a.wav and sub/a.flac would both be written to",
                      2 },
        RefusedCase {
            "SameInputTwice", { "a.wav", "b.wav", "a.wav", "--out-dir", "out" }, "input a.wav is given twice", 2 },
        RefusedCase { "SameInputByAnotherPath", { "a.wav", "sub/../a.wav", "--out-dir", "out" }, "is given twice", 2 },
        RefusedCase { "OutputIsTheInput", { "b.wav", "a.wav", "--out-dir", "." }, "would be the input itself", 1 },
        RefusedCase { "OutputIsALinkToAnotherInput",
                      { "a.wav", "c.aiff", "--out-dir", "out" },
                      "the output for c.aiff would replace the input a.wav",
                      1 },
        RefusedCase { "OutDirMissing", { "a.wav", "b.wav", "--out-dir", "absent" }, "output folder does not exist", 1 },
        RefusedCase { "OutDirIsAFile", { "a.wav", "b.wav", "--out-dir", "notes.txt" }, "--out-dir is not a folder", 1 },
        RefusedCase { "OutDirEmpty", { "a.wav", "--out-dir=" }, "--out-dir needs a value", 2 },
        RefusedCase { "NoInputs", { "--out-dir", "out" }, "missing INPUT files before --out-dir", 2 },
        RefusedCase { "ZeroJobs", { "--jobs", "0", "a.wav", "--out-dir", "out" }, "--jobs takes a whole number", 2 },
        RefusedCase {
            "JobsNotANumber", { "--jobs", "many", "a.wav", "--out-dir", "out" }, "--jobs takes a whole number", 2 },
        RefusedCase { "TooManyJobs", { "--jobs", "257", "a.wav", "--out-dir", "out" }, "from 1 to 256", 2 },
        RefusedCase { "StateTargetIsAnOutput",
                      { "--save-state", "out/b.wav", "a.wav", "b.wav", "--out-dir", "out" },
                      "must not be the input or output",
                      1 },
        RefusedCase {
            "OutDirWithDemo", { "--demo", "demo", "--out-dir", "out" }, "--out-dir belongs to rendering files", 2 },
        RefusedCase { "JobsWithSaveStateOnly", { "--jobs", "2", "--save-state", "s.state" }, "--jobs applies to", 2 },
        RefusedCase {
            "ThreeFilesWithoutOutDir", { "a.wav", "b.wav", "c.aiff" }, "several inputs with --out-dir DIR", 2 }),
    NameOfCase {});

// The parameter is the number of the signal to send.
class InterruptedBatch : public BatchTest, public ::testing::WithParamInterface<int>
{
};

// Every job has a file of its own half written when the signal comes; none
// of them may be left behind, and nothing incomplete under a final name.
TEST_P (InterruptedBatch, LeavesNoJobsPartialFile)
{
    constexpr int numJobs = 6;
    // Sixty seconds at 48000 Hz, or 2,880,000 samples per channel. In blocks of 16 that makes
    // 180,000 blocks per file, which keeps the jobs busy long enough to be interrupted.
    const int length = 60 * 48000;
    juce::AudioBuffer<float> noise (2, length);
    juce::Random random (7);
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < length; ++n)
            noise.setSample (channel, n, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    writeAudioFile (file ("take1.wav"), noise, 48000.0, 16);

    // There are as many files as jobs, so all six can be in progress at once. The shared settings
    // are left out because no output is compared with another render here.
    std::vector<std::string> arguments { "--block", "16", "--jobs", std::to_string (numJobs) };
    for (int i = 1; i <= numJobs; ++i)
    {
        const auto name = "take" + std::to_string (i) + ".wav";
        // The first file exists already; the others are copies, which saves generating and
        // encoding the same noise again.
        if (i > 1)
        {
            ASSERT_TRUE (file ("take1.wav").copyFileTo (file (name)));
        }
        arguments.push_back (name);
    }
    arguments.insert (arguments.end(), { "--out-dir", "out" });
    ASSERT_TRUE (file ("out").createDirectory().wasOk());

    // Started directly and not through run, which would return only after the tool had ended.
    ToolProcess process (arguments, folder.getFullPathName().toStdString());
    const auto countPartials = [this]
    {
        const auto names = folderContents (file ("out"));
        return std::count_if (names.begin(), names.end(),
                              [] (const std::string& name) { return name.find (".partial-") != std::string::npos; });
    };
    // The wait ends when all six partial files exist, when the tool exits early, or after 60
    // seconds. The last two normally show up in the ASSERT below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (countPartials() < numJobs && ! process.hasExited() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    // Without this, the test could pass without having interrupted anything. If it fails, leaving
    // the function destroys process, which ends a tool that is still running.
    ASSERT_EQ (countPartials(), numJobs) << "not every job started writing";

    process.sendSignal (GetParam());
    const auto result = process.finish();

    // The tool must actually die from the signal. Cleaning up and then exiting with a code of its
    // own would leave result.signal at 0 and fail here.
    EXPECT_EQ (result.signal, GetParam()) << "exit " << result.exitCode << ": " << result.err;
    EXPECT_FALSE (hasPartialFile (file ("out"))) << ::testing::PrintToString (folderContents (file ("out")));
    // The folder may be empty, but whatever has a final name must have full length. An unreadable
    // file comes back with 0 samples and fails too.
    for (const auto& name : folderContents (file ("out")))
        EXPECT_EQ (readAudioFile (file ("out").getChildFile (name)).samples.getNumSamples(), length) << name;
}

// No name generator is given for these plain numbers, so GoogleTest names the two cases by their
// index.
INSTANTIATE_TEST_SUITE_P (Signals, InterruptedBatch, ::testing::Values (SIGINT, SIGTERM));

// terminal puts the tool's standard error on a terminal instead of a pipe, and quiet adds --quiet.
struct BatchProgressCase
{
    const char* name;
    bool terminal;
    bool quiet;
};

void PrintTo (const BatchProgressCase& c, std::ostream* os) { *os << c.name; }

class BatchProgress : public BatchTest, public ::testing::WithParamInterface<BatchProgressCase>
{
};

TEST_P (BatchProgress, OneBarForTheBatchOnlyOnATerminal)
{
    const auto& c = GetParam();
    // The lengths differ, about 3, 2 and 1.1 seconds, so the files do not carry equal shares of
    // the batch's work.
    const std::vector<InputFile> inputs { { "a.wav", 2, 48000.0, 16, 3 * 48000 },
                                          { "b.wav", 1, 48000.0, 16, 2 * 48000 },
                                          { "c.wav", 2, 44100.0, 24, 48000 } };
    writeInputs (inputs);
    ASSERT_TRUE (file ("out").createDirectory().wasOk());

    std::vector<std::string> arguments { "a.wav", "b.wav", "c.wav", "--out-dir", "out" };
    if (c.quiet)
        arguments.push_back ("--quiet");
    const auto result = run (arguments, c.terminal);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // The batch bar carries a file counter, as in "rendering 3/3 [". The form without one,
    // "rendering [", must not appear, and the two texts cannot be mistaken for each other. In the
    // other cases standard error must stay empty.
    if (c.terminal && ! c.quiet)
    {
        EXPECT_NE (result.err.find ("rendering 3/3 ["), std::string::npos) << result.err;
        EXPECT_NE (result.err.find ("100.0%"), std::string::npos) << result.err;
        EXPECT_EQ (result.err.find ("rendering ["), std::string::npos) << "a bar per file: " << result.err;
    }
    else
        EXPECT_TRUE (result.err.empty()) << result.err;

    // Expects one line per file, or none with --quiet. The listing below shows that --quiet
    // silences only the text and not the rendering.
    EXPECT_EQ (countOf (result.out, "wrote "), c.quiet ? 0u : inputs.size()) << result.out;
    EXPECT_EQ (folderContents (file ("out")), sortedOutputNames (inputs));
}

INSTANTIATE_TEST_SUITE_P (Cases, BatchProgress,
                          ::testing::Values (BatchProgressCase { "Terminal", true, false },
                                             BatchProgressCase { "TerminalQuiet", true, true },
                                             BatchProgressCase { "Pipe", false, false }),
                          NameOfCase {});

// Needs no input files, so it builds on ToolTest directly. These tests cover other commands that
// accept --jobs, and the help text.
class ParallelCommands : public ToolTest
{
};

TEST_F (ParallelCommands, DemoFilesDoNotDependOnTheJobCount)
{
    const auto serial = run ({ "--quiet", "--jobs", "1", "--demo", "serial" });
    ASSERT_EQ (serial.exitCode, 0) << serial.err;
    const auto parallel = run ({ "--quiet", "--jobs", "8", "--demo", "parallel" });
    ASSERT_EQ (parallel.exitCode, 0) << parallel.err;

    const auto names = folderContents (file ("serial"));
    // Fixes the number of demo files before comparing. With an empty listing, the loop below would
    // check nothing and still pass.
    ASSERT_EQ (names.size(), 8u);
    EXPECT_EQ (folderContents (file ("parallel")), names);
    for (const auto& name : names)
        EXPECT_TRUE (fileBytes (file ("serial").getChildFile (name))
                     == fileBytes (file ("parallel").getChildFile (name)))
            << name;
    // The two runs write to different folders, so the text can only match if it does not name
    // them.
    EXPECT_EQ (serial.out, parallel.out);
}

TEST_F (ParallelCommands, MeasurementTableDoesNotDependOnTheJobCount)
{
    const auto serial = run ({ "--measure", "--all-presets", "--jobs", "1", "--set", "warmth=0.9" });
    ASSERT_EQ (serial.exitCode, 0) << serial.err;
    const auto parallel = run ({ "--measure", "--all-presets", "--jobs", "7", "--set", "warmth=0.9" });
    ASSERT_EQ (parallel.exitCode, 0) << parallel.err;

    // Counts distinct labels, as the parser keeps one row per label. It makes sure that the equal
    // texts below really hold a table of seven settings.
    EXPECT_EQ (parseMeasurementTable (serial.out).size(), 7u) << serial.out;
    EXPECT_EQ (serial.out, parallel.out);
}

TEST_F (ParallelCommands, HelpShowsTheBatchFormWithAnExample)
{
    const auto result = run ({ "--help" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("orvalis-render [options] IN... --out-dir DIR"), std::string::npos);
    EXPECT_NE (result.out.find ("--jobs N"), std::string::npos);

    bool exampleShown = false;
    // Cuts away the usage part, so that only a line from the examples can satisfy the search. If
    // the heading is absent, find returns npos and substr throws, which GoogleTest reports as a
    // failure.
    const auto examples = result.out.substr (result.out.find ("Examples:"));
    // Wants a complete command, not just a mention: the trimmed line has to start with the tool's
    // name and contain --out-dir between spaces.
    for (const auto& line : juce::StringArray::fromLines (juce::String (examples)))
        exampleShown = exampleShown || (line.trim().startsWith ("orvalis-render ") && line.contains (" --out-dir "));
    EXPECT_TRUE (exampleShown) << examples;
}

} // namespace
} // namespace orvalis::test
