// How fast orvalis-render turns a 10-minute stereo 48 kHz file into a
// rendered one with every stage of the plug-in switched on (4x oversampling,
// anti-IMD band split, tube EQ voicing, auto-gain): the file is read, run
// through the processor in 512-sample blocks and written as 24-bit WAV,
// exactly as the tool does it. The real-time factor is the counter
// "realtime_factor" (seconds of audio rendered per second of wall time).
// A second case renders the same audio from memory into memory, to show how
// much of the time is the processor itself. The batch case renders sixteen
// 20-second stereo files into a folder on 1 to 16 jobs, as --out-dir does;
// its wall time against the number of jobs is the batch's speed-up.

#include "BatchRender.h"
#include "DemoSignal.h"
#include "FileRender.h"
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
    // Built once, on the first call, and then shared by all the cases. At 600 s it holds
    // 28,800,000 samples per channel, about 230 MB of floats.
    static const juce::AudioBuffer<float> signal = []
    {
        const auto demo = orvalis::render::makeDemoSignal (sampleRate);
        juce::AudioBuffer<float> looped (2, static_cast<int> (fileSeconds * sampleRate));
        for (int start = 0; start < looped.getNumSamples(); start += demo.getNumSamples())
        {
            // The last pass is cut to what still fits. A demo of 336,000 samples would start its
            // last pass at 28,560,000 and copy 240,000. The demo must not be empty, or start would
            // not advance.
            const int count = std::min (demo.getNumSamples(), looped.getNumSamples() - start);
            for (int channel = 0; channel < 2; ++channel)
                looped.copyFrom (channel, start, demo, channel, 0, count);
        }
        return looped;
    }();
    return signal;
}

// Owns a temporary folder with the input file. The destructor removes the folder with everything
// in it, so rendered output placed there goes too.
class BenchmarkFiles
{
public:
    BenchmarkFiles()
    {
        // A name not yet taken keeps this run apart from existing folders, which matters because
        // the destructor deletes the whole folder.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("orvalis-render-bench", "");
        folder.createDirectory();
        input = folder.getChildFile ("ten-minutes.wav");

        auto stream = std::make_unique<juce::FileOutputStream> (input);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        // The writer takes over the stream only when its creation succeeds, so the unique_ptr lets
        // go of it only then; otherwise it still frees the stream. The writer's destruction at the
        // end of the constructor completes the file before anything reads it.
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
    // Static, so the input is written once, before the timed loop, and the repetitions reuse it.
    // The folder is removed at program exit.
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
    // kIsRate divides by the measured time, which is wall time because of UseRealTime below: one
    // iteration of 600 s of audio in 12 s gives 50.
    state.counters["realtime_factor"] = benchmark::Counter (fileSeconds * static_cast<double> (state.iterations()),
                                                            benchmark::Counter::kIsRate);
}

// Sixteen different 20-second stretches of the demo music as 24-bit WAVs.
class BatchFiles
{
public:
    static constexpr int numFiles = 16;
    static constexpr double seconds = 20.0;

    BatchFiles()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("orvalis-render-batch-bench", "");
        output = folder.getChildFile ("rendered");
        // Creates the parent folder as well, which has to exist before the input files below can
        // be opened.
        output.createDirectory();

        const auto length = static_cast<int> (seconds * sampleRate);
        juce::AudioBuffer<float> stretch (2, length);
        for (int i = 0; i < numFiles; ++i)
        {
            // Starts lie a third of a length apart: 960,000 / 3 = 320,000 samples, so neighbours
            // share two thirds of their audio. The last file starts at 4,800,000; the modulus
            // would keep a stretch inside the signal if numFiles grew much larger.
            const int start = (i * length / 3) % (tenMinutes().getNumSamples() - length);
            for (int channel = 0; channel < 2; ++channel)
                stretch.copyFrom (channel, 0, tenMinutes(), channel, start, length);

            const auto input = folder.getChildFile ("take" + juce::String (i + 1).paddedLeft ('0', 2) + ".wav");
            auto stream = std::make_unique<juce::FileOutputStream> (input);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
            // As in BenchmarkFiles, ownership moves only on success. Writer and stream live for
            // one pass of the loop, so each file is closed before the next is begun.
            if (writer != nullptr)
            {
                stream.release();
                writer->writeFromAudioSampleBuffer (stretch, 0, length);
            }
            inputs.add (input.getFullPathName());
        }
    }

    ~BatchFiles() { folder.deleteRecursively(); }

    juce::File folder;
    juce::File output;
    juce::StringArray inputs;
};

void renderSixteenFiles (benchmark::State& state)
{
    static const BatchFiles files;
    std::vector<orvalis::render::BatchItem> items;
    // Planning happens once, outside the timed loop, and every iteration renders the same items.
    if (const auto planned = orvalis::render::planBatch (files.inputs, files.output, items); planned.failed())
    {
        state.SkipWithError (planned.getErrorMessage().toRawUTF8());
        return;
    }

    // Only the settings shared by the files are filled in here; the paths went into planBatch.
    orvalis::render::FileRenderRequest common;
    common.blockSize = 512;
    common.bits = orvalis::render::BitDepth::int24;
    const auto jobs = static_cast<int> (state.range (0));

    for (auto _ : state)
    {
        const auto results = orvalis::render::renderBatch (items, common, jobs, {}, nullptr);
        for (const auto& result : results)
        {
            // One failed file ends the whole case, since a batch with less work done would look
            // faster. The return also skips the counter.
            if (result.failed())
            {
                state.SkipWithError (result.getErrorMessage().toRawUTF8());
                return;
            }
        }
    }
    // Each iteration stands for 16 * 20 = 320 s of audio, whatever the number of jobs, so the
    // factors for different job counts compare directly.
    state.counters["realtime_factor"] = benchmark::Counter (BatchFiles::numFiles * BatchFiles::seconds
                                                                * static_cast<double> (state.iterations()),
                                                            benchmark::Counter::kIsRate);
}

void renderTenMinutesInMemory (benchmark::State& state)
{
    // Fetched before the loop, so building the signal is not timed when this case is the first to
    // need it.
    const auto& signal = tenMinutes();
    const orvalis::render::SignalFormat format { sampleRate, 2, signal.getNumSamples() };

    for (auto _ : state)
    {
        // A new processor for each iteration carries no state over from the last one. Its
        // construction and the sink's are part of the measured time.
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

// One iteration is long enough to time, and fixing the count stops the library from choosing more.
// The three repetitions show the spread.
BENCHMARK (renderTenMinuteFile)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1)->Repetitions (3);
BENCHMARK (renderTenMinutesInMemory)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1)->Repetitions (3);
// Wall time is needed here: the main thread's CPU time would leave out work done on other threads.
BENCHMARK (renderSixteenFiles)
    ->ArgName ("jobs")
    ->Arg (1)
    ->Arg (2)
    ->Arg (4)
    ->Arg (8)
    ->Arg (16)
    ->Unit (benchmark::kSecond)
    ->UseRealTime()
    ->Iterations (1)
    ->Repetitions (3);

// Written out instead of BENCHMARK_MAIN so that JUCE is initialised around all the benchmarks.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    // Initialize removes the flags it knows, so whatever is left is a mistake and ends the program
    // before anything is rendered.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
