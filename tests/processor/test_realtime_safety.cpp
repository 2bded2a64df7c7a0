#include "helpers/AllocationCounter.h"
#include "helpers/juce/ProcessorDriver.h"
#include "processor/TubePresets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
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

} // namespace
} // namespace orvalis::test
