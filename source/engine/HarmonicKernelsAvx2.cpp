// Built with AVX2 and FMA; only reached after the run-time check in
// HarmonicKernels.cpp. Everything here has internal linkage and works on raw
// registers: an inline function shared with the other files, compiled here
// as well, could otherwise be the copy the linker keeps for all of them.
#include "HarmonicKernels.h"

#include <immintrin.h>

namespace orvalis
{

namespace
{
using Half = __m128d;
using Quad = __m256d;

// A register holds a channel pair in its low half and another in its high half.
inline Quad join (Half low, Half high) noexcept { return _mm256_set_m128d (high, low); }
inline Quad twice (Half h) noexcept { return _mm256_set_m128d (h, h); }
inline Half lowHalf (Quad q) noexcept { return _mm256_castpd256_pd128 (q); }
inline Half highHalf (Quad q) noexcept { return _mm256_extractf128_pd (q, 1); }
inline Quad broadcast (double v) noexcept { return _mm256_set1_pd (v); }

inline Quad load (const Double2 (&twin)[2]) noexcept { return _mm256_load_pd (reinterpret_cast<const double*> (&twin[0].v)); }
inline void store (Double2 (&twin)[2], Quad q) noexcept { _mm256_store_pd (reinterpret_cast<double*> (&twin[0].v), q); }
inline Quad loadUnaligned (const Double2* first) noexcept { return _mm256_loadu_pd (reinterpret_cast<const double*> (&first->v)); }
inline void storeUnaligned (Double2* first, Quad q) noexcept { _mm256_storeu_pd (reinterpret_cast<double*> (&first->v), q); }
inline Quad gather (const Double2& low, const Double2& high) noexcept { return join (low.v, high.v); }

inline void scatter (Quad q, Double2& low, Double2& high) noexcept
{
    low.v = lowHalf (q);
    high.v = highHalf (q);
}

// Operand order as in the 2-wide lanes, so NaN handling matches too.
inline Quad maxOf (Quad a, Quad b) noexcept { return _mm256_max_pd (b, a); }
inline Quad minOf (Quad a, Quad b) noexcept { return _mm256_min_pd (b, a); }
inline Quad absOf (Quad a) noexcept { return _mm256_andnot_pd (broadcast (-0.0), a); }
inline Quad copySignOf (Quad magnitude, Quad sign) noexcept
{
    const Quad bit = broadcast (-0.0);
    return _mm256_or_pd (_mm256_andnot_pd (bit, magnitude), _mm256_and_pd (bit, sign));
}
inline int lanesAbove (Quad a, double b) noexcept { return _mm256_movemask_pd (_mm256_cmp_pd (a, broadcast (b), _CMP_GT_OQ)); }
inline Quad selectAbove (Quad a, double b, Quad whenAbove, Quad otherwise) noexcept
{
    return _mm256_blendv_pd (otherwise, whenAbove, _mm256_cmp_pd (a, broadcast (b), _CMP_GT_OQ));
}

// tanh of z >= 0 with the same reduction and polynomial as the 2-wide lanes.
Quad tanhNonNegative (Quad z) noexcept
{
    const Quad y = 2.0 * minOf (maxOf (z, broadcast (0.0)), broadcast (20.0));
    constexpr double roundingMagic = 6755399441055744.0;
    const Quad shifted = y * 1.4426950408889634 + roundingMagic;
    const Quad k = shifted - roundingMagic;
    const Quad r = (y - k * 0.6931471803691238) - k * 1.9082149292705877e-10;

    const Quad r2 = r * r;
    const Quad r4 = r2 * r2;
    const Quad r8 = r4 * r4;
    const Quad q0 = 1.0 + r;
    const Quad q1 = 0.5 + r * (1.0 / 6.0);
    const Quad q2 = 1.0 / 24.0 + r * (1.0 / 120.0);
    const Quad q3 = 1.0 / 720.0 + r * (1.0 / 5040.0);
    const Quad q4 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
    const Quad q5 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
    const Quad q6 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
    const Quad s0 = q0 + q1 * r2;
    const Quad s1 = q2 + q3 * r2;
    const Quad s2 = q4 + q5 * r2;
    const Quad p = (s0 + s1 * r4) + (s2 + q6 * r4) * r8;

    const __m256i magicBits = _mm256_castpd_si256 (broadcast (roundingMagic));
    const __m256i exponent = _mm256_add_epi64 (_mm256_sub_epi64 (_mm256_castpd_si256 (shifted), magicBits), _mm256_set1_epi64x (1023));
    const Quad scale = _mm256_castsi256_pd (_mm256_slli_epi64 (exponent, 52));

    const Quad e = p * scale;
    return (e - 1.0) / (e + 1.0);
}

// Identity up to the knee, then the tanh shoulder: the soft limit and the
// pre-clip share this form with different knees and ranges.
inline Quad shoulder (Quad x, double knee, double range) noexcept
{
    const Quad magnitude = absOf (x);
    if (lanesAbove (magnitude, knee) == 0)
        return x;
    const Quad limited = knee + range * tanhNonNegative ((magnitude - knee) * (1.0 / range));
    return selectAbove (magnitude, knee, copySignOf (limited, x), x);
}

inline Quad preClip (Quad u) noexcept { return shoulder (u, 0.992, 0.06); }

// Both chains of a half-band stage at once: A in the low, B in the high half.
template <std::size_t N>
Quad runChains (HalfbandStage<N>& stage, Quad v) noexcept
{
    for (auto& s : stage.sections)
    {
        const Quad y = load (s.c) * (v - load (s.y1)) + load (s.x1);
        store (s.x1, v);
        store (s.y1, y);
        v = y;
    }
    return v;
}

inline Quad runTwin (TwinBiquad& f, Quad x) noexcept
{
    const Quad y = load (f.b0) * x + load (f.z1);
    store (f.z1, load (f.b1) * x - load (f.a1) * y + load (f.z2));
    store (f.z2, load (f.b2) * x - load (f.a2) * y);
    return y;
}

inline Half runBiquad (BiquadPair& f, Half x) noexcept
{
    const Half y = f.b0.v * x + f.z1.v;
    f.z1.v = f.b1.v * x - f.a1.v * y + f.z2.v;
    f.z2.v = f.b2.v * x - f.a2.v * y;
    return y;
}

constexpr double envelopeFloor = 1e-6;
constexpr double weightThreshold = 1e-7;
constexpr double lowLevelFade = 0.0001;

// Two envelope followers; the memories are read and written by the caller.
inline Quad followEnvelopes (Quad x, Quad& env1, Quad& env2, Quad c) noexcept
{
    env1 = env1 + (x * x - env1) * c;
    env2 = env2 + (env1 - env2) * c;
    return maxOf (_mm256_sqrt_pd (2.0 * maxOf (env2, broadcast (0.0))), broadcast (envelopeFloor));
}

struct Harmonics
{
    Quad h2, h3, h4, h5;
};

// Two band generators, one per half. A null band is an unused half: its DC
// blockers start from zero and are not written back.
Harmonics generateHarmonics (BandGenerator* lowBand, BandGenerator* highBand, Quad x, Quad e, Quad faded, Quad inverseDivisor,
                             Quad inverseFullAmplitude, const HarmonicWeights& w) noexcept
{
    const Quad u = preClip (x * faded * inverseDivisor);
    const Quad bandWeight = minOf (4.0 * e * inverseFullAmplitude, broadcast (1.0));
    const Quad amp = e * (e * e * inverseDivisor) * (bandWeight * bandWeight);
    const Quad u2 = u * u;

    const Quad zero = _mm256_setzero_pd();
    const Quad raw2 = w.w2 > weightThreshold ? 2.0 * u2 * w.w2 * amp : zero;
    const Quad raw4 = w.w4 > weightThreshold ? (8.0 * u2 * u2 - 8.0 * u2) * w.w4 * amp : zero;

    const Double2 none;
    const auto field = [&none] (BandGenerator* b, Double2 BandGenerator::*member) -> const Double2& {
        return b != nullptr ? b->*member : none;
    };
    const auto pair = [&field, lowBand, highBand] (Double2 BandGenerator::*member) {
        return gather (field (lowBand, member), field (highBand, member));
    };
    const auto put = [lowBand, highBand] (Double2 BandGenerator::*member, Quad q) {
        if (lowBand != nullptr)
            lowBand->*member = Double2 (lowHalf (q));
        if (highBand != nullptr)
            highBand->*member = Double2 (highHalf (q));
    };
    const BandGenerator& designed = lowBand != nullptr ? *lowBand : *highBand;
    const Quad pole = broadcast (designed.dcPole);
    const Quad gain = broadcast (designed.dcGain);

    // The DC blockers run even at zero weight, so a removed even harmonic
    // decays instead of stopping.
    const Quad out2 = (raw2 - pair (&BandGenerator::dcIn2)) * gain + pole * pair (&BandGenerator::dcOut2);
    const Quad out4 = (raw4 - pair (&BandGenerator::dcIn4)) * gain + pole * pair (&BandGenerator::dcOut4);
    put (&BandGenerator::dcIn2, raw2);
    put (&BandGenerator::dcOut2, out2);
    put (&BandGenerator::dcIn4, raw4);
    put (&BandGenerator::dcOut4, out4);

    Harmonics h;
    h.h2 = out2;
    h.h3 = w.w3 > weightThreshold ? (3.0 * u - 4.0 * u2 * u) * w.w3 * amp : zero;
    h.h4 = out4;
    h.h5 = w.w5 > weightThreshold ? (16.0 * u2 * u2 * u - 20.0 * u2 * u + 5.0 * u) * w.w5 * amp : zero;
    return h;
}

struct SampleResult
{
    Half output, fundamental, h2, h3, h4, h5;
};

SampleResult fromShaper (const ShaperOutput& r) noexcept
{
    return { r.output.v, r.fundamental.v, r.parts.h2.v, r.parts.h3.v, r.parts.h4.v, r.parts.h5.v };
}

inline bool bothLanesEqual (const Double2& a, const Double2& b) noexcept
{
    return _mm_movemask_pd (_mm_cmpeq_pd (a.v, b.v)) == 3;
}

// The steady modes run here; a mode blend, and a full-band generator whose
// envelope has left the shared one, take the 2-wide path for those samples.
SampleResult harmonicSample (Half x, HarmonicState& state, const ShaperControls& controls) noexcept
{
    const double share = controls.antiImdShare;
    const bool antiImd = share >= 1.0;
    if (! antiImd
        && (share > 0.0 || ! bothLanesEqual (state.bands[0].env1, state.fullEnv1) || ! bothLanesEqual (state.bands[0].env2, state.fullEnv2)))
        return fromShaper (orvalis::processSample (Double2 (x), state, controls));

    // The crossover: both sides of each split at once.
    auto& xo = state.crossover;
    const Quad lowRest = runTwin (xo.lowSplit2, runTwin (xo.lowSplit1, twice (x)));
    const Half top = runBiquad (xo.topLp, highHalf (lowRest));
    const Quad midHigh = runTwin (xo.midSplit2, runTwin (xo.midSplit1, twice (top)));

    // Envelopes: low and mid bands in one register, high band and full band
    // in the other.
    const Quad c = broadcast (controls.envCoeff);
    auto& bands = state.bands;
    const Quad zero = _mm256_setzero_pd();
    Quad e1 = gather (bands[3].env1, state.fullEnv1);
    Quad e2 = gather (bands[3].env2, state.fullEnv2);
    const Quad upperIn = join (highHalf (midHigh), x);
    const Quad eUpper = followEnvelopes (upperIn, e1, e2, c);
    const Quad fadedUpper = eUpper + lowLevelFade;
    const Quad divisorUpper = eUpper * fadedUpper;
    const auto& w = controls.weights;

    Harmonics h;
    if (antiImd)
    {
        scatter (e1, bands[3].env1, state.fullEnv1);
        scatter (e2, bands[3].env2, state.fullEnv2);

        const Quad lowerIn = join (lowHalf (lowRest), lowHalf (midHigh));
        Quad l1 = gather (bands[1].env1, bands[2].env1);
        Quad l2 = gather (bands[1].env2, bands[2].env2);
        const Quad eLower = followEnvelopes (lowerIn, l1, l2, c);
        scatter (l1, bands[1].env1, bands[2].env1);
        scatter (l2, bands[1].env2, bands[2].env2);
        const Quad fadedLower = eLower + lowLevelFade;

        // The high half of the upper register divides by the full-band
        // amplitude itself.
        const Quad inverseLower = 1.0 / (eLower * fadedLower);
        const Quad inverseUpper = 1.0 / _mm256_blend_pd (divisorUpper, eUpper, 0b1100);
        const Quad inverseFull = _mm256_permute2f128_pd (inverseUpper, inverseUpper, 0x11);

        const auto lower = generateHarmonics (&bands[1], &bands[2], lowerIn, eLower, fadedLower, inverseLower, inverseFull, w);
        const auto upper = generateHarmonics (&bands[3], nullptr, join (highHalf (midHigh), lowHalf (zero)), eUpper,
                                              fadedUpper, inverseUpper, inverseFull, w);
        const auto sum = [] (Quad l, Quad u) { return lowHalf (l) + highHalf (l) + lowHalf (u); };

        // Silk filters of the 2nd and 3rd orders in one register, the 4th and
        // 5th in the other.
        const Quad s = broadcast (controls.silkCoeff);
        Quad silk23 = loadUnaligned (&state.silk[0].memory);
        Quad silk45 = loadUnaligned (&state.silk[2].memory);
        silk23 = silk23 + (join (sum (lower.h2, upper.h2), sum (lower.h3, upper.h3)) - silk23) * s;
        silk45 = silk45 + (join (sum (lower.h4, upper.h4), sum (lower.h5, upper.h5)) - silk45) * s;
        storeUnaligned (&state.silk[0].memory, silk23);
        storeUnaligned (&state.silk[2].memory, silk45);
        h = { silk23, twice (highHalf (silk23)), silk45, twice (highHalf (silk45)) };
    }
    else
    {
        // Only the full band is used: its envelope is shared with the
        // full-band generator, whose memories follow it.
        state.fullEnv1.v = highHalf (e1);
        state.fullEnv2.v = highHalf (e2);
        state.bands[0].env1 = state.fullEnv1;
        state.bands[0].env2 = state.fullEnv2;

        const Quad inverseDivisor = 1.0 / divisorUpper;
        const Quad inverseFull = inverseDivisor * fadedUpper;
        const auto full = generateHarmonics (nullptr, &bands[0], join (lowHalf (zero), x), eUpper, fadedUpper, inverseDivisor,
                                             inverseFull, w);

        // The silk memories follow the unfiltered sums, so entering the
        // Anti-IMD mode finds them close to the current harmonics.
        const Quad s = broadcast (controls.silkCoeff);
        const Quad sums23 = join (highHalf (full.h2), highHalf (full.h3));
        const Quad sums45 = join (highHalf (full.h4), highHalf (full.h5));
        const Quad silk23 = loadUnaligned (&state.silk[0].memory);
        const Quad silk45 = loadUnaligned (&state.silk[2].memory);
        storeUnaligned (&state.silk[0].memory, silk23 + (sums23 - silk23) * s);
        storeUnaligned (&state.silk[2].memory, silk45 + (sums45 - silk45) * s);
        h = { twice (highHalf (full.h2)), twice (highHalf (full.h3)), twice (highHalf (full.h4)), twice (highHalf (full.h5)) };
    }

    const double g = controls.gainCompensation;
    const double m = controls.mix;
    const double gm = g * m;
    const Half h2 = lowHalf (h.h2), h3 = lowHalf (h.h3), h4 = lowHalf (h.h4), h5 = lowHalf (h.h5);
    const Quad wet = shoulder (twice ((h2 + h3 + h4 + h5 + x) * _mm_set1_pd (g)), softLimitKnee, 1.0 - softLimitKnee);

    SampleResult out;
    out.output = (lowHalf (wet) - x) * _mm_set1_pd (m) + x;
    out.fundamental = _mm_set1_pd (1.0 - m + gm) * x;
    const Half scale = _mm_set1_pd (gm);
    out.h2 = scale * h2;
    out.h3 = scale * h3;
    out.h4 = scale * h4;
    out.h5 = scale * h5;
    return out;
}

Double2 runPlain (HarmonicState& state, Double2 x, const ShaperControls& controls, Double2 (&parts)[5]) noexcept
{
    const auto r = harmonicSample (x.v, state, controls);
    parts[0].v = r.fundamental;
    parts[1].v = r.h2;
    parts[2].v = r.h3;
    parts[3].v = r.h4;
    parts[4].v = r.h5;
    return Double2 (r.output);
}

Double2 runOversampled (Oversampler4x& os, HarmonicState& state, Double2 x, const ShaperControls& controls,
                        Double2 (&parts)[5]) noexcept
{
    // Interpolation: stage 1 gives the earlier (chain A) and the later
    // (chain B) 2x sample; stage 2 splits each of them the same way.
    const Quad twoX = runChains (os.up1, twice (x.v));
    const Quad first = runChains (os.up2, twice (lowHalf (twoX)));
    const Quad second = runChains (os.up2, twice (highHalf (twoX)));
    const Half up[4] = { lowHalf (first), highHalf (first), lowHalf (second), highHalf (second) };

    Half down[4];
    Half sums[5] = { _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd() };
    for (int k = 0; k < 4; ++k)
    {
        const auto r = harmonicSample (up[k], state, controls);
        down[k] = r.output;
        sums[0] += r.fundamental;
        sums[1] += r.h2;
        sums[2] += r.h3;
        sums[3] += r.h4;
        sums[4] += r.h5;
    }
    for (int k = 0; k < 5; ++k)
        parts[k].v = sums[k] * _mm_set1_pd (0.25);

    // Decimation: chain A takes the later, chain B the earlier sample of each
    // pair.
    const Quad pq0 = runChains (os.down2, join (down[1], down[0]));
    const Quad pq1 = runChains (os.down2, join (down[3], down[2]));
    const Half firstHalf = 0.5 * (lowHalf (pq0) + highHalf (pq0));
    const Half secondHalf = 0.5 * (lowHalf (pq1) + highHalf (pq1));
    const Quad pq = runChains (os.down1, join (secondHalf, firstHalf));
    return Double2 (0.5 * (lowHalf (pq) + highHalf (pq)));
}
} // namespace

namespace avx2
{
const HarmonicKernels kernels { runPlain, runOversampled };
}

} // namespace orvalis
