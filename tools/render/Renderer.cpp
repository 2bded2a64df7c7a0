/*
 * Pulls a signal from a source, runs it through the plug-in in blocks of one fixed size and pushes
 * the result to a sink. Sources and sinks wrap either memory or JUCE's readers and writers, so
 * renderSignal does not depend on where the samples live. A false from either ends the render with
 * a failed Result, and what was already written stays in the sink. The buffer source, reader
 * source and writer sink hold references, so what they wrap must outlive them.
 */
#include "Renderer.h"

#include <algorithm>

namespace orvalis::render
{

BufferSource::BufferSource (const juce::AudioBuffer<float>& samplesToRead) : samples (samplesToRead) {}

// Channels beyond the smaller count are left as they were; renderSignal clears its block first, so
// there they stay silent.
bool BufferSource::read (juce::AudioBuffer<float>& destination, juce::int64 position, int numSamples)
{
    const auto start = static_cast<int> (position);
    if (position < 0 || start + numSamples > samples.getNumSamples())
        return false;
    for (int channel = 0; channel < std::min (destination.getNumChannels(), samples.getNumChannels()); ++channel)
        destination.copyFrom (channel, 0, samples, channel, start, numSamples);
    return true;
}

BufferSink::BufferSink (int numChannels, int numSamples) : samples (numChannels, numSamples) { samples.clear(); }

// Appends after what earlier calls wrote. A block that would not fit is refused whole, with
// nothing copied.
bool BufferSink::write (const juce::AudioBuffer<float>& source, int startSample, int numSamples)
{
    if (written + numSamples > samples.getNumSamples())
        return false;
    for (int channel = 0; channel < std::min (source.getNumChannels(), samples.getNumChannels()); ++channel)
        samples.copyFrom (channel, written, source, channel, startSample, numSamples);
    written += numSamples;
    return true;
}

ReaderSource::ReaderSource (juce::AudioFormatReader& readerToUse) : reader (readerToUse) {}

bool ReaderSource::read (juce::AudioBuffer<float>& destination, juce::int64 position, int numSamples)
{
    return reader.read (&destination, 0, numSamples, position, true, true);
}

WriterSink::WriterSink (juce::AudioFormatWriter& writerToUse) : writer (writerToUse) {}

bool WriterSink::write (const juce::AudioBuffer<float>& source, int startSample, int numSamples)
{
    return writer.writeFromAudioSampleBuffer (source, startSample, numSamples);
}

namespace
{
// releaseResources runs on every way out, as a host stops an instance
// whatever happened during the render.
struct PreparedProcessor
{
    PreparedProcessor (juce::AudioProcessor& p, double sampleRate, int blockSize) : processor (p)
    {
        // Set first, so that prepareToPlay already sees the offline mode.
        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    ~PreparedProcessor() { processor.releaseResources(); }

    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (PreparedProcessor)
};
} // namespace

juce::Result renderSignal (OrvalisAudioProcessor& processor, const SignalFormat& format, int blockSize,
                           SignalSource& source, SignalSink& sink, const ProgressCallback& progress,
                           RenderReport& report)
{
    report = RenderReport {};

    if (format.numChannels < 1 || format.numChannels > 2)
        return juce::Result::fail ("only mono and stereo are supported, the signal has "
                                   + juce::String (format.numChannels) + " channels");
    if (blockSize < 1)
        return juce::Result::fail ("the block size must be at least 1 sample");
    // Written as a negation so that NaN is refused as well.
    if (! (format.sampleRate > 0.0))
        return juce::Result::fail ("the sample rate must be positive");

    const auto channelSet = format.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the plug-in refused a " + channelSet.getDescription() + " layout");

    const PreparedProcessor prepared (processor, format.sampleRate, blockSize);
    // Read after prepareToPlay, where a processor may set its latency; a negative value counts as
    // none.
    const int latency = std::max (0, processor.getLatencySamples());
    report.latencySamples = latency;

    // processBlock works in place, so the block needs room for the larger of the two channel
    // counts.
    const int bufferChannels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (bufferChannels, blockSize);
    juce::MidiBuffer midi;

    const juce::int64 total = format.numSamples;
    juce::int64 fed = 0;
    juce::int64 toSkip = latency;
    juce::int64 emitted = 0;

    // With 200 samples, a latency of 100 and blocks of 64, the first block is skipped whole and
    // the second gives 28 samples. Two more give 64 each and the fifth the last 44, though the
    // input ran out in the fourth.
    while (emitted < total)
    {
        block.clear();
        const auto fromInput = static_cast<int> (std::clamp<juce::int64> (total - fed, 0, blockSize));
        if (fromInput > 0 && ! source.read (block, fed, fromInput))
            return juce::Result::fail ("reading the input failed at sample " + juce::String (fed));
        // Moves on by a whole block even after a short read, so fed may pass total; the clamp
        // above then gives 0 and the block stays silent.
        fed += blockSize;

        {
            const juce::ScopedLock callbackLock (processor.getCallbackLock());
            processor.processBlock (block, midi);
        }

        const auto skipped = static_cast<int> (std::min<juce::int64> (toSkip, blockSize));
        toSkip -= skipped;
        const auto count = static_cast<int> (std::min<juce::int64> (blockSize - skipped, total - emitted));
        if (count > 0 && ! sink.write (block, skipped, count))
            return juce::Result::fail ("writing the output failed (disk full?)");
        emitted += count;

        if (progress)
            progress (emitted, total);
    }

    return juce::Result::ok();
}

} // namespace orvalis::render
