/*
 * Supplies what the render tests stand on: repeatable signals, audio files written and read back
 * through JUCE, byte and folder comparisons, and a parser for the tool's printed table. ToolTest
 * ties these to a temporary folder. SetUp creates it and points XDG_DATA_HOME into it, run starts
 * the tool there, and guard records input bytes. TearDown restores the environment, compares the
 * guarded files and only then deletes the folder.
 */
#include "RenderFixtures.h"

#include <cmath>
#include <complex>
#include <cstdlib>
#include <sstream>
#include <stdlib.h>

namespace orvalis::test
{

juce::AudioBuffer<float> makeMusicLikeSignal (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // The fixed seed makes equal arguments give equal samples. The generator runs on from one
    // channel to the next, so each channel gets different noise.
    juce::Random random (1234);
    const double frequencies[] = { 110.0, 277.2, 659.3, 1760.0 };
    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const double t = n / sampleRate;
            double value = 0.0;
            // The sines can add up to at most 0.12 * (1 + 1/2 + 1/3 + 1/4) = 0.25, and the noise
            // adds up to 0.02, so the peak stays below 0.27. Each further channel is tuned 1%
            // higher (110 Hz becomes 111.1 Hz), so swapped or merged channels would show.
            for (size_t k = 0; k < std::size (frequencies); ++k)
                value += 0.12 / (1.0 + static_cast<double> (k))
                         * std::sin (juce::MathConstants<double>::twoPi * frequencies[k] * (1.0 + 0.01 * channel) * t);
            value += 0.02 * (random.nextDouble() * 2.0 - 1.0);
            buffer.setSample (channel, n, static_cast<float> (value));
        }
    }
    return buffer;
}

juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate, double frequency,
                                   double amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    // The phase is computed from n instead of being summed up, so rounding errors do not build up
    // over long buffers. All channels are identical.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (channel, n, static_cast<float> (amplitude * std::sin (step * n)));
    return buffer;
}

// The ASSERT macros return from this function only; the caller carries on with the test already
// marked as failed.
void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFullPathName();

    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    // Takes the last entry of the format's quality list, or 0 for a format without one.
    const int quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned int> (samples.getNumChannels()), bits, {}, quality));
    ASSERT_NE (writer, nullptr) << "cannot write " << file.getFullPathName();
    // A successfully created writer owns the stream, so the unique_ptr must let go or it would be
    // deleted twice. Releasing before the null check would leak it on failure.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

// A file that no registered format can read gives the default result, with no samples and a sample
// rate of 0.
AudioFile readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    AudioFile result;
    if (reader == nullptr)
        return result;
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = static_cast<int> (reader->bitsPerSample);
    result.isFloat = reader->usesFloatingPointData;
    result.formatName = reader->getFormatName();
    result.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&result.samples, 0, result.samples.getNumSamples(), 0, true, true);
    return result;
}

// A file that cannot be read gives an empty block.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

std::vector<std::string> folderContents (const juce::File& folder)
{
    std::vector<std::string> names;
    // Hidden names count too: the tool's temporary files start with a dot.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.push_back (entry.getFile().getFileName().toStdString());
    // Directory iteration has no promised order, so sorting is what lets callers compare two
    // listings directly.
    std::sort (names.begin(), names.end());
    return names;
}

// Correlates the span with a single complex exponential. A sine of amplitude 0.5 over 480 samples
// sums to a magnitude of 0.5 * 480 / 2 = 120, and 2 * 120 / 480 gives 0.5 back. Its phase does not
// matter; length must be above 0.
double amplitudeAt (const float* samples, int start, int length, double frequency, double sampleRate)
{
    std::complex<double> sum;
    const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    for (int n = 0; n < length; ++n)
        sum += static_cast<double> (samples[start + n])
               * std::complex<double> (std::cos (step * n), -std::sin (step * n));
    return 2.0 * std::abs (sum) / length;
}

std::map<std::string, std::vector<double>> parseMeasurementTable (const std::string& text)
{
    std::map<std::string, std::vector<double>> rows;
    std::istringstream lines (text);
    std::string line;
    bool inTable = false;
    while (std::getline (lines, line))
    {
        // Text before the heading line is ignored, as are empty lines and those starting with an
        // asterisk.
        if (line.rfind ("setting", 0) == 0)
        {
            inTable = true;
            continue;
        }
        if (! inTable || line.empty() || line[0] == '*')
            continue;

        std::istringstream fields (line);
        std::string label;
        fields >> label;
        std::vector<double> values;
        double value = 0.0;
        // Stops at the first field that is not a number: "x 1.5 2 y 3" yields 1.5 and 2 under the
        // label x. A later row with the same label replaces the earlier one.
        while (fields >> value)
            values.push_back (value);
        rows[label] = values;
    }
    return rows;
}

void ToolTest::SetUp()
{
    // mkdtemp, so that test runs in parallel (several build trees, ctest -j)
    // never share a folder.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("orvalis-render-test-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    // mkdtemp writes the chosen name over the Xs in pattern, so folder can only be set after this
    // call.
    ASSERT_NE (::mkdtemp (pattern.data()), nullptr);
    folder = juce::File (juce::String::fromUTF8 (pattern.c_str()));

    // The old value is copied because the setenv below may invalidate the pointer. If the variable
    // was unset, dataHomeBefore stays empty and TearDown unsets it again. The tool inherits the
    // new value as a child process.
    if (const char* dataHome = std::getenv ("XDG_DATA_HOME"))
        dataHomeBefore = dataHome;
    ::setenv ("XDG_DATA_HOME", dataFolder().getFullPathName().toRawUTF8(), 1);
}

void ToolTest::TearDown()
{
    if (dataHomeBefore)
        ::setenv ("XDG_DATA_HOME", dataHomeBefore->c_str(), 1);
    else
        ::unsetenv ("XDG_DATA_HOME");

    // Has to run before the folder is deleted, since the files are read again here.
    for (const auto& [input, bytes] : guarded)
        EXPECT_TRUE (fileBytes (input) == bytes) << input.getFullPathName() << " was changed by the tool";
    folder.deleteRecursively();
}

// The tool starts inside folder, so tests can pass plain relative names.
ToolResult ToolTest::run (const std::vector<std::string>& arguments, bool standardErrorIsTerminal) const
{
    return runTool (arguments, folder.getFullPathName().toStdString(), standardErrorIsTerminal);
}

// Reads the bytes right now, so call it after the file has its final content.
void ToolTest::guard (const juce::File& input) { guarded.emplace_back (input, fileBytes (input)); }

} // namespace orvalis::test
