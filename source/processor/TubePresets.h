#pragma once

#include "../engine/EngineParameters.h"

#include <array>

namespace orvalis
{

struct TubePreset
{
    const char* name;
    const char* description;
    EngineParameters values;
};

inline constexpr int numTubePresets = 7;

// The factory presets, one per tube type; the index is the program number.
const std::array<TubePreset, numTubePresets>& getTubePresets();

} // namespace orvalis
