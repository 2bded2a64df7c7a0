#include "helpers/AllocationCounter.h"
#include "helpers/juce/ProcessorDriver.h"
#include "processor/TubePresets.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace orvalis::test
