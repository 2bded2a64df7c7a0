#include "HalfbandOversampler.h"

namespace orvalis
{

namespace
{
template <std::size_t N>
HalfbandStage<N> makeStage (const std::array<double, N>& a, const std::array<double, N>& b) noexcept
{
    HalfbandStage<N> stage;
    for (std::size_t i = 0; i < N; ++i)
    {
        stage.sections[i].c[chainA] = a[i];
        stage.sections[i].c[chainB] = b[i];
    }
    return stage;
}
} // namespace

HalfbandStage1 makeHalfbandStage1() noexcept
{
    return makeStage (halfbandStage1CoefficientsA, halfbandStage1CoefficientsB);
}

HalfbandStage2 makeHalfbandStage2() noexcept
{
    return makeStage (halfbandStage2CoefficientsA, halfbandStage2CoefficientsB);
}

void interpolate4x (Double2 x, HalfbandStage1& stage1, HalfbandStage2& stage2, Double2 (&out)[4]) noexcept
{
    // Each chain carries the full signal, so no gain factor is needed; chain A
    // yields the earlier and chain B the later output of each pair.
    const Double2 a = stage1.run (chainA, x);
    const Double2 b = stage1.run (chainB, x);
    out[0] = stage2.run (chainA, a);
    out[1] = stage2.run (chainB, a);
    out[2] = stage2.run (chainA, b);
    out[3] = stage2.run (chainB, b);
}

Double2 decimate4x (const Double2 (&r)[4], HalfbandStage2& stage2, HalfbandStage1& stage1) noexcept
{
    // Chain A takes the later, chain B the earlier sample of each pair.
    const Double2 p0 = stage2.run (chainA, r[1]);
    const Double2 q0 = stage2.run (chainB, r[0]);
    const Double2 first = 0.5 * (p0 + q0);
    const Double2 p1 = stage2.run (chainA, r[3]);
    const Double2 q1 = stage2.run (chainB, r[2]);
    const Double2 second = 0.5 * (p1 + q1);
    const Double2 p = stage1.run (chainA, second);
    const Double2 q = stage1.run (chainB, first);
    return 0.5 * (p + q);
}

} // namespace orvalis
