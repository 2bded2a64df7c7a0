#pragma once

#include "CrossoverNetwork.h"
#include "HarmonicPolynomials.h"
#include "Lanes.h"
#include "SilkFilter.h"

namespace orvalis
{

// One envelope-normalised generator for a pair of channels: the two smoothers
// of its band envelope and the DC blockers of the even orders.
struct BandGenerator
{
    double dcPole = 0.0;
    double dcGain = 1.0; // (pole + 1) / 2
    Double2 dcIn2, dcOut2;
    Double2 dcIn4, dcOut4;
    Double2 env1, env2;

    void design (double sampleRate) noexcept;
    void clear() noexcept { dcIn2 = dcOut2 = dcIn4 = dcOut4 = env1 = env2 = Double2(); }
};

struct HarmonicSums
{
    Double2 h2, h3, h4, h5;
};

// The generators, band split and silk filter of a pair of channels at one rate.
struct HarmonicState
{
    Double2 fullEnv1, fullEnv2;
    BandGenerator bands[4]; // full band, then low, mid, high of the Anti-IMD mode
    CrossoverNetwork crossover;
    SilkFilter silk[4]; // 2nd to 5th order

    void design (double sampleRate) noexcept;
    void clear() noexcept;

    // Takes over the memories of the same generator at another rate, so a
    // path that starts mid-signal resumes at the signal's current level
    // instead of from silence. Envelopes, DC blockers and silk filters hold
    // signal values and carry over; the crossover's memories depend on its
    // coefficients, so it starts clear and settles within a few milliseconds.
    void continueFrom (const HarmonicState& other) noexcept;

    // Prepare the generators a mode switch fades in. The band envelopes start
    // at the full-band level, as after a loud passage, and fall to their own
    // levels with the envelope smoother; the full-band generator takes the
    // full-band envelope it would share anyway, and the sum of the bands' DC
    // blockers (they are linear, so that is the blocker of the summed band
    // harmonics).
    void beginAntiImd() noexcept;
    void beginFullBand() noexcept;

    // After a mode switch has faded out, the generators it left are cleared
    // so that a later switch never resumes from stale memories.
    void clearAntiImdBands() noexcept;
    void clearFullBand() noexcept { bands[0].clear(); }
};

// Per-sample values the engine hands the harmonic stage.
struct ShaperControls
{
    HarmonicWeights weights;
    double gainCompensation = 1.0;
    double mix = 1.0;
    double envCoeff = 0.001;
    double silkCoeff = 0.4;

    // 0 for the full-band generator, 1 for the Anti-IMD bands; in between,
    // while a mode switch fades, both run and their harmonics are blended.
    double antiImdShare = 0.0;
};

struct ShaperOutput
{
    Double2 output;
    Double2 fundamental;
    HarmonicSums parts;
};

ShaperOutput processSample (Double2 x, HarmonicState& state, const ShaperControls& controls) noexcept;

} // namespace orvalis
