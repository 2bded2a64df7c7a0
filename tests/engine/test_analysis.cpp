/*
 * Checks the five analysis series, the fundamental and the 2nd to 5th harmonics, against the audio
 * that the engine puts out in the same run. The tests cover their sum, the power-off state, output
 * trim with channel averaging, and a missing destination pointer.
 */
#include "EngineTestSupport.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis::test
{
namespace
{

// At mix 1 without auto-gain, ceiling, EQ or oversampling, the five series add
// up to the output.
TEST (AnalysisSeries, AddUpToTheWetSignalBeforeTheCeiling)
{
    auto p = neutralParameters();
    p.drive = 0.9f;
    p.h2 = 0.8f;
    p.h3 = 0.6f;
    p.h4 = 0.4f;
    p.h5 = 0.2f;
    Analysis a;
    const auto in = makeSine (700.0, 0.4, testRate, 72000);
    const auto out = processMono (p, in, 512, &a);
    for (std::size_t n = 0; n < out.size(); ++n)
    {
        double sum = 0.0;
        for (const auto& s : a.series)
            sum += s[n];
        ASSERT_NEAR (sum, out[n], 1e-6) << n;
    }
    // The expected level is drive squared times the third-order weight 0.3, times h3, times the
    // input amplitude, about 0.058. The tone sits at 2100 Hz, three times 700 Hz.
    EXPECT_NEAR (toneAmplitude (a.series[2], 48000, 24000, 2100.0, testRate), 0.9 * 0.9 * 0.3 * 0.6 * 0.4, 1e-3);
}

TEST (AnalysisSeries, PowerOffLeavesOnlyTheInputInTheFundamental)
{
    auto p = harmonicOnly (2, 1.0f);
    p.h3 = 1.0f;
    p.bypassed = true;
    Analysis a;
    const auto in = makeNoise (0.3, 4096, 2);
    processMono (p, in, 512, &a);
    // Exact from the first sample, because power is off before the first block and so there is no
    // fade.
    EXPECT_EQ (a.series[0], in);
    for (int k = 1; k < 5; ++k)
        for (float v : a.series[static_cast<std::size_t> (k)])
            ASSERT_EQ (v, 0.0f);
}

TEST (AnalysisSeries, FollowTheOutputTrimAndAverageTheChannels)
{
    auto p = harmonicOnly (3, 1.0f);
    p.oversample4x = true;
    p.outputGainDb = -12.0f;
    const auto left = makeSine (500.0, 0.5, testRate, 72000);
    const auto right = makeSine (500.0, 0.1, testRate, 72000);

    HarmonicEngine engine;
    engine.setParameters (p);
    engine.prepare (testRate, 2);
    std::vector<std::vector<float>> s { left, right };
    Analysis a;
    runBlocks (engine, s, 480, &a);

    const double trim = std::pow (10.0, -0.6);
    // The channel average of 0.5 and 0.1 is 0.3, and -12 dB scales it by about 0.251, giving
    // 0.075. The harmonic below follows the same average times its weight of 0.3, about 0.023.
    EXPECT_NEAR (toneAmplitude (a.series[0], 48000, 24000, 500.0, testRate), 0.3 * trim, 1e-4);
    EXPECT_NEAR (toneAmplitude (a.series[2], 48000, 24000, 1500.0, testRate), 0.3 * 0.3 * trim, 1e-3);
    EXPECT_NEAR (toneAmplitude (s[0], 48000, 24000, 500.0, testRate), 0.5 * trim, 1e-3);
}

TEST (AnalysisSeries, MissingDestinationPointerMeansNoAnalysisAndTheSameAudio)
{
    const auto p = harmonicOnly (2, 1.0f);
    const auto in = makeNoise (0.3, 20000, 3);
    std::vector<float> untouched (20000, 0.25f);
    // One null entry must switch off all five. The other four share one buffer filled with 0.25,
    // so a write through any of them would show.
    float* series[] = { untouched.data(), untouched.data(), nullptr, untouched.data(), untouched.data() };

    HarmonicEngine engine;
    engine.setParameters (p);
    engine.prepare (testRate, 1);
    auto s = in;
    float* ptr[] = { s.data() };
    engine.process (ptr, 1, 20000, series);
    EXPECT_EQ (untouched, std::vector<float> (20000, 0.25f));

    Analysis a;
    EXPECT_EQ (s, processMono (p, in, 20000, &a));
}

} // namespace
} // namespace orvalis::test
