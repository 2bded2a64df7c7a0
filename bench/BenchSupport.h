#pragma once

// What the benchmarks share: the input signal, the block feed and the JUCE
// baseline that a developer would otherwise reach for (an oversampled tanh).
#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace orvalis::bench
{

inline constexpr double rate = 48000.0;
inline constexpr int blockSize = 512;
inline constexpr int noiseLength = 48000;

// Stereo white noise at -12 dBFS RMS.
inline const std::vector<std::vector<float>>& noise()
{
    static const auto signals = []
    {
        std::mt19937 rng (2024);
        const double peak = std::pow (10.0, -12.0 / 20.0) * std::sqrt (3.0);
        std::uniform_real_distribution<double> dist (-peak, peak);
        std::vector<std::vector<float>> s (2, std::vector<float> (noiseLength));
        for (auto& channel : s)
            for (auto& v : channel)
                v = static_cast<float> (dist (rng));
        return s;
    }();
    return signals;
}

// Feeds successive 512-sample stretches of the noise into a working buffer.
class BlockSource
{
public:
    BlockSource() : buffer (2, std::vector<float> (blockSize)) {}

    float* const* next()
    {
        for (std::size_t c = 0; c < 2; ++c)
            std::copy_n (noise()[c].begin() + static_cast<std::ptrdiff_t> (position), blockSize, buffer[c].begin());
        position = (position + blockSize) % (noiseLength - blockSize);
        pointers[0] = buffer[0].data();
        pointers[1] = buffer[1].data();
        return pointers;
    }

private:
    std::vector<std::vector<float>> buffer;
    float* pointers[2] {};
    std::size_t position = 0;
};

// juce::dsp::Oversampling, 2 channels, two 2x polyphase IIR stages at maximum
// quality, around std::tanh at the 4x rate.
class Baseline
{
public:
    Baseline() : oversampling (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true)
    {
        oversampling.initProcessing (blockSize);
    }

    void process (float* const* channels)
    {
        juce::dsp::AudioBlock<float> block (channels, 2, blockSize);
        auto up = oversampling.processSamplesUp (block);
        for (std::size_t c = 0; c < up.getNumChannels(); ++c)
        {
            auto* d = up.getChannelPointer (c);
            for (std::size_t n = 0; n < up.getNumSamples(); ++n)
                d[n] = std::tanh (d[n]);
        }
        oversampling.processSamplesDown (block);
    }

private:
    juce::dsp::Oversampling<float> oversampling;
};

inline double secondsPerFrame (std::chrono::steady_clock::duration elapsed, benchmark::IterationCount blocks)
{
    return std::chrono::duration<double> (elapsed).count() / (static_cast<double> (blocks) * blockSize);
}

inline void reportCost (benchmark::State& state, double seconds)
{
    state.counters["ns_per_frame"] = seconds * 1e9;
    state.counters["core_percent"] = seconds * rate * 100.0;
}

} // namespace orvalis::bench
