#pragma once

#include "FilterElements.h"

#include <array>
#include <cstddef>

namespace orvalis
{

// One 2x stage: a polyphase IIR half-band filter of two parallel allpass
// chains, A in slot 0 and B in slot 1 of each section. The coefficients are
// fixed; only the memories change.
inline constexpr int chainA = 0;
inline constexpr int chainB = 1;

template <std::size_t SectionsPerChain> struct HalfbandStage
{
    std::array<TwinAllpass, SectionsPerChain> sections {};

    Double2 run (int chain, Double2 v) noexcept
    {
        for (auto& section : sections)
            v = section.process (chain, v);
        return v;
    }

    void clear() noexcept
    {
        for (auto& s : sections)
            s.clear();
    }
};

// Stage 1 (host rate <-> 2x) is steep: flat to 0.23 of its higher rate and
// more than 120 dB down from 0.27. Stage 2 (2x <-> 4x) only has to reject
// images above 0.375 of the 4x rate, so two sections per chain suffice.
using HalfbandStage1 = HalfbandStage<5>;
using HalfbandStage2 = HalfbandStage<2>;

inline constexpr std::array<double, 5> halfbandStage1CoefficientsA { 0.02687258172659, 0.211864579866344,
                                                                     0.468227653246424, 0.697778130519937,
                                                                     0.878509052872407 };
inline constexpr std::array<double, 5> halfbandStage1CoefficientsB { 0.102119797507627, 0.338965308200052,
                                                                     0.589412494996908, 0.793131252885561,
                                                                     0.959212529557421 };
inline constexpr std::array<double, 2> halfbandStage2CoefficientsA { 0.046348300464798, 0.411986516014008 };
inline constexpr std::array<double, 2> halfbandStage2CoefficientsB { 0.183358170316112, 0.757790030715234 };

HalfbandStage1 makeHalfbandStage1() noexcept;
HalfbandStage2 makeHalfbandStage2() noexcept;

// Host rate to four times it: one sample in, four out in time order.
void interpolate4x (Double2 x, HalfbandStage1& stage1, HalfbandStage2& stage2, Double2 (&out)[4]) noexcept;

// Four samples in time order (r[0] earliest) back to one host-rate sample.
Double2 decimate4x (const Double2 (&r)[4], HalfbandStage2& stage2, HalfbandStage1& stage1) noexcept;

// All four stages of a pair of channels, in the order interpolator stage 1
// and 2, decimator stage 2 and 1.
struct Oversampler4x
{
    HalfbandStage1 up1 = makeHalfbandStage1();
    HalfbandStage2 up2 = makeHalfbandStage2();
    HalfbandStage2 down2 = makeHalfbandStage2();
    HalfbandStage1 down1 = makeHalfbandStage1();

    void interpolate (Double2 x, Double2 (&out)[4]) noexcept { interpolate4x (x, up1, up2, out); }
    Double2 decimate (const Double2 (&r)[4]) noexcept { return decimate4x (r, down2, down1); }

    void clear() noexcept
    {
        up1.clear();
        up2.clear();
        down2.clear();
        down1.clear();
    }
};

} // namespace orvalis
