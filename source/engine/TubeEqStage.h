#pragma once

#include "FilterElements.h"
#include "TubeEq.h"

#include <cmath>
#include <vector>

namespace orvalis
{

// The tube EQ as the engine runs it: per pair of channels the rumble high-pass
// and the two shelves; the shelves glide to each new design over the samples
// until the next one, and the rumble filter fades in and out around amount
// 0.05 with the parameter smoother instead of switching.
class TubeEqStage
{
public:
    // How often, in host samples, the shelves may be redesigned.
    static constexpr int updateInterval = 16;

    void prepare (double sampleRate, double smoothCoefficient, int numPairs);
    void reset() noexcept;

    // The shelves take the design of this amount at once, and the rumble
    // filter is in or out as the amount says.
    void snapTo (double amount) noexcept;

    // One host sample at the smoothed amount of that sample (index counts
    // from the start of the block); true while the EQ is in.
    bool step (int index, double amount) noexcept
    {
        if (index % updateInterval == 0)
            redesign (amount, true);
        const double rumbleTarget = amount > tubeEqRumbleThreshold ? 1.0 : 0.0;
        const bool on = amount > tubeEqMinimumAmount || rumbleMix > 0.0;
        if (lowShelfGlide.remaining == 0 && rumbleMix == rumbleTarget && on == running)
            return on;
        return move (amount, rumbleTarget);
    }

    // True while neither the designs nor the switches can change over the
    // next count samples from index at this amount: step would do nothing.
    bool steadyOver (int index, int count, double amount) const noexcept
    {
        if (lowShelfGlide.remaining != 0)
            return false;
        const double rumbleTarget = amount > tubeEqRumbleThreshold ? 1.0 : 0.0;
        const bool on = amount > tubeEqMinimumAmount || rumbleMix > 0.0;
        if (rumbleMix != rumbleTarget || on != running)
            return false;

        // A redesign due inside the span would start a glide; an amount that
        // differs from the last design at all gets one at the latest at the
        // second update point.
        const int nextUpdate = (index + updateInterval - 1) / updateInterval * updateInterval;
        return nextUpdate >= index + count || amount == lastAmount;
    }

    bool isOn() const noexcept { return running; }

    Double2 apply (int pair, Double2 y) noexcept
    {
        auto& f = filters[static_cast<size_t> (pair)];
        if (rumbleMix >= 1.0)
            y = f.rumble.process (y);
        else if (rumbleMix > 0.0)
            y = y + (f.rumble.process (y) - y) * rumbleMix;
        return f.highShelf.process (f.lowShelf.process (y));
    }

    // Consecutive samples while steadyOver holds, filter by filter.
    void applyToSamples (int pair, Double2* y, int count) noexcept
    {
        auto& f = filters[static_cast<size_t> (pair)];
        if (rumbleMix >= 1.0)
            for (int j = 0; j < count; ++j)
                y[j] = f.rumble.process (y[j]);
        for (int j = 0; j < count; ++j)
            y[j] = f.lowShelf.process (y[j]);
        for (int j = 0; j < count; ++j)
            y[j] = f.highShelf.process (y[j]);
    }

private:
    struct Filters
    {
        BiquadPair rumble, lowShelf, highShelf;
    };

    // A new design when the amount has moved far enough since the last one,
    // or has come to rest anywhere else than on it.
    void redesign (double amount, bool glide) noexcept;
    bool move (double amount, double rumbleTarget) noexcept;
    void clearFilters() noexcept;

    double sampleRate = 48000.0;
    double smoothCoeff = 0.01;
    double lastAmount = -1.0;
    // The amount at the previous update point: an amount that has not moved
    // since then has settled, and gets its own design even when it rests
    // closer than the redesign step to the last one, so the shelves never
    // stay where the glide happened to cross that step.
    double amountAtLastUpdate = -1.0;

    // Each shelf design is reached over the samples until the next one.
    CoefficientGlide lowShelfGlide, highShelfGlide;

    // Share of the rumble high-pass in the output.
    double rumbleMix = 0.0;
    bool running = false;

    std::vector<Filters> filters;
};

} // namespace orvalis
