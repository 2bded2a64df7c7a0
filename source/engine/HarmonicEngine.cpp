/*
 * Shapes audio in place, two channels at a time as the lanes of a Double2. setParameters leaves
 * clamped values in atomics, and process loads them once per block. Each run of one to four
 * samples then passes through stepSmoothers, runHarmonicStage, runOutputStages and write, which
 * hand it on through pairSamples and a local array of smoothed values. Until prepare has sized
 * pairSamples, process returns without touching the buffers. After prepare or reset, the next
 * block that runs starts directly on its targets instead of gliding to them.
 */
#include "HarmonicEngine.h"

#include "AnalysisSums.h"
#include "GainStage.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr double smoothingSeconds = 0.015;

// NaN lands on the lower bound instead of slipping through the comparisons.
float clampParameter (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// A pair of channels' input at sample i; an unpaired last channel runs its
// second lane on silence.
inline Double2 readPair (const float* const* io, int first, bool paired, int i) noexcept
{
    return Double2::of (validInput (io[first][i]), paired ? validInput (io[first + 1][i]) : 0.0);
}

inline void writePair (float* const* io, int first, bool paired, int i, Double2 y) noexcept
{
    io[first][i] = static_cast<float> (flushTiny (y.lane0()));
    // Without a partner, io[first + 1] lies past the active channels, so the second lane is
    // dropped.
    if (paired)
        io[first + 1][i] = static_cast<float> (flushTiny (y.lane1()));
}

// Four samples of a pair of channels at once, with the same conversions and
// the same input check as readPair.
inline void readPairGroup (const float* const* io, int first, int start, Double2 (&x)[4]) noexcept
{
    // Reads four samples from both channels with no test of its own, so the caller must have a
    // full group and a real second channel.
    loadPairs (io[first] + start, io[first + 1] + start, x);
    for (auto& v : x)
        v = keepWhereAtMost (v, abs (v), largestValidInput);
}

inline void writePairGroup (float* const* io, int first, int start, const Double2 (&y)[4]) noexcept
{
    Double2 flushed[4];
    for (int j = 0; j < 4; ++j)
        flushed[j] = zeroWhereBelow (y[j], abs (y[j]), 1e-20);
    storePairs (flushed, io[first] + start, io[first + 1] + start);
}
} // namespace

void HarmonicEngine::AtomicParameters::store (const EngineParameters& p) noexcept
{
    // A value's index is its only link to its parameter, so load has to walk the table in the same
    // order.
    for (size_t i = 0; i < values.size(); ++i)
        values[i].store (plainValue (p, parameterTable[i]), relaxed);
}

EngineParameters HarmonicEngine::AtomicParameters::load() const noexcept
{
    EngineParameters p;
    // Each value is loaded on its own, so a load that overlaps a store can return old and new rows
    // together.
    for (size_t i = 0; i < values.size(); ++i)
        setPlainValue (p, parameterTable[i], values[i].load (relaxed));
    return p;
}

void HarmonicEngine::prepare (double rate, int channelCount)
{
    // A zero, negative or NaN rate fails the comparison and becomes 48 kHz, which keeps the
    // division below valid.
    const double sampleRate = rate > 0.0 ? rate : 48000.0;
    numChannels = std::max (1, channelCount);
    // Rounds up, so three channels need two pairs.
    const int numPairs = (numChannels + 1) / 2;
    pairSamples.resize (static_cast<size_t> (numPairs));

    // Share of the remaining distance covered per sample. At 48 kHz, 0.015 s is 720 samples,
    // giving 1 - exp(-1/720), about 0.00139; a one-pole smoother then covers about 63 % of a step
    // in 15 ms.
    const double smoothCoeff = 1.0 - std::exp (-1.0 / (sampleRate * smoothingSeconds));
    smoothers.prepare (smoothCoeff);
    paths.prepare (sampleRate, numPairs);
    tubeEq.prepare (sampleRate, smoothCoeff, numPairs);
    tubeEq.snapTo (smootherTargets (targets.load()).eqAmount);
    dryCrossfade.prepare (sampleRate, numPairs);
    snapSmoothers = true;
}

void HarmonicEngine::reset()
{
    paths.reset();
    tubeEq.reset();
    dryCrossfade.reset();
    // The targets are left alone, so the next block snaps to the parameters last set.
    snapSmoothers = true;
}

void HarmonicEngine::setParameters (const EngineParameters& parameters)
{
    auto p = parameters;
    // Clamping happens on the copy before the store, so the audio thread cannot load a raw amount
    // from this call.
    for (const auto& info : parameterTable)
        if (! info.isSwitch())
            p.*info.amount = clampParameter (p.*info.amount, info.range.start, info.range.end);
    targets.store (p);
}

