#pragma once

#include "../audiocore/AudioCore.h"
#include "../audiocore/LevelMeters.h"
#include "../engine/AnalysisFrame.h"
#include "../engine/EngineParameters.h"
#include "../engine/ParameterTable.h"
#include "EditorConnection.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace orvalis
{

class OrvalisAudioProcessor final : public juce::AudioProcessor, public EditorConnection, private juce::Timer
{
public:
    static constexpr int analysisFifoCapacity = AudioCore::analysisCapacity;

    OrvalisAudioProcessor();
    ~OrvalisAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // The host's own bypass: the input delayed by the reported latency,
    // crossfaded in and out against the processed output.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // The window's view of the processor. The snapshot is safe from any
    // thread (atomic reads); the levels are too, for their one reader (the
    // window's tick, or an LV2 instance's notifications); the analysis stream
    // has the message thread as its single consumer.
    juce::AudioProcessor& getEditedProcessor() override { return *this; }
    juce::RangedAudioParameter* findParameter (const juce::String& id) override;
    EngineParameters getParameterSnapshot() const override;
    LevelReadings getLevels() override;
    int popAnalysisFrames (AnalysisFrame* destination, int maxFrames) override;
    double getAnalysisSampleRate() const override { return currentSampleRate.load(); }
    int getChosenPreset() const override { return currentPreset.load (std::memory_order_relaxed); }
    void applyPreset (int index) override;
    void markChosenPreset (int index) override;
    EditorMemory& getEditorMemory() override { return editorMemory; }

    // Audio thread, after a block: the latency of the path the engine ran it
    // on, from the values that block gave the engine.
    int latencyOfLastBlock() const { return core.latencySamples(); }

    juce::AudioProcessorValueTreeState parameters;

private:
    AudioCore core;
    EditorMemory editorMemory;
    std::array<std::atomic<float>*, numParameters> rawValues {};

    // The latency last reported to the host, readable on the audio thread.
    std::atomic<int> reportedLatency { 0 };
    int quietLatencyPolls = 0;

    // Set by a host's program change or state restore; the next block then
    // tells the host every value the plug-in holds (see processAudio).
    std::atomic<bool> valuesToAnnounce { false };

    // Held while a state is restored; the audio thread only ever tries it, so
    // that its announcement never runs into a restore half done. A spin lock,
    // so that trying it is one atomic exchange and never a call into the system.
    juce::SpinLock stateRestoreLock;

public:
    std::atomic<int> currentPreset { 0 };
    std::atomic<double> currentSampleRate { 48000.0 };

public:
    // The last block's peaks.
    std::atomic<float> inputLevelLeft { 0.0f };
    std::atomic<float> inputLevelRight { 0.0f };
    std::atomic<float> outputLevelLeft { 0.0f };
    std::atomic<float> outputLevelRight { 0.0f };

private:
    // The highest peaks since getLevels last took them.
    PeakSinceRead inputPeakLeft, inputPeakRight, outputPeakLeft, outputPeakRight;

    void timerCallback() override;
    void reportLatency (int latency);
    void processAudio (juce::AudioBuffer<float>& buffer, bool bypassedByHost);
    void announceValuesToHost();
    void storeLevels (const BlockLevels& levels) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvalisAudioProcessor)
};

} // namespace orvalis
