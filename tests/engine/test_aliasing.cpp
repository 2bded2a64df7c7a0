/*
 * Measures how far the folded third harmonic of a 15 kHz tone lies below the tone itself, with and
 * without 4x oversampling.
 */
#include "EngineTestSupport.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace orvalis::test
{
namespace
{

// 15 kHz, 3rd harmonic: 45 kHz folds back to 3 kHz at a 48 kHz host rate.
double aliasBelowToneDb (bool oversample)
{
    auto p = harmonicOnly (3, 1.0f);
    p.oversample4x = oversample;
    // One second to settle, then half a second measured, which holds 7500 periods of the tone and
    // 1500 of the alias.
    const std::size_t settle = 48000;
    const std::size_t window = 24000;
    const auto out = processMono (p, makeSine (15000.0, 0.5011872336272722, testRate, settle + window));
    const double tone = toneAmplitude (out, settle, window, 15000.0, testRate);
    const double alias = toneAmplitude (out, settle, window, 3000.0, testRate);
    return toDecibels (tone / alias);
}

TEST (Aliasing, OversamplingKeepsTheFoldedThirdHarmonicAtLeast95DbDown)
{
    const double withOs = aliasBelowToneDb (true);
    const double withoutOs = aliasBelowToneDb (false);
    std::printf ("[ figure ] 15 kHz h3 alias at 3 kHz: %.1f dB below the tone with 4x, %.1f dB without\n", withOs,
                 withoutOs);
    EXPECT_GE (withOs, 95.0);
    // Without oversampling the harmonic folds back at full strength: a weight of 0.3 is 10.5 dB
    // below the tone.
    EXPECT_NEAR (withoutOs, 10.5, 1.0);
}

} // namespace
} // namespace orvalis::test
