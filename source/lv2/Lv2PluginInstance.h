#pragma once

#include "../audiocore/AudioCore.h"
#include "Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace orvalis::lv2
{

// One instance of the plug-in in an LV2 host: the audio core, fed from the
// host's ports. The ports are the one store of parameter values: a control
// port's value reaches the engine when the host changes it, and every port
// applies at the first block after a restore. The state holds only what no
// port carries: the chosen program, with the state's format.
// What the window draws goes out on the notify port each block; the program
// the window chooses comes in on the choice port.
class PluginInstance
{
public:
    // Null for a sample rate no host can mean.
    static std::unique_ptr<PluginInstance> create (double sampleRate, const LV2_Feature* const* features);

    void connect (std::uint32_t port, void* data) noexcept;
    void activate();
    void run (std::uint32_t numSamples) noexcept;
    void deactivate();

    LV2_State_Status store (LV2_State_Store_Function storeFunction, LV2_State_Handle handle);
    LV2_State_Status retrieve (LV2_State_Retrieve_Function retrieveFunction, LV2_State_Handle handle);

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

private:
    PluginInstance (double sampleRate, int maximumBlockSize, const LV2_URID_Map* map);

    void takePortValues() noexcept;
    LV2_State_Status retrieveProgram (const void* data, std::size_t size, std::uint32_t type) noexcept;
    LV2_State_Status retrieveParameterBlock (const void* data, std::size_t size, std::uint32_t type);
    void processPiece (std::uint32_t offset, int numSamples) noexcept;
    void takeChoices() noexcept;
    void writeNotifications (std::uint32_t numSamples) noexcept;

    AudioCore core;
    const double sampleRate;
    const int maximumBlockSize;
    const LV2_URID stateKey, programKey, formatKey, atomString, atomInt;
    const LV2_URID atomSequence, statusType, analysisType, chosenProgramType, listeningType;

    std::array<const float*, 2> audioInputs {};
    std::array<float*, 2> audioOutputs {};
    std::array<const float*, numParameters> controls {};
    float* latency = nullptr;
    const float* enabled = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    const LV2_Atom_Sequence* choice = nullptr;

    // What the engine is given, in plain units, each value as its parameter
    // in the other formats would hold it.
    EngineParameters values;

    // The factory program the values were last chosen from. A host may store
    // the state while a block runs.
    std::atomic<int> chosenProgram { 0 };

    // The host's buffers may be one and the same, so each piece is processed
    // in a copy; sized in activate.
    std::array<std::vector<float>, 2> work;

    // The analysis frames of a block on their way to notify, sized for
    // everything the core's stream can hold.
    std::vector<AnalysisFrame> analysisFrames;
    // How many more samples a window listens for the analysis frames.
    std::int64_t listeningSamplesLeft = 0;

    // The peaks since the last notification, so that a clip in any piece of
    // any block reaches the window even when a notification was skipped.
    BlockLevels levelsSinceNotify;

    // Each control port's value at the last block, NaN before the first and
    // after a restore, so that every port applies at the next block. Written
    // by a restore too, which never runs beside a block.
    std::array<float, numParameters> seenPortValues {};
};

} // namespace orvalis::lv2
