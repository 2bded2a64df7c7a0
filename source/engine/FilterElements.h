#pragma once

#include "Lanes.h"

namespace orvalis
{

// Second-order section in transposed direct form II; a1 and a2 are already
// divided by a0. The filter designs write into this one-channel form, and the
// editor can run it for a response curve.
struct Biquad
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double z1 = 0.0;
    double z2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    // Coefficients only: the memories carry on, so a redesign does not click.
    void makeIdentity() noexcept
    {
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
    }

    void clear() noexcept { z1 = z2 = 0.0; }
};

// The same section for a pair of channels with shared coefficients, one
// channel per lane.
struct BiquadPair
{
    Double2 b0 { 1.0 }, b1, b2, a1, a2;
    Double2 z1, z2;

    Double2 process (Double2 x) noexcept
    {
        const Double2 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    // Replaces the coefficients, keeping the memories.
    void setCoefficients (const Biquad& design) noexcept
    {
        b0 = design.b0;
        b1 = design.b1;
        b2 = design.b2;
        a1 = design.a1;
        a2 = design.a2;
    }

    void clear() noexcept { z1 = z2 = Double2(); }
};

// First-order allpass section, the building block of the half-band filters,
// for a pair of channels: y = c * (x - y1) + x1.
struct AllpassPair
{
    Double2 c, x1, y1;

    Double2 process (Double2 x) noexcept
    {
        const Double2 y = c * (x - y1) + x1;
        x1 = x;
        y1 = y;
        return y;
    }

    void clear() noexcept { x1 = y1 = Double2(); }
};

} // namespace orvalis
