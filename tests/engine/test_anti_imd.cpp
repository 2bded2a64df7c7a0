/*
 * Checks the Anti-IMD mode from its parts up to the whole engine. The silk filter and the
 * crossover network are first measured alone with sines, and complete runs then compare the same
 * input with the mode off and on. Levels are read by tone measurement in the half second that
 * follows one second of settling.
 */
#include "CrossoverNetwork.h"
#include "EngineTestSupport.h"
#include "FilterDesign.h"
#include "SignalMeasure.h"
#include "SilkFilter.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace orvalis::test
{
namespace
{

constexpr std::size_t settle = 48000;
constexpr std::size_t window = 24000;

// Index 1 selects the first set and any other index the second. Fields not set here, such as mix
// and oversampling, keep the defaults of EngineParameters.
EngineParameters tubePreset (int index, bool antiImd)
{
    // EL34 and KT88, the two presets with both even and odd orders in play.
    EngineParameters p;
    if (index == 1)
    {
        p.drive = 0.44f;
        p.h2 = 0.45f;
        p.h3 = 0.70f;
        p.h4 = 0.15f;
        p.h5 = 0.10f;
        p.warmth = 0.30f;
    }
    else
    {
        p.drive = 0.42f;
        p.h2 = 0.08f;
        p.h3 = 0.80f;
        p.h4 = 0.04f;
        p.h5 = 0.20f;
        p.warmth = 0.25f;
    }
    p.antiImd = antiImd;
    return p;
}

class Intermodulation : public ::testing::TestWithParam<int>
{
};

TEST_P (Intermodulation, AntiImdLowersTheSumAndDifferenceProductsByAtLeast15Db)
{
    // Each tone has a quarter of full scale, so the two together peak at about 0.5.
    const double quarter = 0.251188643150958; // -12 dBFS
    const auto input = addSignals (makeSine (100.0, quarter, testRate, settle + window),
                                   makeSine (1000.0, quarter, testRate, settle + window));

    const auto normal = processMono (tubePreset (GetParam(), false), input);
    const auto split = processMono (tubePreset (GetParam(), true), input);

    // The products lie at 1000 minus 100 and 1000 plus 100 Hz. The 15 dB asked for means that each
    // must shrink to less than about 0.18 of its level in normal mode.
    for (double f : { 900.0, 1100.0 })
    {
        const double off = toneAmplitude (normal, settle, window, f, testRate);
        const double on = toneAmplitude (split, settle, window, f, testRate);
        const double reductionDb = toDecibels (off / on);
        std::printf ("[ figure ] preset %d: %.0f Hz product %.1f dBFS normal, %.1f dBFS Anti-IMD, %.1f dB lower\n",
                     GetParam(), f, toDecibels (off), toDecibels (on), reductionDb);
        EXPECT_GE (reductionDb, 15.0) << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Presets, Intermodulation, ::testing::Values (1, 2));

TEST (SilkFilter, AttenuatesTheHarmonicSumsLikeA4200HzOnePole)
{
    struct Case
    {
        double frequency;
        double attenuationDb;
    };
    for (double rate : { testRate, 4.0 * testRate })
    {
        for (const Case c : { Case { 3000.0, 1.7 }, Case { 5000.0, 3.7 }, Case { 10000.0, 7.6 } })
        {
            // A new filter for each case keeps the state of one tone out of the next. One second
            // is run and the second half measured, at both rates.
            SilkFilter silk;
            const double coeff = onePoleCoefficient (rate, silkFrequencyHz);
            const auto length = static_cast<std::size_t> (rate);
            const auto in = makeSine (c.frequency, 1.0, rate, length);
            std::vector<double> out (length);
            for (std::size_t n = 0; n < length; ++n)
                out[n] = silk.process (in[n], coeff).lane0();
            const double db = -toDecibels (toneAmplitude (out, length / 2, length / 2, c.frequency, rate));
            std::printf ("[ figure ] silk filter at %.0f Hz rate: %.2f dB down at %.0f Hz\n", rate, db, c.frequency);
            // At the 4x rate the one-pole comes closer to its analogue prototype
            // and falls slightly faster towards 10 kHz.
            EXPECT_NEAR (db, c.attenuationDb, rate > testRate ? 0.7 : 0.1) << c.frequency << " Hz at " << rate;
        }
    }
}

TEST (Crossover, BandsOfALinkwitzRileySplitShareA1kHzTone)
{
    CrossoverNetwork network;
    network.design (testRate);
    const std::size_t length = 48000;
    const auto in = makeSine (1000.0, 1.0, testRate, length);
    std::vector<double> low (length), mid (length), high (length);
    for (std::size_t n = 0; n < length; ++n)
    {
        const auto b = network.process (in[n]);
        low[n] = b.low.lane0();
        mid[n] = b.mid.lane0();
        high[n] = b.high.lane0();
    }
    // The two upper bands are in phase, so their shares add up to the whole tone: 0.29 + 0.71 = 1.
    EXPECT_NEAR (toneAmplitude (mid, 24000, 24000, 1000.0, testRate), 0.29, 0.01);
    EXPECT_NEAR (toneAmplitude (high, 24000, 24000, 1000.0, testRate), 0.71, 0.01);
    // The low side of a fourth-order Linkwitz-Riley split passes 1 / (1 + (f / fc)^4). For 1000 Hz
    // against 180 Hz that is about 0.001, half the limit.
    EXPECT_LT (toneAmplitude (low, 24000, 24000, 1000.0, testRate), 0.002);
}

TEST (AntiImd, A60HzSineGetsItsHarmonicsFromTheLowBandAtFullStrength)
{
    auto p = harmonicOnly (2, 1.0f);
    const auto in = makeSine (60.0, 0.5, testRate, settle + window);
    const double normal = toneAmplitude (processMono (p, in), settle, window, 120.0, testRate);
    p.antiImd = true;
    const double split = toneAmplitude (processMono (p, in), settle, window, 120.0, testRate);
    // The low band holds nearly all of a 60 Hz tone (LR4 at 180 Hz).
    EXPECT_NEAR (split / normal, 1.0, 0.05);
}

TEST (AntiImd, A5kHzSineKeepsItsDryToneAndLosesMostHarmonics)
{
    auto p = harmonicOnly (2, 1.0f);
    const auto in = makeSine (5000.0, 0.5, testRate, settle + window);
    const auto normal = processMono (p, in);
    p.antiImd = true;
    const auto split = processMono (p, in);
    // Splitting into bands must not colour the dry signal: the tone has to stay within 0.1 % of
    // its input level.
    EXPECT_NEAR (toneAmplitude (split, settle, window, 5000.0, testRate), 0.5, 0.5e-3);
    // The silk filter alone takes about 7.6 dB off at 10 kHz, leaving a factor of 0.42. The limit
    // of 0.2 therefore also needs less harmonic content going into it.
    EXPECT_LT (toneAmplitude (split, settle, window, 10000.0, testRate),
               0.2 * toneAmplitude (normal, settle, window, 10000.0, testRate));
}

} // namespace
} // namespace orvalis::test
