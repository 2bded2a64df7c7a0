#pragma once

#include "EngineParameters.h"

#include <vector>

namespace orvalis
{

// The audio thread's signal path. Plain C++: no framework types, so it can be
// tested and benchmarked on its own.
class HarmonicEngine
{
public:
    HarmonicEngine() = default;

    void prepare (double sampleRate, int numChannels);
    void reset();
    void setParameters (const EngineParameters& parameters);
    int getLatencySamples() const;

    // analysis is either null or five pointers (fundamental, h2, h3, h4, h5),
    // each with room for numSamples values.
    void process (float* const* channels, int numChannels, int numSamples, float* const* analysis);

private:
    EngineParameters targets;
    double sampleRate = 48000.0;
    int numChannels = 2;
    int preparedChannels = 0;
};

} // namespace orvalis
