#include "EngineTestSupport.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Counted only while a test has switched counting on, so the test framework's
// own allocations do not interfere.
std::atomic<bool> counting { false };
std::atomic<long> allocations { 0 };

void* allocate (std::size_t size)
{
    if (counting.load())
        allocations.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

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
            counting = true;
            engine.setParameters (p);
            engine.process (ptrs, 2, blockSize, analysis);
            engine.process (ptrs, 2, blockSize, nullptr);
            (void) engine.getLatencySamples();
            counting = false;
        }
        engine.reset();
    }
    EXPECT_EQ (allocations.load(), 0);
}

// Guards the guard: the counter does see an allocation made while counting.
TEST (RealTimeSafety, TheCounterSeesAllocations)
{
    const long before = allocations.load();
    counting = true;
    auto* p = new std::vector<int> (3);
    counting = false;
    delete p;
    EXPECT_GT (allocations.load(), before);
    allocations = before;
}

} // namespace
} // namespace orvalis::test
