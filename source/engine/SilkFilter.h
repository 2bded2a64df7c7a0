#pragma once

#include "Lanes.h"

namespace orvalis
{

inline constexpr double silkFrequencyHz = 4200.0;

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
