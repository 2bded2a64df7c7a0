/*
 * Measures the harmonic distortion a processor adds to a sine and lays the figures out as a table.
 * measureTestTone synthesises the tone, renders it through the same renderSignal path as files,
 * and passes the settled part to analyseHarmonics, which correlates it with five frequencies.
 * badgeThdPercent gives an estimate from the parameters alone, without rendering, for the table to
 * show beside the measured value.
 */
#include "Measurement.h"

#include "Renderer.h"

#include "visualisations/HarmonicEstimate.h"

#include <cmath>
#include <complex>

namespace orvalis::render
{

HarmonicAnalysis analyseHarmonics (const float* samples, int numSamples, double sampleRate, double fundamentalHz)
{
    HarmonicAnalysis analysis;
    if (samples == nullptr || numSamples <= 0)
        return analysis;

    // Over whole periods every harmonic falls exactly on a DFT bin, so a
    // rectangular window reads each amplitude without leakage.
    std::array<double, 5> amplitudes {};
    for (size_t order = 1; order <= amplitudes.size(); ++order)
    {
        // Phase advance per sample for this harmonic: at 1000 Hz and 48000 Hz the fundamental
        // turns by 1/48 of a circle, the 2nd harmonic by 1/24.
        const double step = juce::MathConstants<double>::twoPi * fundamentalHz * static_cast<double> (order)
                            / sampleRate;
        std::complex<double> sum;
        for (int n = 0; n < numSamples; ++n)
            sum += static_cast<double> (samples[n]) * std::polar (1.0, -step * n);
        // A sine of amplitude A sums to a magnitude of A * N / 2, hence the factor of two: 0.25
        // over 48000 samples gives 6000, and 2 * 6000 / 48000 is 0.25 again.
        amplitudes[order - 1] = 2.0 * std::abs (sum) / numSamples;
    }

    analysis.fundamental = amplitudes[0];
    // Silence has no fundamental to divide by, so the percentages stay at zero.
    if (analysis.fundamental <= 0.0)
        return analysis;

    double sumOfSquares = 0.0;
    for (size_t k = 0; k < analysis.harmonicPercent.size(); ++k)
    {
        // Index 0 of harmonicPercent is the 2nd harmonic, so the amplitudes are read one place
        // further on.
        const double ratio = amplitudes[k + 1] / analysis.fundamental;
        analysis.harmonicPercent[k] = 100.0 * ratio;
        sumOfSquares += ratio * ratio;
    }
    // Harmonics add as root of the sum of squares: 3 % and 4 % together make 5 %.
    analysis.thdPercent = 100.0 * std::sqrt (sumOfSquares);
    return analysis;
}

juce::Result measureTestTone (OrvalisAudioProcessor& processor, int blockSize, HarmonicAnalysis& analysis)
{
    const auto settle = static_cast<int> (settleSeconds * testToneSampleRate);
    const auto span = static_cast<int> (analysisSeconds * testToneSampleRate);

    // 48000 samples to settle plus 48000 to analyse, 96000 in all.
    juce::AudioBuffer<float> tone (1, settle + span);
    const double step = juce::MathConstants<double>::twoPi * testToneFrequency / testToneSampleRate;
    for (int n = 0; n < tone.getNumSamples(); ++n)
        tone.setSample (0, n, static_cast<float> (testToneAmplitude * std::sin (step * n)));

    BufferSource source (tone);
    BufferSink sink (1, tone.getNumSamples());
    RenderReport report;
    const SignalFormat format { testToneSampleRate, 1, tone.getNumSamples() };
    if (auto result = renderSignal (processor, format, blockSize, source, sink, {}, report); result.failed())
        return result;

    // Starts reading after the settling part. The caller's analysis is assigned only here, so a
    // failed render leaves it untouched.
    analysis = analyseHarmonics (sink.samples.getReadPointer (0, settle), span, testToneSampleRate, testToneFrequency);
    return juce::Result::ok();
}

double badgeThdPercent (const EngineParameters& parameters)
{
    return static_cast<double> (estimateHarmonicLevels (parameters).thdPercent);
}

juce::String formatMeasurementTable (const std::vector<MeasurementRow>& rows)
{
    const auto column = [] (double value, int decimals, int width)
    { return juce::String (value, decimals).paddedLeft (' ', width); };

    juce::String table;
    table << "Harmonics of a " << juce::String (juce::roundToInt (testToneFrequency / 1000.0)) << " kHz sine at "
          << juce::String (juce::roundToInt (juce::Decibels::gainToDecibels (testToneAmplitude))) << " dBFS ("
          << juce::String (juce::roundToInt (testToneSampleRate / 1000.0)) << " kHz, mono), measured over "
          << juce::String (juce::roundToInt (analysisSeconds)) << " s after "
          << juce::String (juce::roundToInt (settleSeconds)) << " s of settling.\n"
          << "Levels are relative to the fundamental; 'badge %' is the THD the window's badge shows.\n\n";

    // The heading's widths match the row widths below, 10, 8 and then 9 for each further column;
    // change them together.
    table << juce::String ("setting").paddedRight (' ', 10)
          << "   THD %  badge %    2nd %    3rd %    4th %    5th %\n";

    bool anyChanged = false;
    for (const auto& row : rows)
    {
        // A single label ending in an asterisk is enough to add the footnote after the last row.
        anyChanged = anyChanged || row.label.endsWithChar ('*');
        table << row.label.paddedRight (' ', 10) << column (row.measured.thdPercent, 3, 8)
              << column (row.badgePercent, 1, 9);
        for (const double harmonic : row.measured.harmonicPercent)
            table << column (harmonic, 3, 9);
        table << "\n";
    }

    if (anyChanged)
        table << "* with the --set changes applied\n";
    return table;
}

} // namespace orvalis::render
