#pragma once

// A small LV2 host on lilv, as a rack or pedal host would be written: it finds
// a plug-in by URI on a private LV2 path, instantiates it with the features it
// asks for, connects every port, sends parameter changes as patch:Set events
// and calls the state interface directly.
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
    std::uint32_t numPorts = 0;
};

// A lilv world that sees only the bundles under one folder.
class Lv2World
{
public:
    explicit Lv2World (const std::string& lv2Path);
    ~Lv2World();

    const LilvPluginImpl* findPlugin (const std::string& uri) const;
    PluginFacts describe (const std::string& uri) const;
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

class Lv2Instance
{
public:
    Lv2Instance (Lv2World& world, const LilvPluginImpl* plugin, double sampleRate, int maximumBlockSize);
    ~Lv2Instance();

    bool isValid() const { return instance != nullptr; }
    std::uint32_t numPorts() const { return portCount; }
    const std::string& pluginUri() const { return uri; }

    // Sent as one patch:Set event at the start of the next run.
    void setParameter (const std::string& parameterId, float value);

    // Two input and two output channels, numSamples <= maximumBlockSize.
    void run (const float* const* inputs, float* const* outputs, int numSamples);

    // Connects an extra buffer to a port index the plug-in does not declare.
    void connectUndeclaredPort (std::uint32_t index, float* data);

    float reportedLatency() const { return latency; }

    std::vector<StateProperty> store();
    // Returns the plug-in's LV2_State_Status.
    int restore (const std::vector<StateProperty>& properties);

    UridMap urids;

private:
    void connectPorts (const LilvPluginImpl* plugin, LilvWorldImpl* world);

    std::string uri;
    LilvInstanceImpl* instance = nullptr;
    const void* state = nullptr; // the plug-in's LV2_State_Interface
    std::uint32_t portCount = 0;
    int maximumBlock = 0;

    std::vector<std::pair<std::string, float>> pendingChanges;
    std::vector<std::uint64_t> atomIn, atomOut; // 8-byte aligned sequence buffers
    std::vector<float> silence, discard;
    float latency = -1.0f;
    float freeWheeling = 0.0f;
    float enabled = 1.0f;
    std::vector<std::uint32_t> audioIns, audioOuts;
    std::uint32_t atomInIndex = 0, atomOutIndex = 0;

    std::int32_t maxBlockOption = 0, minBlockOption = 0, sequenceSizeOption = 0;
    float sampleRateOption = 0.0f;
    struct Features;
    std::unique_ptr<Features> features;
};

} // namespace orvalis::lv2test
