#pragma once

#include "engine/EngineParameters.h"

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

// Grey while bypassed; red above 14 %, orange above 8 %, else amber.
std::uint32_t thdBadgeColour (const EngineParameters& p, const HarmonicLevels& levels);

} // namespace orvalis
