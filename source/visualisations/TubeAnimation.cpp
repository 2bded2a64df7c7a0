/*
 * Eases a tube's glow and colour balance a fixed fraction towards targets taken from the engine's
 * settings and the output peak, so their speed depends on how often it is called.
 */
#include "TubeAnimation.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
// Below this the fading glow is cut to exactly zero, so a tube switched off really is dark.
constexpr float fadeCutOff = 0.005f;
constexpr float twoPi = 6.2831855f;
} // namespace

void advanceTubeAnimation (TubeAnimation& tube, const EngineParameters& p, float outputPeak) noexcept
{
    const float odd = p.h3 + 0.65f * p.h5;
    const float even = p.h2 + 0.65f * p.h4;
    const float total = odd + even;
    const float amount = std::clamp (0.65f * total, 0.0f, 1.0f);
    const float oddShare = total > 0.0001f ? std::clamp (odd / total, 0.0f, 1.0f) : 0.0f;

    float target = 0.0f;
    if (! p.bypassed)
    {
        const float level = std::pow (std::clamp (p.drive, 0.0f, 1.0f), 0.72f);
        const float n = 0.45f + 0.55f * level;
        const float warmth = p.tubeEq ? 0.07f * p.warmth : 0.0f;
        const float peak = std::clamp (outputPeak, 0.0f, 1.0f);
        target = std::clamp ((0.28f * amount * n + 0.22f + 0.52f * level + warmth + 0.22f * peak * n)
                                 * (0.16f + 0.84f * p.mix),
                             0.1f, 1.15f);
    }

    // Brightening closes a fifth of the gap per tick and dimming 14 %: from 0.5 towards 1.0 the
    // first tick gives 0.6. Bypassed, the target is 0 and this step only nears it, hence the cut
    // below.
    tube.glow += (target - tube.glow) * (target > tube.glow ? 0.2f : 0.14f);
    if (p.bypassed && tube.glow < fadeCutOff)
        tube.glow = 0.0f;

    tube.oddBalance += (oddShare - tube.oddBalance) * 0.18f;
    tube.powerOff = p.bypassed;

    tube.flickerPhase += 0.085f;
    if (tube.flickerPhase > twoPi)
        tube.flickerPhase -= twoPi;
}

} // namespace orvalis
