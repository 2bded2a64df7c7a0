#pragma once

#include "../processor/OrvalisAudioProcessor.h"
#include "Lv2MessageLoop.h"
#include "Lv2Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <memory>

namespace orvalis::lv2
{

// One instance of the plug-in in an LV2 host: the processor, fed from the
// host's ports. The ports are the one store of parameter values: a control
// port's value reaches its parameter when the host changes it (so a change
// made in the window stands until the host's port follows it), and every
// port applies at the first block after a restore. The state holds only what
// no port carries: the chosen program, with the state's format.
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

    // What the parameter holds now, in port units.
    float portValueOf (int index) const noexcept;

private:
    PluginInstance (double sampleRate, int maximumBlockSize, const LV2_URID_Map* map);

    void takePortValues() noexcept;
    LV2_State_Status retrieveProgram (const void* data, std::size_t size, std::uint32_t type) noexcept;
    LV2_State_Status retrieveParameterBlock (const void* data, std::size_t size, std::uint32_t type);
    void processPiece (std::uint32_t offset, int numSamples) noexcept;

    MessageThreadUser messageThread;
    std::unique_ptr<juce::AudioProcessor> processor;
    // The same processor, for what only this product's processor tells.
    OrvalisAudioProcessor* const orvalisProcessor;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};
    const double sampleRate;
    const int maximumBlockSize;
    const LV2_URID stateKey, programKey, formatKey, atomString, atomInt;

    std::array<const float*, 2> audioInputs {};
    std::array<float*, 2> audioOutputs {};
    std::array<const float*, numParameters> controls {};
    float* latency = nullptr;
    const float* enabled = nullptr;
    const float* freeWheeling = nullptr;

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bool nonRealtime = false;

    // Each control port's value at the last block, NaN before the first and
    // after a restore, so that every port applies at the next block. Written
    // by a restore too, which never runs beside a block.
    std::array<float, numParameters> seenPortValues {};

    JUCE_DECLARE_NON_COPYABLE (PluginInstance)
};

} // namespace orvalis::lv2
