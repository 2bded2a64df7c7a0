/*
 * Counts heap allocations while the engine takes new parameters and processes blocks, and requires
 * none for 32 switch combinations at six block sizes. A second test allocates on purpose to prove
 * that the counter works.
 */
#include "AllocationCounter.h"
#include "EngineTestSupport.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvalis::test
{
namespace
{

TEST (RealTimeSafety, ProcessNeverAllocatesInAnySwitchCombination)
{
    const int blockSizes[] = { 1, 7, 64, 512, 4096, 8192 };
    std::vector<std::vector<float>> buffers { makeNoise (0.3, 8192, 1), makeNoise (0.3, 8192, 2) };
    std::vector<std::vector<float>> series (5, std::vector<float> (8192));
    float* ptrs[] = { buffers[0].data(), buffers[1].data() };
    float* analysis[] = { series[0].data(), series[1].data(), series[2].data(), series[3].data(), series[4].data() };

    HarmonicEngine engine;
    // Stands before the counted scope, so anything prepare allocates is not held against the
    // processing calls.
    engine.prepare (testRate, 2);

    for (int combination = 0; combination < 32; ++combination)
    {
        EngineParameters p;
        p.tubeEq = (combination & 1) != 0;
        p.autoGain = (combination & 2) != 0;
        p.oversample4x = (combination & 4) != 0;
        p.bypassed = (combination & 8) != 0;
        p.antiImd = (combination & 16) != 0;

        for (int blockSize : blockSizes)
        {
            // A fresh scope per block size ties a failure to one combination and size. The calls
            // run with and without analysis pointers, since these may take different paths, and
            // the buffers hold 8192 samples, the largest size used.
            const CountedScope counted;
            engine.setParameters (p);
            engine.process (ptrs, 2, blockSize, analysis);
            engine.process (ptrs, 2, blockSize, nullptr);
            (void)engine.getLatencySamples();
            ASSERT_EQ (counted.allocations(), 0) << "switches " << combination << " block " << blockSize;
        }
        engine.reset();
    }
}

// Guards the guard: the counter does see an allocation made while counting.
TEST (RealTimeSafety, TheCounterSeesAllocations)
{
    const CountedScope counted;
    auto* p = new std::vector<int> (3);
    delete p;
    EXPECT_GT (counted.allocations(), 0);
}

} // namespace
} // namespace orvalis::test
