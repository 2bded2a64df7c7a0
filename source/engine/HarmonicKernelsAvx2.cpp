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

// The two slots of a twin section are adjacent and aligned; other pairs of
// neighbours (the silk filters) need not be aligned.
inline const double* address (const Double2& d) noexcept { return reinterpret_cast<const double*> (&d.v); }
inline double* address (Double2& d) noexcept { return reinterpret_cast<double*> (&d.v); }
inline Quad load (const Double2 (&twin)[2]) noexcept { return _mm256_load_pd (address (twin[0])); }
inline void store (Double2 (&twin)[2], Quad q) noexcept { _mm256_store_pd (address (twin[0]), q); }
inline Quad loadUnaligned (const Double2& first) noexcept { return _mm256_loadu_pd (address (first)); }
inline void storeUnaligned (Double2& first, Quad q) noexcept { _mm256_storeu_pd (address (first), q); }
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
inline int lanesAbove (Quad a, double b) noexcept
{
    return _mm256_movemask_pd (_mm256_cmp_pd (a, broadcast (b), _CMP_GT_OQ));
}
inline Quad selectAbove (Quad a, double b, Quad whenAbove, Quad otherwise) noexcept
{
    return _mm256_blendv_pd (otherwise, whenAbove, _mm256_cmp_pd (a, broadcast (b), _CMP_GT_OQ));
}

// tanh of z >= 0 with the same reduction and polynomial as the 2-wide lanes.
inline Quad tanhNonNegative (Quad z) noexcept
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
    const __m256i exponent = _mm256_add_epi64 (_mm256_sub_epi64 (_mm256_castpd_si256 (shifted), magicBits),
                                               _mm256_set1_epi64x (1023));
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

inline Quad preClip (Quad u) noexcept { return shoulder (u, preClipKnee, preClipRange); }

// Both chains of a half-band stage at once: A in the low, B in the high half.
template <std::size_t N> Quad runChains (HalfbandStage<N>& stage, Quad v) noexcept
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

struct Harmonics
{
    Quad h2, h3, h4, h5;
};

// The DC blockers of the even orders of two band generators, one per half.
struct DcMemories
{
    Quad in2, out2, in4, out4;

    static DcMemories of (const BandGenerator& low, const BandGenerator& high) noexcept
    {
        return { gather (low.dcIn2, high.dcIn2), gather (low.dcOut2, high.dcOut2), gather (low.dcIn4, high.dcIn4),
                 gather (low.dcOut4, high.dcOut4) };
    }

    // Blocks the DC of the even orders. They run even at zero weight, so a
    // removed even harmonic decays instead of stopping.
    void step (Harmonics& h, Quad pole, Quad gain) noexcept
    {
        out2 = (h.h2 - in2) * gain + pole * out2;
        in2 = h.h2;
        h.h2 = out2;
        out4 = (h.h4 - in4) * gain + pole * out4;
        in4 = h.h4;
        h.h4 = out4;
    }

    void storeLow (BandGenerator& b) const noexcept
    {
        b.dcIn2.v = lowHalf (in2);
        b.dcOut2.v = lowHalf (out2);
        b.dcIn4.v = lowHalf (in4);
        b.dcOut4.v = lowHalf (out4);
    }

    void storeHigh (BandGenerator& b) const noexcept
    {
        b.dcIn2.v = highHalf (in2);
        b.dcOut2.v = highHalf (out2);
        b.dcIn4.v = highHalf (in4);
        b.dcOut4.v = highHalf (out4);
    }
};

// The weights of two samples, one per half.
struct PairWeights
{
    Quad w2, w3, w4, w5;
};

inline bool inUse (double w) noexcept { return w > weightThreshold; }
inline bool inUse (Quad w) noexcept { return lanesAbove (w, weightThreshold) != 0; }

