/*
 * Renders several input files into one folder with the same settings, several at a time. The
 * command first plans one output per input, then checks the plan against the files on disk, and
 * only then starts the jobs, so a batch refused by these checks has rendered nothing. Items,
 * summaries and progress entries share one index, which is how a job, its result and its share of
 * the bar are matched. A failing file is reported and counted while the others go on, and the
 * settings' state is saved only when none failed.
 */
#include "BatchRender.h"

#include "AudioFiles.h"
#include "Console.h"
#include "Jobs.h"

#include <chrono>
#include <map>

namespace orvalis::render
{

namespace
{
// The length of every input that can be opened, for a bar that moves
// evenly over inputs of different lengths. Only headers are read.
std::vector<juce::int64> inputLengths (const std::vector<BatchItem>& items)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::vector<juce::int64> lengths;
    lengths.reserve (items.size());
    for (const auto& item : items)
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        // An input that cannot be opened counts as 0 instead of being skipped, which keeps lengths
        // and items on the same index. Its error is not reported here.
        lengths.push_back (openInput (formats, item.input, reader).wasOk() ? reader->lengthInSamples : 0);
    }
    return lengths;
}

juce::String fileCount (size_t count)
{
    return juce::String (static_cast<int> (count)) + (count == 1 ? " file" : " files");
}
} // namespace

// The input's own folder and extension are dropped: takes/a.flac becomes a.wav in the given
// folder. Inputs from different places can therefore collide, which planBatch looks for.
juce::File batchOutputFor (const juce::File& input, const juce::File& folder)
{
    auto baseName = input.getFileNameWithoutExtension();
    if (baseName.isEmpty())
        baseName = input.getFileName();
    return folder.getChildFile (baseName + ".wav");
}

juce::Result planBatch (const juce::StringArray& arguments, const juce::File& folder, std::vector<BatchItem>& items)
{
    items.clear();
    // Maps each planned output path to the index of the item that claimed it.
    std::map<juce::String, size_t> itemByOutput;

    for (const auto& argument : arguments)
    {
        const auto input = resolveArgumentPath (argument);
        const BatchItem item { argument, input, batchOutputFor (input, folder) };
        const auto path = item.output.getFullPathName();

        // One.wav and One.flac both lead to One.wav, so the second is refused. Comparing the
        // inputs themselves then tells a repeated file from two different ones, and the message
        // follows from that.
        if (const auto earlier = itemByOutput.find (path); earlier != itemByOutput.end())
        {
            const auto& first = items[earlier->second];
            if (isSameFile (first.input, input))
                return juce::Result::fail ("input " + argument + " is given twice");
            return juce::Result::fail ("inputs " + first.argument + " and " + argument + " would both be written to "
                                       + path + ": rename one of them or render them separately");
        }

        // The size before the push is the index the new item is about to get, so these two lines
        // must keep their order.
        itemByOutput.emplace (path, items.size());
        items.push_back (item);
    }
    return juce::Result::ok();
}

juce::Result checkBatchFiles (const juce::File& folder, const std::vector<BatchItem>& items)
{
    if (! folder.exists())
        return juce::Result::fail ("output folder does not exist: " + folder.getFullPathName());
    if (! folder.isDirectory())
        return juce::Result::fail ("--out-dir is not a folder: " + folder.getFullPathName());

    // An input that does not exist yet can still be named by an output.
    std::map<std::pair<dev_t, ino_t>, size_t> inputByIdentity;
    // Paths are kept beside identities for inputs without an identity.
    std::map<juce::String, size_t> inputByPath;
    // All inputs are gathered before any output is checked, because the output of the first item
    // may hit the input of the last.
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (const auto identity = fileIdentity (items[i].input))
            inputByIdentity.emplace (*identity, i);
        inputByPath.emplace (items[i].input.getFullPathName(), i);
    }

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        std::optional<size_t> replaced;
        // An output that exists is looked up by identity, which also finds an input reached
        // through a link. One that does not exist can only be matched by its path.
        if (const auto identity = fileIdentity (item.output))
        {
            if (const auto found = inputByIdentity.find (*identity); found != inputByIdentity.end())
                replaced = found->second;
        }
        else if (const auto found = inputByPath.find (item.output.getFullPathName()); found != inputByPath.end())
            replaced = found->second;

        if (! replaced)
            continue;
        // Both cases are refused; they differ only in the advice. With the inputs' own folder as
        // --out-dir, a.wav would replace itself, while a.flac would replace an a.wav that is also
        // in the batch.
        if (*replaced == i)
            return juce::Result::fail ("the output for " + item.argument + " would be the input itself ("
                                       + item.output.getFullPathName() + "): refusing to overwrite an input; "
                                       + "choose another --out-dir");
        return juce::Result::fail ("the output for " + item.argument + " would replace the input "
                                   + items[*replaced].argument + " (" + item.output.getFullPathName()
                                   + "): refusing to overwrite an input");
    }
    return juce::Result::ok();
}

