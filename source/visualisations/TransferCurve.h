#pragma once

#include "engine/EngineParameters.h"

#include <cstdint>

namespace orvalis
{

// The static input-to-output curve of the harmonic stage for a signal whose
// envelope is 1; x is clamped to [-1, 1].
double evaluateTransferCurve (double x, const EngineParameters& p);

// "LINEAR", "ASYM / EVEN", "SYM / ODD" or "HYBRID TUBE", from the raw amounts.
const char* transferModeLabel (const EngineParameters& p);

} // namespace orvalis
