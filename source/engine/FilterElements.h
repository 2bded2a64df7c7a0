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

// Moves a section's coefficients to a new design in equal steps, one per
// sample, so that a filter whose design follows a gliding control never
// jumps. Linear steps between two stable second-order designs stay stable:
// the region of stable (a1, a2) is convex.
struct CoefficientGlide
{
    Biquad current, step, target;
    int remaining = 0;

    void jumpTo (const Biquad& design) noexcept
    {
        current = target = design;
        remaining = 0;
    }

    void glideTo (const Biquad& design, int samples) noexcept
    {
        target = design;
        const double n = samples;
        step.b0 = (target.b0 - current.b0) / n;
        step.b1 = (target.b1 - current.b1) / n;
        step.b2 = (target.b2 - current.b2) / n;
        step.a1 = (target.a1 - current.a1) / n;
        step.a2 = (target.a2 - current.a2) / n;
        remaining = samples;
    }

    // One sample further; nothing once the design is reached.
    void advance() noexcept
    {
        if (remaining == 0)
            return;
        if (--remaining == 0)
        {
            current = target;
            return;
        }
        current.b0 += step.b0;
        current.b1 += step.b1;
        current.b2 += step.b2;
        current.a1 += step.a1;
        current.a2 += step.a2;
    }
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

// Two independent sections of the same kind side by side, each over a pair
// of channels: [0] and [1] are adjacent in memory, so a 4-wide register holds
// both and a 2-wide one holds either.

// Second-order sections in transposed direct form II.
struct alignas (32) TwinBiquad
{
    Double2 b0[2] { 1.0, 1.0 }, b1[2], b2[2], a1[2], a2[2];
    Double2 z1[2], z2[2];

    Double2 process (int k, Double2 x) noexcept
    {
        const Double2 y = b0[k] * x + z1[k];
        z1[k] = b1[k] * x - a1[k] * y + z2[k];
        z2[k] = b2[k] * x - a2[k] * y;
        return y;
    }

    void setCoefficients (int k, const Biquad& design) noexcept
    {
        b0[k] = design.b0;
        b1[k] = design.b1;
        b2[k] = design.b2;
        a1[k] = design.a1;
        a2[k] = design.a2;
    }

    void clear() noexcept { z1[0] = z1[1] = z2[0] = z2[1] = Double2(); }
};

// First-order allpass sections, the building blocks of the half-band
// filters: y = c * (x - y1) + x1.
struct alignas (32) TwinAllpass
{
    Double2 c[2], x1[2], y1[2];

    Double2 process (int k, Double2 x) noexcept
    {
        const Double2 y = c[k] * (x - y1[k]) + x1[k];
        x1[k] = x;
        y1[k] = y;
        return y;
    }

    void clear() noexcept { x1[0] = x1[1] = y1[0] = y1[1] = Double2(); }
};

} // namespace orvalis