int HarmonicEngine::latencyFor (const EngineParameters& parameters) noexcept
{
    // The 4x round trip delays low and middle frequencies by 4.98 to 5.08 host
    // samples at every rate (impulse centroid 4.98), so 5 lines a track up with
    // its neighbours to a few hundredths of a sample.
    return parameters.oversample4x ? oversamplerDelaySamples : 0;
}

// Follows the stored targets, so the value changes with setParameters, before process has acted on
// the new parameters.
int HarmonicEngine::getLatencySamples() const { return latencyFor (targets.load()); }

void HarmonicEngine::snapToTargets (const SmootherTargets& t, const EngineParameters& p) noexcept
{
    smoothers.snapTo (t);
    // Held controls belong to the earlier targets; if the flag stayed set, a settled first group
    // would reuse them.
    groupControlsHeld = false;
    tubeEq.snapTo (t.eqAmount);
    paths.snapTo (p);
    dryCrossfade.snapTo (t.mix);
}

void HarmonicEngine::process (float* const* io, int channelCount, int numSamples, float* const* analysis)
{
    if (io == nullptr || channelCount <= 0 || numSamples <= 0)
        return;

    // pairSamples only has room for the prepared channels. Prepared for 2 and handed 6, the engine
    // changes the first two and leaves the other four as they are.
    const int active = std::min (numChannels, channelCount);
    if (pairSamples.empty() || active < 1)
        return;

    // One snapshot serves the whole block, so the stages cannot disagree about a parameter that
    // changes meanwhile.
    const auto p = targets.load();
    const auto t = smootherTargets (p);
    if (snapSmoothers)
    {
        snapToTargets (t, p);
        snapSmoothers = false;
    }
    smoothers.beginBlock (t);
    dryCrossfade.beginBlock (t.mix);
    paths.beginBlock (p);

    // A single null among the five pointers turns the analysis off for the block; the audio is
    // processed the same.
    const bool analysisActive = analysis != nullptr
                                && std::all_of (analysis, analysis + 5, [] (const float* a) { return a != nullptr; });

    // The choice is made anew each round, so a block can begin sample by sample and go on in
    // groups once a fade has ended.
    for (int i = 0; i < numSamples;)
    {
        // At the host rate with no switch fading, the stages take a few
        // samples at once; the wide kernels run them side by side.
        if (paths.takesSampleGroups())
        {
            // The last group may be short: 10 samples run as 4, 4 and 2.
            const int count = std::min (samplesPerGroup, numSamples - i);
            runSamples<true> (io, active, i, count, t, analysisActive ? analysis : nullptr);
            i += count;
        }
        else
        {
            runSamples<false> (io, active, i, 1, t, analysisActive ? analysis : nullptr);
            // Comes after the sample is finished, because runOutputStages still asks paths for the
            // delay that belongs to it.
            paths.advance();
            ++i;
        }
    }
}

template <bool grouped>
inline void HarmonicEngine::runSamples (float* const* io, int active, int start, int count, const SmootherTargets& t,
                                        float* const* analysis) noexcept
{
    // One sample unless grouped: known here, so the loops below vanish.
    const int n = grouped ? count : 1;
    // Read before the smoothers step, so a group during which they reach the targets still counts
    // as moving.
    const bool steady = smoothers.isSettled();
    SampleValues values[samplesPerGroup];
    stepSmoothers (n, grouped, steady, values);
    runHarmonicStage (io, active, start, n, grouped);
    runOutputStages (active, start, n, steady, t.mix, values);
    write (io, active, start, n, values, analysis);
}

inline void HarmonicEngine::stepSmoothers (int count, bool grouped, bool steady,
                                           SampleValues (&values)[samplesPerGroup]) noexcept
{
    // With the smoothers settled every sample of a group has the same
    // controls as the group before, so they are kept.
    if (grouped && steady && groupControlsHeld)
    {
        const auto& v = smoothers.current();
        std::fill (values, values + count, SampleValues { v.eqAmount, v.gain, v.mix });
        return;
    }

    for (int j = 0; j < count; ++j)
    {
        smoothers.step();
        const auto& v = smoothers.current();
        paths.updateControls (v, steady);
        if (grouped)
            groupControls[j] = paths.hostRateControls();
        values[j] = { v.eqAmount, v.gain, v.mix };
    }
    // Only a full group refreshes all of groupControls. After a group of 2, entries 2 and 3 are
    // still older ones, which a later full group must not reuse. A single sample does not fill the
    // array at all, so it ends the hold too.
    groupControlsHeld = grouped && steady && count == samplesPerGroup;
}

