#pragma once

#include "FilterElements.h"

namespace orvalis
{

inline constexpr double crossoverLowHz = 180.0;
inline constexpr double crossoverMidHz = 800.0;
inline constexpr double crossoverTopHz = 2800.0;
inline constexpr double silkFrequencyHz = 4200.0;

struct CrossoverBands
{
    double low;
    double mid;
    double high;
};

// The band split that feeds the Anti-IMD generators: Linkwitz-Riley
// crossovers at 180 Hz and 800 Hz, and a 12 dB/octave low-pass at 2.8 kHz
// ahead of the upper split so the sidechain sees nothing above the mids.
// It runs in both modes so a mode switch finds it settled.
struct CrossoverNetwork
{
    Biquad lowLp1, lowLp2;
    Biquad restHp1, restHp2;
    Biquad topLp;
    Biquad midLp1, midLp2;
    Biquad highHp1, highHp2;

    void design (double sampleRate) noexcept;
    void clear() noexcept;

    CrossoverBands process (double x) noexcept
    {
        const double low = lowLp2.process (lowLp1.process (x));
        const double rest = restHp2.process (restHp1.process (x));
        const double top = topLp.process (rest);
        const double mid = midLp2.process (midLp1.process (top));
        const double high = highHp2.process (highHp1.process (top));
        return { low, mid, high };
    }
};

// The silk filter: one one-pole low-pass per harmonic order, smoothing the
// summed band harmonics at 4.2 kHz.
struct SilkFilter
{
    double memory[4] {};

    double process (int order, double x, double coefficient) noexcept
    {
        double& m = memory[order - 2];
        m = m + (x - m) * coefficient;
        return m;
    }

    void clear() noexcept
    {
        for (auto& m : memory)
            m = 0.0;
    }
};

} // namespace orvalis
