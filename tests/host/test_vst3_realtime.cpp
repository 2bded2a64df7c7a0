// The built Orvalis.vst3 through the framework's VST3 hosting, its window
// open: what the audio thread calls while a host automates every parameter
// in every block, changes programs and restores states.
#include "../helpers/AudioThreadCalls.h"
#include "../helpers/juce/Vst3HostFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{

using namespace orvalis::test;

constexpr int blockSize = 512;

void onAudioThreadWhileMessagesRun (const std::function<void()>& work)
{
    runOnAudioThread (work, [] (const auto& isDone) { pumpMessagesUntil (isDone, 60000); });
}

// What the host's audio thread does in one pass: a new value for every
// parameter before each block, as a host's automation lanes give them.
void automatedBlocks (juce::AudioPluginInstance& instance, int blocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto& all = instance.getParameters();
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < all.size(); ++i)
        {
            const float phase = std::fmod (0.37f * static_cast<float> (i) + 0.113f * static_cast<float> (b), 1.0f);
            all[i]->setValue (all[i]->isBoolean() ? (phase < 0.5f ? 0.0f : 1.0f) : phase);
        }
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
                buffer.setSample (c, s, 0.4f * std::sin (0.05f * static_cast<float> (s + blockSize * b)));
        instance.processBlock (buffer, midi);
    }
}

// One pass of automation, then program changes and state restores each
// followed by more automated blocks: the figures of one whole run.
AudioThreadCalls countRun (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    resetAudioThreadCalls();
    onAudioThreadWhileMessagesRun ([&] { automatedBlocks (instance, 200); });
    for (int round = 0; round < 4; ++round)
    {
        if (round % 2 == 0)
            instance.setCurrentProgram (round + 1);
        else
            instance.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        pumpMessages (20);
        onAudioThreadWhileMessagesRun ([&] { automatedBlocks (instance, 20); });
    }
    return audioThreadCalls();
}

// The run with no window open gives what the framework's own hosting and
// wrapper call (its parameter-listener locks, and an allocation of the
// wrapper's); with the window open the audio thread must call nothing more.
TEST (Vst3RealTime, TheOpenWindowAddsNothingThatBlocksToTheAudioThread)
{
    if (! audioThreadCallsAreCounted())
        GTEST_SKIP() << "a sanitizer interposes the same functions";

    Vst3ModuleHost host;
    juce::String error;
    auto instance = host.createInstance (error, 48000.0, blockSize);
    ASSERT_NE (instance, nullptr) << error;
    instance->enableAllBuses();
    instance->prepareToPlay (48000.0, blockSize);
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    // The second run without a window is the baseline: the first also holds
    // what a new instance and a new audio thread set up once.
    forgetAllowedMutexes();
    setLearningAllowedMutexes (true);
    countRun (*instance, state);
    const auto withoutWindow = countRun (*instance, state);
    setLearningAllowedMutexes (false);
    std::cout << "without a window: " << withoutWindow.describe() << " (" << numAllowedMutexes()
              << " mutexes of the framework's)\n";

    // The module makes its window with the view the host asks for.
    std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    pumpMessages (300);

    const auto withWindow = countRun (*instance, state);
    std::cout << "with the window open: " << withWindow.describe() << "\n";
    EXPECT_EQ (withWindow.locks, 0) << withWindow.describe();
    EXPECT_EQ (withWindow.writes, withoutWindow.writes) << withWindow.describe();
    EXPECT_EQ (withWindow.polls, withoutWindow.polls) << withWindow.describe();
    EXPECT_EQ (withWindow.waits, withoutWindow.waits) << withWindow.describe();
    EXPECT_LE (withWindow.allocations, withoutWindow.allocations) << withWindow.describe();

    window.reset();
    pumpMessages (50);
    instance->releaseResources();
}

} // namespace
