/*
 * Feeds sines through the engine and reads the levels of the fundamental and the 2nd to 5th
 * harmonics to check distortion figures. Runs share one path: a sine is processed, the settled
 * part is measured at multiples of its frequency, and THD is worked out from those levels. The
 * results are held against the presets' descriptions, the estimate from the harmonic weights, the
 * drive law and the auto-gain.
 */
#include "EngineTestSupport.h"
#include "HarmonicGenerator.h"
#include "SignalMeasure.h"
#include "TubePresetTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>

namespace orvalis::test
{
namespace
{

constexpr std::size_t settle = 48000;            // 1 s: the two 65 ms envelope stages have long settled
constexpr std::size_t window = 24000;            // 0.5 s: a whole number of periods of every tone used
constexpr double halfScale = 0.5011872336272722; // -6 dBFS

struct HarmonicLevelsMeasured
{
    double fundamental;
    double orders[4]; // 2nd to 5th
    // Root of the summed squares of the four harmonics over the fundamental, as a fraction and not
    // in percent. The fundamental must not be zero.
    double thd() const
    {
        double sum = 0.0;
        for (double a : orders)
            sum += a * a;
        return std::sqrt (sum) / fundamental;
    }
};

// The output must hold at least settle plus window samples, and five times f0 should stay below
// half the sample rate, or the 5th order would fold onto another frequency.
HarmonicLevelsMeasured measureHarmonics (const std::vector<float>& out, double f0)
{
    HarmonicLevelsMeasured m {};
    m.fundamental = toneAmplitude (out, settle, window, f0, testRate);
    for (int k = 2; k <= 5; ++k)
        m.orders[k - 2] = toneAmplitude (out, settle, window, k * f0, testRate);
    return m;
}

HarmonicLevelsMeasured runSine (const EngineParameters& p, double amplitude, double f0 = 1000.0)
{
    return measureHarmonics (processMono (p, makeSine (f0, amplitude, testRate, settle + window)), f0);
}

// The THD figure a preset's description carries, in percent ("~4.4% THD").
double labelledThdPercent (int index)
{
    std::cmatch match;
    // A description without such a figure gives -1, which the comparison with the estimate then
    // reports as a failure. "~4.4% THD" gives 4.4.
    if (! std::regex_search (presetAt (index).description, match, std::regex ("~([0-9.]+)% THD")))
        return -1.0;
    return std::stod (match[1].str());
}

// The display's estimate: the weights times the mix.
double estimatedThd (const EngineParameters& p)
{
    // Leaves out the envelope and the low-level fade, so it holds for signals well above the fade.
    const auto w = harmonicWeights (p.drive, p.h2, p.h3, p.h4, p.h5);
    return std::sqrt (w.w2 * w.w2 + w.w3 * w.w3 + w.w4 * w.w4 + w.w5 * w.w5) * p.mix;
}

class PresetDistortion : public ::testing::TestWithParam<int>
{
};

TEST_P (PresetDistortion, MeasuredThdMatchesTheEstimateAtEveryLevel)
{
    const int index = GetParam();
    const auto p = presetParameters (index, false);
    const double estimate = estimatedThd (p);
    // A label rounded to one decimal can be off by up to 0.05, hence the tolerance. It is an
    // ASSERT because the later figures mean little once the estimate disagrees with the label.
    ASSERT_NEAR (estimate * 100.0, labelledThdPercent (index), 0.05);

    const double loud = runSine (p, halfScale).thd();
    const double quiet = runSine (p, halfScale * 0.01).thd();
    const double faint = runSine (p, 1e-4).thd();
    std::printf ("[ figure ] %s: THD %.3f %% (estimate %.3f %%), at -46 dBFS %.3f %%, at -80 dBFS %.3f %%\n",
                 tubeName (index).c_str(), loud * 100.0, estimate * 100.0, quiet * 100.0, faint * 100.0);

    EXPECT_NEAR (loud / estimate, 1.0, 0.03);

    // The normalisation by the envelope makes the percentage level-independent,
    // apart from the low-level fade (about 2 % lower at -46 dBFS).
    EXPECT_NEAR (quiet / loud, 0.98, 0.02);

    // At -80 dBFS the fade halves the harmonics.
    EXPECT_NEAR (faint / loud, 0.5, 0.03);
}

TEST_P (PresetDistortion, AntiImdLowersTheThdThroughTheSilkFilter)
{
    const int index = GetParam();
    const double off = runSine (presetParameters (index, false), halfScale).thd();
    const double on = runSine (presetParameters (index, true), halfScale).thd();
    const double reductionDb = toDecibels (off / on);
    std::printf ("[ figure ] %s: THD with Anti-IMD %.3f %%, %.2f dB below normal mode\n", tubeName (index).c_str(),
                 on * 100.0, reductionDb);
    // The range corresponds to THD falling by a factor between about 1.06 and 1.33. The upper
    // limit also catches a mode that would strip too many harmonics from a single 1 kHz tone.
    EXPECT_GT (reductionDb, 0.5);
    EXPECT_LT (reductionDb, 2.5);
}

// Range leaves out its end, so the indices run from 0 to numTubePresets - 1.
INSTANTIATE_TEST_SUITE_P (Presets, PresetDistortion, ::testing::Range (0, numTubePresets),
                          [] (const auto& testInfo) { return tubeName (testInfo.param); });

class SingleHarmonic : public ::testing::TestWithParam<int>
{
};

TEST_P (SingleHarmonic, EachControlProducesOnlyItsOwnOrderAndNoLastingDc)
{
    const int order = GetParam();
    const auto p = harmonicOnly (order, 1.0f);
    const auto out = processMono (p, makeSine (1000.0, halfScale, testRate, settle + window));
    const auto levels = measureHarmonics (out, 1000.0);

    // The weight of each order at full drive and full control, indexed by order minus 2. For the
    // 3rd order that means 0.3 * 0.501 = 0.150, within 1 %.
    const double weights[] = { 0.36, 0.3, 0.22, 0.18 };
    EXPECT_NEAR (levels.fundamental, halfScale, halfScale * 1e-3);
    EXPECT_NEAR (levels.orders[order - 2], weights[order - 2] * halfScale, weights[order - 2] * halfScale * 0.01);

    for (int k = 2; k <= 5; ++k)
    {
        if (k != order)
        {
            // Other orders must lie at least 60 dB below the wanted one.
            EXPECT_LT (levels.orders[k - 2], levels.orders[order - 2] * 1e-3) << "order " << k;
        }
    }

    // Averages the settled part only, so an offset that dies away during the first second is
    // allowed.
    EXPECT_LT (std::abs (mean (out, settle, window)), 1e-5);
}

INSTANTIATE_TEST_SUITE_P (Orders, SingleHarmonic, ::testing::Values (2, 3, 4, 5));

TEST (DriveLaw, HalvingTheDriveQuartersTheHarmonic)
{
    const double full = runSine (harmonicOnly (3, 1.0f, 1.0f), halfScale).orders[1];
    const double half = runSine (harmonicOnly (3, 1.0f, 0.5f), halfScale).orders[1];
    // The harmonic follows the square of the drive: 0.5 * 0.5 = 0.25, within 1 %.
    EXPECT_NEAR (half / full, 0.25, 0.0025);
}

TEST (AutoGain, KeepsTheRmsOfASineWhereItWas)
{
    auto p = neutralParameters();
    p.drive = 1.0f;
    p.h2 = p.h3 = p.h4 = p.h5 = 1.0f;

    const auto input = makeSine (1000.0, halfScale, testRate, settle + window);
    auto rms = [] (const std::vector<float>& s)
    {
        double sum = 0.0;
        for (std::size_t n = settle; n < settle + window; ++n)
            sum += static_cast<double> (s[n]) * s[n];
        return std::sqrt (sum / window);
    };

    const double inputRms = rms (input);
    // Shows first that there is something to correct. The full weights 0.36, 0.3, 0.22 and 0.18
    // raise the RMS by sqrt(1 + 0.30), about 1.14, well over the 1.05 asked for.
    EXPECT_GT (rms (processMono (p, input)) / inputRms, 1.05);
    p.autoGain = true;
    EXPECT_NEAR (rms (processMono (p, input)) / inputRms, 1.0, 0.005);
}

} // namespace
} // namespace orvalis::test
