/*
 * Makes test signals and measures them. Sines and noise come out as float vectors, the noise
 * repeatable through its seed. Tone amplitude is found by correlating a windowed stretch with a
 * cosine and a sine at one frequency, through one template shared by the float and double
 * overloads.
 */
#include "SignalMeasure.h"

#include <cmath>
#include <random>

namespace orvalis::test
{

std::vector<float> makeSine (double frequency, double amplitude, double sampleRate, std::size_t length)
{
    std::vector<float> out (length);
    for (std::size_t n = 0; n < length; ++n)
        out[n] = static_cast<float> (amplitude
                                     * std::sin (2.0 * pi * frequency * static_cast<double> (n) / sampleRate));
    return out;
}

std::vector<float> addSignals (const std::vector<float>& a, const std::vector<float>& b)
{
    // The result has the length of a; b must be at least as long.
    std::vector<float> out (a.size());
    for (std::size_t n = 0; n < a.size(); ++n)
        out[n] = a[n] + b[n];
    return out;
}

std::vector<float> makeNoise (double rms, std::size_t length, unsigned seed)
{
    std::mt19937 rng (seed);
    // Uniform noise between -peak and peak has an RMS of peak / sqrt (3), so an RMS of 0.3 needs a
    // peak of about 0.52.
    const double peak = rms * std::sqrt (3.0);
    std::uniform_real_distribution<double> dist (-peak, peak);
    std::vector<float> out (length);
    for (auto& v : out)
        v = static_cast<float> (dist (rng));
    return out;
}

namespace
{
template <typename Sample>
double amplitudeAt (const std::vector<Sample>& signal, std::size_t start, std::size_t length, double frequency,
                    double sampleRate)
{
    double re = 0.0;
    double im = 0.0;
    double windowSum = 0.0;
    const double step = 2.0 * pi * frequency / sampleRate;
    for (std::size_t n = 0; n < length; ++n)
    {
        const double t = 2.0 * pi * static_cast<double> (n) / static_cast<double> (length);
        // A four-term Blackman-Harris window, close to 0 at the ends, keeps other tones from
        // leaking into the result even when the stretch holds no whole number of periods.
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) - 0.01168 * std::cos (3.0 * t);
        const double v = static_cast<double> (signal[start + n]) * w;
        const double phase = step * static_cast<double> (n);
        re += v * std::cos (phase);
        im -= v * std::sin (phase);
        windowSum += w;
    }
    // Combining both sums makes the result independent of the tone's phase. A sine of amplitude A
    // correlates to A / 2 times the window's sum, hence the factor 2 and the division.
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}
} // namespace

double toneAmplitude (const std::vector<float>& signal, std::size_t start, std::size_t length, double frequency,
                      double sampleRate)
{
    return amplitudeAt (signal, start, length, frequency, sampleRate);
}

double toneAmplitude (const std::vector<double>& signal, std::size_t start, std::size_t length, double frequency,
                      double sampleRate)
{
    return amplitudeAt (signal, start, length, frequency, sampleRate);
}

double mean (const std::vector<float>& signal, std::size_t start, std::size_t length)
{
    double sum = 0.0;
    for (std::size_t n = 0; n < length; ++n)
        sum += signal[start + n];
    // The length must not be 0, which would give 0 / 0.
    return sum / static_cast<double> (length);
}

// For amplitude ratios: 0.5 gives about -6.02 dB, and 0 gives minus infinity.
double toDecibels (double ratio) { return 20.0 * std::log10 (ratio); }

} // namespace orvalis::test
