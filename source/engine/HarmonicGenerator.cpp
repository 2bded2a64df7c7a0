#include "HarmonicGenerator.h"

#include "FilterDesign.h"

namespace orvalis
{

namespace
{
constexpr double dcBlockerHz = 10.0;

// Two-stage follower on x^2; for a steady sine the result is its peak. The
// floor keeps silence from dividing by zero.
Double2 followEnvelope (Double2 x, Double2& env1, Double2& env2, Double2 c) noexcept
{
    env1 = env1 + (x * x - env1) * c;
    env2 = env2 + (env1 - env2) * c;
    return max (sqrt (2.0 * max (env2, 0.0)), envelopeFloor);
}

Double2 blockDc (Double2 raw, double pole, double gain, Double2& previousIn, Double2& previousOut) noexcept
{
    const Double2 y = (raw - previousIn) * gain + pole * previousOut;
    previousIn = raw;
    previousOut = y;
    return y;
}

// Applied to the envelope-normalised value: keeps peaks above the envelope
// below about 1.052 so the polynomials cannot run away.
Double2 preClip (Double2 u) noexcept
{
    constexpr double knee = preClipKnee;
    constexpr double range = preClipRange;
    const Double2 magnitude = abs (u);
    if (lanesAbove (magnitude, knee) == 0)
        return u;

    const Double2 clipped = knee + range * tanhNonNegative ((magnitude - knee) * (1.0 / range));
    return selectAbove (magnitude, knee, copySign (clipped, u), u);
}

Double2 softLimitLanes (Double2 x) noexcept
{
    const int mask = lanesAbove (abs (x), softLimitKnee);
    return mask == 0 ? x : applyToLanes (x, mask, softLimit);
}
} // namespace

void BandGenerator::design (double sampleRate) noexcept
{
    dcPole = dcBlockerPole (sampleRate, dcBlockerHz);
    dcGain = (dcPole + 1.0) * 0.5;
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
    fullEnv1 = fullEnv2 = Double2();
    for (auto& b : bands)
        b.clear();
    crossover.clear();
    for (auto& s : silk)
        s.clear();
}

void HarmonicState::continueFrom (const HarmonicState& other) noexcept
{
    fullEnv1 = other.fullEnv1;
    fullEnv2 = other.fullEnv2;
    for (int k = 0; k < 4; ++k)
    {
        auto& b = bands[k];
        const auto& o = other.bands[k];
        b.dcIn2 = o.dcIn2;
        b.dcOut2 = o.dcOut2;
        b.dcIn4 = o.dcIn4;
        b.dcOut4 = o.dcOut4;
        b.env1 = o.env1;
        b.env2 = o.env2;
        silk[k] = other.silk[k];
    }
    crossover.clear();
}

void HarmonicState::beginAntiImd() noexcept
{
    for (int k = 1; k < 4; ++k)
    {
        bands[k].clear();
        bands[k].env1 = fullEnv1;
        bands[k].env2 = fullEnv2;
    }
}

void HarmonicState::beginFullBand() noexcept
{
    auto& full = bands[0];
    full.clear();
    full.env1 = fullEnv1;
    full.env2 = fullEnv2;
    for (int k = 1; k < 4; ++k)
    {
        full.dcIn2 += bands[k].dcIn2;
        full.dcOut2 += bands[k].dcOut2;
        full.dcIn4 += bands[k].dcIn4;
        full.dcOut4 += bands[k].dcOut4;
    }
}

void HarmonicState::clearAntiImdBands() noexcept
{
    for (int k = 1; k < 4; ++k)
        bands[k].clear();
}

namespace
{
// A generator's envelope for this sample and the divisor its normalisation
// needs: u = x / e and the low-level fade e / (e + fade) both come from
// 1 / (e * (e + fade)).
struct BandLevel
{
    Double2 e;
    Double2 faded;
    Double2 divisor;
};

BandLevel measureBand (BandGenerator& b, Double2 x, Double2 c) noexcept
{
    const Double2 e = followEnvelope (x, b.env1, b.env2, c);
    const Double2 faded = e + lowLevelFade;
    return { e, faded, e * faded };
}

// Normalises x by its band envelope and returns the four harmonics scaled by
// the weights, the envelope and the band's share of the full-band amplitude.
inline HarmonicSums generateHarmonics (BandGenerator& b, Double2 x, const BandLevel& level, Double2 inverseDivisor,
                                       Double2 inverseFullAmplitude, const HarmonicWeights& w) noexcept
{
    const Double2 e = level.e;
    const Double2 u = preClip (x * level.faded * inverseDivisor);
    const Double2 bandWeight = min (4.0 * e * inverseFullAmplitude, 1.0);

    // The middle factor e / (e + fade) fades the harmonics out below about
    // -80 dBFS.
    const Double2 amp = e * (e * e * inverseDivisor) * (bandWeight * bandWeight);

    const Double2 raw2 = w.w2 > weightThreshold ? detail::chebyshevP2 (u) * w.w2 * amp : Double2();
    const Double2 raw4 = w.w4 > weightThreshold ? detail::chebyshevP4 (u) * w.w4 * amp : Double2();

    // The DC blockers run even at zero weight, so a removed even harmonic
    // decays instead of stopping.
    HarmonicSums out;
    out.h2 = blockDc (raw2, b.dcPole, b.dcGain, b.dcIn2, b.dcOut2);
    out.h3 = w.w3 > weightThreshold ? detail::chebyshevP3 (u) * w.w3 * amp : Double2();
    out.h4 = blockDc (raw4, b.dcPole, b.dcGain, b.dcIn4, b.dcOut4);
    out.h5 = w.w5 > weightThreshold ? detail::chebyshevP5 (u) * w.w5 * amp : Double2();
    return out;
}
} // namespace

namespace
{
HarmonicSums antiImdHarmonics (HarmonicState& state, const CrossoverBands& bandSignals, Double2 fullAmplitude,
                               Double2 c, Double2 s, const HarmonicWeights& w) noexcept
{
    const auto low = measureBand (state.bands[1], bandSignals.low, c);
    const auto mid = measureBand (state.bands[2], bandSignals.mid, c);
    const auto high = measureBand (state.bands[3], bandSignals.high, c);

    // All four reciprocals from one division: invert the running product,
    // then peel the factors off again.
    const Double2 p1 = fullAmplitude * low.divisor;
    const Double2 p2 = p1 * mid.divisor;
    const Double2 inverseP3 = 1.0 / (p2 * high.divisor);
    const Double2 inverseP2 = inverseP3 * high.divisor;
    const Double2 inverseP1 = inverseP2 * mid.divisor;
    const Double2 inverseHigh = inverseP3 * p2;
    const Double2 inverseMid = inverseP2 * p1;
    const Double2 inverseLow = inverseP1 * fullAmplitude;
    const Double2 inverseFull = inverseP1 * low.divisor;

    const auto lo = generateHarmonics (state.bands[1], bandSignals.low, low, inverseLow, inverseFull, w);
    const auto mi = generateHarmonics (state.bands[2], bandSignals.mid, mid, inverseMid, inverseFull, w);
    const auto hi = generateHarmonics (state.bands[3], bandSignals.high, high, inverseHigh, inverseFull, w);

    HarmonicSums h;
    h.h2 = state.silk[0].process (lo.h2 + mi.h2 + hi.h2, s);
    h.h3 = state.silk[1].process (lo.h3 + mi.h3 + hi.h3, s);
    h.h4 = state.silk[2].process (lo.h4 + mi.h4 + hi.h4, s);
    h.h5 = state.silk[3].process (lo.h5 + mi.h5 + hi.h5, s);
    return h;
}

HarmonicSums fullBandHarmonics (HarmonicState& state, Double2 x, Double2 fullAmplitude, bool sharedEnvelope, Double2 c,
                                const HarmonicWeights& w) noexcept
{
    auto& fullBand = state.bands[0];
    BandLevel full;
    if (sharedEnvelope)
    {
        fullBand.env1 = state.fullEnv1;
        fullBand.env2 = state.fullEnv2;
        full = { fullAmplitude, fullAmplitude + lowLevelFade, fullAmplitude * (fullAmplitude + lowLevelFade) };
    }
    else
    {
        full = measureBand (fullBand, x, c);
    }
    const Double2 inverseProduct = 1.0 / (fullAmplitude * full.divisor);
    return generateHarmonics (fullBand, x, full, inverseProduct * fullAmplitude, inverseProduct * full.divisor, w);
}

void followWithSilk (HarmonicState& state, const HarmonicSums& h, Double2 s) noexcept
{
    state.silk[0].process (h.h2, s);
    state.silk[1].process (h.h3, s);
    state.silk[2].process (h.h4, s);
    state.silk[3].process (h.h5, s);
}

// While a mode switch fades both generators run and their sums blend. Kept
// out of line: it runs for a few milliseconds per switch, and the steady
// modes stay compact without it.
[[gnu::noinline]] HarmonicSums blendedHarmonics (HarmonicState& state, Double2 x, const CrossoverBands& bandSignals,
                                                 Double2 fullAmplitude, bool sharedEnvelope, Double2 c, Double2 s,
                                                 const ShaperControls& controls) noexcept
{
    const auto& w = controls.weights;
    const double share = controls.antiImdShare;
    const auto full = fullBandHarmonics (state, x, fullAmplitude, sharedEnvelope, c, w);
    const auto bands = antiImdHarmonics (state, bandSignals, fullAmplitude, c, s, w);
    HarmonicSums h;
    h.h2 = full.h2 + (bands.h2 - full.h2) * share;
    h.h3 = full.h3 + (bands.h3 - full.h3) * share;
    h.h4 = full.h4 + (bands.h4 - full.h4) * share;
    h.h5 = full.h5 + (bands.h5 - full.h5) * share;
    return h;
}
} // namespace

ShaperOutput processSample (Double2 x, HarmonicState& state, const ShaperControls& controls) noexcept
{
    const Double2 c = controls.envCoeff;
    const double share = controls.antiImdShare;

    // The full-band generator follows the same signal with the same smoother
    // as the full-band envelope; once their memories agree (always, unless
    // the Anti-IMD mode ran in between) one envelope serves both.
    const bool sharedEnvelope = share < 1.0 && allLanesEqual (state.bands[0].env1, state.fullEnv1)
                                && allLanesEqual (state.bands[0].env2, state.fullEnv2);

    const Double2 fullAmplitude = followEnvelope (x, state.fullEnv1, state.fullEnv2, c);
    const auto bandSignals = state.crossover.process (x);
    const auto& w = controls.weights;
    const Double2 s = controls.silkCoeff;

    HarmonicSums h;
    if (share <= 0.0)
    {
        h = fullBandHarmonics (state, x, fullAmplitude, sharedEnvelope, c, w);

        // The silk memories follow the unfiltered sums, so entering the
        // Anti-IMD mode finds them close to the current harmonics.
        followWithSilk (state, h, s);
    }
    else if (share >= 1.0)
    {
        h = antiImdHarmonics (state, bandSignals, fullAmplitude, c, s, w);
    }
    else
    {
        h = blendedHarmonics (state, x, bandSignals, fullAmplitude, sharedEnvelope, c, s, controls);
    }

    const double g = controls.gainCompensation;
    const double m = controls.mix;
    const double gm = g * m;
    const Double2 wet = softLimitLanes ((h.h2 + h.h3 + h.h4 + h.h5 + x) * g);

    ShaperOutput out;
    out.output = (wet - x) * m + x;
    out.fundamental = (1.0 - m + gm) * x;
    out.parts = { gm * h.h2, gm * h.h3, gm * h.h4, gm * h.h5 };
    return out;
}

} // namespace orvalis
