/*
 * Loads a plug-in through lilv and drives it the way an LV2 host does, so tests can check what its
 * bundle declares and how it behaves. Lv2World answers questions about the bundle by copying
 * lilv's answers into plain structs. Lv2Instance starts the plug-in in its constructor: it fills
 * in the host features, instantiates, connects the control ports and activates, and run then only
 * has to connect audio buffers. Control values pass through the controls vector, which the plug-in
 * reads and writes by pointer. State calls and lilv's preset loading share the instance's one
 * UridMap, so a number means the same URI on both sides.
 */
#include "LilvHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace orvalis::lv2test
{

// Ids count up from 1 in order of first use, and a text seen before gets its old id back. The id
// is the vector's size after the push: the first URI gets 1 and sits at uris[0], the third gets 3
// and sits at uris[2].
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

// The inverse of map, with the same offset of one: urid 1 reads uris[0]. Zero and numbers not yet
// handed out give null, which the state callbacks below test for.
const char* UridMap::unmap (std::uint32_t urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

//==============================================================================
Lv2World::Lv2World (const std::string& lv2Path) : world (lilv_world_new())
{
    // The path option has to be set before lilv_world_load_all, since that call is what searches
    // the path for bundles. lilv keeps its own copy of the value, so the node can be freed at
    // once.
    LilvNode* path = lilv_new_string (world, lv2Path.c_str());
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free (path);
    lilv_world_load_all (world);
}

Lv2World::~Lv2World() { lilv_world_free (world); }

// The returned plug-in belongs to the world and must not be freed or used after the world is gone.
// The node serves only for the lookup. An unknown URI gives null, which the callers below turn
// into an empty result and Lv2Instance into an invalid instance.
const LilvPluginImpl* Lv2World::findPlugin (const std::string& uri) const
{
    LilvNode* node = lilv_new_uri (world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    return plugin;
}

namespace
{
// Owns one lilv node for the length of a scope.
struct Node
{
    Node (LilvWorld* world, const char* uri) : node (lilv_new_uri (world, uri)) {}
    // Takes over a node that lilv handed to the caller to free. Nodes that lilv merely lends, such
    // as members of a collection or a port's symbol, must not be wrapped, or they would be freed
    // twice. A null node is fine here.
    explicit Node (LilvNode* taken) : node (taken) {}
    ~Node() { lilv_node_free (node); }
    // Two copies would free the same node. Functions can still return a Node by value, because a
    // temporary is built straight in its destination.
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;

    operator const LilvNode*() const { return node; }
    LilvNode* node;
};

// Copies the text, so a temporary Node passed in may die at the end of the statement. A property
// the bundle lacks arrives as null and becomes an empty string.
std::string textOf (const LilvNode* node) { return node != nullptr ? lilv_node_as_string (node) : std::string(); }
} // namespace

// An unknown URI returns the defaults, with found still false. Text the bundle does not give is
// left empty, and the versions stay at -1 unless the bundle states them as integers, so a missing
// version differs from a version of 0.
PluginFacts Lv2World::describe (const std::string& uri) const
{
    PluginFacts facts;
    const auto* plugin = findPlugin (uri);
    if (plugin == nullptr)
        return facts;
    facts.found = true;
    facts.name = textOf (Node (lilv_plugin_get_name (plugin)));
    facts.author = textOf (Node (lilv_plugin_get_author_name (plugin)));
    facts.hasLatency = lilv_plugin_has_latency (plugin);
    // The latency port's index means something only when hasLatency is true; otherwise latencyPort
    // stays 0, which is also a valid port index.
    if (facts.hasLatency)
        facts.latencyPort = lilv_plugin_get_latency_port_index (plugin);
    facts.numPorts = lilv_plugin_get_num_ports (plugin);

    LilvNodes* required = lilv_plugin_get_required_features (plugin);
    // The collection owns its nodes, so their text is copied out without a Node and the collection
    // is freed as a whole afterwards.
    LILV_FOREACH (nodes, i, required)
    facts.requiredFeatures.push_back (textOf (lilv_nodes_get (required, i)));
    lilv_nodes_free (required);

    const auto* subject = lilv_plugin_get_uri (plugin);
    const Node typeProperty (world, LILV_NS_RDF "type");
    // The null object is a wildcard: this finds every type stated for the plug-in.
    LilvNodes* types = lilv_world_find_nodes (world, subject, typeProperty, nullptr);
    LILV_FOREACH (nodes, i, types)
    facts.types.push_back (textOf (lilv_nodes_get (types, i)));
    lilv_nodes_free (types);
    // A fixed order lets a test compare the whole list, whatever order the bundle's statements
    // come back in.
    std::sort (facts.types.begin(), facts.types.end());

    // Gives one value of a property of the plug-in, or a Node holding null if there is none. The
    // caller's Node owns the value; the one made for the property's name lives just until the
    // lookup returns.
    const auto valueOf = [&] (const char* property)
    { return Node (lilv_world_get (world, subject, Node (world, property), nullptr)); };
    if (const auto minor = valueOf (LV2_CORE__minorVersion); minor.node != nullptr && lilv_node_is_int (minor))
        facts.minorVersion = lilv_node_as_int (minor);
    if (const auto micro = valueOf (LV2_CORE__microVersion); micro.node != nullptr && lilv_node_is_int (micro))
        facts.microVersion = lilv_node_as_int (micro);
    facts.license = textOf (valueOf ("http://usefulinc.com/ns/doap#license"));
    facts.comment = textOf (valueOf (LILV_NS_RDFS "comment"));
    return facts;
}

std::vector<Lv2World::PresetFacts> Lv2World::presets (const std::string& uri) const
{
    std::vector<PresetFacts> result;
    const auto* plugin = findPlugin (uri);
    if (plugin == nullptr)
        return result;

    const Node presetClass (world, LV2_PRESETS__Preset), bankProperty (world, LV2_PRESETS__bank),
        labelProperty (world, LILV_NS_RDFS "label");
    // Gives an empty string both for a null node and for a node without a label, so a preset
    // outside any bank gets an empty bankLabel.
    const auto labelOf = [&] (const LilvNode* node)
    { return node != nullptr ? textOf (Node (lilv_world_get (world, node, labelProperty, nullptr))) : std::string(); };

    LilvNodes* related = lilv_plugin_get_related (plugin, presetClass);
    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        // A bundle's manifest usually names a preset and points to another file for the rest.
        // Loading the resource brings that file's statements into the world; without it the label
        // and bank lookups below could come back empty.
        lilv_world_load_resource (world, preset);
        const Node bank (lilv_world_get (world, preset, bankProperty, nullptr));
        result.push_back ({ textOf (preset), labelOf (preset), labelOf (bank.node) });
    }
    lilv_nodes_free (related);
    std::sort (result.begin(), result.end(), [] (const auto& a, const auto& b) { return a.uri < b.uri; });
    return result;
}

std::vector<PortFacts> Lv2World::ports (const std::string& uri) const
{
    std::vector<PortFacts> result;
    const auto* plugin = findPlugin (uri);
    if (plugin == nullptr)
        return result;

    const auto count = lilv_plugin_get_num_ports (plugin);
    // lilv writes one float per port into each array, so all three need the full port count, audio
    // ports included. Ports without a range get NaN, which is passed on as it is.
    std::vector<float> minimum (count), maximum (count), defaults (count);
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());

    const Node audioClass (world, LV2_CORE__AudioPort), controlClass (world, LV2_CORE__ControlPort),
        inputClass (world, LV2_CORE__InputPort), toggled (world, LV2_CORE__toggled),
        unitProperty (world, LV2_UNITS__unit);

    for (std::uint32_t index = 0; index < count; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        PortFacts facts;
        facts.index = index;
        // The symbol is lent by lilv while the name on the next line is handed over, hence the
        // Node around the name alone.
        facts.symbol = textOf (lilv_port_get_symbol (plugin, port));
        facts.name = textOf (Node (lilv_port_get_name (plugin, port)));
        facts.isAudio = lilv_port_is_a (plugin, port, audioClass);
        facts.isControl = lilv_port_is_a (plugin, port, controlClass);
        facts.isInput = lilv_port_is_a (plugin, port, inputClass);
        facts.minimum = minimum[index];
        facts.maximum = maximum[index];
        facts.defaultValue = defaults[index];
        facts.toggled = lilv_port_has_property (plugin, port, toggled);

        LilvScalePoints* points = lilv_port_get_scale_points (plugin, port);
        LILV_FOREACH (scale_points, i, points)
        {
            const LilvScalePoint* point = lilv_scale_points_get (points, i);
            facts.scalePoints.emplace_back (textOf (lilv_scale_point_get_label (point)),
                                            lilv_node_as_float (lilv_scale_point_get_value (point)));
        }
        lilv_scale_points_free (points);
        // lilv promises no order for scale points, so they are sorted by value, not label: points
        // at 2, 0 and 1 come out as 0, 1, 2.
        std::sort (facts.scalePoints.begin(), facts.scalePoints.end(),
                   [] (const auto& a, const auto& b) { return a.second < b.second; });

        const Node unit (lilv_port_get (plugin, port, unitProperty));
        // A unit may also be described in place, as a node without a URI. Such a unit leaves the
        // text empty, just as a missing one does.
        if (unit.node != nullptr && lilv_node_is_uri (unit))
            facts.unit = textOf (unit);

        result.push_back (std::move (facts));
    }
    return result;
}

//==============================================================================
struct Lv2Instance::Features
{
    explicit Features (UridMap& urids)
    {
        mapData.handle = &urids;
        // A lambda without captures converts to the plain C function pointer that LV2 wants. The
        // map therefore travels in the handle, which LV2 passes back with each call.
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
    // This feature is a bare promise that blocks have an upper limit and carries no data. The
    // limit itself goes through the options.
    LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature options { LV2_OPTIONS__options, nullptr };
    std::vector<LV2_Options_Option> optionList;
    std::vector<const LV2_Feature*> list;
};

// A null plug-in or a failed instantiation returns early and leaves instance null, which isValid
// reports. The ports, controls and state interface are then never set up, so running or connecting
// needs a valid instance.
Lv2Instance::Lv2Instance (Lv2World& world, const LilvPluginImpl* plugin, double sampleRate, int maximumBlockSize,
                          HostFeatures offered)
    : lilvWorld (world.get()), maximumBlock (maximumBlockSize), features (std::make_unique<Features> (urids))
{
    if (plugin == nullptr)
        return;

    uri = lilv_node_as_uri (lilv_plugin_get_uri (plugin));
    // The option values are members, not locals, because the option list stores their addresses
    // and the plug-in may read them later than this constructor.
    maxBlockOption = maximumBlockSize;
    nominalBlockOption = maximumBlockSize;
    minBlockOption = 1;
    sampleRateOption = static_cast<float> (sampleRate);

    // Both the key and the type of an option are URIDs, so they come from the same map that the
    // plug-in is given.
    const auto intType = urids.map (LV2_ATOM__Int);
    const auto option = [this] (const char* key, LV2_URID type, std::uint32_t size, const void* value)
    { return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, urids.map (key), size, type, value }; };
    // The entry with key 0 and a null value ends the list; LV2 passes no length. Sizes and types
    // must match the members exactly: three 32-bit integers and one float.
    features->optionList = {
        option (LV2_BUF_SIZE__maxBlockLength, intType, sizeof (std::int32_t), &maxBlockOption),
        option (LV2_BUF_SIZE__nominalBlockLength, intType, sizeof (std::int32_t), &nominalBlockOption),
        option (LV2_BUF_SIZE__minBlockLength, intType, sizeof (std::int32_t), &minBlockOption),
        option (LV2_PARAMETERS__sampleRate, urids.map (LV2_ATOM__Float), sizeof (float), &sampleRateOption),
        LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    // The data pointers can be set only now that optionList is complete, since assigning to the
    // vector can move its storage.
    features->map.data = &features->mapData;
    features->unmap.data = &features->unmapData;
    features->options.data = features->optionList.data();
    if (offered == HostFeatures::all)
        features->list = { &features->map, &features->unmap, &features->bounded, &features->options };
    // The null terminator is added in both cases, so HostFeatures::none yields a valid list with
    // nothing in it. restoreState hands over the same list.
    features->list.push_back (nullptr);

    instance = lilv_plugin_instantiate (plugin, sampleRate, features->list.data());
    if (instance == nullptr)
        return;

    portCount = lilv_plugin_get_num_ports (plugin);
    // LV2 wants ports connected before the plug-in runs. The control ports are connected here for
    // good, while the audio ports wait for run.
    connectPorts (plugin);
    state = lilv_instance_get_extension_data (instance, LV2_STATE__interface);
    lilv_instance_activate (instance);
}

Lv2Instance::~Lv2Instance()
{
    // Deactivation undoes the activation at the end of the constructor and has to come before the
    // instance is freed.
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

// Sorts the ports into audio inputs, audio outputs and controls by index. Audio ports are just
// noted, in index order, so channel 0 of run is the audio port with the lowest index. A port that
// is neither audio nor control, such as an atom port, ends in the exception.
void Lv2Instance::connectPorts (const LilvPluginImpl* plugin)
{
    const Node audioClass (lilvWorld, LV2_CORE__AudioPort), controlClass (lilvWorld, LV2_CORE__ControlPort),
        inputClass (lilvWorld, LV2_CORE__InputPort);

    std::vector<float> defaults (portCount);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    // The vector gets its full size before any address is taken. The plug-in keeps pointers into
    // it, so it must not be resized afterwards.
    controls.assign (portCount, 0.0f);
    if (lilv_plugin_has_latency (plugin))
    {
        hasLatencyPort = true;
        latencyIndex = lilv_plugin_get_latency_port_index (plugin);
    }

    for (std::uint32_t index = 0; index < portCount; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);

        if (lilv_port_is_a (plugin, port, audioClass))
        {
            (isInput ? audioIns : audioOuts).push_back (index);
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            if (isInput)
            {
                // A default the bundle leaves out arrives as NaN and starts as 0, so the plug-in
                // never reads NaN from here.
                controls[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
                // Only inputs go into the symbol map. That is why setControl and control refuse an
                // output's symbol.
                controlInputs.emplace (lilv_node_as_string (lilv_port_get_symbol (plugin, port)), index);
            }
            else
            {
                // An output the plug-in never writes shows as this.
                controls[index] = -1.0f;
            }
            lilv_instance_connect_port (instance, index, &controls[index]);
        }
        else
        {
            throw std::runtime_error ("port of an unknown kind at index " + std::to_string (index));
        }
    }
}

std::uint32_t Lv2Instance::portIndex (const std::string& symbol) const
{
    const auto found = controlInputs.find (symbol);
    if (found == controlInputs.end())
        throw std::invalid_argument ("no input control port " + symbol);
    return found->second;
}

// Writing the vector is enough: the port is connected to this very element. An unknown symbol
// throws from portIndex before anything changes.
void Lv2Instance::setControl (const std::string& symbol, float value) { controls[portIndex (symbol)] = value; }

float Lv2Instance::control (const std::string& symbol) const { return controls[portIndex (symbol)]; }

// The value is what the plug-in wrote in its last run. Since -1 is also an output's starting
// value, it means either that there is no latency port or that the plug-in has not written to it
// yet.
float Lv2Instance::reportedLatency() const { return hasLatencyPort ? controls[latencyIndex] : -1.0f; }

void Lv2Instance::connectUndeclaredPort (std::uint32_t index, float* data)
{
    lilv_instance_connect_port (instance, index, data);
}

// The audio ports are reconnected for each block, so the caller may pass different buffers every
// time. There must be one pointer for each audio port of the plug-in, and each buffer must hold
// numSamples floats. The cast is there because LV2 connects inputs and outputs through the same
// non-const pointer.
void Lv2Instance::run (const float* const* inputs, float* const* outputs, int numSamples)
{
    for (std::size_t c = 0; c < audioIns.size(); ++c)
        lilv_instance_connect_port (instance, audioIns[c], const_cast<float*> (inputs[c]));
    for (std::size_t c = 0; c < audioOuts.size(); ++c)
        lilv_instance_connect_port (instance, audioOuts[c], outputs[c]);

    lilv_instance_run (instance, static_cast<std::uint32_t> (numSamples));
}

// Appends to properties without clearing it first. Each property is kept with its key and type as
// URIs, not numbers, so it can be restored into another instance whose UridMap counted
// differently.
int Lv2Instance::store (std::vector<StateProperty>& properties)
{
    const auto* iface = static_cast<const LV2_State_Interface*> (state);
    if (iface == nullptr || iface->save == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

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
        const auto* keyUri = c.urids.unmap (key);
        const auto* typeUri = c.urids.unmap (type);
        // A number that did not come from this instance's map has no URI to keep, so the property
        // is refused.
        if (keyUri == nullptr || typeUri == nullptr)
            return LV2_STATE_ERR_UNKNOWN;
        // The bytes are copied because the plug-in's value need only last until this callback
        // returns.
        c.properties.push_back ({ keyUri, typeUri, std::vector<char> (bytes, bytes + size), flags });
        return LV2_STATE_SUCCESS;
    };

    const LV2_Feature* none[] = { nullptr };
    return iface->save (lilv_instance_get_handle (instance), storeFunction, &context,
                        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, none);
}

// Drops the status, so an empty result can mean a plug-in without a state interface as well as one
// that saved nothing. Use the other overload to tell them apart.
std::vector<StateProperty> Lv2Instance::store()
{
    std::vector<StateProperty> properties;
    store (properties);
    return properties;
}

// Answers the plug-in's requests by key from properties. The plug-in gets pointers into that
// vector, which stays unchanged until the call returns. A key that is not in the list gives null,
// and with duplicate keys the first one wins.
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
        // The comparison is by URI because the numbers belong to one map: a type saved as 7 by one
        // instance may be 4 in this one. The saved type is mapped anew below for the same reason.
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

bool Lv2Instance::loadPreset (const std::string& presetUri)
{
    const Node preset (lilvWorld, presetUri.c_str());
    // The preset's statements must be in the world before lilv can build a state from them. The
    // state is built with this instance's own map, so its URIDs match those the plug-in knows.
    lilv_world_load_resource (lilvWorld, preset);
    LilvState* presetState = lilv_state_new_from_world (lilvWorld, &features->mapData, preset);
    if (presetState == nullptr)
        return false;
    restoreState (presetState, true);
    lilv_state_free (presetState);
    return true;
}

bool Lv2Instance::loadStateFile (const std::string& path, bool withPortValues)
{
    LilvState* saved = lilv_state_new_from_file (lilvWorld, &features->mapData, nullptr, path.c_str());
    if (saved == nullptr)
        return false;
    restoreState (saved, withPortValues);
    lilv_state_free (saved);
    return true;
}

// Shared by presets and state files. The state comes as a void pointer so that the header can do
// without lilv's types. lilv restores the plug-in's properties and then calls setPortValue for the
// port values, all before it returns, so the context can be a local.
void Lv2Instance::restoreState (const void* lilvState, bool withPortValues)
{
    struct Context
    {
        Lv2Instance& host;
        std::uint32_t floatType, doubleType, intType;
    } context { *this, urids.map (LV2_ATOM__Float), urids.map (LV2_ATOM__Double), urids.map (LV2_ATOM__Int) };

    const auto setPortValue =
        [] (const char* symbol, void* userData, const void* value, std::uint32_t size, std::uint32_t type)
    {
        auto& c = *static_cast<Context*> (userData);
        float number = 0.0f;
        // Preset values may be written as decimals or integers, so type and size are checked
        // together before the bytes are read. An integer 3 becomes 3.0f.
        if (type == c.floatType && size == sizeof (float))
            std::memcpy (&number, value, sizeof number);
        else if (type == c.doubleType && size == sizeof (double))
            number = static_cast<float> (*static_cast<const double*> (value));
        else if (type == c.intType && size == sizeof (std::int32_t))
            number = static_cast<float> (*static_cast<const std::int32_t*> (value));
        else
            throw std::runtime_error (std::string ("state value of an unknown type for ") + symbol);
        // lilv hands over the designated ports too; a host keeps those itself.
        if (c.host.controlInputs.count (symbol) != 0)
            c.host.setControl (symbol, number);
    };

    // The plus turns the lambda into a function pointer; a lambda and nullptr have no common type
    // for the conditional. With a null function lilv restores the properties and leaves the port
    // values alone.
    lilv_state_restore (static_cast<const LilvState*> (lilvState), instance, withPortValues ? +setPortValue : nullptr,
                        &context, 0, features->list.data());
}

} // namespace orvalis::lv2test
