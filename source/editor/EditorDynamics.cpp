/*
 * Works out the next step of the meter levels and the logo lamp; no state is kept here, so the
 * previous value comes in as an argument.
 */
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
} // namespace

float followPeak (float smoothed, float peak) noexcept
{
    return smoothed + (peak - smoothed) * (peak > smoothed ? 0.65f : 0.14f);
}

float nextLampLevel (float lamp, const EngineParameters& p, float outputPeak) noexcept
{
    const float target = p.bypassed
                             ? 0.0f
                             : std::clamp (std::pow (p.drive, 0.6f) * 0.45f + 0.3f + 0.35f * outputPeak, 0.24f, 1.0f);
    lamp += (target - lamp) * 0.18f;
    // Each tick leaves 82% of the remaining distance, so without the cut the lamp would only creep
    // towards zero.
    if (p.bypassed && lamp < fadeCutOff)
        lamp = 0.0f;
    return lamp;
}

int litMeterSegments (float level) noexcept
{
    // Keeps zero and negative levels away from the logarithm.
    if (level <= 0.00001f)
        return 0;
    const float n = std::clamp (
        (20.0f * std::log10 (level) - levelMeterBottomDb) / (levelMeterTopDb - levelMeterBottomDb), 0.0f, 1.0f);
    // Full scale (0 dB) gives 54 / 57 * 14 = 13.3, so 13 segments.
    return juce::roundToInt (static_cast<float> (meterSegments) * n);
}

} // namespace orvalis
