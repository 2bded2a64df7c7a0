/*
 * Adds 2nd to 5th harmonics to one channel, sample by sample. Each sample updates a full-band
 * envelope and the crossover, then passes either through three band generators whose summed
 * harmonics are smoothed, or through one full-band generator. The harmonics join the dry signal
 * ahead of the soft limit and the mix. All memories live in the caller's HarmonicState, so samples
 * must arrive in order, after design() has set the rate-dependent coefficients.
 */
#include "HarmonicShaper.h"

#include "FilterDesign.h"

#include <algorithm>

namespace orvalis
{

namespace
{
constexpr double dcBlockerHz = 10.0;
constexpr double envelopeFloor = 1e-6;
constexpr double weightThreshold = 1e-7;
constexpr double lowLevelFade = 0.0001;
constexpr double preClipKnee = 0.992;
constexpr double preClipRange = 0.06;

double blockDc (double raw, double pole, double& previousIn, double& previousOut) noexcept
{
    // The factor (pole + 1) / 2 gives unit gain at Nyquist, where the difference doubles the input
    // and the feedback divides by 1 + pole.
    const double y = (raw - previousIn) * ((pole + 1.0) * 0.5) + pole * previousOut;
    previousIn = raw;
    previousOut = y;
    return y;
}

// Keeps peaks above the envelope below about 1.052 so the polynomials
// cannot run away.
double preClip (double u) noexcept
{
    const double magnitude = std::abs (u);
    if (magnitude <= preClipKnee)
        return u;

    // Slope 1 at the knee avoids a kink; for example, 1.05 becomes about 1.037.
    const double clipped = preClipKnee + preClipRange * std::tanh ((magnitude - preClipKnee) / preClipRange);
    return u < 0.0 ? -clipped : clipped;
}
} // namespace

void BandGenerator::design (double sampleRate) noexcept
{
    dcPole2 = dcPole4 = dcBlockerPole (sampleRate, dcBlockerHz);
    clear();
}

void HarmonicState::design (double sampleRate) noexcept
{
    for (auto& b : bands)
        b.design (sampleRate);
    crossover.design (sampleRate);
    clear();
}

void HarmonicState::clear() noexcept
{
    fullEnv1 = fullEnv2 = 0.0;
    for (auto& b : bands)
        b.clear();
    crossover.clear();
    silk.clear();
}

HarmonicSums generateHarmonics (BandGenerator& b, double x, double fullAmplitude, double c, const HarmonicWeights& w) noexcept
{
    // The floor keeps silence from dividing by zero; u is then 0.
    const double e = std::max (followEnvelope (x, b.env1, b.env2, c), envelopeFloor);
    const double u = preClip (x / e);
    // A band at a quarter of the full amplitude or more counts fully; at an eighth the weight is
    // 0.5, squared below to 0.25. The caller must pass a nonzero fullAmplitude.
    const double bandWeight = std::min (4.0 * e / fullAmplitude, 1.0);

    // The middle factor fades the harmonics out below about -80 dBFS.
    const double amp = e * (e / (e + lowLevelFade)) * (bandWeight * bandWeight);

    const double raw2 = w.w2 > weightThreshold ? chebyshevP2 (u) * w.w2 * amp : 0.0;
    const double raw4 = w.w4 > weightThreshold ? chebyshevP4 (u) * w.w4 * amp : 0.0;

    // The DC blockers run even at zero weight, so a removed even harmonic
    // decays instead of stopping.
    HarmonicSums out;
    out.h2 = blockDc (raw2, b.dcPole2, b.dcIn2, b.dcOut2);
    out.h3 = w.w3 > weightThreshold ? chebyshevP3 (u) * w.w3 * amp : 0.0;
    out.h4 = blockDc (raw4, b.dcPole4, b.dcIn4, b.dcOut4);
    out.h5 = w.w5 > weightThreshold ? chebyshevP5 (u) * w.w5 * amp : 0.0;
    return out;
}

ShaperOutput processSample (double x, HarmonicState& state, const ShaperControls& controls) noexcept
{
    const double c = controls.envCoeff;
    const double fullAmplitude = std::max (followEnvelope (x, state.fullEnv1, state.fullEnv2, c), envelopeFloor);
    // Runs in both modes, so the filter memories follow the signal even while the band outputs go
    // unused.
    const auto bandSignals = state.crossover.process (x);

    HarmonicSums h;
    const double s = controls.silkCoeff;
    if (controls.antiImd)
    {
        // Each band is normalised by its own envelope and shaped separately, which limits
        // intermodulation between bands; the shared fullAmplitude scales down weak bands.
        const auto lo = generateHarmonics (state.bands[1], bandSignals.low, fullAmplitude, c, controls.weights);
        const auto mi = generateHarmonics (state.bands[2], bandSignals.mid, fullAmplitude, c, controls.weights);
        const auto hi = generateHarmonics (state.bands[3], bandSignals.high, fullAmplitude, c, controls.weights);
        h.h2 = state.silk.process (2, lo.h2 + mi.h2 + hi.h2, s);
        h.h3 = state.silk.process (3, lo.h3 + mi.h3 + hi.h3, s);
        h.h4 = state.silk.process (4, lo.h4 + mi.h4 + hi.h4, s);
        h.h5 = state.silk.process (5, lo.h5 + mi.h5 + hi.h5, s);
    }
    else
    {
        // The silk memories follow the unfiltered sums, so entering the
        // Anti-IMD mode finds them close to the current harmonics.
        h = generateHarmonics (state.bands[0], x, fullAmplitude, c, controls.weights);
        state.silk.process (2, h.h2, s);
        state.silk.process (3, h.h3, s);
        state.silk.process (4, h.h4, s);
        state.silk.process (5, h.h5, s);
    }

    const double g = controls.gainCompensation;
    const double m = controls.mix;
    const double wet = softLimit ((h.h2 + h.h3 + h.h4 + h.h5 + x) * g);
    const double gm = g * m;

    ShaperOutput out;
    out.output = (wet - x) * m + x;
    // Below the limiter's knee, fundamental and parts add up to the output: with g = 0.9 and m =
    // 0.5, x is scaled by 0.95 and each harmonic by 0.45. Above it they still describe the
    // unlimited signal.
    out.fundamental = (1.0 - m + gm) * x;
    out.parts = { gm * h.h2, gm * h.h3, gm * h.h4, gm * h.h5 };
    return out;
}

} // namespace orvalis
