#include "Lv2PluginInstance.h"
#include "Lv2Features.h"
#include "Lv2Notifications.h"

#include "../audiocore/ParameterSnapping.h"
#include "../engine/TubePresetTable.h"
#include "../processor/StateBlock.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace orvalis::lv2
{

namespace
{
// The block size prepared when the host names none; longer blocks are
// processed in pieces of it.
constexpr int fallbackBlockSize = 4096;

// The host's largest block, else its usual one, from its options.
int blockSizeFromOptions (const LV2_Options_Option* options, const LV2_URID_Map& map) noexcept
{
    if (options == nullptr)
        return fallbackBlockSize;

    const auto maximum = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominal = map.map (map.handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto atomInt = map.map (map.handle, LV2_ATOM__Int);
    const auto atomLong = map.map (map.handle, LV2_ATOM__Long);

    const auto read = [&] (LV2_URID key) -> std::int64_t
    {
        for (auto* o = options; o->key != 0 || o->value != nullptr; ++o)
        {
            if (o->key != key || o->value == nullptr)
                continue;
            if (o->type == atomInt && o->size == sizeof (std::int32_t))
                return *static_cast<const std::int32_t*> (o->value);
            if (o->type == atomLong && o->size == sizeof (std::int64_t))
                return *static_cast<const std::int64_t*> (o->value);
        }
        return 0;
    };

    for (const auto key : { maximum, nominal })
        if (const auto size = read (key); size > 0 && size <= (1 << 20))
            return static_cast<int> (size);
    return fallbackBlockSize;
}

LV2_URID mapped (const LV2_URID_Map* map, const std::string& uri)
{
    return map != nullptr ? map->map (map->handle, uri.c_str()) : 0;
}

const std::string pluginUri { ORVALIS_LV2_URI };

bool isFactoryProgram (std::int32_t program) noexcept { return program >= 0 && program < numTubePresets; }
} // namespace

std::unique_ptr<PluginInstance> PluginInstance::create (double sampleRate, const LV2_Feature* const* features)
{
    if (! (sampleRate > 0.0 && sampleRate < 1.0e7))
        return {};

    // Without the URID map (a plain command-line host) the plug-in runs, but
    // has no state to give or take and no options to read.
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    const auto blockSize = map != nullptr ? blockSizeFromOptions (options, *map) : fallbackBlockSize;
    return std::unique_ptr<PluginInstance> (new PluginInstance (sampleRate, blockSize, map));
}

PluginInstance::PluginInstance (double rate, int blockSize, const LV2_URID_Map* map)
    : sampleRate (rate), maximumBlockSize (blockSize), stateKey (mapped (map, pluginUri + stateSuffix)),
      programKey (mapped (map, pluginUri + programSuffix)), formatKey (mapped (map, pluginUri + formatSuffix)),
      atomString (mapped (map, LV2_ATOM__String)), atomInt (mapped (map, LV2_ATOM__Int)),
      atomSequence (mapped (map, LV2_ATOM__Sequence)), statusType (mapped (map, pluginUri + statusSuffix)),
      analysisType (mapped (map, pluginUri + analysisSuffix)),
      chosenProgramType (mapped (map, pluginUri + chosenProgramSuffix)),
      listeningType (mapped (map, pluginUri + listeningSuffix)), analysisFrames ((size_t)AudioCore::analysisCapacity)
{
    // A parameter starts at its default as it holds it: on its steps.
    for (const auto& info : parameterTable)
        setPlainValue (values, info, legalPlainValue (info, info.defaultValue));
    seenPortValues.fill (std::numeric_limits<float>::quiet_NaN());
    core.setParameters (values);
}

void PluginInstance::connect (std::uint32_t port, void* data) noexcept
{
    if (port == audioIn1 || port == audioIn2)
        audioInputs[port - audioIn1] = static_cast<const float*> (data);
    else if (port == audioOut1 || port == audioOut2)
        audioOutputs[port - audioOut1] = static_cast<float*> (data);
    else if (isParameterPort (port))
        controls[(size_t)parameterOfPort (port)] = static_cast<const float*> (data);
    else if (port == latencyPort)
        latency = static_cast<float*> (data);
    else if (port == enabledPort)
        enabled = static_cast<const float*> (data);
    else if (port == notifyPort)
        notify = static_cast<LV2_Atom_Sequence*> (data);
    else if (port == choicePort)
        choice = static_cast<const LV2_Atom_Sequence*> (data);
    // The free-wheeling port changes nothing: the sound is the same in real
    // time and faster.
}

void PluginInstance::activate()
{
    // The values in the ports the host connected before activating (a
    // restored session's) apply from the start, so the signal path and the
    // bypass are prepared for them; what the ports hold at the first block
    // applies there as always.
    takePortValues();
    core.prepare (sampleRate, 2, maximumBlockSize);
    core.setParameters (values);
    for (auto& channel : work)
        channel.assign ((size_t)maximumBlockSize, 0.0f);
    levelsSinceNotify = {};
}

void PluginInstance::deactivate() { core.reset(); }

void PluginInstance::takePortValues() noexcept
{
    for (int i = 0; i < numParameters; ++i)
    {
        const auto* port = controls[(size_t)i];
        if (port == nullptr)
            continue;

        const float value = *port;
        // A value that is not a number never reaches the engine; the
        // previous one stands.
        float clamped = 0.0f;
        const auto& info = parameterTable[i];
        if (value == seenPortValues[(size_t)i] || ! clampedPortValue (info, value, clamped))
            continue;
        seenPortValues[(size_t)i] = value;
        setPlainValue (values, info, legalPlainValue (info, plainValueOfPort (info, clamped)));
    }
}

void PluginInstance::run (std::uint32_t numSamples) noexcept
{
    // A host that runs the plug-in before activating it gets no sound out of
    // it rather than writes into buffers not yet sized.
    if (work[0].empty())
        return;
    takePortValues();
    takeChoices();

    for (std::uint32_t offset = 0; offset < numSamples;)
    {
        const auto piece = static_cast<int> (
            std::min<std::uint32_t> (numSamples - offset, (std::uint32_t)maximumBlockSize));
        processPiece (offset, piece);
        offset += static_cast<std::uint32_t> (piece);
    }

    if (latency != nullptr)
        *latency = static_cast<float> (core.latencySamples());
    writeNotifications (numSamples);
}

void PluginInstance::takeChoices() noexcept
{
    if (choice == nullptr || chosenProgramType == 0)
        return;
    forEachEvent (*choice,
                  [this] (const LV2_Atom_Event& event)
                  {
        if (event.body.type == listeningType)
            listeningSamplesLeft = static_cast<std::int64_t> (sampleRate * listeningSeconds);
        if (event.body.type != chosenProgramType || event.body.size != sizeof (std::int32_t))
            return;
        std::int32_t program = 0;
        std::memcpy (&program, &event + 1, sizeof program);
        // Only names the program: the window sets its values on the ports.
        if (isFactoryProgram (program))
            chosenProgram.store (program, std::memory_order_relaxed);
    });
}

// Bounded by the host's buffer and never waiting: the status first, then, while
// a window listens, as many of the block's analysis frames as the rest of the
// buffer holds; the frames that do not fit are dropped.
void PluginInstance::writeNotifications (std::uint32_t numSamples) noexcept
{
    if (notify == nullptr || atomSequence == 0)
        return;
    SequenceWriter writer (notify, atomSequence);

    StatusBody status;
    status.inputLeft = levelsSinceNotify.inputLeft;
    status.inputRight = levelsSinceNotify.inputRight;
    status.outputLeft = levelsSinceNotify.outputLeft;
    status.outputRight = levelsSinceNotify.outputRight;
    status.program = chosenProgram.load (std::memory_order_relaxed);
    status.sampleRate = sampleRate;
    if (writer.append (0, statusType, &status, sizeof status))
        levelsSinceNotify = {};

    // While no window listens the frames stay in the core's stream, which
    // then fills and has the engine make no more.
    if (listeningSamplesLeft <= 0)
        return;
    listeningSamplesLeft -= numSamples;
    const int frames = core.popAnalysisFrames (analysisFrames.data(), (int)analysisFrames.size());
    const auto fitting = std::min<std::uint32_t> ((std::uint32_t)frames, writer.room() / sizeof (AnalysisFrame));
    if (fitting > 0)
        writer.append (numSamples > 0 ? numSamples - 1 : 0, analysisType, analysisFrames.data(),
                       fitting * (std::uint32_t)sizeof (AnalysisFrame));
}

void PluginInstance::processPiece (std::uint32_t offset, int numSamples) noexcept
{
    float* channels[2] {};
    for (size_t channel = 0; channel < 2; ++channel)
    {
        channels[channel] = work[channel].data();
        if (const auto* input = audioInputs[channel])
            std::copy (input + offset, input + offset + numSamples, channels[channel]);
        else
            std::fill (channels[channel], channels[channel] + numSamples, 0.0f);
    }

    // The host's bypass: a port at 0 switches the plug-in off, anything else
    // (or none connected) leaves it on. The dry path follows the latency the
    // latency port tells for the values this piece runs with.
    const bool bypassed = enabled != nullptr && *enabled < 0.5f;
    core.setParameters (values);
    const auto levels = core.process (channels, 2, numSamples, false, false, bypassed, core.latencySamples());

    auto& held = levelsSinceNotify;
    held.inputLeft = std::max (held.inputLeft, levels.inputLeft);
    held.inputRight = std::max (held.inputRight, levels.inputRight);
    held.outputLeft = std::max (held.outputLeft, levels.outputLeft);
    held.outputRight = std::max (held.outputRight, levels.outputRight);

    for (size_t channel = 0; channel < 2; ++channel)
        if (auto* output = audioOutputs[channel])
            std::copy (channels[channel], channels[channel] + numSamples, output + offset);
}

LV2_State_Status PluginInstance::store (LV2_State_Store_Function storeFunction, LV2_State_Handle handle)
{
    if (programKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    constexpr std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    const std::int32_t format = stateFormat, program = chosenProgram.load (std::memory_order_relaxed);
    if (const auto status = storeFunction (handle, formatKey, &format, sizeof format, atomInt, flags);
        status != LV2_STATE_SUCCESS)
        return status;
    return storeFunction (handle, programKey, &program, sizeof program, atomInt, flags);
}

LV2_State_Status PluginInstance::retrieve (LV2_State_Retrieve_Function retrieveFunction, LV2_State_Handle handle)
{
    if (programKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;

    std::size_t size = 0;
    std::uint32_t type = 0, flags = 0;

    // A state of a later format than this build knows is left alone whole.
    if (const auto* data = retrieveFunction (handle, formatKey, &size, &type, &flags))
    {
        if (type != atomInt || size != sizeof (std::int32_t))
            return LV2_STATE_ERR_BAD_TYPE;
        std::int32_t format = 0;
        std::memcpy (&format, data, sizeof format);
        if (format < 1 || format > stateFormat)
            return LV2_STATE_ERR_UNKNOWN;
    }

    // A state of this format, and a preset of the bundle, name the program.
    if (const auto* data = retrieveFunction (handle, programKey, &size, &type, &flags))
        return retrieveProgram (data, size, type);

    // A state of format 1 (stored before the ports became the one store of
    // values) holds the whole parameter block.
    if (const auto* data = retrieveFunction (handle, stateKey, &size, &type, &flags))
        return retrieveParameterBlock (data, size, type);
    return LV2_STATE_ERR_NO_PROPERTY;
}

LV2_State_Status PluginInstance::retrieveProgram (const void* data, std::size_t size, std::uint32_t type) noexcept
{
    if (type != atomInt || size != sizeof (std::int32_t))
        return LV2_STATE_ERR_BAD_TYPE;
    std::int32_t program = 0;
    std::memcpy (&program, data, sizeof program);
    if (! isFactoryProgram (program))
        return LV2_STATE_ERR_UNKNOWN;

    // The ports carry the program's values; the state only names it, so the
    // window shows the tube it chose.
    chosenProgram.store (program, std::memory_order_relaxed);
    seenPortValues.fill (std::numeric_limits<float>::quiet_NaN());
    return LV2_STATE_SUCCESS;
}

LV2_State_Status PluginInstance::retrieveParameterBlock (const void* data, std::size_t size, std::uint32_t type)
{
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;
    const auto* text = static_cast<const char*> (data);
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (juce::String::fromUTF8 (text, (int)strnlen (text, size))) || block.isEmpty())
        return LV2_STATE_ERR_UNKNOWN;

    // A block that is cut off, foreign or hostile is refused as a whole, and
    // the values stay as they were. The values read are those the processor
    // takes from the same block; a program that names no factory preset is
    // the first.
    StateContents contents;
    if (readStateBlock (block.getData(), block.getSize(), contents).failed())
        return LV2_STATE_ERR_UNKNOWN;
    chosenProgram.store (std::max (contents.settings.program, 0), std::memory_order_relaxed);
    for (int i = 0; i < numParameters; ++i)
        setPlainValue (values, parameterTable[i], contents.settings.values[(size_t)i]);

    // Sessions of the bundle's first layout (an atom port, no control ports)
    // hold no port values, so their hosts leave each port at its default: a
    // port holding its default stands as already applied, and the block's
    // value sounds until the port moves. A port the host hands any other
    // value applies at the next block, as after any restore.
    for (int i = 0; i < numParameters; ++i)
        seenPortValues[(size_t)i] = portDefault (parameterTable[i]);
    return LV2_STATE_SUCCESS;
}

} // namespace orvalis::lv2
