#pragma once

namespace orvalis
{

// The value of every parameter in a freshly created plug-in, in plain units.
// EngineParameters, the engine's initial targets and the parameter table all
// start from these.
namespace parameterDefaults
{
inline constexpr float drive = 0.38f;
inline constexpr float h2 = 0.85f;
inline constexpr float h3 = 0.06f;
inline constexpr float h4 = 0.05f;
inline constexpr float h5 = 0.0f;
inline constexpr float mix = 1.0f;
inline constexpr float outputGainDb = 0.0f;
inline constexpr float warmth = 0.35f;
inline constexpr bool tubeEq = true;
inline constexpr bool autoGain = true;
inline constexpr bool oversample4x = true;
inline constexpr bool power = true;
inline constexpr bool antiImd = true;
} // namespace parameterDefaults

// One block's worth of parameter values, in plain units. Also the value record
// of a preset row. The defaults are those of a freshly created plug-in.
struct EngineParameters
{
    float drive = parameterDefaults::drive;
    float h2 = parameterDefaults::h2;
    float h3 = parameterDefaults::h3;
    float h4 = parameterDefaults::h4;
    float h5 = parameterDefaults::h5;
    float mix = parameterDefaults::mix;
    float outputGainDb = parameterDefaults::outputGainDb;
    float warmth = parameterDefaults::warmth;
    bool tubeEq = parameterDefaults::tubeEq;
    bool autoGain = parameterDefaults::autoGain;
    bool oversample4x = parameterDefaults::oversample4x;
    bool bypassed = ! parameterDefaults::power;
    bool antiImd = parameterDefaults::antiImd;
};

} // namespace orvalis
