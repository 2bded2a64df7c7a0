#include "LevelMeters.h"

#include <cstdint>
#include <cstring>

namespace orvalis
{

// Works on the bit patterns: with the sign bit cleared, non-negative finite
// floats order exactly as their patterns do as integers, and every NaN or
// infinity lies at or above the pattern of infinity. Written without a branch
// this way, the loop becomes a vectorised integer maximum; a per-sample
// isfinite test and a float maximum (whose NaN rules forbid reordering) would
// not.
float peakOfFiniteSamples (const float* samples, int numSamples) noexcept
{
    if (samples == nullptr || numSamples <= 0)
        return 0.0f;

    constexpr std::int32_t magnitudeMask = 0x7fffffff;
    constexpr std::int32_t infinityPattern = 0x7f800000;

    std::int32_t peak = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::int32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        bits &= magnitudeMask;
        const std::int32_t finite = bits < infinityPattern ? bits : 0;
        peak = finite > peak ? finite : peak;
    }

    float result;
    std::memcpy (&result, &peak, sizeof result);
    return result;
}

// Relaxed order is enough: each side reads and writes only this one value,
// and a read-modify-write always sees the latest value written, so no peak
// falls between a raise and a take.
void PeakSinceRead::raise (float peak) noexcept
{
    float current = highest.load (std::memory_order_relaxed);
    // A failed exchange reloads the current value. Only a take lowering it in
    // between (or a spurious failure) makes it fail, so the loop ends after a
    // try or two.
    while (peak > current && ! highest.compare_exchange_weak (current, peak, std::memory_order_relaxed))
    {
    }
}

float PeakSinceRead::take() noexcept { return highest.exchange (0.0f, std::memory_order_relaxed); }

} // namespace orvalis
