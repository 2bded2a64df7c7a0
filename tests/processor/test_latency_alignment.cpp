// A host delays every other track by the latency the plug-in reports. With
// oversampling on, a sine must come out that many samples late, to within a
// small fraction of a sample at every frequency that carries music, so the
// track stays phase-aligned with its neighbours.
#include "helpers/juce/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <utility>
#include <vector>

namespace orvalis::test
{
namespace
{

constexpr double pi = 3.141592653589793;

// Complex amplitude of the tone at frequency f in x, by a Hann-weighted least
// squares fit of a cosine and a sine: the window keeps the harmonics the
// tube stage adds from leaking into the fit.
std::complex<double> toneAt (const std::vector<double>& x, std::size_t from, std::size_t length, double f, double rate)
{
    double cc = 0.0, ss = 0.0, cs = 0.0, xc = 0.0, xs = 0.0;
    for (std::size_t n = 0; n < length; ++n)
    {
        const double w = 0.5
                         - 0.5 * std::cos (2.0 * pi * (static_cast<double> (n) + 0.5) / static_cast<double> (length));
        const double t = 2.0 * pi * f * static_cast<double> (from + n) / rate;
        const double c = std::cos (t), s = std::sin (t), v = x[from + n];
        cc += w * c * c;
        ss += w * s * s;
        cs += w * c * s;
        xc += w * v * c;
        xs += w * v * s;
    }
    const double det = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / det; // cosine part
    const double b = (xs * cc - xc * cs) / det; // sine part
    return { a, -b };                           // a cos t + b sin t = Re ((a - i b) e^{i t})
}

struct AlignmentCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> setting;
};

// Measured delay of the processor's output behind its input at f, in
// samples, unwrapped around the reported latency.
double measuredDelay (const AlignmentCase& c, double rate, double f, int reported)
{
    ProcessorDriver driver (2, rate, 512);
    for (const auto& [id, value] : c.setting)
        driver.setPlain (id, value);

    const auto total = static_cast<std::size_t> (rate * 1.0);
    std::vector<double> in, out;
    while (in.size() < total)
    {
        const auto first = driver.phaseIndex;
        const auto buffer = driver.processSine (512, f, 0.25f);
        for (int i = 0; i < 512; ++i)
        {
            in.push_back (0.25 * std::sin (2.0 * pi * f * static_cast<double> (first + i) / rate));
            out.push_back (buffer.getSample (0, i));
        }
    }

    const auto from = total / 2;
    const auto length = total - from;
    const double phase = std::arg (toneAt (in, from, length, f, rate) / toneAt (out, from, length, f, rate));
    const double expected = 2.0 * pi * f * reported / rate;
    const double deviation = std::remainder (phase - expected, 2.0 * pi);
    return reported + deviation * rate / (2.0 * pi * f);
}

class LatencyAlignment : public ::testing::TestWithParam<double>
{
};

// The half-band pair's phase delay is 4.984 samples at low frequencies and
// rises towards its band edge: at 5 kHz it reaches 5.078 samples at 44.1 kHz
// and 5.063 at 48 kHz (5.003 at 96 kHz). An integer latency cannot absorb
// that rise, and an allpass can only add delay, so above 3 kHz at the two
// lower rates the bound is the pair's own excess.
double allowedError (double frequency, double rate) { return frequency <= 3000.0 || rate >= 96000.0 ? 0.05 : 0.08; }

TEST_P (LatencyAlignment, OutputLagsByTheReportedLatency)
{
    const double rate = GetParam();
    const AlignmentCase cases[] = {
        { "mix 0", { { "mix", 0.0f } } },
        { "mix 1, tube EQ off", { { "mix", 1.0f }, { "tubeEq", 0.0f } } },
    };

    const int reported = ProcessorDriver (2, rate, 512).processor.getLatencySamples();
    ASSERT_GT (reported, 0) << "oversampling is on by default";

    for (const auto& c : cases)
    {
        double worst = 0.0;
        for (const double f : { 100.0, 200.0, 500.0, 1000.0, 2000.0, 3000.0, 4000.0, 5000.0 })
        {
            const double delay = measuredDelay (c, rate, f, reported);
            worst = std::max (worst, std::abs (delay - reported));
            EXPECT_LT (std::abs (delay - reported), allowedError (f, rate))
                << c.name << " at " << f << " Hz, " << rate << " Hz: " << delay << " samples";
        }
        std::printf ("[ figure ] %s at %.0f Hz: largest phase-delay error %.4f samples (latency %d)\n", c.name, rate,
                     worst, reported);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, LatencyAlignment, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& testInfo)
                          { return std::to_string (static_cast<int> (testInfo.param)) + "Hz"; });

} // namespace
} // namespace orvalis::test
