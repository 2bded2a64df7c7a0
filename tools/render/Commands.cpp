/*
 * Carries out the tool's commands and turns their results into exit statuses. runTool parses the
 * arguments, answers help and version straight away, then builds one Settings value from the
 * options, the state file and the user preset before it hands over to the function for the mode.
 * Those functions take the settings as const, and work that runs in parallel uses its own copy and
 * its own processor. State targets are checked before the slow work and written after it has
 * succeeded.
 */
#include "Commands.h"

#include "AudioFiles.h"
#include "BatchRender.h"
#include "Console.h"
#include "DemoSignal.h"
#include "FileRender.h"
#include "HelpText.h"
#include "Jobs.h"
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
// Writes the unprocessed signal to the pending file and verifies it. Committing is left to the
// caller, which does the same for the processed files.
juce::Result writeDryDemo (const juce::AudioBuffer<float>& signal, const SignalFormat& format, int bits,
                           PendingFile& pending)
{
    if (auto result = pending.create(); result.failed())
        return result;
    {
        // The inner scope destroys the writer before verifyWav reads the file. A WAV writer
        // completes its header and flushes its data when it is destroyed, so verifying earlier
        // could see an unfinished file.
        std::unique_ptr<juce::AudioFormatWriter> writer;
        if (auto result = createWavWriter (pending.getTemporary(), format.sampleRate, format.numChannels, bits, writer);
            result.failed())
            return result;
        if (! writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()))
            return juce::Result::fail ("writing the output failed (disk full?)");
    }
    return verifyWav (pending.getTemporary(), format.sampleRate, format.numChannels, bits, format.numSamples);
}

// Fills one table row. The processor is local, so rows can be measured at the same time without
// sharing state, and the settings must be applied before the snapshot is read for the badge.
juce::Result measureRow (const Settings& settings, int blockSize, MeasurementRow& row)
{
    OrvalisAudioProcessor processor;
    applySettings (processor, settings);
    row.label = describeSettings (settings);
    row.badgePercent = badgeThdPercent (processor.getParameterSnapshot());
    return measureTestTone (processor, blockSize, row.measured);
}

// One row per preset (or one for the settings as they are), each
// measured through its own processor on one of the jobs.
juce::Result measureAll (const Settings& settings, bool everyPreset, int blockSize, int jobs, juce::String& table)
{
    // Sized in full before the jobs start: each job writes only the element at its own index, so
    // the vector never reallocates and the rows need no lock.
    std::vector<MeasurementRow> rows (everyPreset ? static_cast<size_t> (numTubePresets) : 1);
    const auto results = runJobs (static_cast<int> (rows.size()), jobs,
                                  [&] (int index)
                                  {
        // A copy, since the jobs share the captured settings. For a preset row the index replaces
        // the chosen preset and any user preset is dropped, while the other settings stay as
        // given.
        auto rowSettings = settings;
        if (everyPreset)
        {
            rowSettings.preset = index;
            rowSettings.userPreset.reset();
        }
        return measureRow (rowSettings, blockSize, rows[static_cast<size_t> (index)]);
    });

    // Reports the first failure in row order, not in the order of time, and leaves table
    // untouched. A table is built only when every row succeeded.
    for (const auto& result : results)
        if (result.failed())
            return result;
    table = formatMeasurementTable (rows);
    return juce::Result::ok();
}

int runRender (const Options& options, const Settings& settings)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Declared before the request because the request's progress callback holds a reference to it.
    ProgressBar bar ("rendering", ! options.quiet);
    FileRenderRequest request { resolveArgumentPath (options.input),
                                resolveArgumentPath (options.output),
                                settings,
                                options.blockSize,
                                options.bits,
                                [&bar] (juce::int64 done, juce::int64 total) { bar.update (done, total); } };

    const bool savesState = options.saveStateFile.isNotEmpty();
    const auto stateTarget = resolveArgumentPath (options.saveStateFile);
    // Checked before rendering, so an unusable target fails before any time is spent. The input
    // and output are passed along to be compared with the target.
    if (savesState)
    {
        if (auto result = checkStateTarget (stateTarget, { request.input, request.output }); result.failed())
            return reportError (result, exitFailure);
    }

    FileRenderSummary summary;
    const auto rendered = renderFile (formats, request, summary);
    // The bar is ended on success and failure alike, before an error or the result line is
    // printed.
    bar.finish();
    if (rendered.failed())
        return reportError (rendered, exitFailure);

    // The state is written only after a good render. If this write fails, the command reports
    // failure although the audio has been rendered.
    if (savesState)
        if (auto result = writeFileAtomically (stateTarget, stateBlockFor (settings)); result.failed())
            return reportError (result, exitFailure);

    if (! options.quiet)
    {
        printLine (stdout, describeRenderedFile (request.output, summary, settings));
        if (savesState)
            printLine (stdout, "wrote state " + stateTarget.getFullPathName());
    }
    return 0;
}

