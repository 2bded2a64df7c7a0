#include "LilvHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orvalis::lv2test
{

std::uint32_t UridMap::map (const std::string& text)
{
    const auto found = ids.find (text);
    if (found != ids.end())
        return found->second;
    uris.push_back (text);
    const auto id = static_cast<std::uint32_t> (uris.size()); // 0 is reserved for "no URID"
    ids.emplace (text, id);
    return id;
}

const char* UridMap::unmap (std::uint32_t urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

//==============================================================================
Lv2World::Lv2World (const std::string& lv2Path) : world (lilv_world_new())
{
    LilvNode* path = lilv_new_string (world, lv2Path.c_str());
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free (path);
    lilv_world_load_all (world);
}

Lv2World::~Lv2World() { lilv_world_free (world); }

const LilvPluginImpl* Lv2World::findPlugin (const std::string& uri) const
{
    LilvNode* node = lilv_new_uri (world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return plugin;
}

PluginFacts Lv2World::describe (const std::string& uri) const
{
    PluginFacts facts;
    const auto* plugin = findPlugin (uri);
    if (plugin == nullptr)
        return facts;
    facts.found = true;
    for (auto [node, text] : { std::pair { lilv_plugin_get_name (plugin), &facts.name },
                               std::pair { lilv_plugin_get_author_name (plugin), &facts.author } })
    {
        if (node != nullptr)
            *text = lilv_node_as_string (node);
        lilv_node_free (node);
    }
    facts.hasLatency = lilv_plugin_has_latency (plugin);
    facts.numPorts = lilv_plugin_get_num_ports (plugin);
    return facts;
}

//==============================================================================
struct Lv2Instance::Features
{
    explicit Features (UridMap& urids)
    {
        mapData.handle = &urids;
        mapData.map = [] (LV2_URID_Map_Handle handle, const char* text)
        { return static_cast<UridMap*> (handle)->map (text); };
        unmapData.handle = &urids;
        unmapData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
        { return static_cast<const UridMap*> (handle)->unmap (urid); };
    }

    LV2_URID_Map mapData {};
    LV2_URID_Unmap unmapData {};
    LV2_Feature map { LV2_URID__map, nullptr };
    LV2_Feature unmap { LV2_URID__unmap, nullptr };
    LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature options { LV2_OPTIONS__options, nullptr };
    std::vector<LV2_Options_Option> optionList;
    std::vector<const LV2_Feature*> list;
    LV2_Atom_Forge forge {};
};

namespace
{
constexpr std::size_t atomBufferBytes = 65536;
}

Lv2Instance::Lv2Instance (Lv2World& world, const LilvPluginImpl* plugin, double sampleRate, int maximumBlockSize)
    : maximumBlock (maximumBlockSize), atomIn (atomBufferBytes / sizeof (std::uint64_t)),
      atomOut (atomBufferBytes / sizeof (std::uint64_t)), silence (static_cast<std::size_t> (maximumBlockSize), 0.0f),
      discard (static_cast<std::size_t> (maximumBlockSize), 0.0f), features (std::make_unique<Features> (urids))
{
    if (plugin == nullptr)
        return;

    uri = lilv_node_as_uri (lilv_plugin_get_uri (plugin));
    maxBlockOption = maximumBlockSize;
    minBlockOption = 1;
    sequenceSizeOption = static_cast<std::int32_t> (atomBufferBytes);
    sampleRateOption = static_cast<float> (sampleRate);

    const auto intType = urids.map (LV2_ATOM__Int);
    const auto option = [this] (const char* key, LV2_URID type, std::uint32_t size, const void* value)
    { return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, urids.map (key), size, type, value }; };
    features->optionList = {
        option (LV2_BUF_SIZE__maxBlockLength, intType, sizeof (std::int32_t), &maxBlockOption),
        option (LV2_BUF_SIZE__minBlockLength, intType, sizeof (std::int32_t), &minBlockOption),
        option (LV2_BUF_SIZE__sequenceSize, intType, sizeof (std::int32_t), &sequenceSizeOption),
        option (LV2_PARAMETERS__sampleRate, urids.map (LV2_ATOM__Float), sizeof (float), &sampleRateOption),
        LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    features->map.data = &features->mapData;
    features->unmap.data = &features->unmapData;
    features->options.data = features->optionList.data();
    features->list = { &features->map, &features->unmap, &features->bounded, &features->options, nullptr };
    lv2_atom_forge_init (&features->forge, &features->mapData);

    instance = lilv_plugin_instantiate (plugin, sampleRate, features->list.data());
    if (instance == nullptr)
        return;

    portCount = lilv_plugin_get_num_ports (plugin);
    connectPorts (plugin, world.get());
    state = lilv_instance_get_extension_data (instance, LV2_STATE__interface);
    lilv_instance_activate (instance);
}

Lv2Instance::~Lv2Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Lv2Instance::connectPorts (const LilvPluginImpl* plugin, LilvWorldImpl* world)
{
    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* latencyDesignation = lilv_new_uri (world, LV2_CORE__latency);
    LilvNode* freeWheelingDesignation = lilv_new_uri (world, LV2_CORE__freeWheeling);
    LilvNode* enabledDesignation = lilv_new_uri (world, LV2_CORE__enabled);
    LilvNode* designation = lilv_new_uri (world, LV2_CORE__designation);
    LilvNode* reportsLatency = lilv_new_uri (world, LV2_CORE__reportsLatency);

    for (std::uint32_t index = 0; index < portCount; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);

        if (lilv_port_is_a (plugin, port, audioClass))
        {
            (isInput ? audioIns : audioOuts).push_back (index);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            (isInput ? atomInIndex : atomOutIndex) = index;
            lilv_instance_connect_port (instance, index, isInput ? atomIn.data() : atomOut.data());
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            LilvNodes* designations = lilv_port_get_value (plugin, port, designation);
            float* target = &discard[0];
            if (lilv_port_has_property (plugin, port, reportsLatency)
                || (designations != nullptr && lilv_nodes_contains (designations, latencyDesignation)))
                target = &latency;
            else if (designations != nullptr && lilv_nodes_contains (designations, freeWheelingDesignation))
                target = &freeWheeling;
            else if (designations != nullptr && lilv_nodes_contains (designations, enabledDesignation))
                target = &enabled;
            lilv_nodes_free (designations);
            lilv_instance_connect_port (instance, index, target);
        }
        else
        {
            throw std::runtime_error ("port of an unknown kind at index " + std::to_string (index));
        }
    }

    for (auto* node : { audioClass, controlClass, atomClass, inputClass, latencyDesignation, freeWheelingDesignation,
                        enabledDesignation, designation, reportsLatency })
        lilv_node_free (node);
}

void Lv2Instance::setParameter (const std::string& parameterId, float value)
{
    pendingChanges.emplace_back (parameterId, value);
}

void Lv2Instance::connectUndeclaredPort (std::uint32_t index, float* data)
{
    lilv_instance_connect_port (instance, index, data);
}

void Lv2Instance::run (const float* const* inputs, float* const* outputs, int numSamples)
{
    auto& forge = features->forge;
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (atomIn.data()), atomBufferBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    const auto patchSet = urids.map (LV2_PATCH__Set);
    const auto patchProperty = urids.map (LV2_PATCH__property);
    const auto patchValue = urids.map (LV2_PATCH__value);
    for (const auto& [id, value] : pendingChanges)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, urids.map (uri + ":" + id));
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }
    lv2_atom_forge_pop (&forge, &sequence);
    pendingChanges.clear();

    // The output sequence's size tells the plug-in how much room it has.
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
    out->atom.type = urids.map (LV2_ATOM__Chunk);
    out->atom.size = static_cast<std::uint32_t> (atomBufferBytes - sizeof (LV2_Atom));

    for (std::size_t c = 0; c < audioIns.size(); ++c)
        lilv_instance_connect_port (instance, audioIns[c], const_cast<float*> (inputs[c]));
    for (std::size_t c = 0; c < audioOuts.size(); ++c)
        lilv_instance_connect_port (instance, audioOuts[c], outputs[c]);

    lilv_instance_run (instance, static_cast<std::uint32_t> (numSamples));
}

