/*
 * Renders whole files with the tool and compares the output with the input, sample by sample where
 * possible. The cases move from outer shape (length, channels, rate, bit depth) to exact
 * pass-through at mix 0, then to alignment with oversampling, and last to the distortion a preset
 * adds. Each test writes its own input, guards it, runs the tool and reads both files back, so the
 * comparison is between stored samples. Lengths are asserted before samples are compared, because
 * the loops index both buffers with the same positions.
 */
#include "RenderFixtures.h"

#include <cmath>

namespace orvalis::test
{
namespace
{

// One input file to write and the shape its render must have. The extension of inputName goes with
// the container under test, while the output is a WAV in each case.
struct FormatCase
{
    const char* name;
    const char* inputName;
    int channels;
    double sampleRate;
    // Bit depth the input is written with; the entries with 32 expect a floating-point output.
    int bits;
    int numSamples;
    // Placed before the two file names on the command line; empty means the output depth follows
    // from the input.
    std::vector<std::string> extraArguments;
    int expectedBits;
    bool expectedFloat;
};

// Found by gtest through argument-dependent lookup, so a failing case is shown by its name instead
// of a dump of the struct's bytes.
void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

class RenderedFileShape : public ToolTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P (RenderedFileShape, KeepsTheInputsLengthChannelsAndRate)
{
    const auto& c = GetParam();
    const auto input = file (c.inputName);
    writeAudioFile (input, makeMusicLikeSignal (c.channels, c.numSamples, c.sampleRate), c.sampleRate, c.bits);
    guard (input);
    // The length is compared with what the reader finds in the input, not with numSamples, so any
    // change made by encoding the input is not blamed on the render.
    const auto asRead = readAudioFile (input);

