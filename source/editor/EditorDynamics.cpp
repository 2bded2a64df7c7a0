#include "EditorDynamics.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
    // Below this a fading value is cut to exactly zero, so "off" really is dark.
    constexpr float fadeCutOff = 0.005f;
    constexpr float twoPi = 6.2831855f;
} // namespace

float followPeak (float smoothed, float peak) noexcept
{
    return smoothed + (peak - smoothed) * (peak > smoothed ? 0.65f : 0.14f);
}

float nextLampLevel (float lamp, const EngineParameters& p, float outputPeak) noexcept
{
    const float target = p.bypassed ? 0.0f
                                    : std::clamp (std::pow (p.drive, 0.6f) * 0.45f + 0.3f + 0.35f * outputPeak, 0.24f, 1.0f);
    lamp += (target - lamp) * 0.18f;
    if (p.bypassed && lamp < fadeCutOff)
        lamp = 0.0f;
    return lamp;
}

int litMeterSegments (float level) noexcept
{
    if (level <= 0.00001f)
        return 0;
    const float n = std::clamp ((20.0f * std::log10 (level) + 54.0f) / 57.0f, 0.0f, 1.0f);
    return juce::roundToInt (static_cast<float> (meterSegments) * n);
}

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
        target = std::clamp ((0.28f * amount * n + 0.22f + 0.52f * level + warmth + 0.22f * peak * n) * (0.16f + 0.84f * p.mix),
                             0.1f, 1.15f);
    }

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
