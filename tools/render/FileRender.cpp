/*
 * Renders one input file into one finished WAV. renderFile takes the format and bit depth from the
 * opened reader, sets up a processor and hands both to writeRenderedWav, which streams the signal
 * into a temporary file and checks the result. The first failed step returns its error, and the
 * pending file's destructor then removes the temporary; commit, as the last step, gives the file
 * its final name.
 */
#include "FileRender.h"

#include "AudioFiles.h"

#include <memory>

namespace orvalis::render
{

juce::Result writeRenderedWav (OrvalisAudioProcessor& processor, const SignalFormat& format, int blockSize, int bits,
                               SignalSource& source, PendingFile& pending, const ProgressCallback& progress,
                               RenderReport& report)
{
    if (auto result = pending.create(); result.failed())
        return result;

    {
        // The writer lives in this block so that it is destroyed before the check below: JUCE's
        // WAV writer completes the header, with the final length, when it goes away.
        std::unique_ptr<juce::AudioFormatWriter> writer;
        if (auto result = createWavWriter (pending.getTemporary(), format.sampleRate, format.numChannels, bits, writer);
            result.failed())
            return result;

        WriterSink sink (*writer);
        if (auto result = renderSignal (processor, format, blockSize, source, sink, progress, report); result.failed())
            return result;
    }

    return verifyWav (pending.getTemporary(), format.sampleRate, format.numChannels, bits, format.numSamples);
}

juce::Result renderFile (juce::AudioFormatManager& formats, const FileRenderRequest& request,
                         FileRenderSummary& summary)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (auto result = openInput (formats, request.input, reader); result.failed())
        return result;
    // Done before the processor is built or a temporary created, so a refused path costs no
    // rendering.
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
                                        request.progress, report);
        result.failed())
        return result;

    // Known only after the render. A failed commit still leaves the summary filled in, so go by
    // the returned result.
    summary.latencySamples = report.latencySamples;
    return pending.commit();
}

juce::String describeRenderedFile (const juce::File& output, const FileRenderSummary& summary, const Settings& settings)
{
    // For example, 96000 samples at 48000 Hz print as 2.00 s.
    const auto seconds = static_cast<double> (summary.format.numSamples) / summary.format.sampleRate;
    juce::String line;
    line << "wrote " << output.getFullPathName() << ": " << juce::String (seconds, 2) << " s, "
         << juce::String (summary.format.sampleRate, 0) << " Hz, "
         << (summary.format.numChannels == 1 ? "mono" : "stereo") << ", " << describeBitDepth (summary.bits)
         << ", settings " << describeSettings (settings) << ", latency of " << summary.latencySamples
         << " samples removed";
    return line;
}

} // namespace orvalis::render