    auto arguments = c.extraArguments;
    arguments.insert (arguments.end(), { c.inputName, "out.wav" });
    const auto result = run (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto output = readAudioFile (file ("out.wav"));
    EXPECT_EQ (output.formatName, "WAV file");
    EXPECT_EQ (output.samples.getNumSamples(), asRead.samples.getNumSamples());
    EXPECT_EQ (output.samples.getNumChannels(), c.channels);
    EXPECT_EQ (output.sampleRate, c.sampleRate);
    EXPECT_EQ (output.bitsPerSample, c.expectedBits);
    EXPECT_EQ (output.isFloat, c.expectedFloat);
}

// The lengths probe the block loop and the latency removal. 3001 samples in blocks of 3 give 1000
// full blocks and one of a single sample; a one-sample input ends before any delayed output
// arrives; an empty input must still give a readable file with 0 samples. Ogg has no integer
// sample depth, and its entry expects 32-bit float.
INSTANTIATE_TEST_SUITE_P (
    Formats, RenderedFileShape,
    ::testing::Values (FormatCase { "Wav16StereoOddLength", "in.wav", 2, 44100.0, 16, 12345, {}, 16, false },
                       FormatCase { "Wav24Mono96k", "in.wav", 1, 96000.0, 24, 20000, {}, 24, false },
                       FormatCase { "Wav32FloatStereo", "in.wav", 2, 48000.0, 32, 9000, {}, 32, true },
                       FormatCase { "Aiff24Stereo88k", "in.aiff", 2, 88200.0, 24, 10000, {}, 24, false },
                       FormatCase { "Flac16Mono22k", "in.flac", 1, 22050.0, 16, 7000, {}, 16, false },
                       FormatCase { "Flac24Stereo", "in.flac", 2, 48000.0, 24, 7000, {}, 24, false },
                       FormatCase { "OggStereoBecomesFloat", "in.ogg", 2, 44100.0, 32, 30000, {}, 32, true },
                       FormatCase { "Bits16To24", "in.wav", 2, 48000.0, 16, 5000, { "--bits", "24" }, 24, false },
                       FormatCase { "Bits24To16", "in.wav", 1, 48000.0, 24, 5000, { "--bits", "16" }, 16, false },
                       FormatCase { "Bits16ToFloat", "in.wav", 2, 48000.0, 16, 5000, { "--bits", "32f" }, 32, true },
                       FormatCase { "OneSampleShorterThanTheLatency", "in.wav", 2, 48000.0, 24, 1, {}, 24, false },
                       FormatCase { "EmptyFile", "in.wav", 2, 48000.0, 24, 0, {}, 24, false },
                       FormatCase { "TinyBlocks", "in.wav", 2, 48000.0, 24, 3001, { "--block", "3" }, 24, false }),
    NameOfCase {});

// Format and block size for a render that must return its input; bits also decides the tolerance,
// with 32 standing for float.
struct NullCase
{
    const char* name;
    int bits;
    int channels;
    double sampleRate;
    int blockSize;
};

void PrintTo (const NullCase& c, std::ostream* os) { *os << c.name; }

class MixZeroRender : public ToolTest, public ::testing::WithParamInterface<NullCase>
{
};

// At mix 0 without oversampling the plug-in passes the input through, so the
// render must give it back within one step of the output format: any
// misalignment, lost block or level change shows up here.
TEST_P (MixZeroRender, GivesBackTheInputWithinOneLsb)
{
    const auto& c = GetParam();
    const auto input = file ("in.wav");
    writeAudioFile (input, makeMusicLikeSignal (c.channels, 24000, c.sampleRate), c.sampleRate, c.bits);
    guard (input);

    // KT88 is loaded although mix is 0, so any processed signal leaking into the output would show
    // as a difference from the input.
    const auto result = run ({ "--preset", "KT88", "--set", "mix=0", "--set", "oversample4x=0", "--block",
                               std::to_string (c.blockSize), "in.wav", "out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto dry = readAudioFile (input);
    const auto wet = readAudioFile (file ("out.wav"));
    ASSERT_EQ (wet.samples.getNumSamples(), dry.samples.getNumSamples());
    ASSERT_EQ (wet.samples.getNumChannels(), dry.samples.getNumChannels());

    // Size of one step at full scale 1.0: 2^-15 (about 3.1e-5) for 16 bits and 2^-23 for 24 bits.
    // Floats have no fixed step, so 2^-24 is used, their spacing between 0.5 and 1.
    const double lsb = c.bits == 32 ? std::ldexp (1.0, -24) : std::ldexp (1.0, -(c.bits - 1));
    double worst = 0.0;
    for (int channel = 0; channel < dry.samples.getNumChannels(); ++channel)
        for (int n = 0; n < dry.samples.getNumSamples(); ++n)
            worst = std::max (worst, std::abs (static_cast<double> (wet.samples.getSample (channel, n))
                                               - dry.samples.getSample (channel, n)));
    EXPECT_LE (worst, lsb);
}

INSTANTIATE_TEST_SUITE_P (Formats, MixZeroRender,
                          ::testing::Values (NullCase { "Wav16Stereo44k", 16, 2, 44100.0, 512 },
                                             NullCase { "Wav24MonoOddBlocks", 24, 1, 96000.0, 37 },
                                             NullCase { "Float32StereoLargeBlocks", 32, 2, 48000.0, 4096 },
                                             NullCase { "Wav24StereoSingleSampleBlocks", 24, 2, 48000.0, 1 }),
                          NameOfCase {});

// Residual energy of out against in shifted by lag, relative to the input's
// energy, over [start, end).
double residualDecibels (const AudioFile& in, const AudioFile& out, int lag, int start, int end)
{
    double residual = 0.0;
    double signal = 0.0;
    for (int channel = 0; channel < in.samples.getNumChannels(); ++channel)
    {
        for (int n = start; n < end; ++n)
        {
            // Positions before the start or past the end of the input count as silence: with lag
            // 1, sample 0 of the output is compared with 0. A positive lag means the output trails
            // the input.
            const double reference = n - lag >= 0 && n - lag < in.samples.getNumSamples()
                                         ? in.samples.getSample (channel, n - lag)
                                         : 0.0;
            const double difference = out.samples.getSample (channel, n) - reference;
            residual += difference * difference;
            signal += reference * reference;
        }
    }
    // A residual with a thousandth of the input's energy gives -30 dB, and a perfect match gives
    // minus infinity. The input must not be silent over the range, or the division has no meaning.
    return 10.0 * std::log10 (residual / signal);
}

// The parameter is the block size passed to --block.
class OversampledMixZeroRender : public ToolTest, public ::testing::WithParamInterface<int>
{
};

// With oversampling the signal passes the half-band filters, whose delay is
// not a whole number of samples; once the reported latency is removed the
// output may trail the input by at most about one sample, up to its very end.
TEST_P (OversampledMixZeroRender, IsAlignedWithTheInputToTheLastSample)
{
    const double rate = 48000.0;
    const int length = 24000;
    const auto input = file ("in.wav");
    // Low tones keep the cost of a fractional delay small: half a sample at 330 Hz is a phase
    // error of about 0.022 radians, or roughly -33 dB, and less at 110 and 170 Hz. The channels
    // differ in their first tone, so swapped channels would fail.
    juce::AudioBuffer<float> low (2, length);
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < length; ++n)
            low.setSample (channel, n,
                           static_cast<float> (
                               0.4 * std::sin (juce::MathConstants<double>::twoPi * (110.0 + 60.0 * channel) * n / rate)
                               + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * n / rate)));
    writeAudioFile (input, low, rate, 32);
    guard (input);

    // Unlike MixZeroRender, this leaves oversample4x at its default, and the test depends on that
    // default.
    const auto result = run ({ "--set", "mix=0", "--block", std::to_string (GetParam()), "in.wav", "out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto dry = readAudioFile (input);
    const auto wet = readAudioFile (file ("out.wav"));
    ASSERT_EQ (wet.samples.getNumSamples(), length);

    int bestLag = 0;
    double best = 0.0;
    for (int lag = -8; lag <= 8; ++lag)
    {
        // Starting at 1000 leaves the filters' onset out of the search and keeps n - lag above
        // zero for all the lags tried.
        const double residual = residualDecibels (dry, wet, lag, 1000, length);
        // The first lag is taken unconditionally, because the initial 0.0 is not a real reading
        // and would hide results above it. On a tie the smaller lag stays.
        if (lag == -8 || residual < best)
        {
            best = residual;
            bestLag = lag;
        }
    }
    EXPECT_GE (bestLag, 0);
    EXPECT_LE (bestLag, 1);
    EXPECT_LT (best, -30.0);

    // The end of the file came out of the processor, not out of padding.
    EXPECT_LT (residualDecibels (dry, wet, bestLag, length - 200, length), -30.0);
}

// 24000 samples make 46 full blocks of 512 and a last one of 448, while 3 and 1 divide the length
// evenly and give blocks shorter than the lags searched.
INSTANTIATE_TEST_SUITE_P (BlockSizes, OversampledMixZeroRender, ::testing::Values (512, 3, 1));

class PresetRender : public ToolTest, public ::testing::WithParamInterface<const char*>
{
};

// A 1 kHz tone like the measurement's, rendered as a file: its harmonics as
// read from the output file must be those --measure prints.
TEST_P (PresetRender, ChangesTheSoundAndMeasuresAsMeasureSays)
{
    const std::string preset = GetParam();
    const double rate = 48000.0;
    const auto input = file ("tone.wav");
    writeAudioFile (input, makeSine (1, 3 * 48000, rate, 1000.0, 0.25), rate, 32);
    guard (input);

    // Float output keeps rounding to an integer format from adding to the small harmonics read
    // below.
    const auto render = run ({ "--preset", preset, "--bits", "32f", "tone.wav", "out.wav" });
    ASSERT_EQ (render.exitCode, 0) << render.err;
    const auto dry = readAudioFile (input);
    const auto wet = readAudioFile (file ("out.wav"));
    ASSERT_EQ (wet.samples.getNumSamples(), dry.samples.getNumSamples());

    double largestChange = 0.0;
    for (int n = 0; n < dry.samples.getNumSamples(); ++n)
        largestChange = std::max (largestChange, std::abs (static_cast<double> (wet.samples.getSample (0, n))
                                                           - dry.samples.getSample (0, n)));
    EXPECT_GT (largestChange, 1.0e-3);

    // One second of whole periods, well after the envelopes have settled.
    const int start = 72000;
    // At 48 samples per period this holds exactly 1000 periods of the tone and whole numbers of
    // each harmonic, so one does not leak into another. The range ends at 120000, inside the
    // 144000 samples rendered.
    const int span = 48000;
    const float* samples = wet.samples.getReadPointer (0);
    const double fundamental = amplitudeAt (samples, start, span, 1000.0, rate);
    std::vector<double> harmonics;
    double sumOfSquares = 0.0;
    for (int order = 2; order <= 5; ++order)
    {
        const double percent = 100.0 * amplitudeAt (samples, start, span, 1000.0 * order, rate) / fundamental;
        harmonics.push_back (percent);
        sumOfSquares += percent * percent;
    }
    // Harmonics add as the root of their squares: 3% and 4% together make 5%. Column 0 of the
    // table must agree with this figure.
    const double thd = std::sqrt (sumOfSquares);
    EXPECT_GT (thd, 0.5);

    const auto measure = run ({ "--measure", "--preset", preset });
    ASSERT_EQ (measure.exitCode, 0) << measure.err;
    const auto rows = parseMeasurementTable (measure.out);
    ASSERT_EQ (rows.size(), 1u) << measure.out;
    // With a single row asserted above, the first entry is the right one whatever its key.
    const auto& row = rows.begin()->second;
    ASSERT_EQ (row.size(), 6u) << measure.out;

    // Within 1% of the value, but no tighter than 0.002 percentage points; the floor takes over
    // for harmonics below 0.2%.
    const auto tolerance = [] (double value) { return std::max (0.01 * value, 0.002); };
    EXPECT_NEAR (row[0], thd, tolerance (thd));
    // harmonics[0] is the second harmonic and sits in column 2, after the measured total and the
    // estimate, hence the same offset of 2 in the column and in the message.
    for (size_t k = 0; k < harmonics.size(); ++k)
        EXPECT_NEAR (row[2 + k], harmonics[k], tolerance (harmonics[k])) << "harmonic " << k + 2;
}

INSTANTIATE_TEST_SUITE_P (Presets, PresetRender, ::testing::Values ("300B", "KT88", "2A3", "6SN7GT"));

} // namespace
} // namespace orvalis::test