// Two band generators side by side, before their DC blockers. A weight at or
// below the threshold gives no harmonic; a pair of weights comes with such a
// weight already set to zero.
template <typename Weights>
inline Harmonics rawHarmonics (Quad x, Quad e, Quad faded, Quad inverseDivisor, Quad inverseFullAmplitude,
                               const Weights& w) noexcept
{
    const Quad u = preClip (x * faded * inverseDivisor);
    const Quad bandWeight = minOf (4.0 * e * inverseFullAmplitude, broadcast (1.0));

    // The middle factor e / (e + fade) fades the harmonics out below about
    // -80 dBFS.
    const Quad amp = e * (e * e * inverseDivisor) * (bandWeight * bandWeight);
    const Quad u2 = u * u;

    const Quad zero = _mm256_setzero_pd();
    Harmonics h;
    h.h2 = inUse (w.w2) ? 2.0 * u2 * w.w2 * amp : zero;
    h.h3 = inUse (w.w3) ? (3.0 * u - 4.0 * u2 * u) * w.w3 * amp : zero;
    h.h4 = inUse (w.w4) ? (8.0 * u2 * u2 - 8.0 * u2) * w.w4 * amp : zero;
    h.h5 = inUse (w.w5) ? (16.0 * u2 * u2 * u - 20.0 * u2 * u + 5.0 * u) * w.w5 * amp : zero;
    return h;
}

inline bool bothLanesEqual (const Double2& a, const Double2& b) noexcept
{
    return _mm_movemask_pd (_mm_cmpeq_pd (a.v, b.v)) == 3;
}

// The steady modes run here; a mode blend, and a full-band generator whose
// envelope has left the shared one, take the 2-wide path.
inline bool runsSteady (const HarmonicState& state, const ShaperControls& controls) noexcept
{
    const double share = controls.antiImdShare;
    return share >= 1.0
           || (share <= 0.0 && bothLanesEqual (state.bands[0].env1, state.fullEnv1)
               && bothLanesEqual (state.bands[0].env2, state.fullEnv2));
}

