#pragma once

#include "EngineParameters.h"
#include "FilterElements.h"
#include "HalfbandOversampler.h"
#include "HarmonicShaper.h"

#include <atomic>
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

    // The latency the engine reports while it holds these parameters.
    static int latencyFor (const EngineParameters& parameters) noexcept;

    // analysis is either null or five pointers (fundamental, h2, h3, h4, h5),
    // each with room for numSamples values.
    void process (float* const* channels, int numChannels, int numSamples, float* const* analysis);

private:
    // Written by any thread, read once per block by the audio thread; relaxed
    // ordering is enough because each field stands alone.
    struct AtomicParameters
    {
        std::atomic<float> drive { 0.38f }, h2 { 0.85f }, h3 { 0.06f }, h4 { 0.05f }, h5 { 0.0f };
        std::atomic<float> mix { 1.0f }, outputGainDb { 0.0f }, warmth { 0.35f };
        std::atomic<bool> tubeEq { true }, autoGain { true }, oversample4x { true }, bypassed { false }, antiImd { true };

        void store (const EngineParameters& p) noexcept;
        EngineParameters load() const noexcept;
    };

    // Two channels, one per SIMD lane; with an odd channel count the last
    // pair runs an idle second lane on silence.
    struct ChannelPairState
    {
        Oversampler4x oversampler;
        HarmonicState gen1x;
        HarmonicState gen4x;
        BiquadPair eqRumble, eqLowShelf, eqHighShelf;
    };

    struct BlockTargets
    {
        HarmonicWeights weights;
        double mix, gain, gainCompensation, eqAmount;
    };

    BlockTargets computeTargets (const EngineParameters& p) const noexcept;
    void updateTubeEq (double amount) noexcept;

    double sampleRate = 48000.0;
    int numChannels = 2;
    AtomicParameters targets;

    HarmonicWeights weights;
    double mix = 1.0;
    double gain = 1.0;
    double gainCompensation = 1.0;
    double eqAmount = 0.0;

    bool snapSmoothers = true;

    double smoothCoeff = 0.01;
    double envCoeff1x = 0.001;
    double envCoeff4x = 0.00025;
    double silkCoeff1x = 0.4;
    double silkCoeff4x = 0.12;

    double lastEqAmount = -1.0;

    std::vector<ChannelPairState> channelPairs;
};

} // namespace orvalis
