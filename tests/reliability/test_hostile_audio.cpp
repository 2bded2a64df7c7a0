// Hostile audio: whatever a host feeds in (NaN, infinities, denormals, square
// waves far above full scale), the output and the meters stay finite, never
// denormal, and the processor goes on to process ordinary audio normally.
#include "ReliabilitySupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <iostream>
#include <limits>

namespace orvalis::test
{
namespace
{

// Drives the processor with a table of extreme signals and fails on the first output sample or
// meter level that breaks the rules. A signal is a function of a running sample index and a
// channel, so the fixture can render it into blocks of any size. The tests cross that table with
// the switch combinations, and one of them also with the parameter sets. Processor, buffer and
// sample index live in the fixture, so each case inherits whatever the case before it left inside
// the processor.
constexpr float plus24dBFS = 15.848932f;
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct HostileSignal
{
    const char* name;
    // Must depend on its arguments alone, because the fixture calls it once per sample and channel
    // across block boundaries.
    std::function<float (long sample, int channel)> value;
};

float squareWave (long sample, double frequency)
{
    // The fractional part of the elapsed cycles picks the half: at 50 Hz a cycle is 960 samples,
    // 480 high and then 480 low. The peak is 10^(24/20), about 15.85.
    return std::fmod (static_cast<double> (sample) * frequency / rate, 1.0) < 0.5 ? plus24dBFS : -plus24dBFS;
}

const std::vector<HostileSignal>& hostileSignals()
{
    // Built on the first call and then shared, so the reference stays valid while the tests loop
    // over it.
    static const std::vector<HostileSignal> signals = {
        { "NaN", [] (long, int) { return std::numeric_limits<float>::quiet_NaN(); } },
        { "+Inf", [] (long, int) { return std::numeric_limits<float>::infinity(); } },
        { "-Inf", [] (long, int) { return -std::numeric_limits<float>::infinity(); } },
        { "NaN and infinities inside a loud sine",
          [] (long s, int c)
          {
              // Channel 0 gets NaN at multiples of 7 and channel 1 one sample later, so the
              // channels are hit at different times.
              if (s % 7 == c)
                  return std::numeric_limits<float>::quiet_NaN();
              // The order of the checks decides overlaps: sample 77 is NaN on channel 0 but +Inf
              // on channel 1, and sample 143 is +Inf rather than -Inf.
              if (s % 11 == 0)
                  return std::numeric_limits<float>::infinity();
              if (s % 13 == 0)
                  return -std::numeric_limits<float>::infinity();
              return 0.9f * std::sin (0.05f * static_cast<float> (s));
          } },
        { "denormals",
          [] (long s, int c)
          {
              // Each magnitude is non-zero but below the smallest normal float, about 1.18e-38.
              const float tiny[] = { 1e-40f, -1e-40f, std::numeric_limits<float>::denorm_min(), -1e-39f, 1e-45f };
              return tiny[(s + c) % 5];
          } },
        { "sine decaying into denormals",
          [] (long s, int) { return std::sin (0.2f * static_cast<float> (s)) * std::pow (0.9f, static_cast<float> (s % 1500)); } },
        { "+24 dBFS square at 50 Hz", [] (long s, int) { return squareWave (s, 50.0); } },
        { "+24 dBFS square at 1 kHz", [] (long s, int c) { return c == 0 ? squareWave (s, 1000.0) : -squareWave (s, 1000.0); } },
        { "+24 dBFS square at half the rate", [] (long s, int) { return s % 2 == 0 ? plus24dBFS : -plus24dBFS; } },
        { "+24 dBFS DC", [] (long, int) { return plus24dBFS; } },
        { "+24 dBFS clicks in silence", [] (long s, int) { return s % 997 == 0 ? plus24dBFS : 0.0f; } },
        // Finite, but far beyond any real signal: the filters' overshoot
        // must not carry it past the float range.
        { "largest finite floats", [] (long s, int) { return s % 2 == 0 ? FLT_MAX : -FLT_MAX; } },
        { "largest finite float as DC", [] (long, int) { return FLT_MAX; } },
        { "largest finite float in a sine", [] (long s, int) { return s % 5 == 0 ? -FLT_MAX : 0.5f * std::sin (0.05f * static_cast<float> (s)); } },
    };
    return signals;
}

struct ParameterSet
{
    const char* name;
    // Only the overrides: a parameter not listed here runs at its default.
    std::vector<std::pair<const char*, float>> values;
};

const ParameterSet parameterSets[] = {
    { "defaults", {} },
    { "everything at maximum",
      { { "drive", 1.0f },
        { "h2", 1.0f },
        { "h3", 1.0f },
        { "h4", 1.0f },
        { "h5", 1.0f },
        { "mix", 1.0f },
        { "outputGain", 12.0f },
        { "warmth", 1.0f } } },
    { "half mix at +12 dB",
      { { "drive", 1.0f }, { "h3", 1.0f }, { "h5", 1.0f }, { "mix", 0.5f }, { "outputGain", 12.0f } } },
    { "everything at minimum",
      { { "drive", 0.0f },
        { "h2", 0.0f },
        { "h3", 0.0f },
        { "h4", 0.0f },
        { "h5", 0.0f },
        { "mix", 0.0f },
        { "outputGain", -12.0f },
        { "warmth", 0.0f } } },
};

// The position is the bit number in a combination: 5 (binary 00101) turns on tubeEq and
// oversample4x. The loops below hard-code 5 switches and 32 combinations, so they must change with
// this list.
const char* const switches[] = { "tubeEq", "autoGain", "oversample4x", "power", "antiImd" };

// The test parameter is the channel count. GoogleTest builds a new fixture for each test, so
// processor state carries over between cases but not between tests.
class HostileAudio : public ::testing::TestWithParam<int>
{
protected:
    HostileAudio()
    {
        const auto set = channels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.prepareToPlay (rate, blockSize);
    }

