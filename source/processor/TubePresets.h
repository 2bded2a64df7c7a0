#pragma once

#include "../engine/TubePresetTable.h"

namespace orvalis
{

// The factory presets as the processor's programs: the index is the program
// number.
inline const auto& getTubePresets() noexcept { return tubePresetTable; }

} // namespace orvalis
