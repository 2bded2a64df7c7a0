#pragma once

#include "DryCrossfade.h"
#include "EngineParameters.h"
#include "FilterElements.h"
#include "HalfbandOversampler.h"
#include "HarmonicGenerator.h"
#include "HarmonicKernels.h"
#include "ParameterTable.h"
#include "PathTransitions.h"

#include <array>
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

    // Runs the harmonic stage on the given instruction set from now on (the
    // SSE2 one where the processor lacks it); by default the widest it has.
    void useSimdPath (SimdPath path) noexcept { kernels = &harmonicKernels (path); }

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

    // Samples the harmonic stage takes at once at the host rate.
    static constexpr int samplesPerGroup = 4;

    // Two channels, one per SIMD lane; with an odd channel count the last
    // pair runs an idle second lane on silence.
    struct ChannelPairState
    {
        Oversampler4x oversampler;
        HarmonicState gen1x;
        HarmonicState gen4x;
        InputDelay plainInput; // only used while oversampling is switched
        InputDelay dryInput;   // the input history the dry crossfade reads
        BiquadPair eqRumble, eqLowShelf, eqHighShelf;

        // The harmonic stage's output and analysis parts for the samples of
        // the group in progress, until the tube EQ and the output take them,
        // and the group's input for the dry crossfade.
        Double2 groupInput[samplesPerGroup];
        Double2 groupOutput[samplesPerGroup];
        Double2 groupParts[samplesPerGroup][5];
    };

    struct BlockTargets
    {
        HarmonicWeights weights;
        double mix, gain, gainCompensation, eqAmount;
    };

    BlockTargets computeTargets (const EngineParameters& p) const noexcept;
    void snapToTargets (const BlockTargets& t, const EngineParameters& p) noexcept;
    void beginTransitions (const EngineParameters& p) noexcept;
    // One step of every smoother unless they have settled on these targets.
    void stepSmoothers (const BlockTargets& t) noexcept;
    bool smoothersSettledOn (const BlockTargets& t) const noexcept;
    // One step of every smoother; false when the step changed none of them.
    bool advanceSmoothers (const BlockTargets& t) noexcept;
    // True while neither the tube EQ's designs nor its switches can change
    // over the next count samples from start at the current EQ amount.
    bool tubeEqSteadyOver (int start, int count) const noexcept;
    // The tube EQ of one pair over a group, filter by filter.
    void applyTubeEqToGroup (ChannelPairState& ch, int count) const noexcept;
    void updateTubeEq (double amount, bool glide) noexcept;
    // One sample of the tube EQ's glides at the smoothed amount of that sample.
    bool stepTubeEq (double amount) noexcept;
    bool moveTubeEq (double amount, double rumbleTarget) noexcept;
    void updateShaperControls (ShaperControls& plain, ShaperControls& oversampled) const noexcept;

    // The harmonic stage of one pair for one host sample, with its five
    // analysis parts: at the host rate, at 4x, or both while switching.
    Double2 runPlain (ChannelPairState& ch, Double2 x, const ShaperControls& c, Double2 (&parts)[5]) const noexcept;
    Double2 runOversampled (ChannelPairState& ch, Double2 x, const ShaperControls& c,
                            Double2 (&parts)[5]) const noexcept;
    Double2 harmonicStage (ChannelPairState& ch, Double2 x, const ShaperControls& plain,
                           const ShaperControls& oversampled, Double2 (&parts)[5]) const noexcept;
    Double2 runBothPaths (ChannelPairState& ch, Double2 x, const ShaperControls& plain,
                          const ShaperControls& oversampled, Double2 (&parts)[5]) const noexcept;

    // Up to samplesPerGroup samples at the host rate while nothing fades.
    // analysis is null when not in use.
    void processGroup (float* const* io, int active, int start, int count, const BlockTargets& t,
                       ShaperControls& plainControls, ShaperControls& oversampledControls,
                       float* const* analysis) noexcept;

    Double2 applyTubeEq (ChannelPairState& ch, Double2 y) const noexcept;
    // The input delayed as far as the processed signal is at this sample.
    Double2 delayedDry (const ChannelPairState& ch) const noexcept;
    void advanceTransitions() noexcept;
    void moveTransitions() noexcept;

    double sampleRate = 48000.0;
    int numChannels = 2;
    AtomicParameters targets;

    HarmonicWeights weights;
    double mix = 1.0;
    double gain = 1.0;
    double gainCompensation = 1.0;
    double eqAmount = 0.0;

    bool snapSmoothers = true;

    // Set once a step leaves every smoothed value where it was: a one-pole
    // stalls on a fixed point (the target or an ulp or two from it), and
    // from there each further step toward the same targets returns its input
    // bit for bit, so the steps are skipped until a target moves.
    bool smoothersSettled = false;
    BlockTargets settledTargets {};

    // The controls of the host-rate group; while the smoothers rest they stay
    // as they are from one group to the next (groupControlsHeld).
    ShaperControls groupControls[samplesPerGroup];
    bool groupControlsHeld = false;

    double smoothCoeff = 0.01;
    double envCoeff1x = 0.001;
    double envCoeff4x = 0.00025;
    double silkCoeff1x = 0.4;
    double silkCoeff4x = 0.12;

    double lastEqAmount = -1.0;

    // Each shelf design is reached over the samples until the next one.
    CoefficientGlide lowShelfGlide, highShelfGlide;

    // Share of the rumble high-pass in the tube EQ's output: it glides with
    // the parameter smoother instead of switching at amount 0.05.
    double rumbleMix = 0.0;
    bool eqRunning = false;

    // The paths in use when no switch is fading, and the fades in progress.
    bool oversampledPath = true;
    bool antiImdPath = true;
    int pathFadeSamples = 480;
    OversamplingFade oversamplingFade;
    ModeFade modeFade;

    DryCrossfade dryCrossfade;

    const HarmonicKernels* kernels = &harmonicKernels (preferredSimdPath());

    std::vector<ChannelPairState> channelPairs;
};

} // namespace orvalis
