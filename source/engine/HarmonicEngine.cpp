#include "HarmonicEngine.h"

#include "AntiImdSidechain.h"
#include "FilterDesign.h"
#include "GainStage.h"
#include "TubeEq.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr double smoothingSeconds = 0.015;
constexpr double envelopeSeconds = 0.065;
constexpr int eqUpdateInterval = 16;

// NaN lands on the lower bound instead of slipping through the comparisons.
float clampParameter (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo;
    return v > hi ? hi : v;
}

double smooth (double current, double target, double coeff) noexcept
{
    return current + (target - current) * coeff;
}
} // namespace

void HarmonicEngine::AtomicParameters::store (const EngineParameters& p) noexcept
{
    drive.store (p.drive, relaxed);
    h2.store (p.h2, relaxed);
    h3.store (p.h3, relaxed);
    h4.store (p.h4, relaxed);
    h5.store (p.h5, relaxed);
    mix.store (p.mix, relaxed);
    outputGainDb.store (p.outputGainDb, relaxed);
    warmth.store (p.warmth, relaxed);
    tubeEq.store (p.tubeEq, relaxed);
    autoGain.store (p.autoGain, relaxed);
    oversample4x.store (p.oversample4x, relaxed);
    bypassed.store (p.bypassed, relaxed);
    antiImd.store (p.antiImd, relaxed);
}

EngineParameters HarmonicEngine::AtomicParameters::load() const noexcept
{
    EngineParameters p;
    p.drive = drive.load (relaxed);
    p.h2 = h2.load (relaxed);
    p.h3 = h3.load (relaxed);
    p.h4 = h4.load (relaxed);
    p.h5 = h5.load (relaxed);
    p.mix = mix.load (relaxed);
    p.outputGainDb = outputGainDb.load (relaxed);
    p.warmth = warmth.load (relaxed);
    p.tubeEq = tubeEq.load (relaxed);
    p.autoGain = autoGain.load (relaxed);
    p.oversample4x = oversample4x.load (relaxed);
    p.bypassed = bypassed.load (relaxed);
    p.antiImd = antiImd.load (relaxed);
    return p;
}

void HarmonicEngine::prepare (double rate, int channelCount)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    numChannels = std::max (1, channelCount);
    channelPairs.resize (static_cast<size_t> ((numChannels + 1) / 2));

    smoothCoeff = 1.0 - std::exp (-1.0 / (sampleRate * smoothingSeconds));
    envCoeff1x = 1.0 - std::exp (-1.0 / (sampleRate * envelopeSeconds));
    envCoeff4x = 1.0 - std::exp (-1.0 / (4.0 * sampleRate * envelopeSeconds));
    silkCoeff1x = onePoleCoefficient (sampleRate, silkFrequencyHz);
    silkCoeff4x = onePoleCoefficient (4.0 * sampleRate, silkFrequencyHz);

    for (auto& ch : channelPairs)
    {
        ch.gen1x.design (sampleRate);
        ch.gen4x.design (4.0 * sampleRate);
        ch.oversampler.clear();
        ch.eqRumble.clear();
        ch.eqLowShelf.clear();
        ch.eqHighShelf.clear();
    }

    lastEqAmount = -1.0;
    snapSmoothers = true;
    updateTubeEq (computeTargets (targets.load()).eqAmount);
}

void HarmonicEngine::reset()
{
    for (auto& ch : channelPairs)
    {
        ch.oversampler.clear();
        ch.gen1x.clear();
        ch.gen4x.clear();
        ch.eqRumble.clear();
        ch.eqLowShelf.clear();
        ch.eqHighShelf.clear();
    }
    snapSmoothers = true;
}

void HarmonicEngine::setParameters (const EngineParameters& parameters)
{
    auto p = parameters;
    p.drive = clampParameter (p.drive, 0.0f, 1.0f);
    p.h2 = clampParameter (p.h2, 0.0f, 1.0f);
    p.h3 = clampParameter (p.h3, 0.0f, 1.0f);
    p.h4 = clampParameter (p.h4, 0.0f, 1.0f);
    p.h5 = clampParameter (p.h5, 0.0f, 1.0f);
    p.mix = clampParameter (p.mix, 0.0f, 1.0f);
    p.warmth = clampParameter (p.warmth, 0.0f, 1.0f);
    p.outputGainDb = clampParameter (p.outputGainDb, static_cast<float> (outputGainMinDb), static_cast<float> (outputGainMaxDb));
    targets.store (p);
}

int HarmonicEngine::latencyFor (const EngineParameters& parameters) noexcept
{
    // The 4x round trip delays low and middle frequencies by 4.98 to 5.08 host
    // samples at every rate (impulse centroid 4.98), so 5 lines a track up with
    // its neighbours to a few hundredths of a sample.
    return parameters.oversample4x ? 5 : 0;
}

int HarmonicEngine::getLatencySamples() const
{
    EngineParameters p;
    p.oversample4x = targets.oversample4x.load (relaxed);
    return latencyFor (p);
}

