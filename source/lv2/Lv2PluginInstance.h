#pragma once

#include "../processor/OrvalisAudioProcessor.h"
#include "Lv2MessageLoop.h"
#include "Lv2Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>

namespace orvalis::lv2
{

// One instance of the plug-in in an LV2 host: the processor, fed from the
// host's ports. A control port's value reaches its parameter when the host
// changes it, so a change made in the window stands until the host's port
// follows it. The state is the processor's state block, as the VST3 stores it.
class PluginInstance
{
public:
    // Null for a sample rate no host can mean.
    static std::unique_ptr<PluginInstance> create (double sampleRate, const LV2_Feature* const* features);
    ~PluginInstance();

    void connect (std::uint32_t port, void* data) noexcept;
    void activate();
    void run (std::uint32_t numSamples) noexcept;
    void deactivate();

    LV2_State_Status store (LV2_State_Store_Function storeFunction, LV2_State_Handle handle);
    LV2_State_Status retrieve (LV2_State_Retrieve_Function retrieveFunction, LV2_State_Handle handle);

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    juce::RangedAudioParameter& getParameter (int index) const noexcept { return *parameters[(size_t)index]; }

    // The value, in port units, that a parameter last took from its port:
    // the window need not tell the host what the host itself set. NaN until
    // a port has set it.
    float valueTakenFromPort (int index) const noexcept;

    // What the parameter holds now, in port units.
    float portValueOf (int index) const noexcept;

private:
    PluginInstance (double sampleRate, int maximumBlockSize, const LV2_URID_Map* map);

    void takePortValues() noexcept;
    void adoptCurrentPortValues() noexcept;
    void processPiece (std::uint32_t offset, int numSamples) noexcept;

    MessageThreadUser messageThread;
    std::unique_ptr<juce::AudioProcessor> processor;
    // The same processor, for what only this product's processor tells.
    const OrvalisAudioProcessor* const orvalisProcessor;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};
    const double sampleRate;
    const int maximumBlockSize;
    const LV2_URID stateKey, programKey, atomString, atomInt;

    std::array<const float*, 2> audioInputs {};
    std::array<float*, 2> audioOutputs {};
    std::array<const float*, numParameters> controls {};
    float* latency = nullptr;
    const float* enabled = nullptr;
    const float* freeWheeling = nullptr;

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bool nonRealtime = false;

    // Audio thread only: each control port's value at the last block, NaN
    // before the first.
    std::array<float, numParameters> seenPortValues {};
    std::array<std::atomic<float>, numParameters> takenFromPort {};
    // Set by a restored state with the ports' values at that moment: the next
    // block takes a port still holding its value as already applied, so the
    // restored parameters stand over ports the host has not moved (an old
    // session's, which held no parameters). A port moved since applies.
    std::array<float, numParameters> portValuesAtRestore {};
    std::atomic<bool> adoptPortValues { false };

    JUCE_DECLARE_NON_COPYABLE (PluginInstance)
};

} // namespace orvalis::lv2
