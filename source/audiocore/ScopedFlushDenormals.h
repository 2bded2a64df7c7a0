#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace orvalis
{

// For the length of a block, results and inputs too small for a normal float
// are taken as zero (flush-to-zero and denormals-are-zero on x86, FZ on
// 64-bit ARM): decaying filter states then cost no more than any others. The
// previous mode comes back afterwards, so the host's own code runs as before.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
#if defined(__SSE__) || defined(__x86_64__)
        previous = _mm_getcsr();
        _mm_setcsr (previous | 0x8040u);
#elif defined(__aarch64__)
        asm volatile("mrs %0, fpcr" : "=r"(previous));
        const std::uint64_t flushing = previous | (std::uint64_t (1) << 24);
        asm volatile("msr fpcr, %0" : : "r"(flushing));
#endif
    }

    ~ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr (previous);
#elif defined(__aarch64__)
        asm volatile("msr fpcr, %0" : : "r"(previous));
#endif
    }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
#if defined(__aarch64__)
    std::uint64_t previous = 0;
#else
    unsigned int previous = 0;
#endif
};

} // namespace orvalis
