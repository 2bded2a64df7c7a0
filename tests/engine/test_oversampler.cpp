/*
 * Measures the 4x oversampling path from one halfband stage up to the whole engine. roundTrip
 * raises each host-rate sample to four and brings them straight back down, so its output shows
 * only the gain and delay of the filters themselves. The tone checks read the second half of a
 * run, once the filters have settled.
 */
#include "EngineTestSupport.h"
#include "HalfbandOversampler.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvalis::test
{
namespace
{

// The signal runs in lane 0 and its negation in lane 1, which must mirror it.
std::vector<double> roundTrip (const std::vector<double>& input)
{
    Oversampler4x os;
    std::vector<double> out (input.size());
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        Double2 up[4];
        os.interpolate (Double2::of (input[n], -input[n]), up);
        const Double2 y = os.decimate (up);
        out[n] = y.lane0();
        // Exact equality holds because both lanes do the same arithmetic and rounding is symmetric
        // in sign; lanes that mixed or shared an offset would break it.
        EXPECT_EQ (y.lane1(), -y.lane0());
    }
    return out;
}

TEST (Oversampler, DcSettlesAtOne)
{
    const auto out = roundTrip (std::vector<double> (2000, 1.0));
    EXPECT_NEAR (out.back(), 1.0, 1e-9);
}

TEST (Oversampler, QuarterRateToneKeepsItsLevel)
{
    std::vector<double> in (8000);
    for (std::size_t n = 0; n < in.size(); ++n)
        in[n] = std::sin (0.5 * pi * static_cast<double> (n) + 0.3);
    const auto out = roundTrip (in);
    EXPECT_NEAR (toneAmplitude (out, 4000, 4000, 0.25, 1.0), 1.0, 1e-3);
}

TEST (Oversampler, FirstStageSuppressesImagesByMoreThan120Db)
{
    // At twice the rate, a tone at f has its image at rate - f.
    const auto stage = [] (double f)
    {
        auto s1 = makeHalfbandStage1();
        std::vector<double> up;
        for (int n = 0; n < 40000; ++n)
        {
            const Double2 x = std::sin (2.0 * pi * f * n);
            up.push_back (s1.run (chainA, x).lane0());
            up.push_back (s1.run (chainB, x).lane0());
        }
        const double tone = toneAmplitude (up, 40000, 40000, f / 2.0, 1.0);
        // Frequencies are fractions of the doubled rate, hence the halving: f = 0.45 puts the tone
        // at 0.225 and its image at 0.275, the narrowest gap tested.
        const double image = toneAmplitude (up, 40000, 40000, (1.0 - f) / 2.0, 1.0);
        return toDecibels (image / tone);
    };

    for (double f : { 0.05, 0.2, 0.4, 0.45 })
        EXPECT_LT (stage (f), -120.0) << "tone at " << f << " of the host rate";
}

TEST (Oversampler, ImpulsePeaksFiveToSixSamplesLate)
{
    std::vector<double> in (64, 0.0);
    in[0] = 1.0;
    const auto out = roundTrip (in);
    // Compares magnitudes, so a negative peak would count too.
    const auto peak = std::max_element (out.begin(), out.end(),
                                        [] (double a, double b) { return std::abs (a) < std::abs (b); });
    const auto index = peak - out.begin();
    EXPECT_GE (index, 5);
    EXPECT_LE (index, 6);
}

TEST (Oversampler, EngineReportsFiveSamplesOfLatencyOnlyWhenOn)
{
    HarmonicEngine engine;
    auto p = neutralParameters();
    p.oversample4x = true;
    engine.setParameters (p);
    EXPECT_EQ (engine.getLatencySamples(), 5);
    // Bypassing must not change the reported latency, or the host's delay compensation would shift
    // with the bypass switch.
    p.bypassed = true;
    engine.setParameters (p);
    EXPECT_EQ (engine.getLatencySamples(), 5);
    p.oversample4x = false;
    engine.setParameters (p);
    EXPECT_EQ (engine.getLatencySamples(), 0);
}

TEST (Oversampler, EngineWithMixZeroPassesDcAndQuarterRateTone)
{
    auto p = harmonicOnly (3, 1.0f);
    // With no wet signal in the mix, what comes out is the dry path, which must keep its level
    // while oversampling is on.
    p.mix = 0.0f;
    p.oversample4x = true;

    const auto dc = processMono (p, std::vector<float> (4000, 0.5f));
    EXPECT_NEAR (dc.back(), 0.5f, 1e-6f);

    const auto tone = processMono (p, makeSine (12000.0, 0.5, testRate, 8000));
    EXPECT_NEAR (toneAmplitude (tone, 4000, 4000, 12000.0, testRate), 0.5, 0.5e-3);
}

} // namespace
} // namespace orvalis::test
