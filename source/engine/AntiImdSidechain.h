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
    Double2 low;
    Double2 mid;
    Double2 high;
};

// The band split that feeds the Anti-IMD generators: Linkwitz-Riley
// crossovers at 180 Hz and 800 Hz, and a 12 dB/octave low-pass at 2.8 kHz
// ahead of the upper split so the sidechain sees nothing above the mids.
// It runs in both modes so a mode switch finds it settled.
struct CrossoverNetwork
{
    BiquadPair lowLp1, lowLp2;
    BiquadPair restHp1, restHp2;
    BiquadPair topLp;
    BiquadPair midLp1, midLp2;
    BiquadPair highHp1, highHp2;

    void design (double sampleRate) noexcept;
    void clear() noexcept;

    CrossoverBands process (Double2 x) noexcept
    {
        const Double2 low = lowLp2.process (lowLp1.process (x));
        const Double2 rest = restHp2.process (restHp1.process (x));
        const Double2 top = topLp.process (rest);
        const Double2 mid = midLp2.process (midLp1.process (top));
        const Double2 high = highHp2.process (highHp1.process (top));
        return { low, mid, high };
    }
};

// The silk filter: a one-pole low-pass, y += (x - y) * coefficient, with its
// corner at 4.2 kHz; one per harmonic order smooths the summed band harmonics.
struct SilkFilter
{
    Double2 memory;

    Double2 process (Double2 x, Double2 coefficient) noexcept
    {
        memory = memory + (x - memory) * coefficient;
        return memory;
    }

    void clear() noexcept { memory = Double2(); }
};

} // namespace orvalis
