#pragma once

// The LV2 plug-in's ports, read by the module and by the tool that writes its
// description, so the two never disagree.
//
// Hosts store a port's value in sessions and presets by its symbol; a control
// port's symbol is its parameter's ID. Control ports carry the values the
// parameters read as text: percentages and hundredths from 0 to 100, the trim
// in dB, switches as 0 or 1.
#include "../engine/ParameterTable.h"

#include <cmath>
#include <cstdint>

namespace orvalis::lv2
{

inline constexpr std::uint32_t audioIn1 = 0, audioIn2 = 1, audioOut1 = 2, audioOut2 = 3;
inline constexpr std::uint32_t firstParameterPort = 4;
inline constexpr std::uint32_t latencyPort = firstParameterPort + static_cast<std::uint32_t> (numParameters);
inline constexpr std::uint32_t enabledPort = latencyPort + 1;
inline constexpr std::uint32_t freeWheelingPort = enabledPort + 1;
inline constexpr std::uint32_t numPorts = freeWheelingPort + 1;

constexpr bool isParameterPort (std::uint32_t port) noexcept
{
    return port >= firstParameterPort && port < latencyPort;
}

constexpr int parameterOfPort (std::uint32_t port) noexcept { return static_cast<int> (port - firstParameterPort); }

constexpr std::uint32_t portOfParameter (int index) noexcept
{
    return firstParameterPort + static_cast<std::uint32_t> (index);
}

// How many port units make one plain unit of the parameter.
constexpr float portScale (const ParameterInfo& info) noexcept
{
    return (info.text == ValueText::percent || info.text == ValueText::hundredths) ? 100.0f : 1.0f;
}

constexpr float portMinimum (const ParameterInfo& info) noexcept { return info.range.start * portScale (info); }
constexpr float portMaximum (const ParameterInfo& info) noexcept { return info.range.end * portScale (info); }
constexpr float portDefault (const ParameterInfo& info) noexcept { return info.defaultValue * portScale (info); }

// A port value for a plain value, and back. Division is correctly rounded, so
// a port value of 38 gives exactly the plain value 0.38f a preset stores.
constexpr float portValue (const ParameterInfo& info, float plain) noexcept { return plain * portScale (info); }
constexpr float plainValueOfPort (const ParameterInfo& info, float port) noexcept { return port / portScale (info); }

// A host's port value as the parameter takes it: inside the range, or nothing
// (false) for a value that is not a number.
inline bool clampedPortValue (const ParameterInfo& info, float port, float& clamped) noexcept
{
    if (std::isnan (port))
        return false;
    clamped = std::fmin (std::fmax (port, portMinimum (info)), portMaximum (info));
    return true;
}

// Where the plug-in's URIs branch off its own: the window, the state and the
// presets. Sessions store them, so they never change.
inline constexpr const char* uiSuffix = ":UI";
inline constexpr const char* stateSuffix = ":StateString";
inline constexpr const char* programSuffix = ":Program";
inline constexpr const char* formatSuffix = ":StateFormat";

// The format of the state the plug-in stores: 2 names the program beside the
// ports; 1 (a parameter block under stateSuffix, with no format key) is what
// version 1.0.0 stored.
inline constexpr std::int32_t stateFormat = 2;
inline constexpr const char* presetSuffix = ":preset"; // followed by the program number + 1

} // namespace orvalis::lv2