HarmonicEngine::BlockTargets HarmonicEngine::computeTargets (const EngineParameters& p) const noexcept
{
    BlockTargets t;
    t.weights = harmonicWeights (p.drive, p.h2, p.h3, p.h4, p.h5);
    t.gainCompensation = p.autoGain ? autoGainFactor (t.weights.w2, t.weights.w3, t.weights.w4, t.weights.w5) : 1.0;
    t.gain = p.bypassed ? 1.0 : decibelsToGain (p.outputGainDb);
    t.mix = p.bypassed ? 0.0 : static_cast<double> (p.mix);
    t.eqAmount = p.tubeEq && ! p.bypassed ? p.warmth * t.mix : 0.0;
    return t;
}

void HarmonicEngine::updateTubeEq (double amount) noexcept
{
    if (std::abs (amount - lastEqAmount) < tubeEqMinimumAmount)
        return;

    lastEqAmount = amount;
    const auto design = designTubeEq (sampleRate, amount);
    for (auto& ch : channelPairs)
    {
        ch.eqRumble.setCoefficients (design.rumble);
        ch.eqLowShelf.setCoefficients (design.lowShelf);
        ch.eqHighShelf.setCoefficients (design.highShelf);
    }
}

void HarmonicEngine::process (float* const* io, int channelCount, int numSamples, float* const* analysis)
{
    if (io == nullptr || channelCount <= 0 || numSamples <= 0)
        return;

    const int active = std::min (numChannels, channelCount);
    if (channelPairs.empty() || active < 1)
        return;

    const auto p = targets.load();
    const auto t = computeTargets (p);

    if (snapSmoothers)
    {
        weights = t.weights;
        mix = t.mix;
        gain = t.gain;
        gainCompensation = t.gainCompensation;
        eqAmount = t.eqAmount;
        snapSmoothers = false;
    }

    const bool analysisActive = analysis != nullptr
                                && std::all_of (analysis, analysis + 5, [] (const float* a) { return a != nullptr; });

    ShaperControls controls;
    controls.envCoeff = p.oversample4x ? envCoeff4x : envCoeff1x;
    controls.silkCoeff = p.oversample4x ? silkCoeff4x : silkCoeff1x;
    controls.antiImd = p.antiImd;

    const auto inputSample = [] (const float* channel, int i) {
        const double x = channel[i];
        return std::isfinite (x) ? x : 0.0;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        weights.w2 = smooth (weights.w2, t.weights.w2, smoothCoeff);
        weights.w3 = smooth (weights.w3, t.weights.w3, smoothCoeff);
        weights.w4 = smooth (weights.w4, t.weights.w4, smoothCoeff);
        weights.w5 = smooth (weights.w5, t.weights.w5, smoothCoeff);
        mix = smooth (mix, t.mix, smoothCoeff);
        gain = smooth (gain, t.gain, smoothCoeff);
        gainCompensation = smooth (gainCompensation, t.gainCompensation, smoothCoeff);
        eqAmount = smooth (eqAmount, t.eqAmount, smoothCoeff);

        if (i % eqUpdateInterval == 0)
            updateTubeEq (eqAmount);

        const bool eqOn = eqAmount > tubeEqMinimumAmount;

        controls.weights = weights;
        controls.gainCompensation = gainCompensation;
        controls.mix = mix;

        double sums[5] = {};

        for (int first = 0; first < active; first += 2)
        {
            auto& ch = channelPairs[static_cast<size_t> (first / 2)];
            const bool paired = first + 1 < active;
            const Double2 x = Double2::of (inputSample (io[first], i), paired ? inputSample (io[first + 1], i) : 0.0);

            Double2 y;
            Double2 parts[5];
            if (p.oversample4x)
            {
                Double2 up[4];
                Double2 down[4];
                ch.oversampler.interpolate (x, up);
                for (int k = 0; k < 4; ++k)
                {
                    const auto r = processSample (up[k], ch.gen4x, controls);
                    down[k] = r.output;
                    parts[0] += r.fundamental;
                    parts[1] += r.parts.h2;
                    parts[2] += r.parts.h3;
                    parts[3] += r.parts.h4;
                    parts[4] += r.parts.h5;
                }
                y = ch.oversampler.decimate (down);
                for (auto& part : parts)
                    part = part * 0.25;
            }
            else
            {
                const auto r = processSample (x, ch.gen1x, controls);
                y = r.output;
                parts[0] = r.fundamental;
                parts[1] = r.parts.h2;
                parts[2] = r.parts.h3;
                parts[3] = r.parts.h4;
                parts[4] = r.parts.h5;
            }

            if (eqOn)
                y = ch.eqHighShelf.process (ch.eqLowShelf.process (ch.eqRumble.process (y)));

            y = y * gain;
            io[first][i] = static_cast<float> (flushTiny (y.lane0()));
            if (paired)
                io[first + 1][i] = static_cast<float> (flushTiny (y.lane1()));

            if (analysisActive)
            {
                for (int k = 0; k < 5; ++k)
                {
                    sums[k] += parts[k].lane0();
                    if (paired)
                        sums[k] += parts[k].lane1();
                }
            }
        }

        if (analysisActive)
            for (int k = 0; k < 5; ++k)
                analysis[k][i] = static_cast<float> (sums[k] * gain / active);
    }
}

} // namespace orvalis
