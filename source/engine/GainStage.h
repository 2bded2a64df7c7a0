#pragma once

#include <cmath>

namespace orvalis
{

// Restores the RMS of a sine after the harmonics of the given weights have
// been added: they are orthogonal to it, so their powers add.
inline double autoGainFactor (double w2, double w3, double w4, double w5) noexcept
{
    return 1.0 / std::sqrt (1.0 + w2 * w2 + w3 * w3 + w4 * w4 + w5 * w5);
}

inline double decibelsToGain (double db) noexcept { return std::pow (10.0, db * 0.05); }

// NaN, infinities and magnitudes beyond +120 dBFS, which no real signal
// reaches, come in as silence: an absurd finite sample would otherwise ring
// through the filters and overflow the float output.
inline constexpr double largestValidInput = 1048576.0;

inline double validInput (double x) noexcept { return std::abs (x) <= largestValidInput ? x : 0.0; }

// Values this small are written as exact zeros, so decaying tails never
// reach the denormal range.
inline double flushTiny (double y) noexcept { return std::abs (y) < 1e-20 ? 0.0 : y; }

} // namespace orvalis
