#pragma once

#include <cmath>

namespace orvalis
{

struct HarmonicWeights
{
    double w2 = 0.0;
    double w3 = 0.0;
    double w4 = 0.0;
    double w5 = 0.0;
};

// Drive acts only here: its square scales all four weights and it never
// scales the signal, so it sets a distortion percentage, not a threshold.
inline HarmonicWeights harmonicWeights (float drive, float h2, float h3, float h4, float h5) noexcept
{
    const double clamped = drive < 0.0f ? 0.0 : (drive > 1.0f ? 1.0 : static_cast<double> (drive));
    const double d = clamped * clamped;
    return { h2 * d * 0.36, h3 * d * 0.3, h4 * d * 0.22, h5 * d * 0.18 };
}

namespace detail
{
// One formula per order for a plain double and for a pair of lanes.
template <typename T> T chebyshevP2 (T u) noexcept { return T (2.0) * u * u; }
template <typename T> T chebyshevP3 (T u) noexcept { return T (3.0) * u - T (4.0) * u * u * u; }
template <typename T> T chebyshevP4 (T u) noexcept
{
    const T u2 = u * u;
    return T (8.0) * u2 * u2 - T (8.0) * u2;
}
template <typename T> T chebyshevP5 (T u) noexcept
{
    const T u2 = u * u;
    return T (16.0) * u2 * u2 * u - T (20.0) * u2 * u + T (5.0) * u;
}
} // namespace detail

// For u = sin(t) these give 1 - cos(2t), sin(3t), cos(4t) - 1 and sin(5t):
// one harmonic of unit amplitude each, odd orders in sine phase.
inline double chebyshevP2 (double u) noexcept { return detail::chebyshevP2 (u); }
inline double chebyshevP3 (double u) noexcept { return detail::chebyshevP3 (u); }
inline double chebyshevP4 (double u) noexcept { return detail::chebyshevP4 (u); }
inline double chebyshevP5 (double u) noexcept { return detail::chebyshevP5 (u); }

// The generators' constants, shared by every build of the harmonic stage.
// The envelope floor keeps silence from dividing by zero; a weight at or
// below the threshold gives no harmonic; e / (e + lowLevelFade) fades the
// harmonics out below about -80 dBFS; the pre-clip keeps envelope-normalised
// peaks below about 1.052 so the polynomials cannot run away.
inline constexpr double envelopeFloor = 1e-6;
inline constexpr double weightThreshold = 1e-7;
inline constexpr double lowLevelFade = 0.0001;
inline constexpr double preClipKnee = 0.992;
inline constexpr double preClipRange = 0.06;

inline constexpr double softLimitKnee = 0.97;

// Identity up to the knee, then a tanh shoulder with slope 1 at the knee
// that approaches magnitude 1.
inline double softLimit (double x) noexcept
{
    const double magnitude = std::abs (x);
    if (magnitude <= softLimitKnee)
        return x;

    constexpr double k = 1.0 - softLimitKnee;
    const double limited = softLimitKnee + k * std::tanh ((magnitude - softLimitKnee) / k);
    return x < 0.0 ? -limited : limited;
}

} // namespace orvalis
