#pragma once

#include "CommandLine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>

namespace orvalis::render
{

// Opens an input file with the basic formats (WAV, AIFF, FLAC, Ogg Vorbis),
// mono or stereo, with a one-line reason when it cannot.
juce::Result openInput (juce::AudioFormatManager& formats, const juce::File& file,
                        std::unique_ptr<juce::AudioFormatReader>& reader);

// The device and inode of an existing file (links followed), by which two
// names are known to be the same file.
std::optional<std::pair<dev_t, ino_t>> fileIdentity (const juce::File& file);

// The same file on disk, whatever the two names (links, relative paths).
bool isSameFile (const juce::File& a, const juce::File& b);

// Refuses an output the tool cannot or must not write: not a .wav name, a
// folder, a folder that does not exist, or the input file itself under any
// name (a link, a relative path).
juce::Result checkOutputPath (const juce::File& output, const juce::File* input);

// The WAV bit depth to write (32 means 32-bit float): the requested one, or
// the input's own (floating-point and 32-bit input become 32-bit float).
int outputBitDepth (BitDepth requested, const juce::AudioFormatReader* input);

juce::String describeBitDepth (int bits);

juce::Result createWavWriter (const juce::File& file, double sampleRate, int numChannels, int bits,
                              std::unique_ptr<juce::AudioFormatWriter>& writer);

// Reads back a finished WAV's header: a file that does not describe exactly
// what was rendered (a write that failed late) is not accepted.
juce::Result verifyWav (const juce::File& file, double sampleRate, int numChannels, int bits, juce::int64 numSamples);

} // namespace orvalis::render