std::vector<StateProperty> Lv2Instance::store()
{
    std::vector<StateProperty> properties;
    const auto* iface = static_cast<const LV2_State_Interface*> (state);
    if (iface == nullptr || iface->save == nullptr)
        return properties;

    struct Context
    {
        UridMap& urids;
        std::vector<StateProperty>& properties;
    } context { urids, properties };

    const auto storeFunction = [] (LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                                   std::uint32_t type, std::uint32_t flags) -> LV2_State_Status
    {
        auto& c = *static_cast<Context*> (handle);
        const auto* bytes = static_cast<const char*> (value);
        c.properties.push_back (
            { c.urids.unmap (key), c.urids.unmap (type), std::vector<char> (bytes, bytes + size), flags });
        return LV2_STATE_SUCCESS;
    };

    const LV2_Feature* none[] = { nullptr };
    iface->save (lilv_instance_get_handle (instance), storeFunction, &context, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                 none);
    return properties;
}

int Lv2Instance::restore (const std::vector<StateProperty>& properties)
{
    const auto* iface = static_cast<const LV2_State_Interface*> (state);
    if (iface == nullptr || iface->restore == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    struct Context
    {
        UridMap& urids;
        const std::vector<StateProperty>& properties;
    } context { urids, properties };

    const auto retrieveFunction = [] (LV2_State_Handle handle, std::uint32_t key, std::size_t* size,
                                      std::uint32_t* type, std::uint32_t* flags) -> const void*
    {
        auto& c = *static_cast<Context*> (handle);
        const char* wanted = c.urids.unmap (key);
        for (const auto& p : c.properties)
        {
            if (wanted == nullptr || p.key != wanted)
                continue;
            *size = p.value.size();
            *type = c.urids.map (p.type);
            *flags = p.flags;
            return p.value.data();
        }
        return nullptr;
    };

    const LV2_Feature* none[] = { nullptr };
    return iface->restore (lilv_instance_get_handle (instance), retrieveFunction, &context, 0, none);
}

} // namespace orvalis::lv2test
