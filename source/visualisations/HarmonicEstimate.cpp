/*
 * Turns engine parameters into estimated harmonic amplitudes and a distortion percentage, and maps
 * a single amplitude to a meter's bar length and printed dB.
 */
#include "HarmonicEstimate.h"

#include "engine/HarmonicPolynomials.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

HarmonicLevels estimateHarmonicLevels (const EngineParameters& p)
{
    HarmonicLevels levels;
    if (p.bypassed)
        return levels;

    const auto w = harmonicWeights (p.drive, p.h2, p.h3, p.h4, p.h5);
    // Held to 0..1 so that an out-of-range mix can't inflate the harmonics or turn them negative.
    const double m = std::clamp (static_cast<double> (p.mix), 0.0, 1.0);
    const double l2 = w.w2 * m, l3 = w.w3 * m, l4 = w.w4 * m, l5 = w.w5 * m;

    levels.level2 = static_cast<float> (l2);
    levels.level3 = static_cast<float> (l3);
    levels.level4 = static_cast<float> (l4);
    levels.level5 = static_cast<float> (l5);
    levels.thdPercent = static_cast<float> (100.0 * std::sqrt (l2 * l2 + l3 * l3 + l4 * l4 + l5 * l5));
    return levels;
}

namespace
{
// Zero has no finite logarithm, so it becomes -1000 dB, far below the meter's floor.
float levelDb (float level) { return level > 0.0f ? 20.0f * std::log10 (level) : -1000.0f; }
} // namespace

float harmonicMeterFraction (float level)
{
    // An amplitude of 0.01 is -40 dB, and (-40 + 70) / 60 fills half the bar.
    return std::clamp ((levelDb (level) - meterFloorDb) / (meterTopDb - meterFloorDb), 0.0f, 1.0f);
}

juce::String harmonicMeterText (float level)
{
    const float db = levelDb (level);
    if (db < meterFloorDb)
        return "-";
    return juce::String (juce::roundToInt (db));
}

} // namespace orvalis
