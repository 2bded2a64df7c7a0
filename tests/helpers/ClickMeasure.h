#pragma once

#include <cstddef>
#include <vector>

namespace orvalis::test
{

// What a listener hears of a change made while audio plays, measured on one
// channel of the output around the sample where the change took effect.
struct ClickReading
{
    // Peak, in dBFS, of the output through a 4th-order 4 kHz Butterworth
    // high-pass over the window after the change: a low tone and its first
    // harmonics stay below the filter, a click does not.
    double clickDb = -300.0;

    // Largest step between neighbouring output samples in the same window.
    double largestJump = 0.0;

    // The same step before the change: what steady playback gives.
    double steadyJump = 0.0;
};

// The filter runs over the whole signal, so it has settled long before the
// change; the window starts at changeIndex and is windowSeconds long. The
// steady step is read over the same length ending at changeIndex.
ClickReading measureClick (const std::vector<float>& output, std::size_t changeIndex, double sampleRate,
                           double windowSeconds = 0.5);

} // namespace orvalis::test
