#include "editor/EditorProbe.h"
#include "helpers/AllocationCounter.h"
#include "helpers/AudioThreadCalls.h"
#include "helpers/juce/ProcessorDriver.h"
#include "processor/TubePresets.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvalis::test
{
namespace
{

TEST (RealTimeSafety, ProcessBlockNeverAllocates)
{
    const int blockSizes[] = { 1, 17, 512, 4096, 5000 };
    const char* const switches[] = { "tubeEq", "autoGain", "oversample4x", "power", "antiImd" };

    for (const int channels : { 1, 2 })
    {
        ProcessorDriver driver (channels, 44100.0, 512);
        juce::AudioBuffer<float> buffer (channels, 8192);

        for (int preset = 0; preset < numTubePresets; ++preset)
        {
            driver.processor.applyPreset (preset);
            for (int combination = 0; combination < 32; ++combination)
            {
                for (int s = 0; s < 5; ++s)
                    driver.setPlain (switches[s], (combination >> s) & 1 ? 1.0f : 0.0f);

                for (const int blockSize : blockSizes)
                {
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (c, i, 0.4f * std::sin (0.05f * static_cast<float> (i + c)));
                    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, blockSize);

                    const CountedScope counted;
                    driver.processor.processBlock (block, driver.midi);
                    ASSERT_EQ (counted.allocations(), 0) << "preset " << preset << " switches " << combination
                                                         << " block " << blockSize << " channels " << channels;
                }
                // Keep the analysis stream moving as the editor would.
                std::vector<AnalysisFrame> frames (8192);
                driver.processor.popAnalysisFrames (frames.data(), 8192);
            }
        }
    }
}

// The block after a host's program change or a state restore tells the host
// every value again; that must stay free of allocations too.
TEST (RealTimeSafety, BlockAfterProgramChangeOrStateRestoreNeverAllocates)
{
    ProcessorDriver driver;
    juce::MemoryBlock state;
    driver.processor.getStateInformation (state);
    juce::AudioBuffer<float> buffer (2, 512);

    for (int round = 0; round < 4; ++round)
    {
        if (round % 2 == 0)
            driver.processor.setCurrentProgram (round + 1);
        else
            driver.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        buffer.clear();
        const CountedScope counted;
        driver.processor.processBlock (buffer, driver.midi);
        EXPECT_EQ (counted.allocations(), 0) << (round % 2 == 0 ? "after a program change" : "after a state restore");
    }
}

// The counter must see every way to the heap, or a real-time test passes on
// code that allocates through a C function or a framework container.
TEST (RealTimeSafety, TheCounterSeesEveryWayToTheHeap)
{
    // Kept in a volatile so the compiler cannot drop an allocation it can see
    // is freed again.
    void* volatile kept = nullptr;
    const std::pair<const char*, std::function<void()>> ways[] = {
        { "operator new", [&] { delete static_cast<int*> (kept = new int (1)); } },
        { "malloc", [&] { kept = std::malloc (24); std::free (kept); } },
        { "calloc", [&] { kept = std::calloc (3, 8); std::free (kept); } },
        { "realloc", [&] { kept = std::realloc (nullptr, 24); std::free (kept); } },
        { "juce::HeapBlock", [&] { juce::HeapBlock<float> block (64); kept = block.get(); } },
    };
    for (const auto& [name, allocate] : ways)
    {
        const CountedScope counted;
        allocate();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        if (std::string (name) != "operator new")
            continue; // a sanitizer's own allocator takes the C functions
#endif
        EXPECT_GE (counted.allocations(), 1) << name;
    }
}

// Runs the work on a thread of its own marked as the audio thread, while this
// (the message) thread keeps the message loop going, as a host's would.
void onAudioThreadWhileMessagesRun (const std::function<void()>& work)
{
    runOnAudioThread (work, [] (const auto& isDone) { ProcessorDriver::pumpUntil (isDone, 60000); });
}

// A host's automation of every parameter, as the LV2 and VST3 wrappers set a
// value on the audio thread: a different value in every block.
void automateEveryParameter (juce::AudioProcessor& processor, int block)
{
    const auto& all = processor.getParameters();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* parameter = all[i];
        const float phase = std::fmod (0.37f * static_cast<float> (i) + 0.113f * static_cast<float> (block), 1.0f);
        parameter->setValueNotifyingHost (parameter->isBoolean() ? (phase < 0.5f ? 0.0f : 1.0f) : phase);
    }
}

