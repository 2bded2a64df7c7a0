#pragma once

#include "../engine/ParameterTable.h"

namespace orvalis
{

// The value a parameter holds for a plain value it is given: inside its range
// and on its steps. This is the arithmetic of the framework's parameter
// ranges, in the same float steps (snap, to 0..1, clamp, back, snap), so a
// value that reaches the engine without a parameter object (the LV2 ports, a
// stored state) is exactly the one a parameter would hold.
float legalPlainValue (const ParameterInfo& info, float plain) noexcept;

} // namespace orvalis
