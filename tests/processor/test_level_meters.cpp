#include "helpers/juce/ProcessorDriver.h"
#include "processor/LevelMeters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace orvalis::test
{
namespace
{

// What a meter must read: the largest magnitude among the finite samples.
float referencePeak (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float s : samples)
        if (std::isfinite (s))
            peak = std::max (peak, std::abs (s));
    return peak;
}

float fromBits (std::uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

struct PeakCase
{
    const char* what;
    std::vector<float> samples;
    float expected;
};

TEST (LevelMeters, PeakOfFiniteSamplesIgnoresEveryNonFiniteValue)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float largest = std::numeric_limits<float>::max();
    constexpr float tiniest = std::numeric_limits<float>::denorm_min();
    const float negativeNan = fromBits (0xffc00000u);
    const float signallingNan = fromBits (0x7f800001u);

    const PeakCase cases[] = {
        { "single sample", { 0.25f }, 0.25f },
        { "negative peak", { 0.1f, -0.7f, 0.3f }, 0.7f },
        { "NaN among samples", { 0.2f, nan, 0.4f, 0.1f }, 0.4f },
        { "NaN with the sign bit", { negativeNan, 0.3f }, 0.3f },
        { "signalling NaN", { 0.05f, signallingNan }, 0.05f },
        { "plus and minus infinity", { inf, 0.5f, -inf }, 0.5f },
        { "only non-finite", { nan, inf, -inf, negativeNan }, 0.0f },
        { "largest finite value counts", { 1.0f, -largest, inf }, largest },
        { "denormals only", { tiniest, -2.0f * tiniest }, 2.0f * tiniest },
        { "negative zero reads plus zero", { -0.0f, -0.0f }, 0.0f },
        // Longer than one vector, with a remainder, the peak in the tail.
        { "peak in the last of 17",
          { 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, nan, 0.1f, inf, -0.9f },
          0.9f },
    };

    for (const auto& c : cases)
    {
        const float peak = peakOfFiniteSamples (c.samples.data(), static_cast<int> (c.samples.size()));
        EXPECT_EQ (peak, c.expected) << c.what;
        EXPECT_FALSE (std::signbit (peak)) << c.what;
        EXPECT_EQ (peak, referencePeak (c.samples)) << c.what;
    }
}

TEST (LevelMeters, PeakOfAnEmptyOrAbsentRangeIsZero)
{
    const float samples[] = { 0.5f };
    EXPECT_EQ (peakOfFiniteSamples (samples, 0), 0.0f);
    EXPECT_EQ (peakOfFiniteSamples (samples, -4), 0.0f);
    EXPECT_EQ (peakOfFiniteSamples (nullptr, 16), 0.0f);
}

// Arbitrary bit patterns reach every exponent, every NaN payload and both
// signs; the peak must match the plain reading for each length and offset.
TEST (LevelMeters, PeakMatchesThePlainReadingForArbitraryBitPatterns)
{
    std::mt19937 rng (7);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    for (int trial = 0; trial < 300; ++trial)
    {
        std::vector<float> samples (static_cast<size_t> (1 + trial % 67));
        for (auto& s : samples)
            s = fromBits (anyBits (rng));
        ASSERT_EQ (peakOfFiniteSamples (samples.data(), static_cast<int> (samples.size())), referencePeak (samples))
            << "trial " << trial;
    }
}

// The processor's four meters read the finite peak of what comes in and
// what goes out, whatever a host hands over.
TEST (LevelMeters, ProcessorMetersReadTheFinitePeaksOfInputAndOutput)
{
    ProcessorDriver driver;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 512; ++i)
    {
        buffer.setSample (0, i, 0.2f * std::sin (0.03f * static_cast<float> (i)));
        buffer.setSample (1, i, 0.1f * std::sin (0.05f * static_cast<float> (i)));
    }
    buffer.setSample (0, 100, 0.3f);
    buffer.setSample (0, 101, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (0, 300, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 7, -0.45f);
    buffer.setSample (1, 8, -std::numeric_limits<float>::infinity());

    driver.processor.processBlock (buffer, driver.midi);

    EXPECT_EQ (driver.processor.inputLevelLeft.load(), 0.3f);
    EXPECT_EQ (driver.processor.inputLevelRight.load(), 0.45f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "channel " << c << " sample " << i;
    EXPECT_EQ (driver.processor.outputLevelLeft.load(), buffer.getMagnitude (0, 0, 512));
    EXPECT_EQ (driver.processor.outputLevelRight.load(), buffer.getMagnitude (1, 0, 512));
    EXPECT_GT (driver.processor.outputLevelLeft.load(), 0.05f);
}

} // namespace
} // namespace orvalis::test
