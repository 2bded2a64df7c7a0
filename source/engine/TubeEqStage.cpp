#include "TubeEqStage.h"

#include "ParameterSmoothers.h"

#include <cmath>

namespace orvalis
{

namespace
{
// The rumble share is set exactly to 0 or 1 once this close: the last step
// is then more than 120 dB below the signal.
constexpr double rumbleMixSnap = 1e-6;
} // namespace

void TubeEqStage::prepare (double rate, double smoothCoefficient, int numPairs)
{
    sampleRate = rate;
    smoothCoeff = smoothCoefficient;
    filters.resize (static_cast<size_t> (numPairs));
    const auto rumble = designTubeEqRumble (sampleRate);
    for (auto& f : filters)
        f.rumble.setCoefficients (rumble);
    clearFilters();
    lastAmount = amountAtLastUpdate = -1.0;
}

void TubeEqStage::reset() noexcept { clearFilters(); }

void TubeEqStage::clearFilters() noexcept
{
    for (auto& f : filters)
    {
        f.rumble.clear();
        f.lowShelf.clear();
        f.highShelf.clear();
    }
}

void TubeEqStage::snapTo (double amount) noexcept
{
    rumbleMix = amount > tubeEqRumbleThreshold ? 1.0 : 0.0;
    redesign (amount, false);
}

void TubeEqStage::redesign (double amount, bool glide) noexcept
{
    const bool resting = amount == amountAtLastUpdate;
    amountAtLastUpdate = amount;
    if (amount == lastAmount || (std::abs (amount - lastAmount) < tubeEqMinimumAmount && ! resting))
        return;

    lastAmount = amount;
    const auto design = designTubeEq (sampleRate, amount);
    if (glide)
    {
        lowShelfGlide.glideTo (design.lowShelf, updateInterval);
        highShelfGlide.glideTo (design.highShelf, updateInterval);
        return;
    }

    lowShelfGlide.jumpTo (design.lowShelf);
    highShelfGlide.jumpTo (design.highShelf);
    for (auto& f : filters)
    {
        f.lowShelf.setCoefficients (design.lowShelf);
        f.highShelf.setCoefficients (design.highShelf);
    }
}

bool TubeEqStage::move (double amount, double rumbleTarget) noexcept
{
    // Both shelves glide together, so one count tells for both.
    if (lowShelfGlide.remaining > 0)
    {
        lowShelfGlide.advance();
        highShelfGlide.advance();
        for (auto& f : filters)
        {
            f.lowShelf.setCoefficients (lowShelfGlide.current);
            f.highShelf.setCoefficients (highShelfGlide.current);
        }
    }

    if (rumbleMix != rumbleTarget)
    {
        rumbleMix = smooth (rumbleMix, rumbleTarget, smoothCoeff);
        if (std::abs (rumbleMix - rumbleTarget) < rumbleMixSnap)
        {
            rumbleMix = rumbleTarget;
            if (rumbleMix == 0.0)
                for (auto& f : filters)
                    f.rumble.clear();
        }
    }

    // The EQ stays in while the rumble filter fades out; once it is out
    // entirely its memories are cleared, so coming back starts fresh.
    const bool on = amount > tubeEqMinimumAmount || rumbleMix > 0.0;
    if (running && ! on)
        clearFilters();
    running = on;
    return on;
}

} // namespace orvalis