// N consecutive samples of a channel pair through the harmonic stage of the
// Anti-IMD or the full-band mode, stage by stage: the recursive filters step
// through the samples one after the other, and the work between them, which
// dominates, is independent from one sample to the next, so the processor
// overlaps it. Each sample has its own controls; the rate's coefficients and
// the mode are those of the first. partPairs receives each sample's
// fundamental and four harmonics for the analysis, two samples per register
// (with an odd N, the last register holds its sample twice).
template <bool antiImd, std::size_t N>
[[gnu::always_inline]] inline void harmonicStageOf (const Half (&x)[N], HarmonicState& state,
                                                    const ShaperControls* const (&controlsAt)[N], Half (&y)[N],
                                                    Quad (&partPairs)[(N + 1) / 2][5]) noexcept
{
    const ShaperControls& controls = *controlsAt[0];

    // Copies the compiler can keep apart from the filter memories it writes.
    struct SampleControls
    {
        HarmonicWeights weights;
        double gainCompensation, mix;
    };
    SampleControls sampleControls[N];
    for (std::size_t k = 0; k < N; ++k)
        sampleControls[k] = { controlsAt[k]->weights, controlsAt[k]->gainCompensation, controlsAt[k]->mix };

    auto& xo = state.crossover;
    auto& bands = state.bands;
    const Quad c = broadcast (controls.envCoeff);
    const Quad zero = _mm256_setzero_pd();

    // The crossover and the envelopes. Low and mid bands share a register,
    // the high band and the full band the other.
    Quad lowMid[N], highFull[N], lowerEnv[N], upperEnv[N];
    {
        Quad l1 = gather (bands[1].env1, bands[2].env1);
        Quad l2 = gather (bands[1].env2, bands[2].env2);
        Quad u1 = gather (bands[3].env1, state.fullEnv1);
        Quad u2 = gather (bands[3].env2, state.fullEnv2);
        for (std::size_t k = 0; k < N; ++k)
        {
            const Quad lowRest = runTwin (xo.lowSplit2, runTwin (xo.lowSplit1, twice (x[k])));
            const Half top = runBiquad (xo.topLp, highHalf (lowRest));
            const Quad midHigh = runTwin (xo.midSplit2, runTwin (xo.midSplit1, twice (top)));
            lowMid[k] = join (lowHalf (lowRest), lowHalf (midHigh));
            highFull[k] = join (highHalf (midHigh), x[k]);
            if constexpr (antiImd)
            {
                l1 = l1 + (lowMid[k] * lowMid[k] - l1) * c;
                l2 = l2 + (l1 - l2) * c;
                lowerEnv[k] = l2;
            }
            Quad upperIn = twice (x[k]);
            if constexpr (antiImd)
                upperIn = highFull[k];
            u1 = u1 + (upperIn * upperIn - u1) * c;
            u2 = u2 + (u1 - u2) * c;
            upperEnv[k] = u2;
        }
        if constexpr (antiImd)
        {
            scatter (l1, bands[1].env1, bands[2].env1);
            scatter (l2, bands[1].env2, bands[2].env2);
            scatter (u1, bands[3].env1, state.fullEnv1);
            scatter (u2, bands[3].env2, state.fullEnv2);
        }
        else
        {
            // The full-band generator's envelope is the full-band envelope.
            state.fullEnv1.v = state.bands[0].env1.v = highHalf (u1);
            state.fullEnv2.v = state.bands[0].env2.v = highHalf (u2);
        }
    }

    const auto level = [] (Quad env2)
    { return maxOf (_mm256_sqrt_pd (2.0 * maxOf (env2, broadcast (0.0))), broadcast (envelopeFloor)); };
    const Quad pole = broadcast (bands[0].dcPole);
    const Quad gain = broadcast (bands[0].dcGain);
    const Quad s = broadcast (controls.silkCoeff);
    Quad silk23 = loadUnaligned (state.silk[0].memory);
    Quad silk45 = loadUnaligned (state.silk[2].memory);
    Half h2[N], h3[N], h4[N], h5[N];

    if constexpr (antiImd)
    {
        // The harmonics before their DC blockers, sample by sample
        // independent.
        Harmonics lower[N], upper[N];
        for (std::size_t k = 0; k < N; ++k)
        {
            const Quad eUpper = level (upperEnv[k]);
            const Quad fadedUpper = eUpper + lowLevelFade;
            const Quad eLower = level (lowerEnv[k]);
            const Quad fadedLower = eLower + lowLevelFade;

            // The high half of the upper register divides by the full-band
            // amplitude itself.
            const Quad inverseLower = 1.0 / (eLower * fadedLower);
            const Quad inverseUpper = 1.0 / _mm256_blend_pd (eUpper * fadedUpper, eUpper, 0b1100);
            const Quad inverseFull = _mm256_permute2f128_pd (inverseUpper, inverseUpper, 0x11);
            const auto& w = sampleControls[k].weights;
            lower[k] = rawHarmonics (lowMid[k], eLower, fadedLower, inverseLower, inverseFull, w);
            const Quad highOnly = _mm256_blend_pd (highFull[k], zero, 0b1100);
            upper[k] = rawHarmonics (highOnly, eUpper, fadedUpper, inverseUpper, inverseFull, w);
        }

        // DC blockers and the silk filters, sample by sample in turn. The
        // silk filters of the 2nd and 3rd orders share a register, the 4th
        // and 5th the other.
        auto lowerDc = DcMemories::of (bands[1], bands[2]);
        auto upperDc = DcMemories::of (bands[3], bands[3]);
        for (std::size_t k = 0; k < N; ++k)
        {
            lowerDc.step (lower[k], pole, gain);
            upperDc.step (upper[k], pole, gain);
            const auto sum = [] (Quad l, Quad u) { return lowHalf (l) + highHalf (l) + lowHalf (u); };
            silk23 = silk23 + (join (sum (lower[k].h2, upper[k].h2), sum (lower[k].h3, upper[k].h3)) - silk23) * s;
            silk45 = silk45 + (join (sum (lower[k].h4, upper[k].h4), sum (lower[k].h5, upper[k].h5)) - silk45) * s;
            h2[k] = lowHalf (silk23);
            h3[k] = highHalf (silk23);
            h4[k] = lowHalf (silk45);
            h5[k] = highHalf (silk45);
        }
        lowerDc.storeLow (bands[1]);
        lowerDc.storeHigh (bands[2]);
        upperDc.storeLow (bands[3]);
    }
    else
    {
        // One generator: two samples per register, each pair with its own
        // pair of weights.
        constexpr std::size_t pairs = (N + 1) / 2;
        Harmonics raw[pairs];
        const auto weightsOf = [&sampleControls] (std::size_t k, std::size_t next)
        {
            const auto pair = [] (double a, double b)
            { return join (_mm_set1_pd (inUse (a) ? a : 0.0), _mm_set1_pd (inUse (b) ? b : 0.0)); };
            const auto& a = sampleControls[k].weights;
            const auto& b = sampleControls[next].weights;
            return PairWeights { pair (a.w2, b.w2), pair (a.w3, b.w3), pair (a.w4, b.w4), pair (a.w5, b.w5) };
        };
        for (std::size_t k = 0; k < N; k += 2)
        {
            const std::size_t next = k + 1 < N ? k + 1 : k;
            const Quad e = level (join (highHalf (upperEnv[k]), highHalf (upperEnv[next])));
            const Quad faded = e + lowLevelFade;
            const Quad inverseDivisor = 1.0 / (e * faded);
            const Quad in = join (x[k], x[next]);
            raw[k / 2] = rawHarmonics (in, e, faded, inverseDivisor, inverseDivisor * faded, weightsOf (k, next));
        }

        // DC blockers, and the silk memories following the unfiltered sums,
        // so entering the Anti-IMD mode finds them close to the current
        // harmonics.
        auto& dc = bands[0];
        Half in2 = dc.dcIn2.v, out2 = dc.dcOut2.v, in4 = dc.dcIn4.v, out4 = dc.dcOut4.v;
        const Half pole2 = lowHalf (pole), gain2 = lowHalf (gain);
        for (std::size_t k = 0; k < N; ++k)
        {
            const auto& r = raw[k / 2];
            const auto half = [k] (Quad q) { return k % 2 == 0 ? lowHalf (q) : highHalf (q); };
            const Half raw2 = half (r.h2), raw4 = half (r.h4);
            out2 = (raw2 - in2) * gain2 + pole2 * out2;
            in2 = raw2;
            out4 = (raw4 - in4) * gain2 + pole2 * out4;
            in4 = raw4;
            h2[k] = out2;
            h3[k] = half (r.h3);
            h4[k] = out4;
            h5[k] = half (r.h5);
            silk23 = silk23 + (join (h2[k], h3[k]) - silk23) * s;
            silk45 = silk45 + (join (h4[k], h5[k]) - silk45) * s;
        }
        dc.dcIn2.v = in2;
        dc.dcOut2.v = out2;
        dc.dcIn4.v = in4;
        dc.dcOut4.v = out4;
    }
    storeUnaligned (state.silk[0].memory, silk23);
    storeUnaligned (state.silk[2].memory, silk45);

    // The ceiling and the mix, two samples per register.
    for (std::size_t k = 0; k < N; k += 2)
    {
        const std::size_t next = k + 1 < N ? k + 1 : k;
        const auto pairOf = [k, next] (const Half (&v)[N]) { return join (v[k], v[next]); };
        const auto controlPair = [&sampleControls, k, next] (double SampleControls::*member)
        { return join (_mm_set1_pd (sampleControls[k].*member), _mm_set1_pd (sampleControls[next].*member)); };
        const Quad g = controlPair (&SampleControls::gainCompensation);
        const Quad m = controlPair (&SampleControls::mix);
        const Quad gm = g * m;
        const Quad in = pairOf (x);
        const Quad h22 = pairOf (h2), h33 = pairOf (h3), h44 = pairOf (h4), h55 = pairOf (h5);
        const Quad wet = shoulder ((((h22 + h33) + h44) + h55 + in) * g, softLimitKnee, 1.0 - softLimitKnee);
        const Quad out = (wet - in) * m + in;
        y[k] = lowHalf (out);
        if (next != k)
            y[next] = highHalf (out);
        auto& partPair = partPairs[k / 2];
        partPair[0] = (1.0 - m + gm) * in;
        partPair[1] = gm * h22;
        partPair[2] = gm * h33;
        partPair[3] = gm * h44;
        partPair[4] = gm * h55;
    }
}

