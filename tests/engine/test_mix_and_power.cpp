#include "EngineTestSupport.h"
#include "SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis::test
{
namespace
{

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
    EXPECT_EQ (processMono (p, in), in);
}

INSTANTIATE_TEST_SUITE_P (Cases, DryPath,
                          ::testing::Values (IdentityCase { "MixZero", false, false, 0.0f },
                                             IdentityCase { "MixZeroAntiImd", true, false, 0.0f },
                                             IdentityCase { "PowerOff", false, true, 1.0f },
                                             IdentityCase { "PowerOffAntiImd", true, true, 1.0f }),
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
        for (std::size_t n = t - 24; n < t + 24; ++n)
        {
            const double dry = in[onLength + n];
            num += (bTail.front()[n] - dry) * (aTail.front()[n] - dry);
            den += (aTail.front()[n] - dry) * (aTail.front()[n] - dry);
        }
        return num / den;
    };
    EXPECT_NEAR (share (720), std::exp (-1.0), 0.02); // 15 ms: ~63 % of the way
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
    EXPECT_LT (std::abs (bTail.front()[0] - aHead.front().back()), 1.01 * largestStep (aHead.front(), onLength / 2));
}

TEST (Smoothing, FirstBlockAfterPrepareOrResetStartsAtTheTargets)
{
    auto p = neutralParameters();
    p.outputGainDb = -12.0f;
    HarmonicEngine engine;
    engine.prepare (testRate, 1);
    engine.setParameters (p);
    std::vector<std::vector<float>> s { std::vector<float> (64, 0.5f) };
    runBlocks (engine, s, 64);
    EXPECT_NEAR (s.front()[0], 0.5 * std::pow (10.0, -0.6), 1e-6);

    p.outputGainDb = 0.0f;
    engine.setParameters (p);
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
    EXPECT_GT (s.front()[0], 0.499f);
    EXPECT_NEAR ((0.5 - s.front()[720]) / (0.5 - target), 1.0 - std::exp (-1.0), 0.01);
    EXPECT_NEAR (s.front()[4799], target + (0.5 - target) * std::exp (-4800.0 / 720.0), 1e-5);
}

} // namespace
} // namespace orvalis::test
