/*
 * Runs the SIMD engine and a plain scalar engine side by side on identical input and requires
 * their audio and analysis to agree almost to the bit. One parameterised suite glides drive,
 * warmth and switches on synthetic settings, a second walks the presets at three sample rates, and
 * both hand a parameter callback to a shared comparison helper that returns a single worst figure.
 * Because both engines process in place, the helper gives each its own copy of the signal. A last
 * test bypasses the engines and compares the harmonic stage sample by sample in double precision,
 * where float rounding cannot hide a difference.
 */
#include "EngineTestSupport.h"
#include "FilterDesign.h"
#include "HarmonicGenerator.h"
#include "ScalarReference.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

namespace orvalis::test
{
namespace
{

// One test case packs its switches into an integer from 0 to 31, so a plain loop can cover them.
// For example 5 is binary 00101: tube EQ and oversampling on, the rest off.
struct Configuration
{
    int switches; // bit 0 tube EQ, 1 auto-gain, 2 oversampling, 3 power off, 4 Anti-IMD
    int channels;
};

// The four harmonic amounts are non-zero and all different, so two swapped orders would change the
// result. A mix of 0.8 keeps both dry and processed signal in the output, and the 3 dB trim brings
// the output gain into the comparison.
EngineParameters withSwitches (int switches, float drive, float warmth)
{
    EngineParameters p;
    p.drive = drive;
    p.h2 = 0.9f;
    p.h3 = 0.7f;
    p.h4 = 0.5f;
    p.h5 = 0.3f;
    p.mix = 0.8f;
    p.outputGainDb = 3.0f;
    p.warmth = warmth;
    p.tubeEq = (switches & 1) != 0;
    p.autoGain = (switches & 2) != 0;
    p.oversample4x = (switches & 4) != 0;
    p.bypassed = (switches & 8) != 0;
    p.antiImd = (switches & 16) != 0;
    return p;
}

// Both engines run the same input and parameter changes, block by block;
// returns how far the worst output or analysis sample lies beyond 1e-9 plus
// one float step of the reference (0 or less: every sample agrees).
struct ReferenceRun
{
    SimdPath path;
    double rate;
    int channels;
    // Must be at least 533 samples, because the burst below writes 400 samples starting at a
    // quarter of the length.
    std::size_t length;
    // Must not be empty and must hold positive sizes: the list length is used as a divisor, and a
    // block of zero samples would never advance the loop.
    std::vector<int> blockSizes; // used in turn
};

// parametersAt receives the start sample of a block and returns the settings for that whole block,
// so a change planned for the middle of a block takes effect at the next block start. It is called
// once more with 0 before prepare, and should therefore depend on the position alone.
template <typename ParametersAt> double worstExcessOverReference (const ReferenceRun& run, ParametersAt&& parametersAt)
{
    std::vector<std::vector<float>> engineIo, referenceIo;
    for (int c = 0; c < run.channels; ++c)
    {
        // A different noise seed and tone for each channel (220 Hz, 440 Hz, 660 Hz) make swapped
        // or mixed-up channels show as a difference.
        auto s = addSignals (makeNoise (0.25, run.length, static_cast<unsigned> (c + 1)),
                             makeSine (220.0 * (c + 1), 0.4, run.rate, run.length));
        // Loud bursts drive the pre-clip and the ceiling into their tanh regions.
        for (std::size_t n = run.length / 4; n < run.length / 4 + 400; ++n)
            s[n] *= 3.0f;
        engineIo.push_back (s);
        referenceIo.push_back (s);
    }

    HarmonicEngine engine;
    engine.useSimdPath (run.path);
    reference::Engine ref;
    // Both engines get the first settings before prepare and in the same order, so neither has a
    // glide at the start that the other lacks.
    engine.setParameters (parametersAt (0));
    ref.setParameters (parametersAt (0));
    engine.prepare (run.rate, run.channels);
    ref.prepare (run.rate, run.channels);

    std::vector<std::vector<float>> engineSeries (5, std::vector<float> (run.length)), referenceSeries = engineSeries;
    std::vector<float*> ep (static_cast<std::size_t> (run.channels)), rp (ep.size());
    std::size_t nextSize = 0;
    for (std::size_t start = 0; start < run.length;)
    {
        // The sizes repeat cyclically and the last block is cut to what remains. With the preset
        // sizes, which add up to 873, and 3000 samples, the final block starts at 2627 and shrinks
        // from 512 to 373.
        const auto block = std::min (static_cast<std::size_t> (run.blockSizes[nextSize++ % run.blockSizes.size()]),
                                     run.length - start);
        const auto p = parametersAt (start);
        engine.setParameters (p);
        ref.setParameters (p);

        for (std::size_t c = 0; c < ep.size(); ++c)
        {
            ep[c] = engineIo[c].data() + start;
            rp[c] = referenceIo[c].data() + start;
        }
        float* ea[5];
        float* ra[5];
        for (std::size_t k = 0; k < 5; ++k)
        {
            ea[k] = engineSeries[k].data() + start;
            ra[k] = referenceSeries[k].data() + start;
        }
        engine.process (ep.data(), run.channels, static_cast<int> (block), ea);
        ref.process (rp.data(), run.channels, static_cast<int> (block), ra);
        start += block;
    }

    // Within 1e-9 in double precision means, after both sides are rounded to
    // float, within 1e-9 plus one float step of the reference value.
    const auto excess = [] (float value, float expected)
    {
        // Stepping towards twice the magnitude plus one goes upwards even from zero. For an
        // expected 0.5 the step is about 6.0e-8, so a difference up to about 6.1e-8 is accepted.
        const float magnitude = std::abs (expected);
        const double step = static_cast<double> (std::nextafter (magnitude, 2.0f * magnitude + 1.0f) - magnitude);
        return std::abs (static_cast<double> (value) - static_cast<double> (expected)) - (1e-9 + step);
    };
    // Starts below zero so that a run in full agreement reports how much room was left instead of
    // being held at 0.
    double worst = -1.0;
    for (std::size_t c = 0; c < engineIo.size(); ++c)
        for (std::size_t n = 0; n < run.length; ++n)
            worst = std::max (worst, excess (engineIo[c][n], referenceIo[c][n]));
    for (std::size_t k = 0; k < 5; ++k)
        for (std::size_t n = 0; n < run.length; ++n)
            worst = std::max (worst, excess (engineSeries[k][n], referenceSeries[k][n]));
    return worst;
}

const char* pathName (SimdPath path) { return path == SimdPath::avx2 ? "avx2" : "sse2"; }

// Where the processor lacks AVX2, the engine runs the SSE2 kernels for it,
// which the SSE2 cases cover already.
#define SKIP_UNLESS_SUPPORTED(path)                                                                                    \
    if (! isSimdPathSupported (path))                                                                                  \
    GTEST_SKIP() << pathName (path) << " is not available on this processor"

class AgainstScalarReference : public ::testing::TestWithParam<std::tuple<SimdPath, Configuration>>
{
};

// The engine runs channels in pairs of SIMD lanes; the plain one-channel-at-a-
// time build of the same formulas must give the same audio and analysis.
TEST_P (AgainstScalarReference, GivesTheSameOutputAndAnalysisWithinOneBillionth)
{
    const auto [path, configuration] = GetParam();
    // GTEST_SKIP returns from the enclosing function, so this has to stand in the test body itself
    // and before any engine is run.
    SKIP_UNLESS_SUPPORTED (path);
    const auto [switches, channelCount] = configuration;
    const std::size_t length = 12000;
    const ReferenceRun run { path, testRate, channelCount, length, { 300 } };

    // Glide drive, warmth and the switches mid-run.
    const auto worst = worstExcessOverReference (run,
                                                 [switches = switches] (std::size_t start)
                                                 {
        // The mask flips EQ, auto-gain, oversampling and Anti-IMD but leaves the power switch
        // alone: 5 (00101) becomes 18 (10010). Blocks are 300 long, so this happens exactly at
        // sample 6000, while the drive and warmth change planned for 4000 arrives with the block
        // at 4200.
        const int s = start >= length / 2 ? switches ^ 0b10111 : switches;
        return withSwitches (s, start >= length / 3 ? 1.0f : 0.6f, start >= length / 3 ? 0.02f : 0.7f);
    });
    EXPECT_LE (worst, 0.0);
}

std::vector<Configuration> allConfigurations()
{
    std::vector<Configuration> all;
    // The channel count cycles through 1, 2 and 3 along with the switches instead of multiplying
    // the cases. Odd counts matter because they leave a channel without a partner for its SIMD
    // pair.
    for (int switches = 0; switches < 32; ++switches)
        all.push_back ({ switches, switches % 3 + 1 });
    return all;
}

const auto bothPaths = ::testing::Values (SimdPath::sse2, SimdPath::avx2);

// Test names must be unique and free of punctuation, so they are built from both parameters, for
// example sse2_switches5_channels3.
INSTANTIATE_TEST_SUITE_P (Switches, AgainstScalarReference,
                          ::testing::Combine (bothPaths, ::testing::ValuesIn (allConfigurations())),
                          [] (const auto& testInfo)
                          {
    const auto& c = std::get<1> (testInfo.param);
    return std::string (pathName (std::get<0> (testInfo.param))) + "_switches" + std::to_string (c.switches)
           + "_channels" + std::to_string (c.channels);
});

class PresetsAgainstScalarReference : public ::testing::TestWithParam<std::tuple<SimdPath, int, double>>
{
};

// Every switch combination on every preset at the common rates, in blocks of
// one sample, of odd sizes and of the usual powers of two; halfway through,
// oversampling and the Anti-IMD mode switch, so both fades run too.
TEST_P (PresetsAgainstScalarReference, EverySwitchCombinationAgreesWithinOneBillionth)
{
    const auto [path, presetIndex, rate] = GetParam();
    SKIP_UNLESS_SUPPORTED (path);
    const std::size_t length = 3000;
    // The sizes run to 873 samples per round, so no block starts at 1500. The switch change
    // planned for there arrives with the block at 1682.
    const ReferenceRun run { path, rate, 2, length, { 1, 7, 512, 1, 33, 255, 64 } };

    for (int switches = 0; switches < 32; ++switches)
    {
        const auto worst = worstExcessOverReference (run,
                                                     [presetIndex = presetIndex, switches] (std::size_t start)
                                                     {
            // Flips oversampling and Anti-IMD only: 3 (00011) becomes 23 (10111).
            const int s = start >= length / 2 ? switches ^ 0b10100 : switches;
            // Bit 4 goes in as an argument here, while the other four switches overwrite whatever
            // the preset brought along.
            auto p = presetParameters (presetIndex, (s & 16) != 0);
            p.tubeEq = (s & 1) != 0;
            p.autoGain = (s & 2) != 0;
            p.oversample4x = (s & 4) != 0;
            p.bypassed = (s & 8) != 0;
            return p;
        });
        EXPECT_LE (worst, 0.0) << tubeName (presetIndex) << " switches " << switches;
    }
}

// The rate is cast to an integer because a decimal point is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P (Presets, PresetsAgainstScalarReference,
                          ::testing::Combine (bothPaths, ::testing::Range (0, 7),
                                              ::testing::Values (44100.0, 48000.0, 96000.0)),
                          [] (const auto& testInfo)
                          {
    return std::string (pathName (std::get<0> (testInfo.param))) + "_" + tubeName (std::get<1> (testInfo.param)) + "_"
           + std::to_string (static_cast<int> (std::get<2> (testInfo.param)));
});

// The harmonic stage alone, compared in double precision before any rounding
// to float: both lanes against two scalar runs.
TEST (HarmonicStageAgainstScalarReference, AgreesWithinOneBillionthInDoublePrecision)
{
    for (const bool antiImd : { false, true })
    {
        for (const double rate : { testRate, 4.0 * testRate })
        {
            HarmonicState lanes;
            lanes.design (rate);
            reference::HarmonicState left, right;
            left.design (rate);
            right.design (rate);

            ShaperControls controls;
            controls.weights = harmonicWeights (0.9f, 0.8f, 0.7f, 0.6f, 0.5f);
            controls.gainCompensation = 0.93;
            controls.mix = 0.85;
            // A 65 ms time constant: at 48 kHz that is 3120 samples, giving a coefficient of about
            // 0.00032. It depends on the rate, so it is worked out anew for the 4x pass.
            controls.envCoeff = 1.0 - std::exp (-1.0 / (rate * 0.065));
            controls.silkCoeff = onePoleCoefficient (rate, 4200.0);
            controls.antiImdShare = antiImd ? 1.0 : 0.0;

            // The lanes carry unrelated signals and only the first gets the burst, so they can be
            // in different regions of the shaper at the same sample. Any leak from one lane to the
            // other would show against the separate scalar runs.
            auto a = addSignals (makeNoise (0.3, 20000, 5), makeSine (150.0, 0.3, rate, 20000));
            auto b = addSignals (makeNoise (0.1, 20000, 6), makeSine (1700.0, 0.2, rate, 20000));
            for (std::size_t n = 8000; n < 8300; ++n)
                a[n] *= 4.0f; // into the ceiling

            double worst = 0.0;
            for (std::size_t n = 0; n < a.size(); ++n)
            {
                const auto r = processSample (Double2::of (a[n], b[n]), lanes, controls);
                const auto w = controls.weights;
                const auto l = reference::processSample (a[n], left, controls.envCoeff, controls.silkCoeff, w,
                                                         controls.gainCompensation, controls.mix,
                                                         controls.antiImdShare);
                const auto q = reference::processSample (b[n], right, controls.envCoeff, controls.silkCoeff, w,
                                                         controls.gainCompensation, controls.mix,
                                                         controls.antiImdShare);
                // The three arrays must keep the same order, output first, then fundamental, then
                // 2nd to 5th, since they are compared by index. The reference holds the
                // fundamental in parts[0].
                const Double2 got[] = { r.output, r.fundamental, r.parts.h2, r.parts.h3, r.parts.h4, r.parts.h5 };
                const double wantLeft[] = { l.output, l.parts[0], l.parts[1], l.parts[2], l.parts[3], l.parts[4] };
                const double wantRight[] = { q.output, q.parts[0], q.parts[1], q.parts[2], q.parts[3], q.parts[4] };
                for (int k = 0; k < 6; ++k)
                {
                    worst = std::max (worst, std::abs (got[k].lane0() - wantLeft[k]));
                    worst = std::max (worst, std::abs (got[k].lane1() - wantRight[k]));
                }
            }
            EXPECT_LE (worst, 1e-9) << "antiImd " << antiImd << " rate " << rate;
            std::printf (
                "[ figure ] harmonic stage vs scalar reference (antiImd %d, %.0f Hz): largest difference %.3g\n",
                antiImd ? 1 : 0, rate, worst);
        }
    }
}

} // namespace
} // namespace orvalis::test