template <std::size_t N>
[[gnu::always_inline]] inline void harmonicStage (const Half (&x)[N], HarmonicState& state,
                                                  const ShaperControls* const (&controlsAt)[N], Half (&y)[N],
                                                  Quad (&partPairs)[(N + 1) / 2][5]) noexcept
{
    if (controlsAt[0]->antiImdShare >= 1.0)
        harmonicStageOf<true> (x, state, controlsAt, y, partPairs);
    else
        harmonicStageOf<false> (x, state, controlsAt, y, partPairs);
}

Double2 runPlain (HarmonicState& state, Double2 x, const ShaperControls& controls, Double2 (&parts)[5]) noexcept
{
    if (! runsSteady (state, controls))
        return sse2::kernels.runPlain (state, x, controls, parts);

    const Half in[1] = { x.v };
    const ShaperControls* const controlsAt[1] = { &controls };
    Half out[1];
    Quad partPairs[1][5];
    harmonicStage (in, state, controlsAt, out, partPairs);
    for (int k = 0; k < 5; ++k)
        parts[k].v = lowHalf (partPairs[0][k]);
    return Double2 (out[0]);
}

void runPlainSamples (HarmonicState& state, const Double2* x, const ShaperControls* controls, int count, Double2* y,
                      Double2 (*parts)[5]) noexcept
{
    if (count != 4 || ! runsSteady (state, controls[0]))
    {
        for (int j = 0; j < count; ++j)
            y[j] = runPlain (state, x[j], controls[j], parts[j]);
        return;
    }

    const Half in[4] = { x[0].v, x[1].v, x[2].v, x[3].v };
    const ShaperControls* const controlsAt[4] = { &controls[0], &controls[1], &controls[2], &controls[3] };
    Half out[4];
    Quad partPairs[2][5];
    harmonicStage (in, state, controlsAt, out, partPairs);
    for (int j = 0; j < 4; ++j)
    {
        y[j].v = out[j];
        for (int k = 0; k < 5; ++k)
            parts[j][k].v = j % 2 == 0 ? lowHalf (partPairs[j / 2][k]) : highHalf (partPairs[j / 2][k]);
    }
}

