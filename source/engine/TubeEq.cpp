/*
 * Computes the tube EQ's filter coefficients from the sample rate and amount alone, keeping no
 * state between calls.
 */
#include "TubeEq.h"

#include "FilterDesign.h"

#include <algorithm>

namespace orvalis
{

TubeEqDesign designTubeEq (double sampleRate, double amount) noexcept
{
    TubeEqDesign d;
    if (amount <= tubeEqMinimumAmount)
        return d;

    if (amount > tubeEqRumbleThreshold)
        d.rumble = designTubeEqRumble (sampleRate);

    // The cap keeps each shelf's corner below half the sample rate: at 16 kHz the high shelf moves
    // from 8000 to 7200 Hz.
    designLowShelf (d.lowShelf, sampleRate, std::min (tubeEqLowShelfHz, 0.45 * sampleRate), tubeEqShelfDb * amount,
                    tubeEqLowShelfSlope);
    designHighShelf (d.highShelf, sampleRate, std::min (tubeEqHighShelfHz, 0.45 * sampleRate), -tubeEqShelfDb * amount,
                     tubeEqHighShelfSlope);
    return d;
}

Biquad designTubeEqRumble (double sampleRate) noexcept
{
    Biquad rumble;
    designHighPass (rumble, sampleRate, tubeEqRumbleHz, butterworthQ);
    return rumble;
}

} // namespace orvalis
