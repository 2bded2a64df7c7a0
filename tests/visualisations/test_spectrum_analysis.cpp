/*
 * Feeds a sine through the processor into the spectrum display and checks the levels that its
 * analysis reports. Each tick processes three blocks of audio and then asks the display for one
 * analysis step, so the smoothing can be followed tick by tick. Calling the analysis without new
 * audio shows how the levels decay when idle. The processor must be prepared before the first
 * block, which the fixture does.
 */
#include "processor/OrvalisAudioProcessor.h"
#include "visualisations/SpectrumAndCurveDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvalis
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int toneBin = 43;

void setPlain (OrvalisAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// With power off the processor hands its input through untouched, so the
// output spectrum shows exactly the tone fed in.
class SpectrumAnalysis : public ::testing::Test
{
protected:
    SpectrumAnalysis()
    {
        setPlain (processor, "power", 0.0f);
        setPlain (processor, "oversample4x", 0.0f);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // The destructor's body runs before the members are destroyed, so the processor is still whole
    // when it releases its resources.
    ~SpectrumAnalysis() override { processor.releaseResources(); }

    // One editor tick's worth of audio (about 33 ms), then one analysis step.
    void tick (float amplitude, double hz)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < 3; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // The sample counter runs on across blocks and ticks, which keeps the sine's phase
                // continuous. Restarting it for each block would put jumps in the tone and spread
                // its energy over other bins.
                const auto s = static_cast<float> (
                    amplitude
                    * std::sin (juce::MathConstants<double>::twoPi * hz * static_cast<double> (sample++) / sampleRate));
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            processor.processBlock (buffer, midi);
        }
        display.updateAnalysis();
    }

    // A tone at exactly this frequency sits in the middle of its bin, so its peak is not shared
    // with a neighbour.
    static double binHz (int bin) { return bin * sampleRate / SpectrumAndCurveDisplay::fftSize; }

    OrvalisAudioProcessor processor;
    // Declared after the processor it is built from, so it is created later and destroyed earlier.
    SpectrumAndCurveDisplay display { processor };
    long sample = 0;
};

TEST_F (SpectrumAnalysis, HalfScaleSineCentredOnABinReadsZeroDecibels)
{
    display.setSplitView (false);
    // Forty ticks are 40 * 3 * 512 = 61440 samples, about 1.3 seconds, enough for the smoothed
    // level to settle.
    for (int t = 0; t < 40; ++t)
        tick (0.5f, binHz (toneBin));

    EXPECT_NEAR (display.spectrumLevel (0, toneBin), 0.0f, 0.05f);
    EXPECT_LT (display.spectrumLevel (0, toneBin + 6), -60.0f);
}

TEST_F (SpectrumAnalysis, QuarterScaleSineReadsSixDecibelsLower)
{
    display.setSplitView (false);
    for (int t = 0; t < 40; ++t)
        tick (0.25f, binHz (toneBin));

    // Half the amplitude is 20 * log10(0.5), or about -6.02 dB, below the half-scale tone that
    // reads 0 dB.
    EXPECT_NEAR (display.spectrumLevel (0, toneBin), 20.0f * std::log10 (0.5f), 0.05f);
}

TEST_F (SpectrumAnalysis, ALouderToneRisesFastAndAQuieterOneFallsSlowly)
{
    display.setSplitView (false);
    for (int t = 0; t < 40; ++t)
        tick (0.25f, binHz (toneBin));
    const float settled = display.spectrumLevel (0, toneBin);

    // Once the rings hold only the new tone, each tick closes 55 % of a rising gap.
    for (int t = 0; t < 2; ++t)
        tick (0.5f, binHz (toneBin));
    const float before = display.spectrumLevel (0, toneBin);
    tick (0.5f, binHz (toneBin));
    // The target is 0 dB, so a level of -1 dB before the tick should rise by 0.55 to -0.45 dB.
    EXPECT_NEAR (display.spectrumLevel (0, toneBin) - before, 0.55f * (0.0f - before), 0.02f);
    EXPECT_GT (before, settled);

    for (int t = 0; t < 30; ++t)
        tick (0.5f, binHz (toneBin));
    for (int t = 0; t < 2; ++t)
        tick (0.25f, binHz (toneBin));
    const float high = display.spectrumLevel (0, toneBin);
    tick (0.25f, binHz (toneBin));
    // Falling closes 16 % of the gap per tick. With the target near -6.02 dB, a level of -2 dB
    // would drop by about 0.64 dB.
    EXPECT_NEAR (display.spectrumLevel (0, toneBin) - high, 0.16f * (settled - high), 0.02f);
}

