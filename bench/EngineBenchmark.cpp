// Run: orvalis_bench (see the README). Counters: time per stereo frame (ns),
// share of one core in real time at 48 kHz (%), and the cost relative to the
// JUCE baseline (an oversampled tanh shaper) measured in the same process.
#include "EngineParameters.h"
#include "HarmonicEngine.h"

#include "BenchSupport.h"

namespace
{

using namespace orvalis::bench;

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
BENCHMARK (BM_HarmonicEngine)
    ->UseManualTime()
    ->ArgNames ({ "os4x", "antiImd" })
    ->Args ({ 0, 0 })
    ->Args ({ 0, 1 })
    ->Args ({ 1, 0 })
    ->Args ({ 1, 1 });

} // namespace
