#pragma once

#include <atomic>

namespace orvalis
{

// The largest magnitude among the finite samples; NaN and infinite samples
// count as 0, so a meter never shows a level the engine does not pass on.
// Returns 0 for an empty or absent range.
float peakOfFiniteSamples (const float* samples, int numSamples) noexcept;

// A channel's highest peak since its reader last took it. The audio thread
// raises it block by block; the reader's take returns it and starts it over,
// so a loud block between two reads is never hidden by a quieter one after
// it. It has one reader: a second one would take peaks from the first.
// Neither side ever waits: a compare-exchange maximum and an exchange.
class PeakSinceRead
{
public:
    // Audio thread: the peak from now on is at least this one.
    void raise (float peak) noexcept;

    // The reader: the highest peak raised since the previous take, or 0 when
    // none was.
    float take() noexcept;

private:
    static_assert (std::atomic<float>::is_always_lock_free);
    std::atomic<float> highest { 0.0f };
};

} // namespace orvalis
