/*
 * Drives the whole processor block by block through ProcessorDriver and checks what can be seen
 * from outside: the reported latency, the level meters, the audio and the frames taken with
 * popAnalysisFrames. Each test builds its own driver, so no state passes between tests. A latency
 * change noticed by a block shows only once messages are pumped, and frames wait in a queue until
 * popped, so the order of processing, pumping and popping decides what each check sees.
 */
#include "helpers/juce/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvalis::test
{
namespace
{

TEST (AudioPath, LatencyChangesReachTheHostOnTheMessageThread)
{
    ProcessorDriver driver;
    EXPECT_EQ (driver.processor.getLatencySamples(), 5);

    driver.setPlain ("oversample4x", 0.0f);
    // The block has to run first, because it is what notices the new setting. The latency must
    // still read 5 right after it and may fall to 0 only while pumpUntil runs messages.
    driver.processSine (256);
    EXPECT_EQ (driver.processor.getLatencySamples(), 5) << "changed on the audio thread";
    EXPECT_TRUE (driver.pumpUntil ([&] { return driver.processor.getLatencySamples() == 0; }));

    driver.setPlain ("oversample4x", 1.0f);
    driver.processSine (256);
    EXPECT_TRUE (driver.pumpUntil ([&] { return driver.processor.getLatencySamples() == 5; }));
}

// A hand-off queued by a block before a new prepareToPlay must not overwrite
// the latency that prepareToPlay reported itself.
TEST (AudioPath, AnOlderQueuedLatencyNeverOverwritesANewerOne)
{
    ProcessorDriver driver;
    driver.setPlain ("oversample4x", 0.0f);
    driver.processSine (256); // queues 0
    driver.setPlain ("oversample4x", 1.0f);
    driver.processor.prepareToPlay (48000.0, 512); // reports 4 directly
    EXPECT_EQ (driver.processor.getLatencySamples(), 5);
    driver.pumpMessages();
    EXPECT_EQ (driver.processor.getLatencySamples(), 5);
}

TEST (AudioPath, MonoLayoutMirrorsMetersAndFramesCarryChannelZero)
{
    ProcessorDriver driver (1);
    const auto buffer = driver.processSine (512, 1000.0, 0.25f);
    auto& p = driver.processor;
    EXPECT_GT (p.inputLevelLeft.load(), 0.2f);
    EXPECT_EQ (p.inputLevelRight.load(), p.inputLevelLeft.load());
    EXPECT_EQ (p.outputLevelRight.load(), p.outputLevelLeft.load());
    EXPECT_EQ (p.outputLevelLeft.load(), buffer.getMagnitude (0, 0, 512));

    std::vector<AnalysisFrame> frames (1024);
    // Asking for 1024 returns just the 512 frames the one block produced.
    ASSERT_EQ (p.popAnalysisFrames (frames.data(), 1024), 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (frames[static_cast<size_t> (i)].output, buffer.getSample (0, i));
}

TEST (AudioPath, FramesAccumulateUntilTheFifoIsFullThenPushingResumesAfterARead)
{
    ProcessorDriver driver;
    auto& p = driver.processor;
    std::vector<AnalysisFrame> frames (8192);

    // 20 blocks make 10240 frames, more than the queue's 8191. Fifteen blocks fit whole (7680),
    // the sixteenth only in part, and the rest are dropped.
    for (int block = 0; block < 20; ++block)
        driver.processSine (512);

    EXPECT_EQ (p.popAnalysisFrames (frames.data(), 1024), 1024);
    driver.processSine (512);
    // 8191 were waiting; 1024 were read; the next block fits in full.
    EXPECT_EQ (p.popAnalysisFrames (frames.data(), 8192), 8191 - 1024 + 512);
    // The read above took all 7679 waiting frames, though 8192 were asked for, so nothing is left.
    EXPECT_EQ (p.popAnalysisFrames (frames.data(), 8192), 0);
}

TEST (AudioPath, PopRefusesAbsentDestinationAndZeroCount)
{
    ProcessorDriver driver;
    driver.processSine (128);
    AnalysisFrame frame;
    EXPECT_EQ (driver.processor.popAnalysisFrames (nullptr, 10), 0);
    EXPECT_EQ (driver.processor.popAnalysisFrames (&frame, 0), 0);
    EXPECT_EQ (driver.processor.popAnalysisFrames (&frame, -3), 0);
    // The refused calls must not consume anything: all 128 frames of the block are still waiting.
    std::vector<AnalysisFrame> frames (256);
    EXPECT_EQ (driver.processor.popAnalysisFrames (frames.data(), 256), 128);
}

TEST (AudioPath, BlockLongerThanTheScratchUpdatesMetersButPushesNoFrames)
{
    ProcessorDriver driver (2, 48000.0, 512); // scratch holds 4096
    const auto buffer = driver.processSine (5000);
    EXPECT_EQ (driver.processor.outputLevelLeft.load(), buffer.getMagnitude (0, 0, 5000));
    EXPECT_GT (driver.processor.outputLevelLeft.load(), 0.1f);
    AnalysisFrame frame;
    EXPECT_EQ (driver.processor.popAnalysisFrames (&frame, 1), 0);

    // A block of exactly the scratch size still goes through whole. The count of 4096 also shows
    // that the longer block left no frames behind.
    driver.processSine (4096);
    std::vector<AnalysisFrame> frames (8192);
    EXPECT_EQ (driver.processor.popAnalysisFrames (frames.data(), 8192), 4096);
}

// A block of zero samples must still pass on the changed setting, otherwise the host would keep
// compensating for 5 samples until audio flows again.
TEST (AudioPath, EmptyBlockPushesNothingButStillHandsOverLatency)
{
    ProcessorDriver driver;
    driver.setPlain ("oversample4x", 0.0f);
    juce::AudioBuffer<float> empty (2, 0);
    driver.processor.processBlock (empty, driver.midi);
    AnalysisFrame frame;
    EXPECT_EQ (driver.processor.popAnalysisFrames (&frame, 1), 0);
    EXPECT_TRUE (driver.pumpUntil ([&] { return driver.processor.getLatencySamples() == 0; }));
}

TEST (AudioPath, PowerOffFadesToTheDryInputInTheAnalysisSeriesToo)
{
    ProcessorDriver driver;
    // Without oversampling the latency is 0, so output and input can be compared at the same
    // index.
    driver.setPlain ("oversample4x", 0.0f);
    driver.setPlain ("tubeEq", 0.0f);
    driver.setPlain ("power", 0.0f);
    std::vector<AnalysisFrame> frames (8192);
    for (int block = 0; block < 40; ++block) // 0.43 s: the 15 ms glide is long settled
    {
        // Emptying the queue after each block keeps it from filling: 40 blocks would bring 20480
        // frames, and the later pop has to hold the measured block alone.
        driver.processSine (512);
        driver.processor.popAnalysisFrames (frames.data(), 8192);
    }

    // Read before processSine, which advances phaseIndex past the block.
    const long start = driver.phaseIndex;
    const auto buffer = driver.processSine (512);
    ASSERT_EQ (driver.processor.popAnalysisFrames (frames.data(), 8192), 512);
    for (int i = 0; i < 512; ++i)
    {
        const auto& f = frames[static_cast<size_t> (i)];
        // Rebuilds the tone processSine plays when given only a length: 1000 Hz at amplitude 0.5.
        const float input = 0.5f
                            * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0
                                                            * static_cast<double> (start + i) / 48000.0));
        ASSERT_NEAR (buffer.getSample (0, i), input, 1e-6f);
        ASSERT_NEAR (f.fundamental, input, 1e-6f);
        ASSERT_NEAR (f.h2 + f.h3 + f.h4 + f.h5, 0.0f, 1e-7f);
    }
}

TEST (AudioPath, ReleaseAndPrepareStartFromSilence)
{
    ProcessorDriver driver;
    driver.processSine (2048);
    driver.processor.releaseResources();
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    driver.processor.processBlock (silence, driver.midi);
    // The comparison is exact, so even a faint tail of the earlier tone in a filter or delay would
    // fail it.
    EXPECT_EQ (silence.getMagnitude (0, 0, 512), 0.0f);
}

} // namespace
} // namespace orvalis::test
