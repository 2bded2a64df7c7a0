#pragma once

#include <emmintrin.h>

namespace orvalis
{

// Two doubles in one SSE2 register: the engine runs a pair of channels (or a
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

// tanh of z >= 0 (negative z is taken as 0) for both lanes, without a call
// or a branch: (E - 1) / (E + 1) with E = exp (2z). The exponential is
// reduced to 2^k * exp (r) with |r| <= ln(2) / 2 and a degree-13 Taylor
// polynomial; the absolute error stays within a few units of 1e-16. Above
// z = 20, tanh is 1 to double precision.
inline Double2 tanhNonNegative (Double2 z) noexcept
{
    const Double2 y = 2.0 * min (max (z, 0.0), 20.0);

    // Round y / ln 2 to an integer k with the 1.5 * 2^52 trick; SSE2 has no
    // 64-bit float-to-int conversion.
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

    // 2^k from the integer in the low mantissa bits of shifted.
    const __m128i magicBits = _mm_castpd_si128 (_mm_set1_pd (roundingMagic));
    const __m128i exponent = _mm_add_epi64 (_mm_sub_epi64 (_mm_castpd_si128 (shifted.v), magicBits),
                                            _mm_set1_epi64x (1023));
    const Double2 scale (_mm_castsi128_pd (_mm_slli_epi64 (exponent, 52)));

    const Double2 e = p * scale;
    return (e - 1.0) / (e + 1.0);
}

// Applies a scalar function to the lanes selected by a lanesAbove mask.
template <typename Function> inline Double2 applyToLanes (Double2 a, int mask, Function&& f) noexcept
{
    alignas (16) double lanes[2];
    _mm_store_pd (lanes, a.v);
    if ((mask & 1) != 0)
        lanes[0] = f (lanes[0]);
    if ((mask & 2) != 0)
        lanes[1] = f (lanes[1]);
    return Double2 (_mm_load_pd (lanes));
}

} // namespace orvalis
