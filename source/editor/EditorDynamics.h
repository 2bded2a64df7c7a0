#pragma once

#include "engine/EngineParameters.h"

namespace orvalis
{

// The per-tick motion of the window's animated values: meter ballistics, the
// logo lamp and the tube's glow. Pure, so the editor's timer only wires them up.

// A peak meter: fast rise, slow fall.
float followPeak (float smoothed, float peak) noexcept;

// The header logo's lamp follows the drive and the output level; with power
// off it fades to exactly 0.
float nextLampLevel (float lamp, const EngineParameters& p, float outputPeak) noexcept;

// How many of a meter bar's 14 segments a linear peak lights (-54 dB to +3 dB).
int litMeterSegments (float level) noexcept;
inline constexpr int meterSegments = 14;

struct TubeAnimation
{
    float glow = 0.5f;
    float oddBalance = 0.15f;
    float flickerPhase = 0.0f;
    bool powerOff = false;
};

// One tick of the tube's glow, colour balance and flicker; outputPeak is the
// louder smoothed output peak.
void advanceTubeAnimation (TubeAnimation& tube, const EngineParameters& p, float outputPeak) noexcept;

} // namespace orvalis
