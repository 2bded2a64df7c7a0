#pragma once

#include "processor/OrvalisAudioProcessor.h"

#include <cmath>

namespace orvalis::test
{

// Drives a processor the way a host does: layout, prepare, blocks.
struct ProcessorDriver
{
    explicit ProcessorDriver (int channels = 2, double rate = 48000.0, int blockSize = 512)
        : sampleRate (rate), maxBlock (blockSize)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    void setPlain (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Fills the buffer with a sine (the same on every channel) and processes it,
    // through the host's bypass while hostBypassed is set.
    juce::AudioBuffer<float> processSine (int numSamples, double frequency = 1000.0, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), numSamples);
        for (int i = 0; i < numSamples; ++i, ++phaseIndex)
        {
            const auto value = amplitude
                               * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency
                                                               * static_cast<double> (phaseIndex) / sampleRate));
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, value);
        }
        if (hostBypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        return buffer;
    }

    static void pumpMessages (int milliseconds = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Runs the message loop until the condition holds or the cap has passed;
    // returns whether it holds.
    template <typename Condition> static bool pumpUntil (Condition&& condition, int capMilliseconds = 10000)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + capMilliseconds;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
                return condition();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    OrvalisAudioProcessor processor;
    juce::MidiBuffer midi;
    double sampleRate;
    int maxBlock;
    long phaseIndex = 0;
    bool hostBypassed = false;
};

} // namespace orvalis::test
