/*
 * Computes the harmonic stage's transfer curve for one input value and names its character from
 * the raw amounts. Both functions depend only on their arguments.
 */
#include "TransferCurve.h"

#include "engine/GainStage.h"
#include "engine/HarmonicPolynomials.h"

#include <algorithm>

namespace orvalis
{

double evaluateTransferCurve (double x, const EngineParameters& p)
{
    x = std::clamp (x, -1.0, 1.0);
    if (p.bypassed)
        return x;

    const auto w = harmonicWeights (p.drive, p.h2, p.h3, p.h4, p.h5);
    const double g = w.w2 * chebyshevP2 (x) + w.w3 * chebyshevP3 (x) + w.w4 * chebyshevP4 (x) + w.w5 * chebyshevP5 (x);
    const double n = p.autoGain ? autoGainFactor (w.w2, w.w3, w.w4, w.w5) : 1.0;
    const double t = softLimit ((x + g) * n);
    // A mix of 0 returns the input, 1 the fully shaped value.
    return x + std::clamp (static_cast<double> (p.mix), 0.0, 1.0) * (t - x);
}

const char* transferModeLabel (const EngineParameters& p)
{
    const float evenSum = p.h2 + p.h4;
    const float oddSum = p.h3 + p.h5;
    // The negated comparisons also send NaN amounts to "LINEAR".
    if (p.bypassed || ! (p.drive > 0.01f) || ! (p.mix > 0.01f) || ! (evenSum + oddSum > 0.01f))
        return "LINEAR";
    // With even 0.5 and odd 0.3, 0.5 exceeds 0.48, so even wins.
    if (evenSum > 1.6f * oddSum)
        return "ASYM / EVEN";
    if (oddSum > 1.6f * evenSum)
        return "SYM / ODD";
    return "HYBRID TUBE";
}

} // namespace orvalis
