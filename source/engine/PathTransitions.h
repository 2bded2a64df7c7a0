#pragma once

#include "Lanes.h"

#include <cmath>

namespace orvalis
{

// Switching oversampling or the Anti-IMD mode swaps one signal path for
// another. Both run for a short while and the output crossfades between
// them; the path left behind is then cleared so it never resumes stale.

// Length of one stage of a path switch. Long enough that the fade's own
// spectrum stays a few hundred hertz wide, far from anything a listener
// hears as a click; short enough that the switch still feels immediate.
inline constexpr double pathFadeSeconds = 0.010;

// Delay of the 4x round trip at low and middle frequencies, in host samples.
// It is what the engine reports as latency with oversampling on, and how far
// the host-rate path is delayed while it is mixed with the 4x path.
inline constexpr int oversamplerDelaySamples = 5;

// Raised cosine from 0 at p = 0 to 1 at p = 1: its slope is zero at both ends,
// so the gain trajectory has no corner. The two paths carry the same signal,
// aligned, so equal-gain weights (w and 1 - w) keep the level constant.
inline double raisedCosine (double p) noexcept
{
    if (p >= 1.0)
        return 1.0;
    if (p <= 0.0)
        return 0.0;
    return 0.5 - 0.5 * std::cos (3.141592653589793 * p);
}

// The host-rate path's input during an oversampling switch: a short history
// read at a fractional delay. The delay glides between 0 and the 4x path's
// delay (a brief, inaudible speed change) so that the two paths are aligned
// while they are mixed and neither end of the switch jumps in time.
struct InputDelay
{
    static constexpr int size = 8;
    Double2 taps[size];
    int newest = 0;

    void fill (Double2 x) noexcept
    {
        for (auto& t : taps)
            t = x;
    }

    void push (Double2 x) noexcept
    {
        newest = (newest + 1) & (size - 1);
        taps[newest] = x;
    }

    Double2 tap (int age) const noexcept { return taps[(newest - age) & (size - 1)]; }

    // Four-point Lagrange interpolation around the delay, exact at whole
    // samples; delays from 0 to size - 3 are valid.
    Double2 read (double delay) const noexcept
    {
        int first = static_cast<int> (delay) - 1;
        first = first < 0 ? 0 : (first > size - 4 ? size - 4 : first);
        const double t = delay - first;
        const double h0 = -(t - 1.0) * (t - 2.0) * (t - 3.0) / 6.0;
        const double h1 = t * (t - 2.0) * (t - 3.0) * 0.5;
        const double h2 = -t * (t - 1.0) * (t - 3.0) * 0.5;
        const double h3 = t * (t - 1.0) * (t - 2.0) / 6.0;
        return tap (first) * h0 + tap (first + 1) * h1 + tap (first + 2) * h2 + tap (first + 3) * h3;
    }

    void clear() noexcept { fill (Double2()); }
};

// What one host sample of an oversampling switch runs: which paths, how the
// host-rate path is delayed, and the share of the 4x path in the output.
struct OversamplingStep
{
    bool runPlain = false;
    bool runOversampled = false;
    double plainDelay = 0.0;
    double oversampledShare = 0.0;
};

// Switching on: the 4x path starts and settles unheard while the host-rate
// path's delay glides up to the 4x delay, then the output crossfades. Switching
// off: the host-rate path starts delayed and settles unheard, the output
// crossfades, then its delay glides back to none. stage is the length of one
// of these steps in samples.
struct OversamplingFade
{
    bool active = false;
    bool towardOversampled = false;
    int position = 0;
    int stage = 1;

    int length() const noexcept { return towardOversampled ? 2 * stage : 3 * stage; }

    double progressIn (int stageIndex) const noexcept
    {
        return raisedCosine (static_cast<double> (position - stageIndex * stage + 1) / stage);
    }

    OversamplingStep step() const noexcept
    {
        constexpr double d = oversamplerDelaySamples;
        OversamplingStep s;
        const int stageIndex = position / stage;
        if (towardOversampled)
        {
            s.runPlain = s.runOversampled = true;
            s.plainDelay = stageIndex == 0 ? d * progressIn (0) : d;
            s.oversampledShare = stageIndex == 0 ? 0.0 : progressIn (1);
        }
        else
        {
            s.runPlain = true;
            s.runOversampled = stageIndex < 2;
            s.plainDelay = stageIndex < 2 ? d : d * (1.0 - progressIn (2));
            s.oversampledShare = stageIndex == 0 ? 1.0 : (stageIndex == 1 ? 1.0 - progressIn (1) : 0.0);
        }
        return s;
    }
};

// A mode switch is one crossfade stage: the generators it fades in start from
// levels taken over from the running ones, so they need no settling time.
struct ModeFade
{
    bool active = false;
    bool towardAntiImd = false;
    int position = 0;
    int length = 1;

    double antiImdShare() const noexcept
    {
        const double w = raisedCosine (static_cast<double> (position + 1) / length);
        return towardAntiImd ? w : 1.0 - w;
    }
};

} // namespace orvalis
