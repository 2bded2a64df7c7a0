/*
 * Computes the band split's coefficients from the sample rate and empties its memories on request.
 * Five temporary designs are copied into the sections without their memories, so a redesign while
 * running keeps the filter state.
 */
#include "CrossoverNetwork.h"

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

    // Both cascaded sections need the same design in a given slot, since process runs a signal
    // through that slot of each in turn.
    for (auto* split : { &lowSplit1, &lowSplit2 })
    {
        split->setCoefficients (lowPass, low);
        split->setCoefficients (highPass, high);
    }
    topLp.setCoefficients (top);
    for (auto* split : { &midSplit1, &midSplit2 })
    {
        split->setCoefficients (lowPass, midLow);
        split->setCoefficients (highPass, midHigh);
    }
}

void CrossoverNetwork::clear() noexcept
{
    for (auto* split : { &lowSplit1, &lowSplit2, &midSplit1, &midSplit2 })
        split->clear();
    topLp.clear();
}

} // namespace orvalis
