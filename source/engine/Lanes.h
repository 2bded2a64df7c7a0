#pragma once

// The engine's one portable vector layer: SSE2 on x86-64, NEON on 64-bit ARM.
// Both have two-lane double registers with the same IEEE operations, so the
// two builds compute the same bits as long as the compiler fuses no
// multiply-add (the library is built with -ffp-contract=off).
#if defined(__SSE2__) || defined(_M_X64)
#define ORVALIS_LANES_SSE2 1
#include <emmintrin.h>
#elif defined(__aarch64__) || defined(_M_ARM64)
#define ORVALIS_LANES_NEON 1
#include <arm_neon.h>
#else
#error "the engine needs SSE2 or 64-bit ARM NEON"
#endif

namespace orvalis
{

#if defined(ORVALIS_LANES_SSE2)

// Two doubles in one register: the engine runs a pair of channels (or a
// channel and an idle lane) through every stage at once. Each operation is the
// same IEEE operation as its scalar form, lane by lane.
struct Double2
{
    __m128d v;

    Double2() noexcept : v (_mm_setzero_pd()) {}
    explicit Double2 (__m128d value) noexcept : v (value) {}
    Double2 (double broadcast) noexcept : v (_mm_set1_pd (broadcast)) {} // NOLINT: implicit broadcast is the point

    static Double2 of (double lane0, double lane1) noexcept { return Double2 (_mm_set_pd (lane1, lane0)); }

    double lane0() const noexcept { return _mm_cvtsd_f64 (v); }
    double lane1() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
};

inline Double2 operator+ (Double2 a, Double2 b) noexcept { return Double2 (_mm_add_pd (a.v, b.v)); }
inline Double2 operator- (Double2 a, Double2 b) noexcept { return Double2 (_mm_sub_pd (a.v, b.v)); }
inline Double2 operator* (Double2 a, Double2 b) noexcept { return Double2 (_mm_mul_pd (a.v, b.v)); }
inline Double2 operator/ (Double2 a, Double2 b) noexcept { return Double2 (_mm_div_pd (a.v, b.v)); }
inline Double2& operator+= (Double2& a, Double2 b) noexcept { return a = a + b; }

inline Double2 sqrt (Double2 a) noexcept { return Double2 (_mm_sqrt_pd (a.v)); }

// Same results as std::max (a, b) and std::min (a, b) for ordered values.
inline Double2 max (Double2 a, Double2 b) noexcept { return Double2 (_mm_max_pd (b.v, a.v)); }
inline Double2 min (Double2 a, Double2 b) noexcept { return Double2 (_mm_min_pd (b.v, a.v)); }

inline Double2 abs (Double2 a) noexcept { return Double2 (_mm_andnot_pd (_mm_set1_pd (-0.0), a.v)); }

// Bit k set when lane k of a is greater than b.
inline int lanesAbove (Double2 a, Double2 b) noexcept { return _mm_movemask_pd (_mm_cmpgt_pd (a.v, b.v)); }

inline bool allLanesEqual (Double2 a, Double2 b) noexcept { return _mm_movemask_pd (_mm_cmpeq_pd (a.v, b.v)) == 3; }

// Lane by lane: whenAbove where a > b, otherwise otherwise.
inline Double2 selectAbove (Double2 a, Double2 b, Double2 whenAbove, Double2 otherwise) noexcept
{
    const __m128d above = _mm_cmpgt_pd (a.v, b.v);
    return Double2 (_mm_or_pd (_mm_and_pd (above, whenAbove.v), _mm_andnot_pd (above, otherwise.v)));
}

// The magnitude of a with the sign of b.
inline Double2 copySign (Double2 a, Double2 b) noexcept
{
    const __m128d sign = _mm_set1_pd (-0.0);
    return Double2 (_mm_or_pd (_mm_andnot_pd (sign, a.v), _mm_and_pd (sign, b.v)));
}

// 2^k for the integer k held in the low mantissa bits of k + magic, where
// magic is 1.5 * 2^52.
inline Double2 powerOfTwoFromRounded (Double2 shifted, double magic) noexcept
{
    const __m128i magicBits = _mm_castpd_si128 (_mm_set1_pd (magic));
    const __m128i exponent = _mm_add_epi64 (_mm_sub_epi64 (_mm_castpd_si128 (shifted.v), magicBits),
                                            _mm_set1_epi64x (1023));
    return Double2 (_mm_castsi128_pd (_mm_slli_epi64 (exponent, 52)));
}

inline void storeLanes (double (&lanes)[2], Double2 a) noexcept { _mm_storeu_pd (lanes, a.v); }
inline Double2 loadLanes (const double (&lanes)[2]) noexcept { return Double2 (_mm_loadu_pd (lanes)); }

// Four samples of two channels as four pairs (lane 0 from a, lane 1 from b).
inline void loadPairs (const float* a, const float* b, Double2 (&x)[4]) noexcept
{
    const __m128 left = _mm_loadu_ps (a);
    const __m128 right = _mm_loadu_ps (b);
    const __m128 low = _mm_unpacklo_ps (left, right);
    const __m128 high = _mm_unpackhi_ps (left, right);
    x[0] = Double2 (_mm_cvtps_pd (low));
    x[1] = Double2 (_mm_cvtps_pd (_mm_movehl_ps (low, low)));
    x[2] = Double2 (_mm_cvtps_pd (high));
    x[3] = Double2 (_mm_cvtps_pd (_mm_movehl_ps (high, high)));
}

// The other way, each value rounded to the nearest float.
inline void storePairs (const Double2 (&y)[4], float* a, float* b) noexcept
{
    const __m128 low = _mm_movelh_ps (_mm_cvtpd_ps (y[0].v), _mm_cvtpd_ps (y[1].v));
    const __m128 high = _mm_movelh_ps (_mm_cvtpd_ps (y[2].v), _mm_cvtpd_ps (y[3].v));
    _mm_storeu_ps (a, _mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0)));
    _mm_storeu_ps (b, _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1)));
}

