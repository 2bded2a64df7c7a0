#include "HostBypass.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
// Long enough that the step between the processed and the dry signal,
// harmonics and tube EQ included, turns into a glide well below 4 kHz.
constexpr double fadeSeconds = 0.02;

// A raised cosine starts and ends with zero slope, so the fade itself adds
// no corner to the signal.
double fadeShape (double x) noexcept { return 0.5 - 0.5 * std::cos (3.141592653589793 * x); }
} // namespace

void HostBypass::prepare (int numChannels, int maximumBlockSize, double sampleRate)
{
    preparedChannels = std::max (1, numChannels);
    blockCapacity = std::max (1, maximumBlockSize);
    dry.assign (static_cast<size_t> (preparedChannels),
                std::vector<float> (static_cast<size_t> (maximumDelay + blockCapacity), 0.0f));
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    step = 1.0 / std::max (1.0, std::round (fadeSeconds * rate));
    reset();
}

void HostBypass::reset() noexcept
{
    for (auto& channel : dry)
        std::fill (channel.begin(), channel.end(), 0.0f);
    capturedSamples = 0;
    snap = true;
}

void HostBypass::capture (const float* const* channels, int numChannels, int numSamples) noexcept
{
    capturedSamples = 0;
    if (channels == nullptr || numSamples <= 0 || numSamples > blockCapacity)
        return;

    const int count = std::min (numChannels, preparedChannels);
    for (int c = 0; c < count; ++c)
        std::copy (channels[c], channels[c] + numSamples, dry[static_cast<size_t> (c)].begin() + maximumDelay);
    capturedSamples = numSamples;
}

void HostBypass::startDelayChange (int delaySamples) noexcept
{
    pendingDelay = std::clamp (delaySamples, 0, maximumDelay);
    if (pendingDelay == delay || delayMix < 1.0)
        return; // a change in progress finishes first and then picks up the latest delay

    if (! isAudible())
    {
        delay = previousDelay = pendingDelay;
        return;
    }

    previousDelay = delay;
    delay = pendingDelay;
    delayMix = 0.0;
}

void HostBypass::render (float* const* channels, int numChannels, int numSamples, bool bypassed,
                         int delaySamples) noexcept
{
    if (channels == nullptr || numSamples <= 0 || numSamples != capturedSamples)
        return;

    const int count = std::min (numChannels, preparedChannels);
    target = bypassed ? 1.0 : 0.0;

    if (snap)
    {
        snap = false;
        amount = target;
        delay = previousDelay = pendingDelay = std::clamp (delaySamples, 0, maximumDelay);
        delayMix = 1.0;
    }
    startDelayChange (delaySamples);

    const bool steadyDelay = delayMix >= 1.0;
    if (amount == target && steadyDelay && amount == 0.0)
    {
        // Processed output only: nothing to blend.
    }
    else if (amount == target && steadyDelay && amount == 1.0)
    {
        // Fully bypassed: the input exactly as it came in, delayed.
        for (int c = 0; c < count; ++c)
        {
            const float* source = dry[static_cast<size_t> (c)].data() + maximumDelay - delay;
            std::copy (source, source + numSamples, channels[c]);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            amount = target > amount ? std::min (target, amount + step) : std::max (target, amount - step);
            if (delayMix < 1.0)
                delayMix = std::min (1.0, delayMix + step);

            const double dryGain = fadeShape (amount);
            const double newTap = fadeShape (delayMix);
            for (int c = 0; c < count; ++c)
            {
                const float* history = dry[static_cast<size_t> (c)].data() + maximumDelay + i;
                const double current = history[-delay];
                const double earlier = history[-previousDelay];
                const double dryValue = earlier + (current - earlier) * newTap;
                const double wet = channels[c][i];
                channels[c][i] = static_cast<float> (wet + (dryValue - wet) * dryGain);
            }
        }

        if (delayMix >= 1.0)
            previousDelay = delay;
        if (delayMix >= 1.0 && pendingDelay != delay)
            startDelayChange (pendingDelay);
    }

    // The newest samples become the history of the next block.
    for (int c = 0; c < count; ++c)
    {
        auto& channel = dry[static_cast<size_t> (c)];
        std::copy (channel.begin() + numSamples, channel.begin() + numSamples + maximumDelay, channel.begin());
    }
    capturedSamples = 0;
}

} // namespace orvalis
