#pragma once

#include "EngineParameters.h"
#include "HalfbandOversampler.h"
#include "HarmonicGenerator.h"
#include "HarmonicKernels.h"
#include "ParameterSmoothers.h"
#include "PathTransitions.h"

#include <vector>

namespace orvalis
{

// The harmonic stage of every pair of channels on the path in use: at the host
// rate or through the 4x oversampler, full band or Anti-IMD. A switch of
// either runs both paths for a short fade; the one left behind is cleared.
class PathSwitcher
{
public:
    void prepare (double sampleRate, int numPairs);
    void reset() noexcept;

    void useKernels (const HarmonicKernels& k) noexcept { kernels = &k; }

    // The paths the parameters ask for, at once: every memory is clear here
    // (prepare or reset), so there is nothing to fade from.
    void snapTo (const EngineParameters& p) noexcept;

    // Starts the fades the parameters ask for; a switch that arrives during a
    // fade waits for it to finish. Then sets the controls for the block.
    void beginBlock (const EngineParameters& p) noexcept;

    // True while the host-rate path runs alone and nothing fades: the samples
    // can then go through the stage a few at a time.
    bool takesSampleGroups() const noexcept
    {
        return ! oversampledPath && ! oversamplingFade.active && ! modeFade.active;
    }

    // The controls of this sample from the smoothed values; settled: they are
    // those of the sample before.
    void updateControls (const SmootherTargets& smoothed, bool settled) noexcept
    {
        if (settled && controlsCurrent)
            return;

        const bool blending = modeFade.active;
        const double share = blending ? modeFade.antiImdShare() : 0.0;
        const auto update = [&smoothed, blending, share] (ShaperControls& c)
        {
            c.weights = smoothed.weights;
            c.gainCompensation = smoothed.gainCompensation;
            c.mix = smoothed.mix;
            if (blending)
                c.antiImdShare = share;
        };

        // The path not in use needs no update until a switch begins.
        const bool switching = oversamplingFade.active;
        if (switching || ! oversampledPath)
            update (plainControls);
        if (switching || oversampledPath)
            update (oversampledControls);
        controlsCurrent = settled && ! switching && ! blending;
    }

    const ShaperControls& hostRateControls() const noexcept { return plainControls; }

    // One host sample of a pair, with its five analysis parts.
    Double2 run (int pair, Double2 x, Double2 (&parts)[5]) noexcept
    {
        auto& s = pairs[static_cast<size_t> (pair)];
        if (oversamplingFade.active)
            return runBoth (s, x, parts);
        if (oversampledPath)
            return kernels->runOversampled (s.oversampler, s.gen4x, x, oversampledControls, parts);
        return kernels->runPlain (s.gen1x, x, plainControls, parts);
    }

    // Consecutive host samples of a pair, each with its own controls, while
    // takesSampleGroups holds.
    void runGroup (int pair, const Double2* x, const ShaperControls* controls, int count, Double2* y,
                   Double2 (*parts)[5]) noexcept
    {
        kernels->runPlainSamples (pairs[static_cast<size_t> (pair)].gen1x, x, controls, count, y, parts);
    }

    // How far, in host samples, the stage's output lags its input at this
    // sample: a whole number except while oversampling is switched.
    bool delayIsWhole() const noexcept { return ! oversamplingFade.active; }
    double delay() const noexcept
    {
        if (oversamplingFade.active)
            return oversamplingFade.step().plainDelay;
        return oversampledPath ? oversamplerDelaySamples : 0;
    }

    // Moves the fades on by one host sample.
    void advance() noexcept
    {
        if (oversamplingFade.active || modeFade.active)
            moveFades();
    }

private:
    struct PairState
    {
        Oversampler4x oversampler;
        HarmonicState gen1x;
        HarmonicState gen4x;
        InputDelay plainInput; // only used while oversampling is switched
    };

    Double2 runBoth (PairState& s, Double2 x, Double2 (&parts)[5]) const noexcept;
    void moveFades() noexcept;

    // The paths in use when no switch is fading, and the fades in progress.
    bool oversampledPath = true;
    bool antiImdPath = true;
    int fadeSamples = 480;
    OversamplingFade oversamplingFade;
    ModeFade modeFade;

    // One set of controls per rate; current while they need no update until
    // a smoothed value moves or a fade begins.
    ShaperControls plainControls, oversampledControls;
    bool controlsCurrent = false;
    double envCoeff1x = 0.001, envCoeff4x = 0.00025, silkCoeff1x = 0.4, silkCoeff4x = 0.12;

    const HarmonicKernels* kernels = &harmonicKernels (preferredSimdPath());
    std::vector<PairState> pairs;
};

} // namespace orvalis
