// How fast orvalis-render turns a 10-minute stereo 48 kHz file into a
// rendered one with every stage of the plug-in switched on (4x oversampling,
// anti-IMD band split, tube EQ voicing, auto-gain): the file is read, run
// through the processor in 512-sample blocks and written as 24-bit WAV,
// exactly as the tool does it. The real-time factor is the counter
// "realtime_factor" (seconds of audio rendered per second of wall time).
// A second case renders the same audio from memory into memory, to show how
// much of the time is the processor itself.

#include "FileRender.h"
#include "DemoSignal.h"
#include "Renderer.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr double fileSeconds = 600.0;

// Ten minutes of the demo music, looped.
const juce::AudioBuffer<float>& tenMinutes()
{
    static const juce::AudioBuffer<float> signal = []
    {
        const auto demo = orvalis::render::makeDemoSignal (sampleRate);
        juce::AudioBuffer<float> looped (2, static_cast<int> (fileSeconds * sampleRate));
        for (int start = 0; start < looped.getNumSamples(); start += demo.getNumSamples())
        {
            const int count = std::min (demo.getNumSamples(), looped.getNumSamples() - start);
            for (int channel = 0; channel < 2; ++channel)
                looped.copyFrom (channel, start, demo, channel, 0, count);
        }
        return looped;
    }();
    return signal;
}

class BenchmarkFiles
{
public:
    BenchmarkFiles()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvalis-render-bench", "");
        folder.createDirectory();
        input = folder.getChildFile ("ten-minutes.wav");

        auto stream = std::make_unique<juce::FileOutputStream> (input);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (tenMinutes(), 0, tenMinutes().getNumSamples());
        }
    }

    ~BenchmarkFiles() { folder.deleteRecursively(); }

    juce::File folder;
    juce::File input;
};

void renderTenMinuteFile (benchmark::State& state)
{
    static const BenchmarkFiles files;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    orvalis::render::FileRenderRequest request;
    request.input = files.input;
    request.output = files.folder.getChildFile ("rendered.wav");
    request.blockSize = 512;
    request.bits = orvalis::render::BitDepth::int24;

    for (auto _ : state)
    {
        orvalis::render::FileRenderSummary summary;
        const auto result = orvalis::render::renderFile (formats, request, summary);
        if (result.failed())
        {
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
            break;
        }
    }
    state.counters["realtime_factor"] = benchmark::Counter (fileSeconds * static_cast<double> (state.iterations()),
                                                            benchmark::Counter::kIsRate);
}

void renderTenMinutesInMemory (benchmark::State& state)
{
    const auto& signal = tenMinutes();
    const orvalis::render::SignalFormat format { sampleRate, 2, signal.getNumSamples() };

    for (auto _ : state)
    {
        orvalis::OrvalisAudioProcessor processor;
        orvalis::render::BufferSource source (signal);
        orvalis::render::BufferSink sink (2, signal.getNumSamples());
        orvalis::render::RenderReport report;
        const auto result = orvalis::render::renderSignal (processor, format, 512, source, sink, {}, report);
        if (result.failed())
        {
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
            break;
        }
        benchmark::DoNotOptimize (sink.samples.getReadPointer (0));
    }
    state.counters["realtime_factor"] = benchmark::Counter (fileSeconds * static_cast<double> (state.iterations()),
                                                            benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK (renderTenMinuteFile)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1)->Repetitions (3);
BENCHMARK (renderTenMinutesInMemory)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1)->Repetitions (3);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
