/*
 * Checks the host's bypass: switching it must not click, and once settled the output must equal
 * the input, delayed by the latency reported to the host, sample for sample. BypassRun plays a
 * continuous sine and collects the left channel, measureClick judges the stretch around a switch,
 * and delayedSine rebuilds the expected dry signal from the driver's phaseIndex. That index has to
 * be read before the block it describes. The last test calls the processor directly and counts
 * allocations instead.
 */
#include "helpers/AllocationCounter.h"
#include "helpers/ClickMeasure.h"
#include "helpers/juce/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace orvalis::test
{
namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr float minusSixDb = 0.5011872f;

// Plays a sine through the processor, switching the host's bypass at a block
// boundary after about a second, and keeps the left channel.
struct BypassRun
{
    // The parameter is set before prepareToPlay, so the matching latency is reported by the
    // prepare itself and tests can read it without pumping messages. hostBypassed is set before
    // any block has played, which makes it the state of the first block.
    BypassRun (bool oversample, double toneFrequency, bool startBypassed)
        : driver (2, rate, blockSize), frequency (toneFrequency)
    {
        driver.setPlain ("oversample4x", oversample ? 1.0f : 0.0f);
        driver.processor.prepareToPlay (rate, blockSize);
        driver.hostBypassed = startBypassed;
    }

    // The tone's phase runs on from call to call, so output stays one unbroken sine as long as
    // every block played is also appended to it.
    void play (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            const auto buffer = driver.processSine (blockSize, frequency, minusSixDb);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
    }

    ProcessorDriver driver;
    double frequency;
    std::vector<float> output;
};

// One switch to measure. With engage true the run starts processed and goes into bypass; with
// false it starts bypassed and returns to the processed sound.
struct BypassCase
{
    bool engage;
    bool oversample;
    double frequency;
};

class BypassClick : public ::testing::TestWithParam<BypassCase>
{
};

TEST_P (BypassClick, EngagingAndReleasingAreInaudible)
{
    const auto c = GetParam();
    BypassRun run (c.oversample, c.frequency, ! c.engage);
    run.play (94); // about a second: every glide and envelope has settled
    // Index of the first sample played in the new state: 94 blocks of 512 give 48128.
    const auto change = run.output.size();
    run.driver.hostBypassed = c.engage;
    run.play (50);

    const auto reading = measureClick (run.output, change, rate);
    std::cout << "[ reading  ] " << (c.engage ? "engage" : "release") << (c.oversample ? ", 4x" : ", 1x") << ", "
              << c.frequency << " Hz: click " << reading.clickDb << " dBFS, jump " << reading.largestJump << " (steady "
              << reading.steadyJump << ")\n";
    EXPECT_LE (reading.clickDb, -60.0);
    // The limit is relative to the jump measured in the steady tone, so it adapts to the frequency
    // instead of needing a fixed figure for each case.
    EXPECT_LE (reading.largestJump, 4.0 * reading.steadyJump);
}

INSTANTIATE_TEST_SUITE_P (HostBypass, BypassClick,
                          ::testing::Values (BypassCase { true, true, 40.0 }, BypassCase { true, true, 110.0 },
                                             BypassCase { true, false, 40.0 }, BypassCase { true, false, 110.0 },
                                             BypassCase { false, true, 40.0 }, BypassCase { false, true, 110.0 },
                                             BypassCase { false, false, 40.0 }, BypassCase { false, false, 110.0 }),
                          [] (const ::testing::TestParamInfo<BypassCase>& test)
                          {
    // Builds names such as EngageOversampled40Hz. The frequency is cut to an integer because a
    // test name may not contain a decimal point.
    const auto& c = test.param;
    return std::string (c.engage ? "Engage" : "Release") + (c.oversample ? "Oversampled" : "HostRate")
           + std::to_string (static_cast<int> (c.frequency)) + "Hz";
});

// The input, as it reached the processor, shifted by a delay.
std::vector<float> delayedSine (long from, long count, int delay, double frequency)
{
    std::vector<float> x (static_cast<size_t> (count));
    for (long i = 0; i < count; ++i)
    {
        // Before the stream began the delay holds silence, so negative positions give zero. With
        // from 0 and delay 5, samples 0 to 4 are zero and sample 5 is the sine's first. Callers
        // compare with ASSERT_EQ, so reordering the arithmetic below could change the last bit and
        // break them.
        const long n = from + i - delay;
        x[static_cast<size_t> (i)] = n < 0 ? 0.0f
                                           : minusSixDb
                                                 * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi
                                                                                 * frequency * static_cast<double> (n)
                                                                                 / rate));
    }
    return x;
}

