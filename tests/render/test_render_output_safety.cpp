/*
 * Runs the render tool as a separate process in a scratch folder and judges it by what it leaves
 * there and on its two output streams. One test stops a render with a signal while its partial
 * file exists, and the others let the render finish. Folder listings are compared whole, so one
 * leftover file is enough to fail a test.
 */
#include "RenderFixtures.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace orvalis::test
{
namespace
{

juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // The fixed seed makes the noise the same on each run; nextFloat() lies in [0, 1), so samples
    // lie between -0.3 and 0.3.
    juce::Random random (99);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (channel, n, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

bool hasPartialFile (const juce::File& folder)
{
    for (const auto& name : folderContents (folder))
        if (name.find (".partial-") != std::string::npos)
            return true;
    return false;
}

class InterruptedRender : public ToolTest, public ::testing::WithParamInterface<int>
{
};

TEST_P (InterruptedRender, LeavesNoPartialFileAndKeepsTheEarlierOutput)
{
    // Sixty seconds rendered in blocks of 16 samples are 2880000 / 16 = 180000 blocks, which gives
    // the signal time to arrive before the render ends.
    writeAudioFile (file ("in.wav"), makeNoise (2, 60 * 48000), 48000.0, 16);
    guard (file ("in.wav"));
    file ("out.wav").replaceWithText ("an earlier render");
    guard (file ("out.wav"));
    // Taken once both files exist, so an equal listing at the end means that the partial file is
    // gone and out.wav is still there.
    const auto before = folderContents (folder);

    ToolProcess process ({ "--block", "16", "in.wav", "out.wav" }, folder.getFullPathName().toStdString());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    // The wait also ends when the tool exits early or 30 seconds pass; the assertion after it
    // tells these cases from a render that is really writing.
    while (! hasPartialFile (folder) && ! process.hasExited() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_TRUE (hasPartialFile (folder)) << "the render never started writing";
    std::this_thread::sleep_for (std::chrono::milliseconds (100));

    process.sendSignal (GetParam());
    const auto result = process.finish();

    EXPECT_EQ (result.signal, GetParam()) << "exit " << result.exitCode << ": " << result.err;
    EXPECT_EQ (folderContents (folder), before);
}

INSTANTIATE_TEST_SUITE_P (Signals, InterruptedRender, ::testing::Values (SIGINT, SIGTERM));

class CompletedRender : public ToolTest
{
};

TEST_F (CompletedRender, LeavesOnlyTheOutputAndReplacesAnEarlierOne)
{
    writeAudioFile (file ("in.wav"), makeNoise (2, 48000), 48000.0, 16);
    guard (file ("in.wav"));
    file ("out.wav").replaceWithText ("an earlier render");

    const auto result = run ({ "in.wav", "out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (folderContents (folder), (std::vector<std::string> { "in.wav", "out.wav" }));
    EXPECT_EQ (readAudioFile (file ("out.wav")).samples.getNumSamples(), 48000);
}

struct ProgressCase
{
    const char* name;
    bool terminal;
    bool quiet;
    bool barExpected;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside
// ProgressCase; failures then show the case's name instead of its raw bytes.
void PrintTo (const ProgressCase& c, std::ostream* os) { *os << c.name; }

class ProgressOutput : public ToolTest, public ::testing::WithParamInterface<ProgressCase>
{
};

TEST_P (ProgressOutput, IsDrawnOnlyOnATerminalAndNotWhenQuiet)
{
    const auto& c = GetParam();
    writeAudioFile (file ("in.wav"), makeNoise (2, 5 * 48000), 48000.0, 16);
    guard (file ("in.wav"));

    std::vector<std::string> arguments;
    if (c.quiet)
        arguments.push_back ("--quiet");
    arguments.insert (arguments.end(), { "in.wav", "out.wav" });
    const auto result = run (arguments, c.terminal);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    if (c.barExpected)
    {
        EXPECT_NE (result.err.find ("rendering ["), std::string::npos) << result.err;
        EXPECT_NE (result.err.find ("100.0%"), std::string::npos) << result.err;
    }
    else
        EXPECT_TRUE (result.err.empty()) << result.err;

    // The summary goes to standard output, and only without --quiet.
    EXPECT_EQ (result.out.find ("wrote ") == 0, ! c.quiet) << result.out;
}

INSTANTIATE_TEST_SUITE_P (Cases, ProgressOutput,
                          ::testing::Values (ProgressCase { "Terminal", true, false, true },
                                             ProgressCase { "TerminalQuiet", true, true, false },
                                             ProgressCase { "Pipe", false, false, false }),
                          NameOfCase {});

} // namespace
} // namespace orvalis::test
