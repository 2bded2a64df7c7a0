#include "audiocore/LevelMeters.h"
#include "helpers/juce/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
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

TEST (PeakSinceRead, ATakeReturnsTheHighestRaisedSinceThePreviousTakeAndStartsOver)
{
    PeakSinceRead peak;
    EXPECT_EQ (peak.take(), 0.0f) << "nothing raised yet";

    for (const float p : { 0.3f, 1.2f, 0.4f, std::numeric_limits<float>::quiet_NaN() })
        peak.raise (p);
    EXPECT_EQ (peak.take(), 1.2f) << "the loudest, not the latest";
    EXPECT_EQ (peak.take(), 0.0f) << "taken once only";

    peak.raise (0.2f);
    EXPECT_EQ (peak.take(), 0.2f) << "a quieter peak after a take is not held under the old one";
}

// The reader takes without pause on a thread of its own while this one
// raises a loud peak and then, until the reader has taken twice more, only
// quieter ones: each loud peak must come out of exactly one take.
TEST (PeakSinceRead, EveryLoudPeakReachesTheReaderWhileBothSidesRun)
{
    PeakSinceRead peak;
    constexpr int loudPeaks = 2000;
    constexpr float loud = 2.0f, quiet = 0.5f;
    std::atomic<int> takes { 0 };
    std::atomic<bool> finished { false };
    int loudTaken = 0;

    const auto takeUntilFinished = [&]
    {
        while (! finished.load())
        {
            loudTaken += peak.take() == loud ? 1 : 0;
            takes.fetch_add (1);
        }
    };
    std::thread reader (takeUntilFinished);

    for (int i = 0; i < loudPeaks; ++i)
    {
        peak.raise (loud);
        // A take under way now may have begun before the raise; the one after it has not.
        const int takesBefore = takes.load();
        while (takes.load() < takesBefore + 2)
            peak.raise (quiet);
    }
    finished = true;
    reader.join();

    EXPECT_EQ (loudTaken, loudPeaks);
    EXPECT_LT (peak.take(), loud);
}

// A clip of one sample in a block between two reads of the levels is what
// the next read shows, though a quieter block came after it; with no block
// since, a read shows the last block's peaks again.
TEST (LevelMeters, AOneSampleClipBetweenTwoReadsIsWhatTheNextReadShows)
{
    ProcessorDriver driver;
    driver.processSine (512, 1000.0, 0.1f);
    driver.processor.getLevels();

    const auto before = driver.processSine (512, 1000.0, 0.1f);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    block.setSample (0, 200, -1.25f); // the left side's one sample over 0 dBFS
    block.setSample (1, 10, 0.05f);
    driver.processor.processBlock (block, driver.midi);
    const float clippedOutputLeft = block.getMagnitude (0, 0, 512);
    const auto quieter = driver.processSine (512, 1000.0, 0.1f);

    const auto levels = driver.processor.getLevels();
    EXPECT_EQ (levels.inputLeft, 1.25f);
    EXPECT_FLOAT_EQ (levels.inputRight, 0.1f) << "the tone's peak: the right side had no clip";
    EXPECT_EQ (levels.outputLeft,
               std::max ({ before.getMagnitude (0, 0, 512), clippedOutputLeft, quieter.getMagnitude (0, 0, 512) }));

    const auto again = driver.processor.getLevels();
    EXPECT_EQ (again.inputLeft, driver.processor.inputLevelLeft.load());
    EXPECT_LT (again.inputLeft, 0.11f);
    EXPECT_EQ (again.outputLeft, quieter.getMagnitude (0, 0, 512));
}

} // namespace
} // namespace orvalis::test