TEST (HostBypass, BypassedOutputIsTheInputDelayedByTheReportedLatency)
{
    for (const bool oversample : { true, false })
    {
        BypassRun run (oversample, 110.0, false);
        run.play (20);
        run.driver.hostBypassed = true;
        // Four blocks are 2048 samples, about 43 ms. Any rest of the fade would still mix
        // processed sound into the block compared below.
        run.play (4); // the fade is 20 ms, under two blocks

        const int latency = run.driver.processor.getLatencySamples();
        ASSERT_EQ (latency, oversample ? 5 : 0);
        const long start = run.driver.phaseIndex;
        const auto buffer = run.driver.processSine (blockSize, 110.0, minusSixDb);
        const auto expected = delayedSine (start, blockSize, latency, 110.0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), expected[static_cast<size_t> (i)])
                    << "channel " << ch << ", sample " << i << (oversample ? ", 4x" : ", 1x");
    }
}

// A session that opens with the plug-in bypassed plays the dry input from its
// first sample, without fading out of the processed sound.
TEST (HostBypass, FirstBlockAfterPrepareStartsInItsBypassState)
{
    // With oversampling on, the expected block opens with five zeros and then the sine. A fade
    // from the processed path would show in these first samples.
    BypassRun run (true, 110.0, true);
    const auto buffer = run.driver.processSine (blockSize, 110.0, minusSixDb);
    const auto expected = delayedSine (0, blockSize, 5, 110.0);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (buffer.getSample (0, i), expected[static_cast<size_t> (i)]) << i;
}

// Oversampling switched off and on while bypassed: the dry delay follows the
// latency the host is told, without a click, and ends exactly on it.
TEST (HostBypass, DelayFollowsTheReportedLatencyWhenOversamplingChangesWhileBypassed)
{
    BypassRun run (true, 110.0, true);
    run.play (40);

    for (const float oversample : { 0.0f, 1.0f })
    {
        const int expectedLatency = oversample > 0.5f ? 5 : 0;
        run.driver.setPlain ("oversample4x", oversample);
        const auto before = run.output.size();
        // These blocks let the processor notice the setting; the new latency then reaches the host
        // side while messages are pumped. The 40 blocks after that give the dry delay time to
        // settle before the exact comparison.
        run.play (2);
        ASSERT_TRUE (
            ProcessorDriver::pumpUntil ([&] { return run.driver.processor.getLatencySamples() == expectedLatency; }));
        run.play (40);

        const auto reading = measureClick (run.output, before, rate, 0.4);
        EXPECT_LE (reading.clickDb, -60.0) << "oversampling " << oversample;
        EXPECT_LE (reading.largestJump, 4.0 * reading.steadyJump) << "oversampling " << oversample;

        const long start = run.driver.phaseIndex;
        const auto buffer = run.driver.processSine (blockSize, 110.0, minusSixDb);
        // Keeps output continuous for the next pass. Left out, 512 samples would be missing
        // exactly where that pass places its change, and the break in the sine would read as a
        // click.
        run.output.insert (run.output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        const auto expected = delayedSine (start, blockSize, expectedLatency, 110.0);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (0, i), expected[static_cast<size_t> (i)])
                << "oversampling " << oversample << ", sample " << i;
    }
}

// Hosts may hand over more samples than they announced; the bypass then works
// through the block in pieces and stays exact.
TEST (HostBypass, BlocksLongerThanPreparedStayExact)
{
    BypassRun run (true, 40.0, true);
    run.play (4);
    const long start = run.driver.phaseIndex;
    // 12295 samples where 512 were announced. The extra 7 make the length no multiple of 4096, so
    // a short last piece is covered too.
    const int longBlock = 3 * 4096 + 7;
    const auto buffer = run.driver.processSine (longBlock, 40.0, minusSixDb);
    const auto expected = delayedSine (start, longBlock, 5, 40.0);
    for (int i = 0; i < longBlock; ++i)
        ASSERT_EQ (buffer.getSample (1, i), expected[static_cast<size_t> (i)]) << i;
}

// Sizes run from a single sample to more than the 4096 the scratch holds. The 20 ms fade is 960
// samples, so at sizes 1 and 17 the state flips again while a fade is still under way.
TEST (HostBypass, NeverAllocatesWhileFadingOrBypassed)
{
    BypassRun run (true, 110.0, false);
    juce::AudioBuffer<float> buffer (2, 5000);
    for (const int size : { 1, 17, 512, 4096, 5000 })
    {
        for (const bool bypassed : { true, false, true })
        {
            // Refilled each time because the processor writes its output into the same buffer.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < size; ++i)
                    buffer.setSample (c, i, 0.4f * std::sin (0.05f * static_cast<float> (i)));
            // Refers to the samples of buffer instead of owning any, and is built before counting
            // starts, so that only the processor's own work is counted.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, size);
            const CountedScope counted;
            if (bypassed)
                run.driver.processor.processBlockBypassed (block, run.driver.midi);
            else
                run.driver.processor.processBlock (block, run.driver.midi);
            EXPECT_EQ (counted.allocations(), 0) << size << (bypassed ? " bypassed" : " processed");
        }
    }
}

} // namespace
} // namespace orvalis::test
