#pragma once

#include "engine/EngineParameters.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace orvalis
{

// Per-order amplitudes the harmonic stage adds to a full-envelope sine, and
// the distortion figure they make. Estimated from the parameters, not measured.
struct HarmonicLevels
{
    float level2 = 0.0f;
    float level3 = 0.0f;
    float level4 = 0.0f;
    float level5 = 0.0f;
    float thdPercent = 0.0f;
};

HarmonicLevels estimateHarmonicLevels (const EngineParameters& p);

// The harmonic meters read a level in dB on a scale from meterFloorDb
// (empty) to meterTopDb (full): the largest level any order reaches,
// 0.36, is -8.9 dB, and the presets' levels that are not zero lie between
// about -67 and -23 dB, which a linear bar shows as a sliver or nothing.
inline constexpr float meterFloorDb = -70.0f;
inline constexpr float meterTopDb = -10.0f;

// How much of a meter's bar a level (amplitude, 0..0.36) fills, 0..1.
float harmonicMeterFraction (float level);

// The level as a meter prints it: whole dB ("-27"), or "-" below the scale.
juce::String harmonicMeterText (float level);

} // namespace orvalis
