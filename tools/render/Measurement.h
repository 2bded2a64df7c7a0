#pragma once

#include "processor/OrvalisAudioProcessor.h"

#include <array>
#include <optional>
#include <vector>

namespace orvalis::render
{

// The test tone: a 1 kHz sine at -12 dBFS, mono, at 48 kHz, low enough that
// no setting reaches the output ceiling. The harmonics are read after the
// envelopes and smoothers have settled, over a whole number of periods.
inline constexpr double testToneFrequency = 1000.0;
inline constexpr double testToneAmplitude = 0.25;
inline constexpr double testToneSampleRate = 48000.0;
inline constexpr double settleSeconds = 1.0;
inline constexpr double analysisSeconds = 1.0;

struct HarmonicAnalysis
{
    double fundamental = 0.0;
    std::array<double, 4> harmonicPercent {}; // 2nd to 5th, relative to the fundamental
    double thdPercent = 0.0;                  // of the 2nd to 5th together
};

// Reads the fundamental and its 2nd to 5th harmonics from a span that holds
// a whole number of the fundamental's periods.
HarmonicAnalysis analyseHarmonics (const float* samples, int numSamples, double sampleRate, double fundamentalHz);

// Renders the test tone through the processor, as set up, and analyses it.
juce::Result measureTestTone (OrvalisAudioProcessor& processor, int blockSize, HarmonicAnalysis& analysis);

// The THD figure the window's badge shows for these parameter values.
double badgeThdPercent (const EngineParameters& parameters);

struct MeasurementRow
{
    juce::String label;
    HarmonicAnalysis measured;
    double badgePercent = 0.0;
};

juce::String formatMeasurementTable (const std::vector<MeasurementRow>& rows);

} // namespace orvalis::render
