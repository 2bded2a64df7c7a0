// Run: orvalis_bench (see the README). Counters: time per stereo frame (ns),
// share of one core in real time at 48 kHz (%), and the cost relative to the
// JUCE baseline (an oversampled tanh shaper) measured in the same process.
#include "EngineParameters.h"
#include "HarmonicEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int noiseLength = 48000;

// Stereo white noise at -12 dBFS RMS.
const std::vector<std::vector<float>>& noise()
{
    static const auto signals = [] {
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

double secondsPerFrame (std::chrono::steady_clock::duration elapsed, benchmark::IterationCount blocks)
{
    return std::chrono::duration<double> (elapsed).count() / (static_cast<double> (blocks) * blockSize);
}

void reportCost (benchmark::State& state, double seconds)
{
    state.counters["ns_per_frame"] = seconds * 1e9;
    state.counters["core_percent"] = seconds * rate * 100.0;
}

void BM_JuceBaseline (benchmark::State& state)
{
    Baseline baseline;
    BlockSource source;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        auto* channels = source.next();
        baseline.process (channels);
        benchmark::DoNotOptimize (channels[0][0]);
    }
    reportCost (state, secondsPerFrame (std::chrono::steady_clock::now() - start, state.iterations()));
}

// Each iteration times one engine block and then one baseline block on the
// same input, so the ratio compares both under the same machine load.
void BM_HarmonicEngine (benchmark::State& state)
{
    orvalis::EngineParameters p;
    p.oversample4x = state.range (0) != 0;
    p.antiImd = state.range (1) != 0;

    orvalis::HarmonicEngine engine;
    engine.setParameters (p);
    engine.prepare (rate, 2);
    Baseline baseline;
    BlockSource engineSource, baselineSource;
    for (int i = 0; i < 100; ++i)
    {
        engine.process (engineSource.next(), 2, blockSize, nullptr);
        baseline.process (baselineSource.next());
    }

    using clock = std::chrono::steady_clock;
    clock::duration engineTime {}, baselineTime {};
    for (auto _ : state)
    {
        auto* channels = engineSource.next();
        const auto start = clock::now();
        engine.setParameters (p);
        engine.process (channels, 2, blockSize, nullptr);
        benchmark::DoNotOptimize (channels[0][0]);
        const auto middle = clock::now();

        auto* reference = baselineSource.next();
        baseline.process (reference);
        benchmark::DoNotOptimize (reference[0][0]);
        const auto end = clock::now();

        engineTime += middle - start;
        baselineTime += end - middle;
        state.SetIterationTime (std::chrono::duration<double> (middle - start).count());
    }

    reportCost (state, secondsPerFrame (engineTime, state.iterations()));
    state.counters["ratio_to_baseline"] = std::chrono::duration<double> (engineTime).count()
                                          / std::chrono::duration<double> (baselineTime).count();
    state.SetLabel (std::string (p.oversample4x ? "4x" : "1x") + (p.antiImd ? " Anti-IMD" : ""));
}

BENCHMARK (BM_JuceBaseline);
BENCHMARK (BM_HarmonicEngine)->UseManualTime()->ArgNames ({ "os4x", "antiImd" })->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 1, 0 })->Args ({ 1, 1 });

} // namespace