int runDemo (const Options& options, const Settings& settings)
{
    const auto folder = resolveArgumentPath (options.demoDirectory);
    // Tested first to give a clearer message than the one from a failed createDirectory.
    if (folder.existsAsFile())
        return reportError (
            juce::Result::fail ("--demo needs a folder, but this is a file: " + folder.getFullPathName()), exitFailure);
    if (auto result = folder.createDirectory(); result.failed())
        return reportError (
            juce::Result::fail ("cannot create folder " + folder.getFullPathName() + ": " + result.getErrorMessage()),
            exitFailure);

    const auto signal = makeDemoSignal (demoSampleRate);
    // Shared by all files of the demo: it drives the writers, the check of the dry file and the
    // progress totals.
    const SignalFormat format { demoSampleRate, signal.getNumChannels(), signal.getNumSamples() };
    const int bits = outputBitDepth (options.bits, nullptr);
    const int jobs = jobCountFor (options.jobs);

    // The dry demo first, then one render per preset; every job reads
    // the same signal and has its own processor.
    struct DemoFile
    {
        juce::File target;
        juce::String description;
    };
    // Index 0 is the dry file, so preset p sits at index p + 1; the job for index 3 renders preset
    // 2. The work function below relies on this offset.
    std::vector<DemoFile> files { { folder.getChildFile ("demo-dry.wav"), "the demo itself, unprocessed" } };
    for (int preset = 0; preset < numTubePresets; ++preset)
        files.push_back ({ folder.getChildFile ("demo-" + presetFileName (preset) + ".wav"),
                           getTubePresets()[static_cast<size_t> (preset)].name });

    ProgressBar bar ("demo", ! options.quiet);
    // Every file counts for the same number of samples, so the bar advances evenly over the files.
    JobsProgress progress (bar, "demo", std::vector<juce::int64> (files.size(), format.numSamples));

    // Runs for one index at a time and may overlap with other indices. It reads the shared signal,
    // format and file list without changing them; the pending file, settings copy, processor and
    // source are its own.
    const auto work = [&] (int index)
    {
        const auto i = static_cast<size_t> (index);
        PendingFile pending (files[i].target);
        juce::Result result = juce::Result::ok();
        if (index == 0)
            result = writeDryDemo (signal, format, bits, pending);
        else
        {
            auto presetSettings = settings;
            presetSettings.preset = index - 1;
            OrvalisAudioProcessor processor;
            applySettings (processor, presetSettings);

            BufferSource source (signal);
            RenderReport report;
            // The callback passes on only the samples done, since the totals were given to
            // progress at the start. The dry file reports none and is counted when it is marked as
            // ended.
            result = writeRenderedWav (
                processor, format, options.blockSize, bits, source, pending,
                [&progress, i] (juce::int64 done, juce::int64) { progress.setDone (i, done); }, report);
        }
        // Only a complete, successful file is committed to its target name; a failed one returns
        // its error instead.
        return result.wasOk() ? pending.commit() : result;
    };

    bool anyFailed = false;
    const auto finished = [&] (int index, const juce::Result& result)
    {
        const auto& file = files[static_cast<size_t> (index)];
        progress.markEnded (static_cast<size_t> (index));
        // The bar is ended before a message is printed and drawn again afterwards, so that the two
        // do not share a line.
        bar.finish();
        if (result.failed())
        {
            anyFailed = true;
            reportError (result, exitFailure);
        }
        else if (! options.quiet)
            printLine (stdout, "wrote " + file.target.getFullPathName() + " (" + file.description + ")");
        progress.draw();
    };

    progress.draw();
    runJobs (static_cast<int> (files.size()), jobs, work, finished, [&progress] { progress.draw(); });
    bar.finish();
    // Failures were already reported as each file ended, so only the status is left to return. The
    // table is skipped, and files that were committed stay.
    if (anyFailed)
        return exitFailure;

    juce::String table;
    if (auto result = measureAll (settings, true, options.blockSize, jobs, table); result.failed())
        return reportError (result, exitFailure);
    std::fputs (("\n" + table).toRawUTF8(), stdout);
    return 0;
}

