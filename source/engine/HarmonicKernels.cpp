/*
 * Wraps processSample as a table of functions for one channel pair and selects the table for an
 * instruction set. harmonicKernels checks the processor itself, so a caller may ask for AVX2
 * without testing first.
 */
#include "HarmonicKernels.h"

#include <cstdlib>
#include <cstring>

namespace orvalis
{

namespace
{
Double2 runPlain (HarmonicState& state, Double2 x, const ShaperControls& controls, Double2 (&parts)[5]) noexcept
{
    const auto r = processSample (x, state, controls);
    parts[0] = r.fundamental;
    parts[1] = r.parts.h2;
    parts[2] = r.parts.h3;
    parts[3] = r.parts.h4;
    parts[4] = r.parts.h5;
    return r.output;
}

void runPlainSamples (HarmonicState& state, const Double2* x, const ShaperControls* controls, int count, Double2* y,
                      Double2 (*parts)[5]) noexcept
{
    // Order matters: each sample leaves envelopes and filter memories in state for the next.
    for (int j = 0; j < count; ++j)
        y[j] = runPlain (state, x[j], controls[j], parts[j]);
}

Double2 runOversampled (Oversampler4x& oversampler, HarmonicState& state, Double2 x, const ShaperControls& controls,
                        Double2 (&parts)[5]) noexcept
{
    Double2 up[4];
    Double2 down[4];
    Double2 sums[5];
    oversampler.interpolate (x, up);
    // The state advances four times per host sample, so its design and the per-sample coefficients
    // in controls must suit four times the host rate.
    for (int k = 0; k < 4; ++k)
    {
        const auto r = processSample (up[k], state, controls);
        down[k] = r.output;
        sums[0] += r.fundamental;
        sums[1] += r.parts.h2;
        sums[2] += r.parts.h3;
        sums[3] += r.parts.h4;
        sums[4] += r.parts.h5;
    }
    // The analysis gets a plain mean, not the decimation filter: 0.2, 0.4, 0.6 and 0.8 give 0.5.
    for (int k = 0; k < 5; ++k)
        parts[k] = sums[k] * 0.25;
    return oversampler.decimate (down);
}
} // namespace

namespace sse2
{
const HarmonicKernels kernels { runPlain, runPlainSamples, runOversampled };
}

bool isSimdPathSupported (SimdPath path) noexcept
{
    if (path == SimdPath::sse2)
        return true;
#if defined(__x86_64__) || defined(_M_X64)
    // The compiler's check includes the system's support for the wide registers.
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

SimdPath preferredSimdPath() noexcept
{
    // Initialised on the first call only; C++ makes concurrent first calls wait.
    static const SimdPath preferred = []
    {
        const char* forced = std::getenv ("ORVALIS_SIMD");
        // Any other text is ignored, so the variable cannot force AVX2.
        if (forced != nullptr && std::strcmp (forced, "sse2") == 0)
            return SimdPath::sse2;
        return isSimdPathSupported (SimdPath::avx2) ? SimdPath::avx2 : SimdPath::sse2;
    }();
    return preferred;
}

const HarmonicKernels& harmonicKernels (SimdPath path) noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    if (path == SimdPath::avx2 && isSimdPathSupported (path))
        return avx2::kernels;
#else
    (void)path;
#endif
    return sse2::kernels;
}

} // namespace orvalis
