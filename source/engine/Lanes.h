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

// Applies a scalar function to the lanes selected by a lanesAbove mask.
template <typename Function>
inline Double2 applyToLanes (Double2 a, int mask, Function&& f) noexcept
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
