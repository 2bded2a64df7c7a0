#pragma once

#include "HalfbandOversampler.h"
#include "HarmonicGenerator.h"

namespace orvalis
{

// The instruction sets the harmonic stage is built for. The two-lane kernels
// (named for SSE2, which every x86-64 processor has; on 64-bit ARM they run on
// NEON) run everywhere; on x86-64, AVX2 with FMA also runs the independent
// parts of one channel pair (the two chains of a half-band stage, the two sides of a
// crossover split, the band generators, the silk filters) side by side in
// 4-wide registers.
enum class SimdPath
{
    sse2,
    avx2
};

// The harmonic stage of one pair of channels for one host sample, at the host
// rate or through the 4x oversampler. parts receives the fundamental and the
// 2nd to 5th harmonics for the analysis.
struct HarmonicKernels
{
    Double2 (*runPlain) (HarmonicState& state, Double2 x, const ShaperControls& controls, Double2 (&parts)[5]) noexcept;

    // Consecutive samples at the host rate, each with its own controls, while
    // no path or mode switch fades; the wide kernels take four at once.
    void (*runPlainSamples) (HarmonicState& state, const Double2* x, const ShaperControls* controls, int count,
                             Double2* y, Double2 (*parts)[5]) noexcept;

    Double2 (*runOversampled) (Oversampler4x& oversampler, HarmonicState& state, Double2 x,
                               const ShaperControls& controls, Double2 (&parts)[5]) noexcept;
};

bool isSimdPathSupported (SimdPath path) noexcept;

// AVX2 where the processor and the system support it, unless the environment
// sets ORVALIS_SIMD=sse2 (read once, for comparing both builds in a host).
SimdPath preferredSimdPath() noexcept;

// The kernels of a path; an unsupported path gets the SSE2 kernels.
const HarmonicKernels& harmonicKernels (SimdPath path) noexcept;

namespace sse2
{
extern const HarmonicKernels kernels;
}

#if defined(__x86_64__) || defined(_M_X64)
namespace avx2
{
extern const HarmonicKernels kernels;
}
#endif

} // namespace orvalis
