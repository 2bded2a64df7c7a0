#include "AntiImdSidechain.h"

#include "FilterDesign.h"

#include <initializer_list>

namespace orvalis
{

void CrossoverNetwork::design (double sampleRate) noexcept
{
    designLowPass (lowLp1, sampleRate, crossoverLowHz, butterworthQ);
    designLowPass (lowLp2, sampleRate, crossoverLowHz, butterworthQ);
    designHighPass (restHp1, sampleRate, crossoverLowHz, butterworthQ);
    designHighPass (restHp2, sampleRate, crossoverLowHz, butterworthQ);
    designLowPass (topLp, sampleRate, crossoverTopHz, butterworthQ);
    designLowPass (midLp1, sampleRate, crossoverMidHz, butterworthQ);
    designLowPass (midLp2, sampleRate, crossoverMidHz, butterworthQ);
    designHighPass (highHp1, sampleRate, crossoverMidHz, butterworthQ);
    designHighPass (highHp2, sampleRate, crossoverMidHz, butterworthQ);
}

void CrossoverNetwork::clear() noexcept
{
    for (auto* b : { &lowLp1, &lowLp2, &restHp1, &restHp2, &topLp, &midLp1, &midLp2, &highHp1, &highHp2 })
        b->clear();
}

} // namespace orvalis
