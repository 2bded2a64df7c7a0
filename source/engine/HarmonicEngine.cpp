#include "HarmonicEngine.h"

#include <algorithm>

namespace orvalis
{

void HarmonicEngine::prepare (double rate, int channelCount)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    numChannels = std::max (1, channelCount);
    preparedChannels = numChannels;
}

void HarmonicEngine::reset() {}

void HarmonicEngine::setParameters (const EngineParameters& parameters)
{
    targets = parameters;
}

int HarmonicEngine::getLatencySamples() const
{
    return targets.oversample4x ? 4 : 0;
}

void HarmonicEngine::process (float* const* channels, int channelCount, int numSamples, float* const* analysis)
{
    if (channels == nullptr || channelCount <= 0 || numSamples <= 0)
        return;

    const int active = std::min (preparedChannels, channelCount);
    if (analysis == nullptr)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        double sum = 0.0;
        for (int c = 0; c < active; ++c)
            sum += channels[c][i];
        analysis[0][i] = active > 0 ? static_cast<float> (sum / active) : 0.0f;
        for (int k = 1; k < 5; ++k)
            analysis[k][i] = 0.0f;
    }
}

} // namespace orvalis
