#include "OrvalisAudioProcessor.h"

#include "ParameterGesture.h"
#include "TubePresets.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
constexpr int latencyPollIntervalMs = 15;
// After this many polls without a change the latency is looked at less often.
constexpr int quietPollsBeforeIdle = 70;
constexpr int idleLatencyPollIntervalMs = 100;

// A block's peak, both as the last block's and towards the highest since the last read.
void meterBlock (std::atomic<float>& lastBlock, PeakSinceRead& sinceRead, float peak) noexcept
{
    lastBlock.store (peak, std::memory_order_relaxed);
    sinceRead.raise (peak);
}
} // namespace

OrvalisAudioProcessor::OrvalisAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("OrvalisState"), createParameterLayout())
{
    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = parameters.getRawParameterValue (parameterTable[i].id);

    core.setParameters (getParameterSnapshot());

    // Latency changes reach the host from the message thread, which follows
    // the oversampling parameter itself. Posting a message from the audio
    // thread instead would take the message queue's lock and allocate there,
    // and a bypassed plug-in, whose processBlock the host does not call, would
    // never report the change.
    startTimer (latencyPollIntervalMs);
}

OrvalisAudioProcessor::~OrvalisAudioProcessor()
{
    // A latency hand-off must never reach an object that is being destroyed.
    stopTimer();
}

const juce::String OrvalisAudioProcessor::getName() const { return "Orvalis"; }

double OrvalisAudioProcessor::getTailLengthSeconds() const { return 0.02; }

bool OrvalisAudioProcessor::acceptsMidi() const { return false; }

bool OrvalisAudioProcessor::producesMidi() const { return false; }

bool OrvalisAudioProcessor::hasEditor() const { return true; }

bool OrvalisAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();
    const auto mainInput = layouts.getMainInputChannelSet();

    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    return mainInput == mainOutput;
}

EngineParameters OrvalisAudioProcessor::getParameterSnapshot() const
{
    // A parameter the tree does not hold keeps its default.
    EngineParameters p;
    for (size_t i = 0; i < rawValues.size(); ++i)
        if (const auto* value = rawValues[i])
            setPlainValue (p, parameterTable[i], value->load (std::memory_order_relaxed));
    return p;
}

juce::RangedAudioParameter* OrvalisAudioProcessor::findParameter (const juce::String& id)
{
    return parameters.getParameter (id);
}

// With no block since the previous read the last block's peaks come again,
// so a window that ticks faster than the host's blocks arrive does not see
// silence between them.
LevelReadings OrvalisAudioProcessor::getLevels()
{
    const auto read = [] (PeakSinceRead& sinceRead, const std::atomic<float>& lastBlock)
    { return std::max (sinceRead.take(), lastBlock.load (std::memory_order_relaxed)); };
    return { read (inputPeakLeft, inputLevelLeft), read (inputPeakRight, inputLevelRight),
             read (outputPeakLeft, outputLevelLeft), read (outputPeakRight, outputLevelRight) };
}

void OrvalisAudioProcessor::storeLevels (const BlockLevels& levels) noexcept
{
    meterBlock (inputLevelLeft, inputPeakLeft, levels.inputLeft);
    meterBlock (inputLevelRight, inputPeakRight, levels.inputRight);
    meterBlock (outputLevelLeft, outputPeakLeft, levels.outputLeft);
    meterBlock (outputLevelRight, outputPeakRight, levels.outputRight);
}

int OrvalisAudioProcessor::popAnalysisFrames (AnalysisFrame* destination, int maxFrames)
{
    return core.popAnalysisFrames (destination, maxFrames);
}

//==============================================================================
void OrvalisAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate.store (sampleRate);
    core.prepare (sampleRate, getTotalNumOutputChannels(), maximumExpectedSamplesPerBlock);
    core.setParameters (getParameterSnapshot());
    reportLatency (core.latencySamples());
}

void OrvalisAudioProcessor::releaseResources() { core.reset(); }

void OrvalisAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, false);
}

void OrvalisAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, true);
}

