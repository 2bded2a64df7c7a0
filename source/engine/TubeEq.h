#pragma once

#include "FilterElements.h"

namespace orvalis
{

inline constexpr double tubeEqRumbleHz = 20.0;
inline constexpr double tubeEqLowShelfHz = 130.0;
inline constexpr double tubeEqHighShelfHz = 8000.0;
inline constexpr double tubeEqShelfDb = 3.5;
inline constexpr double tubeEqLowShelfSlope = 0.7;
inline constexpr double tubeEqHighShelfSlope = 0.65;
inline constexpr double tubeEqRumbleThreshold = 0.05;
inline constexpr double tubeEqMinimumAmount = 1e-4;

// Coefficients of the three voicing filters for one EQ amount (0..1):
// a 20 Hz rumble high-pass above amount 0.05, +3.5 dB * amount below 130 Hz
// and -3.5 dB * amount above 8 kHz. All identity at amounts up to 1e-4.
struct TubeEqDesign
{
    Biquad rumble;
    Biquad lowShelf;
    Biquad highShelf;
};

TubeEqDesign designTubeEq (double sampleRate, double amount) noexcept;

// The rumble high-pass alone. It does not depend on the amount, so the engine
// designs it once and fades it in and out around amount 0.05 instead of
// switching it.
Biquad designTubeEqRumble (double sampleRate) noexcept;

} // namespace orvalis
