#include "Commands.h"

#include "AudioFiles.h"
#include "DemoSignal.h"
#include "HelpText.h"
#include "Measurement.h"
#include "OutputFile.h"
#include "Progress.h"

#include "processor/TubePresets.h"

#include <cstdio>
#include <memory>

namespace orvalis::render
{

namespace
{
    constexpr int exitFailure = 1;
    constexpr int exitUsage = 2;

    void printLine (std::FILE* stream, const juce::String& text)
    {
        std::fputs ((text + "\n").toRawUTF8(), stream);
        std::fflush (stream);
    }

    int reportError (const juce::Result& result, int status)
    {
        printLine (stderr, "orvalis-render: error: " + result.getErrorMessage());
        return status;
    }

    juce::File resolvePath (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    juce::String channelText (int numChannels)
    {
        return numChannels == 1 ? "mono" : "stereo";
    }

    // Renders a signal into a WAV under a temporary name, checks the header
    // of what was written, and only then gives it the target's name.
    juce::Result writeRenderedWav (OrvalisAudioProcessor& processor, const SignalFormat& format, int blockSize,
                                   int bits, SignalSource& source, PendingFile& pending,
                                   const juce::String& progressLabel, bool showProgress, RenderReport& report)
    {
        if (auto result = pending.create(); result.failed())
            return result;

        {
            std::unique_ptr<juce::AudioFormatWriter> writer;
            if (auto result = createWavWriter (pending.getTemporary(), format.sampleRate, format.numChannels, bits, writer);
                result.failed())
                return result;

            WriterSink sink (*writer);
            ProgressBar bar (progressLabel, showProgress);
            const auto progress = [&bar] (juce::int64 done, juce::int64 total) { bar.update (done, total); };
            if (auto result = renderSignal (processor, format, blockSize, source, sink, progress, report); result.failed())
                return result;
        }

        return verifyWav (pending.getTemporary(), format.sampleRate, format.numChannels, bits, format.numSamples);
    }

    juce::Result checkStateTarget (const juce::File& stateTarget, const juce::File* input, const juce::File* output)
    {
        if (stateTarget.isDirectory())
            return juce::Result::fail ("the --save-state file is a folder: " + stateTarget.getFullPathName());
        if (! stateTarget.getParentDirectory().isDirectory())
            return juce::Result::fail ("folder for --save-state does not exist: "
                                       + stateTarget.getParentDirectory().getFullPathName());
        if ((input != nullptr && isSameFile (stateTarget, *input)) || (output != nullptr && isSameFile (stateTarget, *output)))
            return juce::Result::fail ("the --save-state file must not be the input or output audio file");
        return juce::Result::ok();
    }

    juce::MemoryBlock stateOf (const Settings& settings)
    {
        OrvalisAudioProcessor processor;
        applySettings (processor, settings);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    juce::Result measureRow (const Settings& settings, int blockSize, MeasurementRow& row)
    {
        OrvalisAudioProcessor processor;
        applySettings (processor, settings);
        row.label = describeSettings (settings);
        row.badgePercent = badgeThdPercent (processor.getParameterSnapshot());
        return measureTestTone (processor, blockSize, row.measured);
    }

    juce::Result measureAll (const Settings& settings, bool everyPreset, int blockSize, juce::String& table)
    {
        std::vector<MeasurementRow> rows;
        for (int preset = 0; preset < (everyPreset ? numTubePresets : 1); ++preset)
        {
            auto rowSettings = settings;
            if (everyPreset)
                rowSettings.preset = preset;
            MeasurementRow row;
            if (auto result = measureRow (rowSettings, blockSize, row); result.failed())
                return result;
            rows.push_back (row);
        }
        table = formatMeasurementTable (rows);
        return juce::Result::ok();
    }

    int runRender (const Options& options, const Settings& settings)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        FileRenderRequest request { resolvePath (options.input), resolvePath (options.output), settings,
                                    options.blockSize, options.bits, ! options.quiet };

        const bool savesState = options.saveStateFile.isNotEmpty();
        const auto stateTarget = resolvePath (options.saveStateFile);
        if (savesState)
        {
            if (auto result = checkStateTarget (stateTarget, &request.input, &request.output); result.failed())
                return reportError (result, exitFailure);
        }

        FileRenderSummary summary;
        if (auto result = renderFile (formats, request, summary); result.failed())
            return reportError (result, exitFailure);

        if (savesState)
            if (auto result = writeFileAtomically (stateTarget, stateOf (settings)); result.failed())
                return reportError (result, exitFailure);

        if (! options.quiet)
        {
            juce::String line;
            line << "wrote " << request.output.getFullPathName() << ": "
                 << juce::String (static_cast<double> (summary.format.numSamples) / summary.format.sampleRate, 2) << " s, "
                 << juce::String (summary.format.sampleRate, 0) << " Hz, " << channelText (summary.format.numChannels)
                 << ", " << describeBitDepth (summary.bits) << ", settings " << describeSettings (settings)
                 << ", latency of " << summary.latencySamples << " samples removed";
            printLine (stdout, line);
            if (savesState)
                printLine (stdout, "wrote state " + stateTarget.getFullPathName());
        }
        return 0;
    }

    int runDemo (const Options& options, const Settings& settings)
    {
        const auto folder = resolvePath (options.demoDirectory);
        if (folder.existsAsFile())
            return reportError (juce::Result::fail ("--demo needs a folder, but this is a file: " + folder.getFullPathName()),
                                exitFailure);
        if (auto result = folder.createDirectory(); result.failed())
            return reportError (juce::Result::fail ("cannot create folder " + folder.getFullPathName() + ": "
                                                    + result.getErrorMessage()),
                                exitFailure);

        const auto signal = makeDemoSignal (demoSampleRate);
        const SignalFormat format { demoSampleRate, signal.getNumChannels(), signal.getNumSamples() };
        const int bits = outputBitDepth (options.bits, nullptr);

        {
            PendingFile pending (folder.getChildFile ("demo-dry.wav"));
            std::unique_ptr<juce::AudioFormatWriter> writer;
            juce::Result result = pending.create();
            if (result.wasOk())
                result = createWavWriter (pending.getTemporary(), format.sampleRate, format.numChannels, bits, writer);
            if (result.wasOk() && ! writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()))
                result = juce::Result::fail ("writing the output failed (disk full?)");
            writer.reset();
            if (result.wasOk())
                result = verifyWav (pending.getTemporary(), format.sampleRate, format.numChannels, bits, format.numSamples);
            if (result.wasOk())
                result = pending.commit();
            if (result.failed())
                return reportError (result, exitFailure);
            if (! options.quiet)
                printLine (stdout, "wrote " + pending.getTarget().getFullPathName() + " (the demo itself, unprocessed)");
        }

        for (int preset = 0; preset < numTubePresets; ++preset)
        {
            auto presetSettings = settings;
            presetSettings.preset = preset;
            OrvalisAudioProcessor processor;
            applySettings (processor, presetSettings);

            PendingFile pending (folder.getChildFile ("demo-" + presetFileName (preset) + ".wav"));
            BufferSource source (signal);
            RenderReport report;
            auto result = writeRenderedWav (processor, format, options.blockSize, bits, source, pending,
                                            "demo " + tubeName (preset), ! options.quiet, report);
            if (result.wasOk())
                result = pending.commit();
            if (result.failed())
                return reportError (result, exitFailure);
            if (! options.quiet)
                printLine (stdout, "wrote " + pending.getTarget().getFullPathName() + " ("
                                       + getTubePresets()[static_cast<size_t> (preset)].name + ")");
        }

        juce::String table;
        if (auto result = measureAll (settings, true, options.blockSize, table); result.failed())
            return reportError (result, exitFailure);
        std::fputs (("\n" + table).toRawUTF8(), stdout);
        return 0;
    }

