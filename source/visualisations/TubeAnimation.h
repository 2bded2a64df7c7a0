#pragma once

#include "engine/EngineParameters.h"

namespace orvalis
{

// The tube's animated state: its glow (0..1.15), how far its colour leans to
// the odd harmonics' red (0..1), the flicker's phase and the power state.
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
