/*
 * Designs and clears the nine filter sections behind the three-band split. Designing rewrites
 * coefficients and leaves the memories, clearing does the reverse, so neither replaces the other;
 * process runs on what both leave.
 */
#include "AntiImdSidechain.h"

#include "FilterDesign.h"

#include <initializer_list>

namespace orvalis
{

void CrossoverNetwork::design (double sampleRate) noexcept
{
    Biquad low, high, top, midLow, midHigh;
    designLowPass (low, sampleRate, crossoverLowHz, butterworthQ);
    designHighPass (high, sampleRate, crossoverLowHz, butterworthQ);
    designLowPass (top, sampleRate, crossoverTopHz, butterworthQ);
    designLowPass (midLow, sampleRate, crossoverMidHz, butterworthQ);
    designHighPass (midHigh, sampleRate, crossoverMidHz, butterworthQ);

    // Both sections of a cascade take one design: 0.7071 twice is 0.5, so neighbouring bands meet
    // at -6 dB.
    lowLp1.setCoefficients (low);
    lowLp2.setCoefficients (low);
    restHp1.setCoefficients (high);
    restHp2.setCoefficients (high);
    topLp.setCoefficients (top);
    midLp1.setCoefficients (midLow);
    midLp2.setCoefficients (midLow);
    highHp1.setCoefficients (midHigh);
    highHp2.setCoefficients (midHigh);
}

void CrossoverNetwork::clear() noexcept
{
    for (auto* b : { &lowLp1, &lowLp2, &restHp1, &restHp2, &topLp, &midLp1, &midLp2, &highHp1, &highHp2 })
        b->clear();
}

} // namespace orvalis