    int channels() const { return GetParam(); }

    // Processes blocks of the given sizes; false with a failure at the first
    // bad output sample or meter.
    bool process (const std::function<float (long, int)>& signal, std::initializer_list<int> blockSizes,
                  const std::string& what)
    {
        int b = 0;
        for (const int n : blockSizes)
        {
            // The index runs on across blocks and calls, so a signal continues without a phase
            // jump from one block to the next.
            for (int i = 0; i < n; ++i, ++sample)
                for (int c = 0; c < channels(); ++c)
                    storage.setSample (c, i, signal (sample, c));
            // Refers to the memory of storage instead of copying it, so the output replaces the
            // input there and lastBlockMagnitude can read it afterwards. No block may exceed
            // longestBlock.
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels(), n);
            processor.processBlock (block, midi);
            lastBlock = n;

            const auto bad = firstBadSample (block, n);
            if (bad.index >= 0)
            {
                ADD_FAILURE() << what << ": sample " << bad.index << " of channel " << bad.channel << " in block " << b
                              << " is " << bad.value;
                // ASSERT macros need a void function, so failures are returned and the caller's
                // ASSERT_TRUE ends the test.
                return false;
            }
            for (const auto* level : { &processor.inputLevelLeft, &processor.inputLevelRight,
                                       &processor.outputLevelLeft, &processor.outputLevelRight })
            {
                if (! std::isfinite (level->load()))
                {
                    ADD_FAILURE() << what << ": a meter level is " << level->load() << " in block " << b;
                    return false;
                }
            }
            ++b;
        }
        return true;
    }

    float lastBlockMagnitude (int channel) const { return storage.getMagnitude (channel, 0, lastBlock); }

