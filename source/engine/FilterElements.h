#pragma once

namespace orvalis
{

// First-order allpass section, the building block of the half-band filters.
struct AllpassSection
{
    double c = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    double process (double x) noexcept
    {
        const double y = c * (x - y1) + x1;
        x1 = x;
        y1 = y;
        return y;
    }

    void clear() noexcept { x1 = y1 = 0.0; }
};

// Second-order section in transposed direct form II; a1 and a2 are already
// divided by a0.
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

} // namespace orvalis
