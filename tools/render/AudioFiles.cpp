/*
 * Opens and checks the audio files a render reads and writes. Paths are checked before anything is
 * written, and files are compared by device and inode so that links cannot hide that output and
 * input are one. An input's reader also decides the output's bit depth when none is requested. A
 * writer is then created for that depth, and the finished file is read back against the same
 * numbers. Problems come back as a juce::Result with a one-line reason.
 */
#include "AudioFiles.h"

#include <sys/stat.h>

namespace orvalis::render
{

namespace
{
const char* const supportedFormats = "WAV, AIFF, FLAC or Ogg Vorbis";
} // namespace

std::optional<std::pair<dev_t, ino_t>> fileIdentity (const juce::File& file)
{
    struct stat status
    {
    };
    // stat follows links, so a link and its target give the same pair. A missing or unreachable
    // file gives no identity.
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;
    return std::make_pair (status.st_dev, status.st_ino);
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    const auto first = fileIdentity (a);
    const auto second = fileIdentity (b);
    // Without both identities, as when the output does not exist yet, only equal full paths count
    // as the same file.
    if (! first || ! second)
        return a.getFullPathName() == b.getFullPathName();
    return *first == *second;
}

juce::Result openInput (juce::AudioFormatManager& formats, const juce::File& file,
                        std::unique_ptr<juce::AudioFormatReader>& reader)
{
    const auto path = file.getFullPathName();
    if (! file.exists())
        return juce::Result::fail ("input file not found: " + path);
    // exists() is true for folders as well, so they need a check of their own.
    if (file.isDirectory())
        return juce::Result::fail ("input is a folder, not an audio file: " + path);

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (stream->failedToOpen())
        return juce::Result::fail ("cannot open input " + path + ": " + stream->getStatus().getErrorMessage());

    // A known extension commits to its format: a .wav file holding something else fails here
    // instead of being tried as another type. With any other extension, the registered formats are
    // tried on the content.
    if (auto* format = formats.findFormatForFileExtension (file.getFileExtension()))
    {
        // The format takes over the raw stream, and the true makes it delete the stream if opening
        // fails too.
        reader.reset (format->createReaderFor (stream.release(), true));
        if (reader == nullptr)
            return juce::Result::fail ("cannot read input " + path + ": not a valid " + format->getFormatName());
    }
    else
    {
        reader.reset (formats.createReaderFor (std::move (stream)));
        if (reader == nullptr)
            return juce::Result::fail ("unknown audio format: " + path + " is not " + supportedFormats);
    }

    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        // Copied first, because the reset destroys the reader. Resetting on refusal keeps a failed
        // result from coming with a usable reader.
        const auto channels = reader->numChannels;
        reader.reset();
        return juce::Result::fail ("input " + path + " has " + juce::String (channels)
                                   + " channels: only mono and stereo files are supported");
    }
    // Written as a negation so that a NaN rate is refused too. A length of zero passes.
    if (! (reader->sampleRate > 0.0) || reader->lengthInSamples < 0)
    {
        reader.reset();
        return juce::Result::fail ("cannot read input " + path + ": the file gives no valid sample rate or length");
    }
    return juce::Result::ok();
}

juce::Result checkOutputPath (const juce::File& output, const juce::File* input)
{
    const auto path = output.getFullPathName();
    if (! output.hasFileExtension ("wav"))
        return juce::Result::fail ("output must be a .wav file (the tool writes WAV): " + path);
    if (output.isDirectory())
        return juce::Result::fail ("output is a folder: " + path);
    if (! output.getParentDirectory().isDirectory())
        return juce::Result::fail ("output folder does not exist: " + output.getParentDirectory().getFullPathName());
    // A null input skips this comparison.
    if (input != nullptr && isSameFile (output, *input))
        return juce::Result::fail ("output is the input file (" + path + "): refusing to overwrite the source");
    return juce::Result::ok();
}

int outputBitDepth (BitDepth requested, const juce::AudioFormatReader* input)
{
    switch (requested)
    {
        case BitDepth::int16: return 16;
        case BitDepth::int24: return 24;
        case BitDepth::float32: return 32;
        case BitDepth::asInput: break;
    }

    if (input == nullptr)
        return 24;
    // Any floating-point input, 64-bit included, becomes 32-bit float. Below that the depth is
    // rounded up to the next one offered: 12 bits give 16, and 20 give 24.
    if (input->usesFloatingPointData || input->bitsPerSample >= 32)
        return 32;
    if (input->bitsPerSample <= 8)
        return 8;
    return input->bitsPerSample <= 16 ? 16 : 24;
}

juce::String describeBitDepth (int bits)
{
    return bits == 32 ? juce::String ("32-bit float") : juce::String (bits) + "-bit";
}

juce::Result createWavWriter (const juce::File& file, double sampleRate, int numChannels, int bits,
                              std::unique_ptr<juce::AudioFormatWriter>& writer)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (stream->failedToOpen())
        return juce::Result::fail ("cannot write " + file.getFullPathName() + ": "
                                   + stream->getStatus().getErrorMessage());

    juce::WavAudioFormat wav;
    // Passed with get() because a failed call leaves the stream with us, to be closed on return;
    // ownership is given up only after success.
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bits, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write a " + describeBitDepth (bits) + " WAV file at "
                                   + juce::String (sampleRate) + " Hz");

    // The writer owns the stream from here on.
    stream.release();
    return juce::Result::ok();
}

// Call this once the writer is destroyed, since the header gets its final lengths at the latest
// then.
juce::Result verifyWav (const juce::File& file, double sampleRate, int numChannels, int bits, juce::int64 numSamples)
{
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    const std::unique_ptr<juce::AudioFormatReader> reader (
        stream != nullptr ? wav.createReaderFor (stream.release(), true) : nullptr);
    // All four properties must match exactly, so a file cut short fails by its sample count.
    const bool complete = reader != nullptr && reader->sampleRate == sampleRate
                          && static_cast<int> (reader->numChannels) == numChannels
                          && static_cast<int> (reader->bitsPerSample) == bits && reader->lengthInSamples == numSamples;
    return complete ? juce::Result::ok()
                    : juce::Result::fail ("writing the output failed (disk full?): " + file.getFullPathName());
}

} // namespace orvalis::render
