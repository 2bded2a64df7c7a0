/*
 * Rates the click a change leaves in a signal, in two ways. Two second-order high-pass sections in
 * series strip the low content, and the peak of what remains after the change gives the level. The
 * largest step between neighbouring samples is also taken on the unfiltered output, after and
 * before the change, for comparison.
 */
#include "ClickMeasure.h"

#include <algorithm>
#include <cmath>

namespace orvalis::test
{

namespace
{
// One second-order high-pass section (bilinear transform, pre-warped).
struct HighPassSection
{
    HighPassSection (double cutoff, double q, double sampleRate)
    {
        // Pre-warping puts the cutoff exactly where asked: 4000 Hz at 48000 Hz gives tan (pi /
        // 12), about 0.268.
        const double w = std::tan (3.141592653589793 * cutoff / sampleRate);
        const double norm = 1.0 / (1.0 + w / q + w * w);
        b0 = norm;
        b1 = -2.0 * norm;
        b2 = norm;
        a1 = 2.0 * (w * w - 1.0) * norm;
        a2 = (1.0 - w / q + w * w) * norm;
    }

    double process (double x)
    {
        // Transposed direct form II: s1 and s2 carry the state from sample to sample, so samples
        // must come in order.
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    double b0, b1, b2, a1, a2;
    double s1 = 0.0, s2 = 0.0;
};

double largestStep (const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double step = 0.0;
    // Starts at 1 at the earliest, since each step looks back one sample. The step into index from
    // is included.
    for (std::size_t i = std::max<std::size_t> (from, 1); i < to; ++i)
        step = std::max (step, std::abs (static_cast<double> (x[i]) - static_cast<double> (x[i - 1])));
    return step;
}
} // namespace

ClickReading measureClick (const std::vector<float>& output, std::size_t changeIndex, double sampleRate,
                           double windowSeconds)
{
    constexpr double cutoff = 4000.0;
    // The two Q values of a 4th-order Butterworth response.
    HighPassSection first (cutoff, 0.5411961, sampleRate);
    HighPassSection second (cutoff, 1.3065630, sampleRate);

    const auto window = static_cast<std::size_t> (windowSeconds * sampleRate);
    const std::size_t end = std::min (output.size(), changeIndex + window);

    double peak = 0.0;
    for (std::size_t i = 0; i < end; ++i)
    {
        const double y = second.process (first.process (output[i]));
        if (i >= changeIndex)
            peak = std::max (peak, std::abs (y));
    }

    ClickReading reading;
    // Silence has no logarithm, so it reads as -300 dB.
    reading.clickDb = peak > 0.0 ? 20.0 * std::log10 (peak) : -300.0;
    reading.largestJump = largestStep (output, changeIndex, end);
    reading.steadyJump = largestStep (output, changeIndex > window ? changeIndex - window : 0, changeIndex);
    return reading;
}

} // namespace orvalis::test
