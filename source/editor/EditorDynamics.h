#pragma once

#include "engine/EngineParameters.h"

namespace orvalis
{

// The per-tick motion of the window's animated values: meter ballistics and
// the logo lamp. Pure, so the editor's timer only wires them up.

// A peak meter: fast rise, slow fall.
float followPeak (float smoothed, float peak) noexcept;

// The header logo's lamp follows the drive and the output level; with power
// off it fades to exactly 0.
float nextLampLevel (float lamp, const EngineParameters& p, float outputPeak) noexcept;

// How many of a meter bar's 14 segments a linear peak lights (-54 dB to +3 dB).
int litMeterSegments (float level) noexcept;
inline constexpr int meterSegments = 14;
inline constexpr float levelMeterBottomDb = -54.0f;
inline constexpr float levelMeterTopDb = 3.0f;

} // namespace orvalis