    static constexpr int longestBlock = 8192;
    OrvalisAudioProcessor processor;
    juce::AudioBuffer<float> storage { GetParam(), longestBlock };
    int lastBlock = 0;
    juce::MidiBuffer midi;
    long sample = 0;
};

// Every signal, under every combination of the five switches and four
// parameter sets; after each, an ordinary sine must come out finite and audible,
// so that no filter or envelope was left poisoned.
TEST_P (HostileAudio, NeverProducesNaNInfinityOrDenormals)
{
    const auto sine = [] (long s, int)
    {
        // 48000 samples hold exactly 440 cycles, so the wrap is seamless and the float argument
        // stays small enough to be precise.
        return 0.5f
               * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * static_cast<float> (s % 48000) / 48000.0f);
    };
    long cases = 0;

    for (const auto& set : parameterSets)
    {
        // Without this reset, "half mix at +12 dB" would inherit h2, h4 and warmth at 1.0 from the
        // set before it.
        for (const auto& range : parameterRangesOf (processor))
            setPlain (processor, range.id.toRawUTF8(), range.defaultValue);
        for (const auto& [id, value] : set.values)
            setPlain (processor, id, value);

        for (int combination = 0; combination < 32; ++combination)
        {
            for (int s = 0; s < 5; ++s)
                setPlain (processor, switches[s], (combination >> s) & 1 ? 1.0f : 0.0f);

            for (const auto& signal : hostileSignals())
            {
                ++cases;
                const std::string what = std::string (signal.name) + ", " + set.name + ", switches "
                                         + std::to_string (combination) + ", " + std::to_string (channels())
                                         + " channel(s)";
                // Covers the full prepared size, a single sample and an odd partial block.
                ASSERT_TRUE (process (signal.value, { blockSize, 1, 37 }, what));
                // Follows with no reset or new prepareToPlay, so anything left over from the
                // hostile signal meets the sine.
                ASSERT_TRUE (process (sine, { blockSize, blockSize, blockSize, blockSize }, what + ", then a sine"));
                // Only the last of the four sine blocks is measured, which leaves 1536 samples to
                // settle. The bound is a tenth of the input's 0.5 peak; a -12 dB gain alone would
                // still leave about 0.126.
                for (int c = 0; c < channels(); ++c)
                    ASSERT_GT (lastBlockMagnitude (c), 0.05f) << what << ", then a sine";
            }
        }
    }

    std::cout << "[ cases    ] hostile audio, " << channels() << " channel(s): " << cases
              << " signal and setting combinations" << std::endl;
    RecordProperty ("cases", static_cast<int> (cases));
}

// Blocks longer than the host announced, and longer than the analysis
// scratch, carry hostile signals just as cleanly.
TEST_P (HostileAudio, BlocksLongerThanPreparedStayClean)
{
    // Replaces the constructor's preparation for 512 samples, so even the 65-sample block below is
    // one longer than announced.
    processor.prepareToPlay (rate, 64);
    long cases = 0;
    for (int combination = 0; combination < 32; ++combination)
    {
        for (int s = 0; s < 5; ++s)
            setPlain (processor, switches[s], (combination >> s) & 1 ? 1.0f : 0.0f);

        for (const auto& signal : hostileSignals())
        {
            ++cases;
            ASSERT_TRUE (
                process (signal.value, { 65, 4097, longestBlock },
                         std::string (signal.name) + " in long blocks, switches " + std::to_string (combination)));
        }
    }
    std::cout << "[ cases    ] hostile audio in blocks longer than prepared, " << channels() << " channel(s): " << cases
              << " signal and switch combinations" << std::endl;
    RecordProperty ("cases", static_cast<int> (cases));
}

// Runs each test once per channel count, with the layout's name as the suffix.
INSTANTIATE_TEST_SUITE_P (Layouts, HostileAudio, ::testing::Values (1, 2),
                          [] (const ::testing::TestParamInfo<int>& layout)
                          { return layout.param == 1 ? "Mono" : "Stereo"; });

} // namespace
} // namespace orvalis::test
