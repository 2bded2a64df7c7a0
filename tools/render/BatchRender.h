#pragma once

#include "FileRender.h"
#include "Progress.h"

#include <functional>
#include <vector>

namespace orvalis::render
{

struct BatchItem
{
    juce::String argument; // the input as typed, for messages
    juce::File input;
    juce::File output;
};

// The output for an input: its base name with .wav, in the folder.
juce::File batchOutputFor (const juce::File& input, const juce::File& folder);

// One item per input, in the order given. Refuses, before anything is
// rendered, two inputs whose outputs would have the same name (the same
// input given twice among them).
juce::Result planBatch (const juce::StringArray& arguments, const juce::File& folder, std::vector<BatchItem>& items);

// Refuses an output folder that does not exist or is not a folder, and an
// output that would replace one of the batch's inputs.
juce::Result checkBatchFiles (const juce::File& folder, const std::vector<BatchItem>& items);

using BatchFileFinished =
    std::function<void (const BatchItem& item, const juce::Result& result, const FileRenderSummary& summary)>;

// Renders every item with the request's settings, block size and bit depth,
// each through a processor and format manager of its own, on up to numJobs
// threads. A failed item fails alone. finished is called on the calling
// thread as each item ends; the bar, when given, shows the whole batch.
std::vector<juce::Result> renderBatch (const std::vector<BatchItem>& items, const FileRenderRequest& common,
                                       int numJobs, const BatchFileFinished& finished, ProgressBar* bar);

// The batch command: plans, checks, renders, prints a line per file and a
// total, and returns the exit status.
int runBatchCommand (const Options& options, const Settings& settings);

} // namespace orvalis::render
