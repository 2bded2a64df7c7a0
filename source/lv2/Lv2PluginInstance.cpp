#include "Lv2PluginInstance.h"
#include "Lv2Features.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cmath>
#include <cstring>
#include <limits>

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

LV2_URID mapped (const LV2_URID_Map* map, const juce::String& uri)
{
    return map != nullptr ? map->map (map->handle, uri.toRawUTF8()) : 0;
}

const juce::String pluginUri { ORVALIS_LV2_URI };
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
    std::unique_ptr<PluginInstance> instance (new PluginInstance (sampleRate, blockSize, map));

    // Every port needs its parameter; a processor without one is not this product's.
    if (instance->orvalisProcessor == nullptr)
        return {};
    for (const auto* parameter : instance->parameters)
        if (parameter == nullptr)
            return {};
    return instance;
}

PluginInstance::PluginInstance (double rate, int blockSize, const LV2_URID_Map* map)
    : processor (juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2)),
      orvalisProcessor (dynamic_cast<OrvalisAudioProcessor*> (processor.get())), sampleRate (rate),
      maximumBlockSize (blockSize), stateKey (mapped (map, pluginUri + stateSuffix)),
      programKey (mapped (map, pluginUri + programSuffix)), formatKey (mapped (map, pluginUri + formatSuffix)),
      atomString (mapped (map, LV2_ATOM__String)), atomInt (mapped (map, LV2_ATOM__Int))
{
    for (auto* parameter : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            for (int i = 0; i < numParameters; ++i)
                if (ranged->getParameterID() == parameterTable[i].id)
                    parameters[(size_t)i] = ranged;

    seenPortValues.fill (std::numeric_limits<float>::quiet_NaN());

    processor->setPlayConfigDetails (2, 2, sampleRate, maximumBlockSize);
}

PluginInstance::~PluginInstance() = default;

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
    else if (port == freeWheelingPort)
        freeWheeling = static_cast<const float*> (data);
}

void PluginInstance::activate()
{
    // The values in the ports the host connected before activating (a
    // restored session's) apply from the start, so the processor prepares its
    // signal path and latency for them; what the ports hold at the first
    // block applies there as always.
    takePortValues();
    processor->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    processor->prepareToPlay (sampleRate, maximumBlockSize);
    buffer.setSize (2, maximumBlockSize);
    buffer.clear();
    midi.ensureSize (16);
}

void PluginInstance::deactivate() { processor->releaseResources(); }

float PluginInstance::portValueOf (int index) const noexcept
{
    const auto& parameter = *parameters[(size_t)index];
    return portValue (parameterTable[index], parameter.convertFrom0to1 (parameter.getValue()));
}

void PluginInstance::takePortValues() noexcept
{
    for (int i = 0; i < numParameters; ++i)
    {
        const auto* port = controls[(size_t)i];
        if (port == nullptr)
            continue;

        const float value = *port;
        // A value that is not a number never reaches the parameter; the
        // previous one stands.
        float clamped = 0.0f;
        if (value == seenPortValues[(size_t)i] || ! clampedPortValue (parameterTable[i], value, clamped))
            continue;
        seenPortValues[(size_t)i] = value;

        auto& parameter = *parameters[(size_t)i];
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValueOfPort (parameterTable[i], clamped)));
    }
}

void PluginInstance::run (std::uint32_t numSamples) noexcept
{
    takePortValues();

    const bool wantsNonRealtime = freeWheeling != nullptr && *freeWheeling > 0.5f;
    if (wantsNonRealtime != nonRealtime)
    {
        nonRealtime = wantsNonRealtime;
        processor->setNonRealtime (nonRealtime);
    }

    for (std::uint32_t offset = 0; offset < numSamples;)
    {
        const auto piece = static_cast<int> (
            std::min<std::uint32_t> (numSamples - offset, (std::uint32_t)maximumBlockSize));
        processPiece (offset, piece);
        offset += static_cast<std::uint32_t> (piece);
    }

    if (latency != nullptr)
        *latency = static_cast<float> (orvalisProcessor->latencyOfLastBlock());
}

void PluginInstance::processPiece (std::uint32_t offset, int numSamples) noexcept
{
    // The host's buffers may be one and the same; the processor works on a
    // copy of the input.
    buffer.setSize (2, numSamples, false, false, true);
    for (int channel = 0; channel < 2; ++channel)
    {
        if (const auto* input = audioInputs[(size_t)channel])
            std::copy (input + offset, input + offset + numSamples, buffer.getWritePointer (channel));
        else
            buffer.clear (channel, 0, numSamples);
    }

    // The host's bypass: a port at 0 switches the plug-in off, anything else
    // (or none connected) leaves it on.
    if (enabled != nullptr && *enabled < 0.5f)
        processor->processBlockBypassed (buffer, midi);
    else
        processor->processBlock (buffer, midi);
    midi.clear();

    for (int channel = 0; channel < 2; ++channel)
        if (auto* output = audioOutputs[(size_t)channel])
            std::copy (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + numSamples, output + offset);
}

LV2_State_Status PluginInstance::store (LV2_State_Store_Function storeFunction, LV2_State_Handle handle)
{
    if (programKey == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    constexpr std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    const std::int32_t format = stateFormat, program = processor->getCurrentProgram();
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
    if (program < 0 || program >= processor->getNumPrograms())
        return LV2_STATE_ERR_UNKNOWN;

    // The ports carry the program's values; the state only names it, so the
    // window shows the tube it chose.
    orvalisProcessor->currentPreset.store (program, std::memory_order_relaxed);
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

    // The processor refuses a block that is cut off, foreign or hostile as a
    // whole, and keeps what it had.
    processor->setStateInformation (block.getData(), (int)block.getSize());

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
