#pragma once

// A small LV2 host on lilv, as a rack or pedal host would be written: it finds
// a plug-in by URI on a private LV2 path, instantiates it with the features it
// asks for (or none, as a command-line host does), gives every control port a
// value of its own, loads presets through lilv's state API and calls the state
// interface directly.
//
// Its header names no LV2 or lilv types, so a test that also sees the
// framework's own copy of the LV2 headers includes it without a clash.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct LilvWorldImpl;
struct LilvPluginImpl;
struct LilvInstanceImpl;

namespace orvalis::lv2test
{

inline constexpr const char* atomInt = "http://lv2plug.in/ns/ext/atom#Int";
inline constexpr const char* atomString = "http://lv2plug.in/ns/ext/atom#String";
inline constexpr std::uint32_t stateIsPod = 1u, stateIsPortable = 2u;
inline constexpr int stateSuccess = 0;

class UridMap
{
public:
    std::uint32_t map (const std::string& uri);
    const char* unmap (std::uint32_t urid) const;

private:
    std::map<std::string, std::uint32_t> ids;
    std::vector<std::string> uris;
};

struct PluginFacts
{
    bool found = false;
    std::string name, author;
    bool hasLatency = false;
    std::uint32_t latencyPort = 0;
    std::uint32_t numPorts = 0;
    std::vector<std::string> requiredFeatures;
    std::vector<std::string> types; // the plug-in's rdf:type URIs, sorted
    int minorVersion = -1, microVersion = -1;
    std::string license, comment;
};

// One port as a host reads it from the bundle.
struct PortFacts
{
    std::uint32_t index = 0;
    std::string symbol, name;
    bool isAudio = false, isControl = false, isInput = false;
    float minimum = 0.0f, maximum = 0.0f, defaultValue = 0.0f; // NaN where the bundle gives none
    bool toggled = false;
    std::vector<std::pair<std::string, float>> scalePoints; // label and value, in value order
    std::string unit;                                       // the URI of the port's unit, if it names one
};

// A lilv world that sees only the bundles under one folder.
class Lv2World
{
public:
    explicit Lv2World (const std::string& lv2Path);
    ~Lv2World();

    const LilvPluginImpl* findPlugin (const std::string& uri) const;
    PluginFacts describe (const std::string& uri) const;
    std::vector<PortFacts> ports (const std::string& uri) const;
    // The plug-in's presets, sorted by URI: each one's label and its bank's.
    struct PresetFacts
    {
        std::string uri, label, bankLabel;
    };
    std::vector<PresetFacts> presets (const std::string& uri) const;
    LilvWorldImpl* get() const { return world; }

private:
    LilvWorldImpl* world = nullptr;
};

struct StateProperty
{
    std::string key;
    std::string type;
    std::vector<char> value;
    std::uint32_t flags = 0;
};

// What the host offers the plug-in at instantiation.
enum class HostFeatures
{
    all,  // urid:map and unmap, options with the block lengths, boundedBlockLength
    none, // a null-terminated empty list, as lv2apply and lv2bench give
};

class Lv2Instance
{
public:
    Lv2Instance (Lv2World& world, const LilvPluginImpl* plugin, double sampleRate, int maximumBlockSize,
                 HostFeatures offered = HostFeatures::all);
    ~Lv2Instance();

    bool isValid() const { return instance != nullptr; }
    std::uint32_t numPorts() const { return portCount; }
    const std::string& pluginUri() const { return uri; }

    // An input control port's value, by symbol, in the port's own units; the
    // plug-in reads it at the next run. Every port starts at its default.
    void setControl (const std::string& symbol, float value);
    float control (const std::string& symbol) const;

    // Two input and two output channels, numSamples <= maximumBlockSize.
    void run (const float* const* inputs, float* const* outputs, int numSamples);

    // Connects an extra buffer to a port index the plug-in does not declare.
    void connectUndeclaredPort (std::uint32_t index, float* data);

    float reportedLatency() const;

    // The plug-in's LV2_State_Status; an error when it has no state interface.
    int store (std::vector<StateProperty>& properties);
    std::vector<StateProperty> store();
    int restore (const std::vector<StateProperty>& properties);

    // As a host applies a preset: lilv reads it from the world, restores its
    // state and sets the port values it lists. False if lilv has no such preset.
    bool loadPreset (const std::string& presetUri);

    // As a host reopens a state it saved to a file: lilv restores the state
    // and, unless told not to, the port values it lists. False if lilv cannot
    // read the file.
    bool loadStateFile (const std::string& path, bool withPortValues = true);

    UridMap urids;

private:
    void connectPorts (const LilvPluginImpl* plugin);
    void restoreState (const void* lilvState, bool withPortValues);
    std::uint32_t portIndex (const std::string& symbol) const;

    std::string uri;
    LilvWorldImpl* lilvWorld = nullptr;
    LilvInstanceImpl* instance = nullptr;
    const void* state = nullptr; // the plug-in's LV2_State_Interface
    std::uint32_t portCount = 0;
    int maximumBlock = 0;

    std::vector<float> controls; // one value per port index; only control ports' are connected
    std::map<std::string, std::uint32_t> controlInputs;
    std::uint32_t latencyIndex = 0;
    bool hasLatencyPort = false;
    std::vector<std::uint32_t> audioIns, audioOuts;

    std::int32_t maxBlockOption = 0, nominalBlockOption = 0, minBlockOption = 0;
    float sampleRateOption = 0.0f;
    struct Features;
    std::unique_ptr<Features> features;
};

} // namespace orvalis::lv2test
