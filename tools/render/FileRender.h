#pragma once

#include "CommandLine.h"
#include "OutputFile.h"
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
    ProgressCallback progress;
};

struct FileRenderSummary
{
    SignalFormat format;
    int bits = 0;
    int latencySamples = 0;
};

// Renders one file into a WAV through a processor of its own with the given
// settings. The output appears under its name only when it is complete.
// Calls on different threads are independent as long as each has its own
// format manager.
juce::Result renderFile (juce::AudioFormatManager& formats, const FileRenderRequest& request,
                         FileRenderSummary& summary);

// Renders a signal into a WAV under the pending file's temporary name and
// checks the header of what was written; the caller commits it.
juce::Result writeRenderedWav (OrvalisAudioProcessor& processor, const SignalFormat& format, int blockSize, int bits,
                               SignalSource& source, PendingFile& pending, const ProgressCallback& progress,
                               RenderReport& report);

// "wrote OUTPUT: 2.00 s, 48000 Hz, stereo, 24-bit, settings KT88, latency of
// 5 samples removed"
juce::String describeRenderedFile (const juce::File& output, const FileRenderSummary& summary,
                                   const Settings& settings);

} // namespace orvalis::render