Double2 runOversampled (Oversampler4x& os, HarmonicState& state, Double2 x, const ShaperControls& controls,
                        Double2 (&parts)[5]) noexcept
{
    if (! runsSteady (state, controls))
        return sse2::kernels.runOversampled (os, state, x, controls, parts);

    // Interpolation: stage 1 gives the earlier (chain A) and the later
    // (chain B) 2x sample; stage 2 splits each of them the same way.
    const Quad twoX = runChains (os.up1, twice (x.v));
    const Quad first = runChains (os.up2, twice (lowHalf (twoX)));
    const Quad second = runChains (os.up2, twice (highHalf (twoX)));
    const Half up[4] = { lowHalf (first), highHalf (first), lowHalf (second), highHalf (second) };

    const ShaperControls* const controlsAt[4] = { &controls, &controls, &controls, &controls };
    Half down[4];
    Quad partPairs[2][5];
    harmonicStage (up, state, controlsAt, down, partPairs);
    for (int k = 0; k < 5; ++k)
    {
        const Quad sum = partPairs[0][k] + partPairs[1][k];
        parts[k].v = (lowHalf (sum) + highHalf (sum)) * _mm_set1_pd (0.25);
    }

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
const HarmonicKernels kernels { runPlain, runPlainSamples, runOversampled };
}

} // namespace orvalis
