#pragma once

#include <cstddef>
#include <vector>

namespace orvalis::test
{

constexpr double pi = 3.141592653589793;

std::vector<float> makeSine (double frequency, double amplitude, double sampleRate, std::size_t length);

// Sum of equal-length signals (for multi-tone tests).
std::vector<float> addSignals (const std::vector<float>& a, const std::vector<float>& b);

// Uniform white noise with the given RMS, reproducible from the seed.
std::vector<float> makeNoise (double rms, std::size_t length, unsigned seed);

// Amplitude of the component at one frequency, measured over
// signal[start, start + length) with a four-term Blackman-Harris window and a
// single-bin DFT. A steady sine of amplitude a reads a; components more than
// a few bins away leak below -90 dB.
double toneAmplitude (const std::vector<float>& signal, std::size_t start, std::size_t length, double frequency,
                      double sampleRate);
double toneAmplitude (const std::vector<double>& signal, std::size_t start, std::size_t length, double frequency,
                      double sampleRate);

// Mean of a span: the DC component.
double mean (const std::vector<float>& signal, std::size_t start, std::size_t length);

double toDecibels (double ratio);

} // namespace orvalis::test