    int runMeasure (const Options& options, const Settings& settings)
    {
        const auto stateTarget = resolvePath (options.saveStateFile);
        if (options.saveStateFile.isNotEmpty())
            if (auto result = checkStateTarget (stateTarget, nullptr, nullptr); result.failed())
                return reportError (result, exitFailure);

        juce::String table;
        if (auto result = measureAll (settings, options.allPresets, options.blockSize, table); result.failed())
            return reportError (result, exitFailure);

        if (options.saveStateFile.isNotEmpty())
            if (auto result = writeFileAtomically (stateTarget, stateOf (settings)); result.failed())
                return reportError (result, exitFailure);

        std::fputs (table.toRawUTF8(), stdout);
        return 0;
    }

    int runSaveState (const Options& options, const Settings& settings)
    {
        const auto stateTarget = resolvePath (options.saveStateFile);
        if (auto result = checkStateTarget (stateTarget, nullptr, nullptr); result.failed())
            return reportError (result, exitFailure);
        if (auto result = writeFileAtomically (stateTarget, stateOf (settings)); result.failed())
            return reportError (result, exitFailure);
        if (! options.quiet)
            printLine (stdout, "wrote state " + stateTarget.getFullPathName() + " (settings " + describeSettings (settings) + ")");
        return 0;
    }
} // namespace

juce::Result renderFile (juce::AudioFormatManager& formats, const FileRenderRequest& request, FileRenderSummary& summary)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (auto result = openInput (formats, request.input, reader); result.failed())
        return result;
    if (auto result = checkOutputPath (request.output, &request.input); result.failed())
        return result;

    summary.format = { reader->sampleRate, static_cast<int> (reader->numChannels), reader->lengthInSamples };
    summary.bits = outputBitDepth (request.bits, reader.get());

    OrvalisAudioProcessor processor;
    applySettings (processor, request.settings);

    PendingFile pending (request.output);
    ReaderSource source (*reader);
    RenderReport report;
    if (auto result = writeRenderedWav (processor, summary.format, request.blockSize, summary.bits, source, pending,
                                        "rendering", request.showProgress, report);
        result.failed())
        return result;

    summary.latencySamples = report.latencySamples;
    return pending.commit();
}

int runTool (const juce::StringArray& arguments)
{
    removePendingFilesOnInterrupt();

    Options options;
    if (auto result = parseCommandLine (arguments, options); result.failed())
        return reportError (result, exitUsage);

    OrvalisAudioProcessor reference;
    if (options.mode == Mode::help)
    {
        std::fputs (helpText (reference).toRawUTF8(), stdout);
        return 0;
    }

    Settings settings;
    if (auto result = resolveSettings (options, reference, settings); result.failed())
        return reportError (result, exitUsage);
    if (options.stateFile.isNotEmpty())
        if (auto result = readStateFile (resolvePath (options.stateFile), settings.state); result.failed())
            return reportError (result, exitFailure);

    switch (options.mode)
    {
        case Mode::render:        return runRender (options, settings);
        case Mode::demo:          return runDemo (options, settings);
        case Mode::measure:       return runMeasure (options, settings);
        case Mode::saveStateOnly: return runSaveState (options, settings);
        case Mode::help:          break;
    }
    return 0;
}

} // namespace orvalis::render
