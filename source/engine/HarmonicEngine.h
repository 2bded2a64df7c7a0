#pragma once

#include "DryCrossfade.h"
#include "EngineParameters.h"
#include "HarmonicKernels.h"
#include "ParameterSmoothers.h"
#include "ParameterTable.h"
#include "PathSwitcher.h"
#include "TubeEqStage.h"

#include <array>
#include <atomic>
#include <vector>

namespace orvalis
{

// The audio thread's signal path. Plain C++: no framework types, so it can be
// tested and benchmarked on its own. It owns the stages and runs them in
// order, sample by sample or a few samples at once: the smoothers, the
// harmonic stage on its path, the tube EQ, the dry crossfade, the output gain
// and the analysis sums.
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

    // Runs the harmonic stage on the given instruction set from now on (the
    // SSE2 one where the processor lacks it); by default the widest it has.
    void useSimdPath (SimdPath path) noexcept { paths.useKernels (harmonicKernels (path)); }

private:
    // Written by any thread, read once per block by the audio thread; relaxed
    // ordering is enough because each value stands alone. One plain value per
    // row of the parameter table (a switch's is 0 or 1), in its order.
    struct AtomicParameters
    {
        AtomicParameters() noexcept { store (EngineParameters {}); }

        std::array<std::atomic<float>, numParameters> values;

        void store (const EngineParameters& p) noexcept;
        EngineParameters load() const noexcept;
    };

    // Samples the stages take at once at the host rate while nothing fades.
    static constexpr int samplesPerGroup = 4;

    // The samples in progress of one pair of channels (one per SIMD lane; with
    // an odd channel count the last pair runs an idle second lane on
    // silence): the input, the harmonic stage's output and analysis parts.
    struct PairSamples
    {
        Double2 input[samplesPerGroup];
        Double2 output[samplesPerGroup];
        Double2 parts[samplesPerGroup][5];
    };

    // The smoothed values of each sample in progress that the stages after
    // the harmonic stage take.
    struct SampleValues
    {
        double eqAmount, gain, mix;
    };

    void snapToTargets (const SmootherTargets& t, const EngineParameters& p) noexcept;

    // The stages in order over count samples from start: a group at the host
    // rate while nothing fades, otherwise one sample. steady: the smoothers
    // had settled on the targets before the first of them.
    template <bool grouped>
    void runSamples (float* const* io, int active, int start, int count, const SmootherTargets& t,
                     float* const* analysis) noexcept;
    void stepSmoothers (int count, bool grouped, bool steady, SampleValues (&values)[samplesPerGroup]) noexcept;
    void runHarmonicStage (const float* const* io, int active, int start, int count, bool grouped) noexcept;
    void runOutputStages (int active, int start, int count, bool steady, double mixTarget,
                          const SampleValues (&values)[samplesPerGroup]) noexcept;
    void write (float* const* io, int active, int start, int count, const SampleValues (&values)[samplesPerGroup],
                float* const* analysis) noexcept;

    int numChannels = 2;
    AtomicParameters targets;
    bool snapSmoothers = true;

    ParameterSmoothers smoothers;
    PathSwitcher paths;
    TubeEqStage tubeEq;
    DryCrossfade dryCrossfade;

    // The controls of the host-rate group; while the smoothers rest they stay
    // as they are from one group to the next (groupControlsHeld).
    ShaperControls groupControls[samplesPerGroup];
    bool groupControlsHeld = false;

    std::vector<PairSamples> pairSamples;
};

} // namespace orvalis
