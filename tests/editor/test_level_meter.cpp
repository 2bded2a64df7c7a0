// The window's meters over the processor's levels: a peak that lasts one
// sample, in one of the several blocks that run between two ticks, still
// reaches the meters.
#include "EditorProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis
{
namespace
{

class LevelMeterBetweenTicks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.prepareToPlay (48000.0, blockSize);
    }

    // One block of a quiet tone, with one sample of the left input at the
    // level given (none when 0).
    void processBlock (float leftSample = 0.0f)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int i = 0; i < blockSize; ++i, ++phase)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, 0.1f * std::sin (0.05f * static_cast<float> (phase)));
        if (leftSample != 0.0f)
            block.setSample (0, blockSize / 3, leftSample);
        processor.processBlock (block, midi);
    }

    static constexpr int blockSize = 256;
    OrvalisAudioProcessor processor;
    juce::MidiBuffer midi;
    long phase = 0;
    EditorPtr editor = openEditor (processor);
    EditorProbe ui { *editor };
};

TEST_F (LevelMeterBetweenTicks, OneSampleOverFullScaleBetweenTwoTicksLatchesTheClipLight)
{
    processBlock();
    ui.tick();
    ASSERT_FALSE (ui.inMeter().isClippedLeft());

    // Four blocks between two ticks; the clip is in the second.
    processBlock();
    processBlock (1.3f);
    processBlock();
    processBlock();
    ui.tick();
    EXPECT_TRUE (ui.inMeter().isClippedLeft());
    EXPECT_FALSE (ui.inMeter().isClippedRight());
    EXPECT_EQ (ui.inMeter().getHeldLeft(), 1.3f) << "the peak line holds the clip too";

    // Latched through quiet ticks, and through ticks with no block at all.
    for (int t = 0; t < 10; ++t)
    {
        if (t % 2 == 0)
            processBlock();
        ui.tick();
    }
    EXPECT_TRUE (ui.inMeter().isClippedLeft());

    // A click puts it out, and quiet blocks after do not light it again.
    ui.inMeter().clearClips();
    for (int t = 0; t < 4; ++t)
    {
        processBlock();
        ui.tick();
        ui.tick();
    }
    EXPECT_FALSE (ui.inMeter().isClippedLeft());
}

} // namespace
} // namespace orvalis