int runMeasure (const Options& options, const Settings& settings)
{
    // Resolved even when no state was asked for, but used only behind the isNotEmpty tests.
    const auto stateTarget = resolveArgumentPath (options.saveStateFile);
    if (options.saveStateFile.isNotEmpty())
        if (auto result = checkStateTarget (stateTarget, {}); result.failed())
            return reportError (result, exitFailure);

    juce::String table;
    if (auto result = measureAll (settings, options.allPresets, options.blockSize, jobCountFor (options.jobs), table);
        result.failed())
        return reportError (result, exitFailure);

    // Saved before the table is printed, so a failed save gives an error and no table. The parser
    // refuses --save-state with --all-presets, so the one row and the saved state come from the
    // same settings.
    if (options.saveStateFile.isNotEmpty())
        if (auto result = writeFileAtomically (stateTarget, stateBlockFor (settings)); result.failed())
            return reportError (result, exitFailure);

    std::fputs (table.toRawUTF8(), stdout);
    return 0;
}

// Needs no processor or audio: the block is made directly from the settings.
int runSaveState (const Options& options, const Settings& settings)
{
    const auto stateTarget = resolveArgumentPath (options.saveStateFile);
    if (auto result = checkStateTarget (stateTarget, {}); result.failed())
        return reportError (result, exitFailure);
    if (auto result = writeFileAtomically (stateTarget, stateBlockFor (settings)); result.failed())
        return reportError (result, exitFailure);
    if (! options.quiet)
        printLine (stdout,
                   "wrote state " + stateTarget.getFullPathName() + " (settings " + describeSettings (settings) + ")");
    return 0;
}
} // namespace

int runTool (const juce::StringArray& arguments)
{
    Options options;
    if (auto result = parseCommandLine (arguments, options); result.failed())
        return reportError (result, exitUsage);

    // Answered before the settings are resolved, so neither depends on a preset or a state file.
    if (options.mode == Mode::help)
    {
        std::fputs (helpText().toRawUTF8(), stdout);
        return 0;
    }
    if (options.mode == Mode::version)
    {
        std::fputs (versionText().toRawUTF8(), stdout);
        return 0;
    }

    // Settings that cannot be resolved count as a wrong command line and exit with 2. The state
    // and preset files read below exit with 1, as file failures.
    Settings settings;
    if (auto result = resolveSettings (options, settings); result.failed())
        return reportError (result, exitUsage);
    if (options.stateFile.isNotEmpty())
    {
        juce::String newerFormat;
        if (auto result = readStateFile (resolveArgumentPath (options.stateFile), settings.state, newerFormat);
            result.failed())
            return reportError (result, exitFailure);
        // The note goes to standard error, so it does not mix with results on standard output, and
        // it does not stop the command.
        if (newerFormat.isNotEmpty() && ! options.quiet)
            printLine (stderr, "orvalis-render: note: " + newerFormat);
    }
    if (auto result = readUserPreset (settings); result.failed())
        return reportError (result, exitFailure);

    switch (options.mode)
    {
        case Mode::render: return runRender (options, settings);
        case Mode::batch: return runBatchCommand (options, settings);
        case Mode::demo: return runDemo (options, settings);
        case Mode::measure: return runMeasure (options, settings);
        case Mode::saveStateOnly: return runSaveState (options, settings);
        // Both modes have returned above. They are listed so that the switch names every mode and
        // a compiler can warn when a new one is added.
        case Mode::help:
        case Mode::version: break;
    }
    return 0;
}

} // namespace orvalis::render
