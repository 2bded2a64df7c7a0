#pragma once

#include "AntiImdSidechain.h"

#include <cmath>

namespace orvalis
{

struct HarmonicWeights
{
    double w2 = 0.0;
    double w3 = 0.0;
    double w4 = 0.0;
    double w5 = 0.0;
};

// Drive acts only here: its square scales all four weights and it never
// scales the signal, so it sets a distortion percentage, not a threshold.
inline HarmonicWeights harmonicWeights (float drive, float h2, float h3, float h4, float h5) noexcept
{
    const double clamped = drive < 0.0f ? 0.0 : (drive > 1.0f ? 1.0 : static_cast<double> (drive));
    const double d = clamped * clamped;
    return { h2 * d * 0.36, h3 * d * 0.3, h4 * d * 0.22, h5 * d * 0.18 };
}

// For u = sin(t) these give 1 - cos(2t), sin(3t), cos(4t) - 1 and sin(5t):
// one harmonic of unit amplitude each, odd orders in sine phase.
inline double chebyshevP2 (double u) noexcept { return 2.0 * u * u; }
inline double chebyshevP3 (double u) noexcept { return 3.0 * u - 4.0 * u * u * u; }
inline double chebyshevP4 (double u) noexcept
{
    const double u2 = u * u;
    return 8.0 * u2 * u2 - 8.0 * u2;
}
inline double chebyshevP5 (double u) noexcept
{
    const double u2 = u * u;
    return 16.0 * u2 * u2 * u - 20.0 * u2 * u + 5.0 * u;
}

inline constexpr double softLimitKnee = 0.97;

// Identity up to the knee, then a tanh shoulder with slope 1 at the knee
// that approaches magnitude 1.
inline double softLimit (double x) noexcept
{
    const double magnitude = std::abs (x);
    if (magnitude <= softLimitKnee)
        return x;

    constexpr double k = 1.0 - softLimitKnee;
    const double limited = softLimitKnee + k * std::tanh ((magnitude - softLimitKnee) / k);
    return x < 0.0 ? -limited : limited;
}

// One envelope-normalised generator: the two smoothers of its band envelope
// and the DC blockers of the even orders.
struct BandGenerator
{
    double dcPole2 = 0.0, dcIn2 = 0.0, dcOut2 = 0.0;
    double dcPole4 = 0.0, dcIn4 = 0.0, dcOut4 = 0.0;
    double env1 = 0.0, env2 = 0.0;

    void design (double sampleRate) noexcept;
    void clear() noexcept { dcIn2 = dcOut2 = dcIn4 = dcOut4 = env1 = env2 = 0.0; }
};

struct HarmonicSums
{
    double h2, h3, h4, h5;
};

// The generators, band split and silk filter of one channel at one rate.
struct HarmonicState
{
    double fullEnv1 = 0.0, fullEnv2 = 0.0;
    BandGenerator bands[4]; // full band, then low, mid, high of the Anti-IMD mode
    CrossoverNetwork crossover;
    SilkFilter silk;

    void design (double sampleRate) noexcept;
    void clear() noexcept;
};

// Per-sample values the engine hands the harmonic stage.
struct ShaperControls
{
    HarmonicWeights weights;
    double gainCompensation = 1.0;
    double mix = 1.0;
    double envCoeff = 0.001;
    double silkCoeff = 0.4;
    bool antiImd = false;
};

struct ShaperOutput
{
    double output;
    double fundamental;
    HarmonicSums parts;
};

// Two-stage envelope follower on x^2; for a steady sine the result is its peak.
inline double followEnvelope (double x, double& env1, double& env2, double c) noexcept
{
    env1 = env1 + (x * x - env1) * c;
    env2 = env2 + (env1 - env2) * c;
    return std::sqrt (2.0 * (env2 > 0.0 ? env2 : 0.0));
}

// Normalises x by its band envelope and returns the four harmonics scaled by
// the weights, the envelope and the band's share of the full-band amplitude.
HarmonicSums generateHarmonics (BandGenerator& b, double x, double fullAmplitude, double c, const HarmonicWeights& w) noexcept;

ShaperOutput processSample (double x, HarmonicState& state, const ShaperControls& controls) noexcept;

} // namespace orvalis
