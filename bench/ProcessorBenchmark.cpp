// The plug-in's own processBlock (engine, meters and analysis stream) for the
// four configurations, each block timed next to one baseline block.
#include "BenchSupport.h"

#include "processor/OrvalisAudioProcessor.h"

namespace
{

using namespace orvalis::bench;

// The parameter takes its value normalised to 0..1, so the plain value is mapped through the
// parameter's own range first. The id has to name a parameter the processor has.
void setPlain (orvalis::OrvalisAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void BM_ProcessBlock (benchmark::State& state)
{
    // Declared before the processor so that it is destroyed after it: JUCE stays initialised for
    // the processor's whole life.
    const juce::ScopedJuceInitialiser_GUI framework;
    orvalis::OrvalisAudioProcessor processor;
    setPlain (processor, "oversample4x", state.range (0) != 0 ? 1.0f : 0.0f);
    setPlain (processor, "antiImd", state.range (1) != 0 ? 1.0f : 0.0f);
    processor.prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    Baseline baseline;
    BlockSource processorSource, baselineSource;
    std::vector<orvalis::AnalysisFrame> frames (8192);

    // The buffer refers to the source's memory, so the block is processed in place. Fetching the
    // noise is part of the timed span, as it is for the baseline below.
    const auto processOne = [&]
    {
        juce::AudioBuffer<float> buffer (processorSource.next(), 2, blockSize);
        processor.processBlock (buffer, midi);
        return buffer.getSample (0, 0);
    };

    // 100 untimed blocks, 51200 frames or about 1.07 s of audio, settle both sides and keep their
    // two sources at the same position.
    for (int i = 0; i < 100; ++i)
    {
        processOne();
        baseline.process (baselineSource.next());
        processor.popAnalysisFrames (frames.data(), 8192);
    }

    using clock = std::chrono::steady_clock;
    clock::duration processorTime {}, baselineTime {};
    for (auto _ : state)
    {
        const auto start = clock::now();
        benchmark::DoNotOptimize (processOne());
        const auto middle = clock::now();
        auto* reference = baselineSource.next();
        baseline.process (reference);
        benchmark::DoNotOptimize (reference[0][0]);
        const auto end = clock::now();

        // The editor drains the stream about every 33 ms; here after every block.
        processor.popAnalysisFrames (frames.data(), 8192);

        processorTime += middle - start;
        baselineTime += end - middle;
        // Only the processor's span becomes the benchmark's reported time; the baseline and the
        // draining stay out of it.
        state.SetIterationTime (std::chrono::duration<double> (middle - start).count());
    }

    reportCost (state, secondsPerFrame (processorTime, state.iterations()));
    // A ratio of summed times, so long blocks weigh more: 3 s against 2 s gives 1.5.
    state.counters["ratio_to_baseline"] = std::chrono::duration<double> (processorTime).count()
                                          / std::chrono::duration<double> (baselineTime).count();
    state.SetLabel (std::string (state.range (0) != 0 ? "4x" : "1x") + (state.range (1) != 0 ? " Anti-IMD" : ""));
    processor.releaseResources();
}

} // namespace

BENCHMARK (BM_ProcessBlock)
    ->UseManualTime()
    ->ArgNames ({ "os4x", "antiImd" })
    ->Args ({ 0, 0 })
    ->Args ({ 0, 1 })
    ->Args ({ 1, 0 })
    ->Args ({ 1, 1 });
