#pragma once

namespace orvalis::ParameterIDs
{

// The parameters' string IDs, in index order. Hosts store automation and
// projects by these, so they never change.
inline constexpr const char* drive = "drive";
inline constexpr const char* h2 = "h2";
inline constexpr const char* h3 = "h3";
inline constexpr const char* h4 = "h4";
inline constexpr const char* h5 = "h5";
inline constexpr const char* mix = "mix";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* warmth = "warmth";
inline constexpr const char* tubeEq = "tubeEq";
inline constexpr const char* autoGain = "autoGain";
inline constexpr const char* oversample4x = "oversample4x";
inline constexpr const char* power = "power";
inline constexpr const char* antiImd = "antiImd";

inline constexpr const char* all[] = { drive, h2, h3, h4, h5, mix, outputGain, warmth,
                                       tubeEq, autoGain, oversample4x, power, antiImd };

} // namespace orvalis::ParameterIDs