// The counter must see each kind of call it is there to catch, or the test
// below passes on code that makes them.
TEST (RealTimeSafety, TheAudioThreadCounterSeesEveryKindOfCall)
{
    if (! audioThreadCallsAreCounted())
        GTEST_SKIP() << "a sanitizer interposes the same functions";

    const int devNull = ::open ("/dev/null", O_WRONLY);
    ASSERT_GE (devNull, 0);
    juce::CriticalSection lock;
    std::mutex mutex;
    std::condition_variable condition;
    // Kept in a volatile so the compiler cannot drop an allocation it can see is freed again.
    void* volatile kept = nullptr;
    const std::pair<const char*, std::function<long (const AudioThreadCalls&)>> kinds[] = {
        { "a mutex lock", [] (const AudioThreadCalls& c) { return c.locks; } },
        { "a write", [] (const AudioThreadCalls& c) { return c.writes; } },
        { "a poll", [] (const AudioThreadCalls& c) { return c.polls; } },
        { "a wait", [] (const AudioThreadCalls& c) { return c.waits; } },
        { "a posted message", [] (const AudioThreadCalls& c) { return c.locks + c.writes; } },
        { "an allocation", [] (const AudioThreadCalls& c) { return c.allocations; } },
    };
    const std::function<void()> calls[] = {
        [&] { const juce::ScopedLock held (lock); },
        [&] { EXPECT_EQ (::write (devNull, "x", 1), 1); },
        [&] { ::poll (nullptr, 0, 0); },
        [&]
        {
        std::unique_lock<std::mutex> held (mutex);
        condition.wait_for (held, std::chrono::milliseconds (1));
        },
        [&] { juce::MessageManager::callAsync ([] {}); },
        [&] { delete static_cast<int*> (kept = new int (3)); },
    };
    for (size_t k = 0; k < std::size (kinds); ++k)
    {
        forgetAllowedMutexes();
        resetAudioThreadCalls();
        onAudioThreadWhileMessagesRun (calls[k]);
        EXPECT_GE (kinds[k].second (audioThreadCalls()), 1) << kinds[k].first;
    }
    ::close (devNull);
}

// With the window open, every parameter automated in every block and the
// host changing programs and restoring states in between, the audio thread
// allocates nothing, posts nothing, writes, polls and waits on nothing, and
// takes no lock but the framework's own parameter-listener locks.
TEST (RealTimeSafety, AudioThreadWithTheWindowOpenCallsNothingThatBlocks)
{
    if (! audioThreadCallsAreCounted())
        GTEST_SKIP() << "a sanitizer interposes the same functions";

    ProcessorDriver driver;
    juce::MemoryBlock state;
    driver.processor.getStateInformation (state);
    juce::AudioBuffer<float> buffer (2, 512);
    const auto runBlocks = [&] (int blocks)
    {
        onAudioThreadWhileMessagesRun (
            [&]
            {
            for (int b = 0; b < blocks; ++b)
            {
                automateEveryParameter (driver.processor, b);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, 0.4f * std::sin (0.05f * static_cast<float> (i + 512 * b)));
                driver.processor.processBlock (buffer, driver.midi);
            }
        });
    };

    // The locks a parameter change takes with no window open are the framework's listener locks.
    forgetAllowedMutexes();
    setLearningAllowedMutexes (true);
    onAudioThreadWhileMessagesRun ([&] { automateEveryParameter (driver.processor, 0); });
    setLearningAllowedMutexes (false);
    ASSERT_GT (numAllowedMutexes(), 0);

    const auto editor = openEditor (driver.processor);
    resetAudioThreadCalls();
    runBlocks (100);
    for (int round = 0; round < 4; ++round)
    {
        if (round % 2 == 0)
            driver.processor.setCurrentProgram (round + 1);
        else
            driver.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        runBlocks (20);
    }
    const auto calls = audioThreadCalls();
    EXPECT_EQ (calls.total(), 0) << calls.describe();
}

} // namespace
} // namespace orvalis::test
