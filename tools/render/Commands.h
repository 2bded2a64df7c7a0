#pragma once

#include "CommandLine.h"
#include "Renderer.h"
#include "Settings.h"

namespace orvalis::render
{

struct FileRenderRequest
{
    juce::File input;
    juce::File output;
    Settings settings;
    int blockSize = 512;
    BitDepth bits = BitDepth::asInput;
    bool showProgress = false;
};

struct FileRenderSummary
{
    SignalFormat format;
    int bits = 0;
    int latencySamples = 0;
};

// Renders one file into a WAV through a new processor with the given
// settings. The output appears under its name only when it is complete.
juce::Result renderFile (juce::AudioFormatManager& formats, const FileRenderRequest& request, FileRenderSummary& summary);

// Runs the whole tool for the arguments (without the program name) and
// returns the exit status.
int runTool (const juce::StringArray& arguments);

} // namespace orvalis::render
