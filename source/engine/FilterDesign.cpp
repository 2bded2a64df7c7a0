/*
 * Turns corner frequencies, Q, gain and slope into filter coefficients. The passes and shelves
 * first reduce their inputs to a few shared terms, then write coefficients already divided by a0,
 * as Biquad expects. The two one-pole helpers return a single number instead.
 */
#include "FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
constexpr double twoPi = 6.283185307179586;

struct SecondOrderTerms
{
    double cs;
    double alpha;
    double k;
};

SecondOrderTerms secondOrderTerms (double sampleRate, double frequency, double q) noexcept
{
    // At half the sample rate sin (w) reaches zero and the poles land on the unit circle, hence
    // the upper limit: at 4 kHz, a 2.8 kHz corner becomes 1.8 kHz.
    const double f = frequency > 0.45 * sampleRate ? 0.45 * sampleRate : std::max (frequency, 5.0);
    const double w = twoPi * f / sampleRate;
    const double alpha = std::sin (w) / (2.0 * std::max (q, 0.1));
    return { std::cos (w), alpha, 1.0 / (1.0 + alpha) };
}

struct ShelfTerms
{
    double a;
    double cs;
    double beta;
};

ShelfTerms shelfTerms (double sampleRate, double frequency, double gainDb, double slope) noexcept
{
    // Dividing by 40 gives the square root of the shelf's linear gain: +6 dB makes a about 1.41,
    // and the plateau reaches a * a, about 2.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = twoPi * frequency / sampleRate;
    // A slope of 1 cancels the middle term. Neither slope nor frequency is clamped here, so slope
    // must be above zero and the corner below half the rate.
    const double alpha = std::sin (w) / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
    return { a, std::cos (w), 2.0 * std::sqrt (a) * alpha };
}

bool shelfIsIdentity (double sampleRate, double gainDb) noexcept
{
    return sampleRate <= 0.0 || std::abs (gainDb) < 1e-4;
}
} // namespace

void designLowPass (Biquad& filter, double sampleRate, double frequency, double q) noexcept
{
    if (sampleRate <= 0.0)
    {
        filter.makeIdentity();
        return;
    }

    const auto t = secondOrderTerms (sampleRate, frequency, q);
    filter.b0 = (1.0 - t.cs) * 0.5 * t.k;
    filter.b1 = (1.0 - t.cs) * t.k;
    // With b1 twice b0, both zeros sit at half the sample rate, and the gain at DC is exactly 1.
    filter.b2 = filter.b0;
    filter.a1 = -2.0 * t.cs * t.k;
    filter.a2 = (1.0 - t.alpha) * t.k;
}

void designHighPass (Biquad& filter, double sampleRate, double frequency, double q) noexcept
{
    if (sampleRate <= 0.0)
    {
        filter.makeIdentity();
        return;
    }

    const auto t = secondOrderTerms (sampleRate, frequency, q);
    filter.b0 = (1.0 + t.cs) * 0.5 * t.k;
    // The three b terms sum to zero, so DC is blocked completely.
    filter.b1 = -(1.0 + t.cs) * t.k;
    filter.b2 = filter.b0;
    filter.a1 = -2.0 * t.cs * t.k;
    filter.a2 = (1.0 - t.alpha) * t.k;
}

void designLowShelf (Biquad& filter, double sampleRate, double frequency, double gainDb, double slope) noexcept
{
    if (shelfIsIdentity (sampleRate, gainDb))
    {
        filter.makeIdentity();
        return;
    }

    const auto [a, cs, beta] = shelfTerms (sampleRate, frequency, gainDb, slope);
    // At DC the b terms sum to a * a times the a terms, giving the full gain; at half the rate the
    // ratio is 1.
    const double a0 = (a + 1.0) + (a - 1.0) * cs + beta;
    filter.b0 = a * ((a + 1.0) - (a - 1.0) * cs + beta) / a0;
    filter.b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cs) / a0;
    filter.b2 = a * ((a + 1.0) - (a - 1.0) * cs - beta) / a0;
    filter.a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cs) / a0;
    filter.a2 = ((a + 1.0) + (a - 1.0) * cs - beta) / a0;
}

void designHighShelf (Biquad& filter, double sampleRate, double frequency, double gainDb, double slope) noexcept
{
    if (shelfIsIdentity (sampleRate, gainDb))
    {
        filter.makeIdentity();
        return;
    }

    const auto [a, cs, beta] = shelfTerms (sampleRate, frequency, gainDb, slope);
    // The low shelf with the sign of cs turned round, which swaps the boosted end and the unity
    // end.
    const double a0 = (a + 1.0) - (a - 1.0) * cs + beta;
    filter.b0 = a * ((a + 1.0) + (a - 1.0) * cs + beta) / a0;
    filter.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cs) / a0;
    filter.b2 = a * ((a + 1.0) + (a - 1.0) * cs - beta) / a0;
    filter.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cs) / a0;
    filter.a2 = ((a + 1.0) - (a - 1.0) * cs - beta) / a0;
}

double onePoleCoefficient (double sampleRate, double frequency) noexcept
{
    if (sampleRate <= 0.0 || frequency <= 0.0)
        return 1.0;

    const double f = frequency > 0.45 * sampleRate ? 0.45 * sampleRate : std::max (frequency, 20.0);
    // For 4.2 kHz at 48 kHz this is about 0.42, the share of the remaining distance covered per
    // sample.
    return 1.0 - std::exp (-twoPi * f / sampleRate);
}

double dcBlockerPole (double sampleRate, double frequency) noexcept
{
    if (sampleRate <= 0.0)
        return 0.995;

    // The upper limit keeps the pole from falling below about 0.73, which is exp (-0.1 * pi).
    const double f = frequency > 0.05 * sampleRate ? 0.05 * sampleRate : std::max (frequency, 1.0);
    return std::exp (-twoPi * f / sampleRate);
}

} // namespace orvalis