void OrvalisAudioProcessor::processAudio (juce::AudioBuffer<float>& buffer, bool bypassedByHost)
{
    if (valuesToAnnounce.load (std::memory_order_acquire))
    {
        const juce::SpinLock::ScopedTryLockType notRestoring (stateRestoreLock);
        if (notRestoring.isLocked() && valuesToAnnounce.exchange (false, std::memory_order_acquire))
            announceValuesToHost();
    }

    const int numSamples = buffer.getNumSamples();
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();

    for (int channel = numInputs; channel < numOutputs && channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    core.setParameters (getParameterSnapshot());

    const int numChannels = std::min ({ numOutputs, buffer.getNumChannels(), AudioCore::maximumChannels });
    // The dry path follows the latency the host has been told.
    const int delay = reportedLatency.load (std::memory_order_relaxed);
    storeLevels (core.process (buffer.getArrayOfWritePointers(), numChannels, numSamples, numInputs <= 1,
                               numOutputs <= 1, bypassedByHost, delay));
}

// A plug-in wrapper may hold parameter changes made off its message thread
// (a host's program change) until the end of the next block and then report
// them to the host, which sets them back: values that a state restore or the
// host itself put in place in between would be overwritten by the older ones.
// Announced here, after the host's changes for this block have arrived and
// before the wrapper reports, the values the host hears last are the ones the
// plug-in holds. The listeners only store values (the window polls them);
// nothing allocates, posts or waits. A restore
// in progress on another thread postpones it to the next block.
void OrvalisAudioProcessor::announceValuesToHost()
{
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void OrvalisAudioProcessor::reportLatency (int latency)
{
    reportedLatency.store (latency, std::memory_order_relaxed);
    setLatencySamples (latency);
}

// Polled at 15 ms while the oversampling switch moves; after about a second
// without a change, every 100 ms, which keeps an idle instance from waking
// the machine 67 times a second. The first change seen restores the fast rate.
void OrvalisAudioProcessor::timerCallback()
{
    const int latency = HarmonicEngine::latencyFor (getParameterSnapshot());
    if (latency != getLatencySamples())
    {
        reportLatency (latency);
        quietLatencyPolls = 0;
        if (getTimerInterval() != latencyPollIntervalMs)
            startTimer (latencyPollIntervalMs);
    }
    else if (++quietLatencyPolls == quietPollsBeforeIdle)
    {
        startTimer (idleLatencyPollIntervalMs);
    }
}

//==============================================================================
int OrvalisAudioProcessor::getNumPrograms() { return static_cast<int> (getTubePresets().size()); }

int OrvalisAudioProcessor::getCurrentProgram() { return currentPreset.load (std::memory_order_relaxed); }

void OrvalisAudioProcessor::setCurrentProgram (int index)
{
    applyPreset (index);
    valuesToAnnounce.store (true, std::memory_order_release);
}

const juce::String OrvalisAudioProcessor::getProgramName (int index)
{
    const auto& presets = getTubePresets();
    if (index < 0 || index >= static_cast<int> (presets.size()))
        return {};
    return presets[static_cast<size_t> (index)].name;
}

void OrvalisAudioProcessor::changeProgramName (int, const juce::String&) {}

void OrvalisAudioProcessor::markChosenPreset (int index)
{
    if (index >= 0 && index < getNumPrograms())
        currentPreset.store (index, std::memory_order_relaxed);
}

void OrvalisAudioProcessor::applyPreset (int index)
{
    const auto& presets = getTubePresets();
    if (index < 0 || index >= static_cast<int> (presets.size()))
        return;

    currentPreset.store (index, std::memory_order_relaxed);

    const auto& values = presets[static_cast<size_t> (index)].values;
    for (const auto& info : parameterTable)
        if (info.setByPresets)
            if (auto* parameter = parameters.getParameter (info.id))
                changeParameterInGesture (*parameter, plainValue (values, info));
}

} // namespace orvalis

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new orvalis::OrvalisAudioProcessor(); }