// Lane by lane: x where a <= b, otherwise 0 (also where either is NaN).
inline Double2 keepWhereAtMost (Double2 x, Double2 a, Double2 b) noexcept
{
    return Double2 (_mm_and_pd (x.v, _mm_cmple_pd (a.v, b.v)));
}

// Lane by lane: 0 where a < b, otherwise x.
inline Double2 zeroWhereBelow (Double2 x, Double2 a, Double2 b) noexcept
{
    return Double2 (_mm_andnot_pd (_mm_cmplt_pd (a.v, b.v), x.v));
}

#elif defined(ORVALIS_LANES_NEON)

struct Double2
{
    float64x2_t v;

    Double2() noexcept : v (vdupq_n_f64 (0.0)) {}
    explicit Double2 (float64x2_t value) noexcept : v (value) {}
    Double2 (double broadcast) noexcept : v (vdupq_n_f64 (broadcast)) {} // NOLINT: implicit broadcast is the point

    static Double2 of (double lane0, double lane1) noexcept
    {
        return Double2 (vsetq_lane_f64 (lane1, vdupq_n_f64 (lane0), 1));
    }

    double lane0() const noexcept { return vgetq_lane_f64 (v, 0); }
    double lane1() const noexcept { return vgetq_lane_f64 (v, 1); }
};

inline Double2 operator+ (Double2 a, Double2 b) noexcept { return Double2 (vaddq_f64 (a.v, b.v)); }
inline Double2 operator- (Double2 a, Double2 b) noexcept { return Double2 (vsubq_f64 (a.v, b.v)); }
inline Double2 operator* (Double2 a, Double2 b) noexcept { return Double2 (vmulq_f64 (a.v, b.v)); }
inline Double2 operator/ (Double2 a, Double2 b) noexcept { return Double2 (vdivq_f64 (a.v, b.v)); }
inline Double2& operator+= (Double2& a, Double2 b) noexcept { return a = a + b; }

inline Double2 sqrt (Double2 a) noexcept { return Double2 (vsqrtq_f64 (a.v)); }

// As std::max (a, b) and std::min (a, b), signed zeros included, which the
// instructions vmaxq and vminq order differently.
inline Double2 max (Double2 a, Double2 b) noexcept { return Double2 (vbslq_f64 (vcltq_f64 (a.v, b.v), b.v, a.v)); }
inline Double2 min (Double2 a, Double2 b) noexcept { return Double2 (vbslq_f64 (vcltq_f64 (b.v, a.v), b.v, a.v)); }

inline Double2 abs (Double2 a) noexcept { return Double2 (vabsq_f64 (a.v)); }

inline int laneMask (uint64x2_t m) noexcept
{
    return static_cast<int> ((vgetq_lane_u64 (m, 0) & 1u) | (vgetq_lane_u64 (m, 1) & 2u));
}

inline int lanesAbove (Double2 a, Double2 b) noexcept { return laneMask (vcgtq_f64 (a.v, b.v)); }

inline bool allLanesEqual (Double2 a, Double2 b) noexcept { return laneMask (vceqq_f64 (a.v, b.v)) == 3; }

inline Double2 selectAbove (Double2 a, Double2 b, Double2 whenAbove, Double2 otherwise) noexcept
{
    return Double2 (vbslq_f64 (vcgtq_f64 (a.v, b.v), whenAbove.v, otherwise.v));
}

inline Double2 copySign (Double2 a, Double2 b) noexcept
{
    return Double2 (vbslq_f64 (vdupq_n_u64 (0x8000000000000000ull), b.v, a.v));
}

