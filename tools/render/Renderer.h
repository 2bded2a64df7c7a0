#pragma once

#include "processor/OrvalisAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace orvalis::render
{

struct SignalFormat
{
    double sampleRate = 48000.0;
    int numChannels = 2;
    juce::int64 numSamples = 0;
};

// Where the samples to render come from. Reads past the end are never asked for.
class SignalSource
{
public:
    virtual ~SignalSource() = default;
    // Fills channels 0 .. numChannels - 1 of destination, from sample 0.
    virtual bool read (juce::AudioBuffer<float>& destination, juce::int64 position, int numSamples) = 0;
};

// Where the rendered samples go, in order.
class SignalSink
{
public:
    virtual ~SignalSink() = default;
    virtual bool write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) = 0;
};

class BufferSource final : public SignalSource
{
public:
    explicit BufferSource (const juce::AudioBuffer<float>& samples);
    bool read (juce::AudioBuffer<float>& destination, juce::int64 position, int numSamples) override;

private:
    const juce::AudioBuffer<float>& samples;
};

// Collects the output in memory; sized for the whole signal up front.
class BufferSink final : public SignalSink
{
public:
    BufferSink (int numChannels, int numSamples);
    bool write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) override;

    juce::AudioBuffer<float> samples;

private:
    int written = 0;
};

class ReaderSource final : public SignalSource
{
public:
    explicit ReaderSource (juce::AudioFormatReader& reader);
    bool read (juce::AudioBuffer<float>& destination, juce::int64 position, int numSamples) override;

private:
    juce::AudioFormatReader& reader;
};

class WriterSink final : public SignalSink
{
public:
    explicit WriterSink (juce::AudioFormatWriter& writer);
    bool write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) override;

private:
    juce::AudioFormatWriter& writer;
};

using ProgressCallback = std::function<void (juce::int64 done, juce::int64 total)>;

struct RenderReport
{
    int latencySamples = 0;
};

// Runs the signal through the processor the way a host runs an offline
// render: bus layout, prepareToPlay, fixed-size blocks, releaseResources.
// The reported latency is dropped from the start of the output and the
// input is followed by silence until its last sample has come out, so the
// output has exactly the input's length and lines up with it.
juce::Result renderSignal (OrvalisAudioProcessor& processor, const SignalFormat& format, int blockSize,
                           SignalSource& source, SignalSink& sink, const ProgressCallback& progress,
                           RenderReport& report);

} // namespace orvalis::render