// Runs one renderFile per item through runJobs. The input, output and progress fields of the
// common request are overwritten per item, so values set there by the caller have no effect. Both
// the callback and the bar may be left out.
std::vector<juce::Result> renderBatch (const std::vector<BatchItem>& items, const FileRenderRequest& common,
                                       int numJobs, const BatchFileFinished& finished, ProgressBar* bar)
{
    const auto count = items.size();
    // A hidden bar stands in for a missing one, so the code below needs no null checks.
    ProgressBar noBar ({}, false);
    auto& shownBar = bar != nullptr ? *bar : noBar;
    // The headers are read only when a bar is shown; otherwise zeros of the same count do.
    JobsProgress progress (shownBar, "rendering",
                           shownBar.isShown() ? inputLengths (items) : std::vector<juce::int64> (count, 0));

    // Each job writes only its own summary; the calling thread reads it once
    // the job has ended.
    std::vector<FileRenderSummary> summaries (count);

    const auto work = [&] (int index)
    {
        const auto i = static_cast<size_t> (index);
        // Each job has its own format manager and its own copy of the request, so jobs share
        // neither.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        auto request = common;
        request.input = items[i].input;
        request.output = items[i].output;
        // The index is captured by value, as it belongs to this call, and progress by reference,
        // as it outlives the jobs.
        request.progress = [&progress, i] (juce::int64 done, juce::int64) { progress.setDone (i, done); };
        return renderFile (formats, request, summaries[i]);
    };

    const auto onFinished = [&] (int index, const juce::Result& result)
    {
        const auto i = static_cast<size_t> (index);
        // The order matters: the file is marked as ended, the bar is finished so that the callback
        // can print its own lines, and then the bar is drawn again with the new state.
        progress.markEnded (i);
        shownBar.finish();
        if (finished)
            finished (items[i], result, summaries[i]);
        progress.draw();
    };

    progress.draw();
    return runJobs (static_cast<int> (count), numJobs, work, onFinished, [&progress] { progress.draw(); });
}

int runBatchCommand (const Options& options, const Settings& settings)
{
    const auto folder = resolveArgumentPath (options.outputDirectory);

    std::vector<BatchItem> items;
    // A plan that fails comes from the arguments alone and exits as a usage error; trouble found
    // on disk below exits as a failure.
    if (auto result = planBatch (options.inputs, folder, items); result.failed())
        return reportError (result, exitUsage);
    if (auto result = checkBatchFiles (folder, items); result.failed())
        return reportError (result, exitFailure);

    const bool savesState = options.saveStateFile.isNotEmpty();
    const auto stateTarget = resolveArgumentPath (options.saveStateFile);
    // The state is written last, but its target is checked now, against every input and output, so
    // that an unusable target is found before the rendering and not after it.
    if (savesState)
    {
        std::vector<juce::File> audioFiles;
        for (const auto& item : items)
            audioFiles.insert (audioFiles.end(), { item.input, item.output });
        if (auto result = checkStateTarget (stateTarget, audioFiles); result.failed())
            return reportError (result, exitFailure);
    }

    FileRenderRequest common;
    common.settings = settings;
    common.blockSize = options.blockSize;
    common.bits = options.bits;

    // More jobs than files would have nothing to do. With 8 allowed and 3 files this gives 3,
    // which is also the number printed at the end.
    const int jobs = std::min (jobCountFor (options.jobs), static_cast<int> (items.size()));
    const auto started = std::chrono::steady_clock::now();

    // Counted in the callback, so the results renderBatch returns are not needed. A plain counter
    // is enough as long as runJobs calls back on the calling thread.
    size_t failures = 0;
    ProgressBar bar ("rendering", ! options.quiet);
    renderBatch (
        items, common, jobs,
        [&] (const BatchItem& item, const juce::Result& result, const FileRenderSummary& summary)
        {
        if (result.failed())
        {
            ++failures;
            // The exit code is ignored here because the batch goes on; the final one is returned
            // after the summary. Errors are printed even in quiet mode.
            reportError (juce::Result::fail (item.argument + ": " + result.getErrorMessage()), exitFailure);
        }
        else if (! options.quiet)
            printLine (stdout, describeRenderedFile (item.output, summary, settings));
        },
        &bar);
    bar.finish();

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    if (! options.quiet)
        printLine (stdout, "rendered " + juce::String (static_cast<int> (items.size() - failures)) + " of "
                               + fileCount (items.size()) + " into " + folder.getFullPathName() + " in "
                               + juce::String (elapsed.count(), 2) + " s with " + juce::String (jobs)
                               + (jobs == 1 ? " job" : " jobs"));

    // The note about the others is left out when every file failed, as there are none.
    if (failures > 0)
        return reportError (juce::Result::fail (juce::String (static_cast<int> (failures)) + " of "
                                                + fileCount (items.size()) + " failed"
                                                + (failures < items.size() ? "; the others were written" : "")),
                            exitFailure);

    // Reached only when all files were rendered, so a failed batch leaves no new state file.
    if (savesState)
    {
        if (auto result = writeFileAtomically (stateTarget, stateBlockFor (settings)); result.failed())
            return reportError (result, exitFailure);
        if (! options.quiet)
            printLine (stdout, "wrote state " + stateTarget.getFullPathName());
    }
    return 0;
}

} // namespace orvalis::render
