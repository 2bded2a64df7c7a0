#pragma once

#include "Lanes.h"
#include "PathTransitions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvalis
{

// Power off and mix 0 end on the input itself. The mix glide alone would leave
// the dry signal as the harmonic stage passes it on, which through the 4x
// round trip is the input with the half-band filters' phase; so once the glide
// is over the output crossfades to the input delayed by exactly the latency
// the engine reports, and a null test against the delayed input leaves
// nothing. The harmonic stage keeps running underneath, so leaving crossfades
// back into warm filters and envelopes.
class DryCrossfade
{
public:
    // The mix glide counts as over once the processed share is 60 dB down:
    // from there the crossfade changes the sound by less than the glide did.
    static constexpr double mixGlideOverBelow = 1e-3;

    void prepare (double sampleRate, int numPairs)
    {
        // As long as the host bypass's fade, so both sound alike.
        constexpr double fadeSeconds = 0.02;
        step = 1.0 / std::max (1.0, std::round (fadeSeconds * sampleRate));
        history.resize (static_cast<size_t> (numPairs));
        reset();
    }

    // The history is cleared: what came before is silence.
    void reset() noexcept
    {
        for (auto& h : history)
            h.clear();
        recording = true;
        unfilled = 0;
    }

    // At the start of a block: the input is kept only while the dry signal is
    // heard or may soon be. A history that starts again holds nothing true
    // until it has been filled, so the crossfade waits for that.
    void beginBlock (double mixTarget) noexcept
    {
        const bool needed = mixTarget == 0.0 || amount > 0.0;
        if (needed && ! recording)
        {
            for (auto& h : history)
                h.clear();
            unfilled = InputDelay::size;
        }
        recording = needed;
    }

    // False while the output is the processed signal and stays so this block.
    bool isRecording() const noexcept { return recording; }

    // Each input sample of a pair goes into its history while recording; then
    // the count of samples every pair has taken.
    void push (int pair, Double2 x) noexcept { history[static_cast<size_t> (pair)].push (x); }
    void pushed (int count) noexcept { unfilled = std::max (0, unfilled - count); }

    // A pair's input delay samples before the one newer samples before the
    // newest; a delay that is not whole is read between samples.
    Double2 delayed (int pair, double delay, bool whole, int newer) const noexcept
    {
        const auto& h = history[static_cast<size_t> (pair)];
        return whole ? h.tap (static_cast<int> (delay) + newer) : h.read (delay);
    }

    // At the start of playback there is nothing to fade from.
    void snapTo (double mixTarget) noexcept { amount = mixTarget == 0.0 ? 1.0 : 0.0; }

    // True when the next sample needs no dry signal: the output is the
    // processed one and stays so.
    bool processedOnlyNext (double mixTarget, double mix) const noexcept
    {
        return amount == 0.0 && ! towardDry (mixTarget, mix);
    }

    // True when the next sample is the dry signal alone and stays so.
    bool dryOnlyNext (double mixTarget, double mix) const noexcept
    {
        return amount == 1.0 && towardDry (mixTarget, mix);
    }

    // One sample of the crossfade at the smoothed mix of that sample.
    void advance (double mixTarget, double mix) noexcept
    {
        amount = towardDry (mixTarget, mix) ? std::min (1.0, amount + step) : std::max (0.0, amount - step);
    }

    // The output of this sample from the processed and the delayed dry one;
    // at the end of the fade the dry one itself, bit for bit.
    Double2 blend (Double2 processed, Double2 dry) const noexcept
    {
        if (amount >= 1.0)
            return dry;
        if (amount <= 0.0)
            return processed;
        return processed + (dry - processed) * raisedCosine (amount);
    }

    bool isSilent() const noexcept { return amount <= 0.0; }

private:
    bool towardDry (double mixTarget, double mix) const noexcept
    {
        return mixTarget == 0.0 && mix <= mixGlideOverBelow && unfilled == 0;
    }

    // 0 = processed, 1 = dry; the fade follows a raised cosine of it.
    double amount = 0.0;
    double step = 1.0 / 960.0;

    std::vector<InputDelay> history;
    bool recording = true;
    int unfilled = 0; // samples until the history holds the input only
};

} // namespace orvalis
