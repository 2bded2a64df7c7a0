#pragma once

#include "FilterElements.h"

namespace orvalis
{

// Q of a second-order Butterworth section; two in cascade form a
// Linkwitz-Riley crossover.
inline constexpr double butterworthQ = 0.7071067811865476;

// Cookbook second-order low- and high-pass. Only the five coefficients are
// written; the memories are left alone. The frequency is clamped to
// [5 Hz, 0.45 * rate]; a non-positive rate gives the identity.
void designLowPass (Biquad& filter, double sampleRate, double frequency, double q) noexcept;
void designHighPass (Biquad& filter, double sampleRate, double frequency, double q) noexcept;

// Cookbook shelves with gain in dB and shelf slope S. Identity when the rate
// is not positive or the gain is below 1e-4 dB in magnitude.
void designLowShelf (Biquad& filter, double sampleRate, double frequency, double gainDb, double slope) noexcept;
void designHighShelf (Biquad& filter, double sampleRate, double frequency, double gainDb, double slope) noexcept;

// Coefficient of the one-pole low-pass y += (x - y) * c with its corner at
// the given frequency, clamped to [20 Hz, 0.45 * rate]; 1 (no filtering) for
// a non-positive rate or frequency.
double onePoleCoefficient (double sampleRate, double frequency) noexcept;

// Pole of a first-order DC blocker with the given corner, clamped to
// [1 Hz, 0.05 * rate]; 0.995 for a non-positive rate.
double dcBlockerPole (double sampleRate, double frequency) noexcept;

} // namespace orvalis
