/*
 * Checks what the output does when the processed signal is blended out or a control changes. The
 * first tests demand the input back bit for bit, either from the start or, after parameter changes
 * in mid-run, delayed by the reported latency once the fades are over. The remaining ones follow
 * the glides themselves, comparing a switched engine with a twin left running, or single samples
 * with the exponential curve of the smoother. Buffers are processed in place, so the tests keep or
 * refill the input they compare with.
 */
#include "EngineTestSupport.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvalis::test
{
namespace
{

// Strong harmonics and full warmth make any leak of processed signal into the dry path obvious.
// Oversampling is off so that no latency shifts the output against the input.
EngineParameters everythingOn()
{
    EngineParameters p;
    p.drive = 1.0f;
    p.h2 = p.h3 = p.h4 = p.h5 = 1.0f;
    p.warmth = 1.0f;
    p.oversample4x = false;
    return p;
}

struct IdentityCase
{
    const char* name;
    bool antiImd;
    bool bypassed;
    float mix;
};

class DryPath : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P (DryPath, GivesTheInputBackExactly)
{
    const auto& c = GetParam();
    auto p = everythingOn();
    p.antiImd = c.antiImd;
    p.mix = c.mix;
    p.bypassed = c.bypassed;
    const auto in = addSignals (makeNoise (0.3, 30000, 3), makeSine (90.0, 0.4, testRate, 30000));
    // Exact equality holds from the first sample because the settings are in place before
    // processing starts. Even a harmless-looking multiply and add on the dry path could change the
    // last bit and fail here.
    EXPECT_EQ (processMono (p, in), in);
}

INSTANTIATE_TEST_SUITE_P (Cases, DryPath,
                          ::testing::Values (IdentityCase { "MixZero", false, false, 0.0f },
                                             IdentityCase { "MixZeroAntiImd", true, false, 0.0f },
                                             IdentityCase { "PowerOff", false, true, 1.0f },
                                             IdentityCase { "PowerOffAntiImd", true, true, 1.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Pink noise: white noise through Kellet's economy filter (about -3 dB per
// octave), scaled to a -12 dBFS peak region.
std::vector<float> makePinkNoise (std::size_t length, unsigned seed)
{
    const auto white = makeNoise (0.25, length, seed);
    std::vector<float> pink (length);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (std::size_t n = 0; n < length; ++n)
    {
        // Three one-pole filters with different corner frequencies are added to approximate the
        // slope. Their feedback factors stay below 1, so the sums cannot run away.
        b0 = 0.99765 * b0 + white[n] * 0.0990460;
        b1 = 0.96300 * b1 + white[n] * 0.2965164;
        b2 = 0.57000 * b2 + white[n] * 1.0526913;
        pink[n] = static_cast<float> (0.25 * (b0 + b1 + b2 + white[n] * 0.1848));
    }
    return pink;
}

std::vector<float> makeImpulseTrain (std::size_t length)
{
    std::vector<float> train (length, 0.0f);
    // Pulses come every 331 samples and alternate between 0.9 at 0 and -0.6 at 331. As 331 shares
    // no factor with the block size of 512, they land at shifting positions within the blocks.
    for (std::size_t n = 0; n < length; n += 331)
        train[n] = n % 662 == 0 ? 0.9f : -0.6f;
    return train;
}

struct ExactDryCase
{
    // The changes build on each other: a later step modifies the parameters left by the earlier
    // ones. Plain function pointers are enough because the lambdas used in the cases capture
    // nothing.
    const char* name;
    // Applied to the defaults at the start, after 0.5 s and after 1 s.
    std::vector<void (*) (EngineParameters&)> changes;
    int delay; // the latency reported at the end, which the output must show
};

void powerOff (EngineParameters& p) { p.bypassed = true; }
void powerOn (EngineParameters& p) { p.bypassed = false; }
void mixZero (EngineParameters& p) { p.mix = 0.0f; }
void oversamplingOff (EngineParameters& p) { p.oversample4x = false; }
void antiImdOff (EngineParameters& p) { p.antiImd = false; }
void nothing (EngineParameters&) {}

class ExactDry : public ::testing::TestWithParam<ExactDryCase>
{
};

// Once the fade has ended the output is the input delayed by the latency, to
// the bit, whatever ran before and whichever path the processed signal takes.
TEST_P (ExactDry, OutputIsTheDelayedInputOnceTheFadeHasEnded)
{
    const auto& c = GetParam();
    constexpr std::size_t segment = 24000;
    // 200 ms. Of the last segment's 24000 samples the final 14400 are compared.
    constexpr std::size_t settled = 9600; // the mix glide, the crossfade and any path switch are over
    const std::size_t length = segment * c.changes.size();

    const std::pair<const char*, std::vector<float>> signals[] = {
        { "white noise", makeNoise (0.25, length, 11) },
        { "pink noise", makePinkNoise (length, 12) },
        { "impulse train", makeImpulseTrain (length) },
    };
    for (const auto& [signalName, in] : signals)
    {
        EngineParameters p;
        HarmonicEngine engine;
        std::vector<float> out;
        for (std::size_t k = 0; k < c.changes.size(); ++k)
        {
            // The first change is applied before prepare and so forms the starting state. Later
            // ones reach a running engine and have to go through its fades.
            c.changes[k](p);
            engine.setParameters (p);
            if (k == 0)
                engine.prepare (testRate, 2);
            std::vector<std::vector<float>> s (2,
                                               std::vector<float> (in.begin() + static_cast<long> (k * segment),
                                                                   in.begin() + static_cast<long> ((k + 1) * segment)));
            runBlocks (engine, s, 512);
            // Both channels get the same signal, so they must match even during the fades, and one
            // of them is enough for the comparison below.
            ASSERT_EQ (s[0], s[1]);
            out.insert (out.end(), s[0].begin(), s[0].end());
        }
        ASSERT_EQ (engine.getLatencySamples(), c.delay);

        std::size_t mismatches = 0, first = length;
        // Counts mismatches and keeps the position of the first, so a failure tells a single
        // glitch from a constant error. The index cannot fall below zero, since n starts at 9600
        // or later and the delay is at most 5.
        for (std::size_t n = length - segment + settled; n < length; ++n)
            if (out[n] != in[n - static_cast<std::size_t> (c.delay)])
            {
                ++mismatches;
                first = std::min (first, n);
            }
        EXPECT_EQ (mismatches, 0u) << c.name << ", " << signalName << ", first at sample " << first;
    }
}

// The expected latency follows the oversampling switch and not the power or mix setting: 5 samples
// with 4x on, even when the output is dry, and 0 without. The last case starts dry, fades in and
// fades out again, all at the same latency.
INSTANTIATE_TEST_SUITE_P (
    Cases, ExactDry,
    ::testing::Values (ExactDryCase { "PowerOff4x", { nothing, powerOff }, 5 },
                       ExactDryCase { "MixZero4x", { nothing, mixZero }, 5 },
                       ExactDryCase { "PowerOff1x", { oversamplingOff, powerOff }, 0 },
                       ExactDryCase { "MixZero1xFullBand",
                                      { oversamplingOff, [] (EngineParameters& p)
                                        {
    antiImdOff (p);
    mixZero (p);
                                       } },
                                      0 },
                       ExactDryCase { "PowerOffThenOversamplingOff", { nothing, powerOff, oversamplingOff }, 0 },
                       ExactDryCase { "MixZeroThenOversamplingOn",
                                      { oversamplingOff, mixZero, [] (EngineParameters& p) { p.oversample4x = true; } },
                                      5 },
                       ExactDryCase { "PowerOffOnOff", { powerOff, powerOn, powerOff }, 5 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Power off half-way: the output glides back to the input over the 15 ms
// smoother, while the harmonic stage keeps running underneath.
TEST (PowerSwitch, FadesToDryWithTheFifteenMillisecondSmoother)
{
    auto p = harmonicOnly (2, 1.0f);
    p.h3 = 1.0f;
    const std::size_t onLength = 24000;
    const std::size_t offLength = 9600;
    const auto in = makeSine (1000.0, 0.5, testRate, onLength + offLength);

    // Both engines run the same first half and must agree exactly there. After that only one is
    // switched off, so the other shows what the processed signal would have been at each sample.
    HarmonicEngine powered, switched;
    for (auto* e : { &powered, &switched })
    {
        e->setParameters (p);
        e->prepare (testRate, 1);
    }

    std::vector<std::vector<float>> aHead { std::vector<float> (in.begin(), in.begin() + onLength) };
    std::vector<std::vector<float>> aTail { std::vector<float> (in.begin() + onLength, in.end()) };
    auto bHead = aHead;
    auto bTail = aTail;
    runBlocks (powered, aHead, 480);
    runBlocks (switched, bHead, 480);
    ASSERT_EQ (aHead, bHead);

    runBlocks (powered, aTail, 480);
    p.bypassed = true;
    switched.setParameters (p);
    runBlocks (switched, bTail, 480);

    // Remaining wet share = (switched - dry) / (powered - dry), read where the
    // wet difference is large.
    const auto share = [&] (std::size_t t)
    {
        double num = 0.0, den = 0.0;
        // Fits the share over 48 samples, one full period of the 1 kHz tone, so that zero
        // crossings of the wet difference do no harm. The position must keep 24 samples of
        // distance from both ends of the tail.
        for (std::size_t n = t - 24; n < t + 24; ++n)
        {
            const double dry = in[onLength + n];
            num += (bTail.front()[n] - dry) * (aTail.front()[n] - dry);
            den += (aTail.front()[n] - dry) * (aTail.front()[n] - dry);
        }
        return num / den;
    };
    EXPECT_NEAR (share (720), std::exp (-1.0), 0.02); // 15 ms: ~63 % of the way
    // With a time constant of 720 samples the share left after 4800 is exp(-6.67), about 0.0013.
    EXPECT_LT (share (4800), 0.002);                  // 100 ms: practically dry
    EXPECT_LT (share (9000), 1e-4);

    // No discontinuity: the blend never steps further than the powered or the
    // dry signal does on its own.
    const auto largestStep = [] (const std::vector<float>& v, std::size_t from)
    {
        double step = 0.0;
        for (std::size_t n = from + 1; n < v.size(); ++n)
            step = std::max (step, static_cast<double> (std::abs (v[n] - v[n - 1])));
        return step;
    };
    const std::vector<float> dryTail (in.begin() + onLength, in.end());
    EXPECT_LT (largestStep (bTail.front(), 0),
               1.01 * std::max (largestStep (aTail.front(), 0), largestStep (dryTail, 0)));
    // Covers the seam between the two buffers, which the check above cannot see. The head's own
    // steps are taken from its second half, away from the start-up.
    EXPECT_LT (std::abs (bTail.front()[0] - aHead.front().back()), 1.01 * largestStep (aHead.front(), onLength / 2));
}

TEST (Smoothing, FirstBlockAfterPrepareOrResetStartsAtTheTargets)
{
    auto p = neutralParameters();
    p.outputGainDb = -12.0f;
    HarmonicEngine engine;
    engine.prepare (testRate, 1);
    // Set after prepare but before the first block, and still no glide is expected: the first
    // sample must already be 0.5 * 0.251 = 0.126.
    engine.setParameters (p);
    std::vector<std::vector<float>> s { std::vector<float> (64, 0.5f) };
    runBlocks (engine, s, 64);
    EXPECT_NEAR (s.front()[0], 0.5 * std::pow (10.0, -0.6), 1e-6);

    p.outputGainDb = 0.0f;
    engine.setParameters (p);
    // The reset must pick up the new target. Without it the trim would glide up from -12 dB and
    // the first sample would stay near 0.126.
    engine.reset();
    s.front().assign (64, 0.5f);
    runBlocks (engine, s, 64);
    EXPECT_FLOAT_EQ (s.front()[0], 0.5f);
}

TEST (Smoothing, OutputTrimGlidesWithinTheBlockAfterAChange)
{
    auto p = neutralParameters();
    HarmonicEngine engine;
    engine.setParameters (p);
    engine.prepare (testRate, 1);
    std::vector<std::vector<float>> s { std::vector<float> (4800, 0.5f) };
    runBlocks (engine, s, 4800);

    p.outputGainDb = -12.0f;
    engine.setParameters (p);
    s.front().assign (4800, 0.5f);
    runBlocks (engine, s, 4800);
    const double target = 0.5 * std::pow (10.0, -0.6);
    // The change must not jump: the first sample still lies almost at the old level of 0.5.
    EXPECT_GT (s.front()[0], 0.499f);
    // After 720 samples, 15 ms, about 63 % of the way is done: 0.5 - 0.632 * 0.374 gives about
    // 0.263.
    EXPECT_NEAR ((0.5 - s.front()[720]) / (0.5 - target), 1.0 - std::exp (-1.0), 0.01);
    // At the end of the block exp(-6.67) of the distance remains, about 0.0005 above the target of
    // 0.1256.
    EXPECT_NEAR (s.front()[4799], target + (0.5 - target) * std::exp (-4800.0 / 720.0), 1e-5);
}

} // namespace
} // namespace orvalis::test