inline Double2 powerOfTwoFromRounded (Double2 shifted, double magic) noexcept
{
    const int64x2_t magicBits = vreinterpretq_s64_f64 (vdupq_n_f64 (magic));
    const int64x2_t exponent = vaddq_s64 (vsubq_s64 (vreinterpretq_s64_f64 (shifted.v), magicBits), vdupq_n_s64 (1023));
    return Double2 (vreinterpretq_f64_s64 (vshlq_n_s64 (exponent, 52)));
}

inline void storeLanes (double (&lanes)[2], Double2 a) noexcept { vst1q_f64 (lanes, a.v); }
inline Double2 loadLanes (const double (&lanes)[2]) noexcept { return Double2 (vld1q_f64 (lanes)); }

inline void loadPairs (const float* a, const float* b, Double2 (&x)[4]) noexcept
{
    const float32x4_t left = vld1q_f32 (a);
    const float32x4_t right = vld1q_f32 (b);
    const float32x4_t low = vzip1q_f32 (left, right);
    const float32x4_t high = vzip2q_f32 (left, right);
    x[0] = Double2 (vcvt_f64_f32 (vget_low_f32 (low)));
    x[1] = Double2 (vcvt_high_f64_f32 (low));
    x[2] = Double2 (vcvt_f64_f32 (vget_low_f32 (high)));
    x[3] = Double2 (vcvt_high_f64_f32 (high));
}

inline void storePairs (const Double2 (&y)[4], float* a, float* b) noexcept
{
    const float32x4_t first = vcombine_f32 (vcvt_f32_f64 (y[0].v), vcvt_f32_f64 (y[1].v));
    const float32x4_t second = vcombine_f32 (vcvt_f32_f64 (y[2].v), vcvt_f32_f64 (y[3].v));
    vst1q_f32 (a, vuzp1q_f32 (first, second));
    vst1q_f32 (b, vuzp2q_f32 (first, second));
}

inline Double2 keepWhereAtMost (Double2 x, Double2 a, Double2 b) noexcept
{
    return Double2 (vreinterpretq_f64_u64 (vandq_u64 (vreinterpretq_u64_f64 (x.v), vcleq_f64 (a.v, b.v))));
}

inline Double2 zeroWhereBelow (Double2 x, Double2 a, Double2 b) noexcept
{
    return Double2 (vreinterpretq_f64_u64 (vbicq_u64 (vreinterpretq_u64_f64 (x.v), vcltq_f64 (a.v, b.v))));
}

#endif

// tanh of z >= 0 (negative z is taken as 0) for both lanes, without a call
// or a branch: (E - 1) / (E + 1) with E = exp (2z). The exponential is
// reduced to 2^k * exp (r) with |r| <= ln(2) / 2 and a degree-13 Taylor
// polynomial; the absolute error stays within a few units of 1e-16. Above
// z = 20, tanh is 1 to double precision.
inline Double2 tanhNonNegative (Double2 z) noexcept
{
    const Double2 y = 2.0 * min (max (z, 0.0), 20.0);

    // Round y / ln 2 to an integer k with the 1.5 * 2^52 trick, which needs no
    // 64-bit float-to-int conversion (SSE2 has none).
    constexpr double roundingMagic = 6755399441055744.0;
    const Double2 shifted = y * 1.4426950408889634 + roundingMagic;
    const Double2 k = shifted - roundingMagic;
    const Double2 r = (y - k * 0.6931471803691238) - k * 1.9082149292705877e-10;

    // Estrin's scheme keeps the dependency chain short: pairs of terms first,
    // then combined with r^2, r^4 and r^8.
    const Double2 r2 = r * r;
    const Double2 r4 = r2 * r2;
    const Double2 r8 = r4 * r4;
    const Double2 q0 = 1.0 + r;
    const Double2 q1 = 0.5 + r * (1.0 / 6.0);
    const Double2 q2 = 1.0 / 24.0 + r * (1.0 / 120.0);
    const Double2 q3 = 1.0 / 720.0 + r * (1.0 / 5040.0);
    const Double2 q4 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
    const Double2 q5 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
    const Double2 q6 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
    const Double2 s0 = q0 + q1 * r2;
    const Double2 s1 = q2 + q3 * r2;
    const Double2 s2 = q4 + q5 * r2;
    const Double2 p = (s0 + s1 * r4) + (s2 + q6 * r4) * r8;

    const Double2 e = p * powerOfTwoFromRounded (shifted, roundingMagic);
    return (e - 1.0) / (e + 1.0);
}

// Applies a scalar function to the lanes selected by a lanesAbove mask.
template <typename Function> inline Double2 applyToLanes (Double2 a, int mask, Function&& f) noexcept
{
    double lanes[2];
    storeLanes (lanes, a);
    if ((mask & 1) != 0)
        lanes[0] = f (lanes[0]);
    if ((mask & 2) != 0)
        lanes[1] = f (lanes[1]);
    return loadLanes (lanes);
}

} // namespace orvalis