TEST_F (SpectrumAnalysis, WithoutFramesEverySpectrumSinksOneAndAHalfDecibelsPerTick)
{
    // The single and the split view are fed in turn, so slots of both hold levels above the floor
    // before the idle ticks begin.
    display.setSplitView (false);
    for (int t = 0; t < 40; ++t)
        tick (0.5f, binHz (toneBin));
    display.setSplitView (true);
    for (int t = 0; t < 5; ++t)
        tick (0.5f, binHz (toneBin));

    std::vector<float> before;
    for (int slot = 0; slot < SpectrumAndCurveDisplay::numSlots; ++slot)
        for (int bin = 0; bin < SpectrumAndCurveDisplay::numBins; ++bin)
            before.push_back (display.spectrumLevel (slot, bin));

    display.updateAnalysis(); // no audio was processed since the last tick

    // Counts through slots and bins in the same order in which the levels were stored; changing
    // one pair of loops means changing the other.
    size_t i = 0;
    for (int slot = 0; slot < SpectrumAndCurveDisplay::numSlots; ++slot)
        for (int bin = 0; bin < SpectrumAndCurveDisplay::numBins; ++bin, ++i)
            ASSERT_FLOAT_EQ (display.spectrumLevel (slot, bin), std::max (before[i] - 1.5f, -90.0f))
                << "slot " << slot << " bin " << bin;

    // From 0 dB the floor is reached after 60 idle ticks and held there.
    for (int t = 1; t < 59; ++t)
        display.updateAnalysis();
    // This is after 59 idle ticks, the one checked above and 58 in the loop: 59 * 1.5 = 88.5, so a
    // level that began at 0 dB is still 1.5 dB above the floor.
    EXPECT_GT (display.spectrumLevel (0, toneBin), -90.0f);
    display.updateAnalysis();
    EXPECT_FLOAT_EQ (display.spectrumLevel (0, toneBin), -90.0f);
    display.updateAnalysis();
    EXPECT_FLOAT_EQ (display.spectrumLevel (0, toneBin), -90.0f);
}

TEST_F (SpectrumAnalysis, OnlyTheViewShownIsAnalysedWhileAudioFlows)
{
    ASSERT_TRUE (display.isSplitView()); // a fresh display opens split
    for (int t = 0; t < 10; ++t)
        tick (0.5f, binHz (toneBin));
    EXPECT_FLOAT_EQ (display.spectrumLevel (0, toneBin), -90.0f);

    display.setSplitView (false);
    // Read after the switch, because from here on the hidden slot must hold its level exactly. The
    // idle decay applies when no audio arrives, not to a view that is merely hidden.
    const float fundamental = display.spectrumLevel (1, toneBin);
    for (int t = 0; t < 10; ++t)
        tick (0.5f, binHz (toneBin));
    // Starting 90 dB below the tone and closing 55 % of the gap per tick, the level is within
    // about 0.15 dB after eight steps, so ten ticks are enough.
    EXPECT_GT (display.spectrumLevel (0, toneBin), -1.0f);
    EXPECT_FLOAT_EQ (display.spectrumLevel (1, toneBin), fundamental);
}

} // namespace
} // namespace orvalis
