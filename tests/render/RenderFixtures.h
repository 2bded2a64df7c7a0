#pragma once

#include "ToolProcess.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvalis::test
{

struct AudioFile
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
    juce::String formatName;
};

// A deterministic test signal: a few sines and a little noise per channel,
// peaking well below full scale.
juce::AudioBuffer<float> makeMusicLikeSignal (int numChannels, int numSamples, double sampleRate);

juce::AudioBuffer<float> makeSine (int numChannels, int numSamples, double sampleRate, double frequency,
                                   double amplitude);

// Writes with the format chosen by the file's extension (.wav, .aiff, .flac, .ogg).
void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits);

AudioFile readAudioFile (const juce::File& file);

juce::MemoryBlock fileBytes (const juce::File& file);

// Every name in the folder, hidden ones included, sorted.
std::vector<std::string> folderContents (const juce::File& folder);

// Amplitude of one frequency over span [start, start + length), which must
// hold whole periods of it.
double amplitudeAt (const float* samples, int start, int length, double frequency, double sampleRate);

// The rows of a measurement table: label -> THD, badge, 2nd, 3rd, 4th, 5th (percent).
std::map<std::string, std::vector<double>> parseMeasurementTable (const std::string& text);

// Names parameterised cases by their "name" field.
struct NameOfCase
{
    template <typename Case> std::string operator() (const ::testing::TestParamInfo<Case>& test) const
    {
        return test.param.name;
    }
};

// A fresh folder per test; each test's files live there and vanish after it.
// The tool's data folder (XDG_DATA_HOME, where user presets live) is
// dataFolder() inside it, made only when a test puts something there, so no
// run ever reads the presets of whoever runs the tests.
class ToolTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File dataFolder() const { return folder.getChildFile ("data"); }
    ToolResult run (const std::vector<std::string>& arguments, bool standardErrorIsTerminal = false) const;

    // Remembers the bytes of a file the tool may only read; TearDown checks
    // that every remembered file is still exactly as it was.
    void guard (const juce::File& input);

    juce::File folder;

private:
    std::vector<std::pair<juce::File, juce::MemoryBlock>> guarded;
    std::optional<std::string> dataHomeBefore;
};

// A command line the tool must refuse: the message it prints and its exit code.
struct RefusedCase
{
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
    int exitCode;
};

inline void PrintTo (const RefusedCase& c, std::ostream* os) { *os << c.name; }

} // namespace orvalis::test
