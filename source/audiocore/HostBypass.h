#pragma once

#include <vector>

namespace orvalis
{

// The host's own bypass switch. Bypassed audio is the input through a pure
// delay of the latency the host has been told, so a bypassed track stays in
// time with its neighbours; entering and leaving it crossfade against the
// processed output, which keeps running all the while so that it resumes from
// warm filters, envelopes and smoothers instead of starting from silence.
//
// Per block: capture the input before the engine overwrites it in place, then
// render over the engine's output. Everything is sized in prepare.
class HostBypass
{
public:
    // The longest delay the dry path can follow; longer latencies are clamped.
    static constexpr int maximumDelay = 64;

    void prepare (int numChannels, int maximumBlockSize, double sampleRate);

    // The next block jumps to its bypass state and delay without a fade, and
    // the dry history is cleared.
    void reset() noexcept;

    // The longest block capture and render take; longer ones go in pieces.
    int capacity() const noexcept { return blockCapacity; }

    void capture (const float* const* channels, int numChannels, int numSamples) noexcept;
    void render (float* const* channels, int numChannels, int numSamples, bool bypassed, int delaySamples) noexcept;

    // True while any of the dry signal reaches the output.
    bool isAudible() const noexcept { return amount > 0.0 || target > 0.0; }

private:
    void startDelayChange (int delaySamples) noexcept;

    std::vector<std::vector<float>> dry;
    int preparedChannels = 0;
    int blockCapacity = 0;
    int capturedSamples = 0;
    double step = 1.0;

    // 0 = processed, 1 = bypassed; the fade follows a raised cosine of it.
    double amount = 0.0;
    double target = 0.0;

    // Delay changes while the dry path is heard fade between two taps.
    int delay = 0;
    int previousDelay = 0;
    int pendingDelay = 0;
    double delayMix = 1.0;

    bool snap = true;
};

} // namespace orvalis
