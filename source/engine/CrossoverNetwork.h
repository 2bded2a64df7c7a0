#pragma once

#include "FilterElements.h"

namespace orvalis
{

inline constexpr double crossoverLowHz = 180.0;
inline constexpr double crossoverMidHz = 800.0;
inline constexpr double crossoverTopHz = 2800.0;

struct CrossoverBands
{
    Double2 low;
    Double2 mid;
    Double2 high;
};

// The band split that feeds the Anti-IMD generators: Linkwitz-Riley
// crossovers at 180 Hz and 800 Hz, and a 12 dB/octave low-pass at 2.8 kHz
// ahead of the upper split so the sidechain sees nothing above the mids.
// It runs in both modes so a mode switch finds it settled. The two sides of
// each Linkwitz-Riley split run side by side: low-pass in slot 0, high-pass
// in slot 1.
struct CrossoverNetwork
{
    static constexpr int lowPass = 0;
    static constexpr int highPass = 1;

    TwinBiquad lowSplit1, lowSplit2;
    BiquadPair topLp;
    TwinBiquad midSplit1, midSplit2;

    void design (double sampleRate) noexcept;
    void clear() noexcept;

    CrossoverBands process (Double2 x) noexcept
    {
        const Double2 low = lowSplit2.process (lowPass, lowSplit1.process (lowPass, x));
        const Double2 rest = lowSplit2.process (highPass, lowSplit1.process (highPass, x));
        const Double2 top = topLp.process (rest);
        const Double2 mid = midSplit2.process (lowPass, midSplit1.process (lowPass, top));
        const Double2 high = midSplit2.process (highPass, midSplit1.process (highPass, top));
        return { low, mid, high };
    }
};

} // namespace orvalis
