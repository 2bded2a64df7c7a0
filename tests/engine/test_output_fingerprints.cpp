// Fingerprints of the engine's exact output (audio and analysis bits) on the
// SSE2 baseline for every switch combination. Rearranging the signal path for
// speed must leave every bit where it was; a deliberate change to the sound
// records the new fingerprints here (the failure message prints them). The
// AVX2 kernels are built with fused multiply-adds, whose placement depends on
// the compiler's optimisation level, so their exactness is checked against the
// scalar reference instead.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace orvalis::test
{
namespace
{

constexpr std::size_t length = 72000;
constexpr int channelCount = 3; // one pair and one channel on its own

// Music-like input with the awkward values a host can deliver: NaN, an
// infinity, an absurd magnitude, values in the denormal range, values the
// output flushes to zero and silence.
std::vector<std::vector<float>> fingerprintInput()
{
    std::vector<std::vector<float>> io (channelCount, std::vector<float> (length));
    std::uint32_t noise = 12345u;
    for (std::size_t c = 0; c < io.size(); ++c)
    {
        for (std::size_t n = 0; n < length; ++n)
        {
            noise = noise * 1664525u + 1013904223u;
            const double t = static_cast<double> (n) / testRate;
            const double tone = 0.6 * std::sin (2.0 * M_PI * (110.0 + 30.0 * static_cast<double> (c)) * t)
                                + 0.2 * std::sin (2.0 * M_PI * 2750.0 * t);
            const double hiss = (static_cast<double> (noise >> 8) / 16777216.0 - 0.5) * 0.05;
            io[c][n] = static_cast<float> (tone + hiss);
        }
        for (std::size_t n = 0; n < 200; ++n)
            io[c][n] = 1.0e-25f; // into clear memories, so the output is tiny too
        io[c][1000 + c] = std::numeric_limits<float>::quiet_NaN();
        io[c][2000 + c] = std::numeric_limits<float>::infinity();
        io[c][3000 + c] = 3.0e6f;
        for (std::size_t n = 40000; n < 40200; ++n)
            io[c][n] = 1.0e-40f;
        for (std::size_t n = 50000; n < 51000; ++n)
            io[c][n] = 0.0f;
    }
    return io;
}

EngineParameters scheduled (int switches, std::size_t position)
{
    // A long middle stretch lets every smoother come to rest; the changes on
    // either side start glides, fades and the rumble filter's crossfade.
    const bool middle = position >= 20000 && position < 60000;
    const int s = middle ? switches ^ 0b11111 : switches;
    EngineParameters p;
    p.drive = middle ? 1.0f : 0.6f;
    p.h2 = 0.9f;
    p.h3 = 0.7f;
    p.h4 = 0.5f;
    p.h5 = 0.3f;
    p.mix = 0.8f;
    p.outputGainDb = 3.0f;
    p.warmth = middle ? 0.02f : 0.7f;
    p.tubeEq = (s & 1) != 0;
    p.autoGain = (s & 2) != 0;
    p.oversample4x = (s & 4) != 0;
    p.bypassed = (s & 8) != 0;
    p.antiImd = (s & 16) != 0;
    return p;
}

std::uint64_t fingerprint (SimdPath path, int switches)
{
    HarmonicEngine engine;
    engine.useSimdPath (path);
    engine.setParameters (scheduled (switches, 0));
    engine.prepare (testRate, channelCount);

    auto io = fingerprintInput();
    Analysis analysis;
    for (auto& s : analysis.series)
        s.assign (length, 0.0f);

    constexpr int blockSizes[] = { 1, 7, 512, 33, 64, 4, 255 };
    std::vector<float*> pointers (io.size());
    std::size_t start = 0;
    for (int b = 0; start < length; ++b)
    {
        const auto n = std::min<std::size_t> (static_cast<std::size_t> (blockSizes[b % 7]), length - start);
        for (std::size_t c = 0; c < io.size(); ++c)
            pointers[c] = io[c].data() + start;
        float* series[5];
        for (std::size_t k = 0; k < 5; ++k)
            series[k] = analysis.series[k].data() + start;
        engine.setParameters (scheduled (switches, start));
        engine.process (pointers.data(), channelCount, static_cast<int> (n), series);
        start += n;
    }

    // FNV-1a over the bits of every output and analysis value in order.
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash] (const std::vector<float>& values)
    {
        for (const float v : values)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, sizeof bits);
            for (int i = 0; i < 4; ++i)
            {
                hash ^= (bits >> (8 * i)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    };
    for (const auto& channel : io)
        add (channel);
    for (const auto& s : analysis.series)
        add (s);
    return hash;
}

// Recorded when the tube EQ's shelves came to rest on the design of the
// amount set after a glide; index: switch combination.
constexpr std::uint64_t sse2Fingerprints[32] = {
    0x55ca03b9714fa4f7ull, 0x0ba4ebef283c5133ull, 0x688bcf33c387821dull, 0x5dfc529a1570e735ull, 0x02fac834ec17d18eull,
    0x8de617c5a29b17f1ull, 0x01b0d0b0891ca6ceull, 0x0a252ef17c26754dull, 0x667e0a11caaa2df5ull, 0xa0f8d7d7d42eb21eull,
    0xc59f193c5e22ae86ull, 0xc51c2939243bbb24ull, 0x71bfa8a6daf0a2f3ull, 0xff85ed7a21ac84b7ull, 0x0b635597a878b7b0ull,
    0x4387d6e0064c9512ull, 0x183e11628548af8cull, 0xb1830aef048f3c8aull, 0xe3999903afa31f4full, 0x19cb2fddb6d95039ull,
    0xd1682c18909b135cull, 0x199c3119958be679ull, 0x29b5df696f854295ull, 0xe329a1f419085f89ull, 0xa7d94fffffd73d55ull,
    0x98028c131b3a10f1ull, 0xe06bdc595d765976ull, 0x34dca2dba85eca98ull, 0x294d4a48e2cf9eacull, 0xef99d54485968017ull,
    0x33143c9b43c11a10ull, 0x773aa2b5f39c2aaeull,
};
// The bits were recorded where the C library runs its fused multiply-add
// forms of exp and pow, which the filter designs and gains use; an x86-64
// processor without them may differ in a last bit there. Every 64-bit ARM
// processor has them.
bool libraryRunsFusedMultiplyAdds() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    return isSimdPathSupported (SimdPath::avx2);
#else
    return true;
#endif
}

TEST (OutputFingerprint, EverySwitchCombinationGivesTheRecordedBitsOnTheBaseline)
{
    if (! libraryRunsFusedMultiplyAdds())
        GTEST_SKIP() << "the recorded bits assume a processor with fused multiply-add";

    std::string actual;
    for (int switches = 0; switches < 32; ++switches)
    {
        const auto hash = fingerprint (SimdPath::sse2, switches);
        char text[32];
        std::snprintf (text, sizeof text, "0x%016" PRIx64 "ull, ", hash);
        actual += text;
        EXPECT_EQ (hash, sse2Fingerprints[switches]) << "switches " << switches;
    }
    if (::testing::Test::HasFailure())
        ADD_FAILURE() << "fingerprints now: " << actual;
}

} // namespace
} // namespace orvalis::test
