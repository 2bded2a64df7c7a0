#pragma once

#include "processor/OrvalisAudioProcessor.h"

#include <cmath>
#include <string>
#include <vector>

namespace orvalis::test
{

struct ParameterRange
{
    juce::String id;
    float start = 0.0f;
    float end = 1.0f;
    float defaultValue = 0.0f;
};

// The thirteen parameters with their plain ranges and defaults, as the
// processor declares them.
std::vector<ParameterRange> parameterRangesOf (OrvalisAudioProcessor& processor);

juce::MemoryBlock stateOf (juce::AudioProcessor& processor);

// Where two saved blocks differ, every attribute as "what name expected
// became actual", or an empty string when they say the same.
std::string differenceBetweenBlocks (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual);

// What is wrong with a saved state block, or an empty string: it must parse,
// have the root "OrvalisState" with nothing but a "formatVersion" of 1 and a
// "selectedPreset" of 0..6,
// and exactly one PARAM per parameter, each with just an id and a finite
// value inside the parameter's range.
std::string problemsOfBlock (const juce::MemoryBlock& block, const std::vector<ParameterRange>& ranges);

// What is wrong with the processor's current state, or an empty string: every
// plain value finite and in range, the program 0..6, the snapshot finite, and
// a save that passes problemsOfBlock.
std::string problemsOfProcessor (OrvalisAudioProcessor& processor, const std::vector<ParameterRange>& ranges);

// A sample that is NaN, infinite or denormal; index -1 when every sample of
// the first numSamples is a normal number or zero.
struct BadSample
{
    int channel = -1;
    int index = -1;
    float value = 0.0f;
};

BadSample firstBadSample (const juce::AudioBuffer<float>& buffer, int numSamples);

inline bool isBadSample (float x) { return ! std::isfinite (x) || (x != 0.0f && std::fpclassify (x) == FP_SUBNORMAL); }

// Sets a parameter by its plain value through the host-notifying path.
void setPlain (OrvalisAudioProcessor& processor, const char* id, float plainValue);

} // namespace orvalis::test