inline void HarmonicEngine::runHarmonicStage (const float* const* io, int active, int start, int count,
                                              bool grouped) noexcept
{
    for (int first = 0; first < active; first += 2)
    {
        const int pair = first / 2;
        auto& s = pairSamples[static_cast<size_t> (pair)];
        const bool paired = first + 1 < active;
        if (count == samplesPerGroup && paired)
            readPairGroup (io, first, start, s.input);
        else
            for (int j = 0; j < count; ++j)
                s.input[j] = readPair (io, first, paired, start + j);
        if (dryCrossfade.isRecording())
            for (int j = 0; j < count; ++j)
                dryCrossfade.push (pair, s.input[j]);

        // Decided by the flag and not by count: a short group of one sample also has its controls
        // in groupControls.
        if (grouped)
            paths.runGroup (pair, s.input, groupControls, count, s.output, s.parts);
        else
            s.output[0] = paths.run (pair, s.input[0], s.parts[0]);
    }
    // Reported once after all pairs; inside the loop, the same samples would be counted once per
    // pair.
    if (dryCrossfade.isRecording())
        dryCrossfade.pushed (count);
}

inline void HarmonicEngine::runOutputStages (int active, int start, int count, bool steady, double mixTarget,
                                             const SampleValues (&values)[samplesPerGroup]) noexcept
{
    // A group in which nothing in the tube EQ or the crossfade moves runs the
    // EQ filter by filter.
    // While not recording, the output is the processed signal all block.
    const double mix = values[0].mix;
    const bool recording = dryCrossfade.isRecording();
    const bool dryOnly = recording && dryCrossfade.dryOnlyNext (mixTarget, mix);
    // This branch calls neither tubeEq.step nor dryCrossfade.advance, so it is valid only if
    // neither would change anything during the group. The mix also has to be wholly dry or wholly
    // processed, since nothing is blended here.
    if (count > 1 && steady && (! recording || dryOnly || dryCrossfade.processedOnlyNext (mixTarget, mix))
        && tubeEq.steadyOver (start, count, values[0].eqAmount))
    {
        const bool eqOn = tubeEq.isOn();
        for (int first = 0; first < active; first += 2)
        {
            const int pair = first / 2;
            auto& s = pairSamples[static_cast<size_t> (pair)];
            // Runs even if the dry signal replaces the result just below, so the filters' memories
            // keep following the signal.
            if (eqOn)
                tubeEq.applyToSamples (pair, s.output, count);
            // Grouped, the processed signal has no delay.
            if (dryOnly)
                for (int j = 0; j < count; ++j)
                    s.output[j] = dryCrossfade.delayed (pair, 0.0, true, count - 1 - j);
        }
        return;
    }

    for (int j = 0; j < count; ++j)
    {
        // Stepped once per sample, outside the pair loop, so the pairs share the same EQ settings.
        const bool eqOn = tubeEq.step (start + j, values[j].eqAmount);
        // Moves before the test below, so the first sample in which the dry signal is heard is
        // already blended.
        if (recording)
            dryCrossfade.advance (mixTarget, values[j].mix);
        const bool dryHeard = ! dryCrossfade.isSilent();
        for (int first = 0; first < active; first += 2)
        {
            const int pair = first / 2;
            auto& y = pairSamples[static_cast<size_t> (pair)].output[j];
            // Applied before the blend, so the EQ colours the processed signal and not the dry
            // one.
            if (eqOn)
                y = tubeEq.apply (pair, y);
            // The whole group has been pushed by now, so sample j lies count - 1 - j samples back:
            // in a group of four, the first is 3 back and the last 0.
            if (dryHeard)
                y = dryCrossfade.blend (
                    y, dryCrossfade.delayed (pair, paths.delay(), paths.delayIsWhole(), count - 1 - j));
        }
    }
}

inline void HarmonicEngine::write (float* const* io, int active, int start, int count,
                                   const SampleValues (&values)[samplesPerGroup], float* const* analysis) noexcept
{
    for (int first = 0; first < active; first += 2)
    {
        auto& s = pairSamples[static_cast<size_t> (first / 2)];
        const bool paired = first + 1 < active;
        Double2 y[samplesPerGroup];
        // Gain comes after the blend and so scales dry and processed signal alike.
        for (int j = 0; j < count; ++j)
            y[j] = s.output[j] * values[j].gain;
        if (count == samplesPerGroup && paired)
            writePairGroup (io, first, start, y);
        else
            for (int j = 0; j < count; ++j)
                writePair (io, first, paired, start + j, y[j]);
    }

    if (analysis != nullptr)
    {
        for (int j = 0; j < count; ++j)
        {
            AnalysisSums sums;
            // The parts come straight from the harmonic stage, so the analysis shows neither the
            // tube EQ nor the dry crossfade. The flag tells whether the second lane holds a
            // channel: with three channels it is true, then false.
            for (int first = 0; first < active; first += 2)
                sums.add (pairSamples[static_cast<size_t> (first / 2)].parts[j], first + 1 < active);
            sums.write (analysis, start + j, values[j].gain, active);
        }
    }
}

} // namespace orvalis
