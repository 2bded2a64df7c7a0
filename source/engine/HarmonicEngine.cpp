#include "HarmonicEngine.h"

#include "CrossoverNetwork.h"
#include "FilterDesign.h"
#include "GainStage.h"
#include "SilkFilter.h"
#include "TubeEq.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace orvalis
{

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr double smoothingSeconds = 0.015;
constexpr double envelopeSeconds = 0.065;
constexpr int eqUpdateInterval = 16;

// The rumble share is set exactly to 0 or 1 once this close: the last step
// is then more than 120 dB below the signal.
constexpr double rumbleMixSnap = 1e-6;

// NaN lands on the lower bound instead of slipping through the comparisons.
float clampParameter (float v, float lo, float hi) noexcept
{
    if (! (v >= lo))
        return lo;
    return v > hi ? hi : v;
}

double smooth (double current, double target, double coeff) noexcept { return current + (target - current) * coeff; }

// A pair of channels' input at sample i; an unpaired last channel runs its
// second lane on silence.
inline Double2 readPair (const float* const* io, int first, bool paired, int i) noexcept
{
    return Double2::of (validInput (io[first][i]), paired ? validInput (io[first + 1][i]) : 0.0);
}

inline void writePair (float* const* io, int first, bool paired, int i, Double2 y) noexcept
{
    io[first][i] = static_cast<float> (flushTiny (y.lane0()));
    if (paired)
        io[first + 1][i] = static_cast<float> (flushTiny (y.lane1()));
}

// Four samples of a pair of channels at once, with the same conversions and
// the same input check as readPair.
inline void readPairGroup (const float* const* io, int first, int start, Double2 (&x)[4]) noexcept
{
    const __m128 a = _mm_loadu_ps (io[first] + start);
    const __m128 b = _mm_loadu_ps (io[first + 1] + start);
    const __m128d limit = _mm_set1_pd (largestValidInput);
    const __m128d sign = _mm_set1_pd (-0.0);
    const auto valid = [limit, sign] (__m128d v)
    { return Double2 (_mm_and_pd (v, _mm_cmple_pd (_mm_andnot_pd (sign, v), limit))); };
    const __m128 low = _mm_unpacklo_ps (a, b);
    const __m128 high = _mm_unpackhi_ps (a, b);
    x[0] = valid (_mm_cvtps_pd (low));
    x[1] = valid (_mm_cvtps_pd (_mm_movehl_ps (low, low)));
    x[2] = valid (_mm_cvtps_pd (high));
    x[3] = valid (_mm_cvtps_pd (_mm_movehl_ps (high, high)));
}

inline __m128 toFloatPair (Double2 y) noexcept
{
    const __m128d tiny = _mm_cmplt_pd (_mm_andnot_pd (_mm_set1_pd (-0.0), y.v), _mm_set1_pd (1e-20));
    return _mm_cvtpd_ps (_mm_andnot_pd (tiny, y.v));
}

inline void writePairGroup (float* const* io, int first, int start, const Double2 (&y)[4]) noexcept
{
    const __m128 low = _mm_movelh_ps (toFloatPair (y[0]), toFloatPair (y[1]));
    const __m128 high = _mm_movelh_ps (toFloatPair (y[2]), toFloatPair (y[3]));
    _mm_storeu_ps (io[first] + start, _mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0)));
    _mm_storeu_ps (io[first + 1] + start, _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1)));
}

inline void addParts (double (&sums)[5], const Double2 (&parts)[5], bool paired) noexcept
{
    for (int k = 0; k < 5; ++k)
    {
        sums[k] += parts[k].lane0();
        if (paired)
            sums[k] += parts[k].lane1();
    }
}
} // namespace

void HarmonicEngine::AtomicParameters::store (const EngineParameters& p) noexcept
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i].store (plainValue (p, parameterTable[i]), relaxed);
}

EngineParameters HarmonicEngine::AtomicParameters::load() const noexcept
{
    EngineParameters p;
    for (size_t i = 0; i < values.size(); ++i)
        setPlainValue (p, parameterTable[i], values[i].load (relaxed));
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

    pathFadeSamples = std::max (1, static_cast<int> (std::lround (sampleRate * pathFadeSeconds)));
    dryCrossfade.prepare (sampleRate);

    const auto rumble = designTubeEqRumble (sampleRate);
    for (auto& ch : channelPairs)
    {
        ch.gen1x.design (sampleRate);
        ch.gen4x.design (4.0 * sampleRate);
        ch.oversampler.clear();
        ch.plainInput.clear();
        ch.dryInput.clear();
        ch.eqRumble.setCoefficients (rumble);
        ch.eqRumble.clear();
        ch.eqLowShelf.clear();
        ch.eqHighShelf.clear();
    }

    lastEqAmount = -1.0;
    snapSmoothers = true;
    updateTubeEq (computeTargets (targets.load()).eqAmount, false);
}

void HarmonicEngine::reset()
{
    for (auto& ch : channelPairs)
    {
        ch.oversampler.clear();
        ch.gen1x.clear();
        ch.gen4x.clear();
        ch.plainInput.clear();
        ch.dryInput.clear();
        ch.eqRumble.clear();
        ch.eqLowShelf.clear();
        ch.eqHighShelf.clear();
    }
    snapSmoothers = true;
}

void HarmonicEngine::setParameters (const EngineParameters& parameters)
{
    auto p = parameters;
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

int HarmonicEngine::getLatencySamples() const { return latencyFor (targets.load()); }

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

void HarmonicEngine::updateTubeEq (double amount, bool glide) noexcept
{
    if (std::abs (amount - lastEqAmount) < tubeEqMinimumAmount)
        return;

    lastEqAmount = amount;
    const auto design = designTubeEq (sampleRate, amount);
    if (glide)
    {
        lowShelfGlide.glideTo (design.lowShelf, eqUpdateInterval);
        highShelfGlide.glideTo (design.highShelf, eqUpdateInterval);
        return;
    }

    lowShelfGlide.jumpTo (design.lowShelf);
    highShelfGlide.jumpTo (design.highShelf);
    for (auto& ch : channelPairs)
    {
        ch.eqLowShelf.setCoefficients (design.lowShelf);
        ch.eqHighShelf.setCoefficients (design.highShelf);
    }
}

void HarmonicEngine::snapToTargets (const BlockTargets& t, const EngineParameters& p) noexcept
{
    weights = t.weights;
    mix = t.mix;
    gain = t.gain;
    gainCompensation = t.gainCompensation;
    eqAmount = t.eqAmount;
    smoothersSettled = false;
    groupControlsHeld = false;
    rumbleMix = eqAmount > tubeEqRumbleThreshold ? 1.0 : 0.0;
    updateTubeEq (eqAmount, false);
    dryCrossfade.snapTo (t.mix);

    // Every memory is clear here (prepare or reset), so the paths start
    // where the targets say without a fade.
    oversampledPath = p.oversample4x;
    antiImdPath = p.antiImd;
    oversamplingFade.active = false;
    modeFade.active = false;
}

void HarmonicEngine::beginTransitions (const EngineParameters& p) noexcept
{
    // A switch that arrives during a fade waits for it to finish.
    if (! oversamplingFade.active && p.oversample4x != oversampledPath)
    {
        oversamplingFade = { true, p.oversample4x, 0, pathFadeSamples };
        for (auto& ch : channelPairs)
        {
            if (p.oversample4x)
                ch.gen4x.continueFrom (ch.gen1x);
            else
                ch.gen1x.continueFrom (ch.gen4x);
        }
    }

    if (! modeFade.active && p.antiImd != antiImdPath)
    {
        modeFade = { true, p.antiImd, 0, pathFadeSamples };
        for (auto& ch : channelPairs)
        {
            for (auto* gen : { &ch.gen1x, &ch.gen4x })
            {
                if (p.antiImd)
                    gen->beginAntiImd();
                else
                    gen->beginFullBand();
            }
        }
    }
}

inline void HarmonicEngine::advanceTransitions() noexcept
{
    if (oversamplingFade.active || modeFade.active)
        moveTransitions();
}

void HarmonicEngine::moveTransitions() noexcept
{
    if (oversamplingFade.active)
    {
        auto& f = oversamplingFade;
        ++f.position;
        if (! f.towardOversampled && f.position == 2 * f.stage)
        {
            for (auto& ch : channelPairs)
            {
                ch.oversampler.clear();
                ch.gen4x.clear();
            }
        }
        if (f.position == f.length())
        {
            f.active = false;
            oversampledPath = f.towardOversampled;
            for (auto& ch : channelPairs)
            {
                ch.plainInput.clear();
                if (oversampledPath)
                    ch.gen1x.clear();
            }
        }
    }

    if (modeFade.active && ++modeFade.position == modeFade.length)
    {
        modeFade.active = false;
        antiImdPath = modeFade.towardAntiImd;
        for (auto& ch : channelPairs)
        {
            for (auto* gen : { &ch.gen1x, &ch.gen4x })
            {
                if (antiImdPath)
                    gen->clearFullBand();
                else
                    gen->clearAntiImdBands();
            }
        }
    }
}

inline bool HarmonicEngine::advanceSmoothers (const BlockTargets& t) noexcept
{
    const auto before = weights;
    const double mixBefore = mix, gainBefore = gain, compensationBefore = gainCompensation, eqBefore = eqAmount;
    weights.w2 = smooth (weights.w2, t.weights.w2, smoothCoeff);
    weights.w3 = smooth (weights.w3, t.weights.w3, smoothCoeff);
    weights.w4 = smooth (weights.w4, t.weights.w4, smoothCoeff);
    weights.w5 = smooth (weights.w5, t.weights.w5, smoothCoeff);
    mix = smooth (mix, t.mix, smoothCoeff);
    gain = smooth (gain, t.gain, smoothCoeff);
    gainCompensation = smooth (gainCompensation, t.gainCompensation, smoothCoeff);
    eqAmount = smooth (eqAmount, t.eqAmount, smoothCoeff);

    // A step never yields -0, so a value equal to its predecessor here holds
    // the same bits as the next step would give.
    return ! (weights.w2 == before.w2 && weights.w3 == before.w3 && weights.w4 == before.w4 && weights.w5 == before.w5
              && mix == mixBefore && gain == gainBefore && gainCompensation == compensationBefore
              && eqAmount == eqBefore);
}

// A step only sees its target through target - current, which is the same for
// targets that compare equal, so equal values (even 0 and -0) step alike.
bool HarmonicEngine::smoothersSettledOn (const BlockTargets& t) const noexcept
{
    const auto& s = settledTargets;
    return smoothersSettled && t.weights.w2 == s.weights.w2 && t.weights.w3 == s.weights.w3
           && t.weights.w4 == s.weights.w4 && t.weights.w5 == s.weights.w5 && t.mix == s.mix && t.gain == s.gain
           && t.gainCompensation == s.gainCompensation && t.eqAmount == s.eqAmount;
}

inline void HarmonicEngine::stepSmoothers (const BlockTargets& t) noexcept
{
    if (smoothersSettledOn (t))
        return;
    smoothersSettled = ! advanceSmoothers (t);
    if (smoothersSettled)
        settledTargets = t;
}

inline bool HarmonicEngine::stepTubeEq (double amount) noexcept
{
    const double rumbleTarget = amount > tubeEqRumbleThreshold ? 1.0 : 0.0;
    const bool on = amount > tubeEqMinimumAmount || rumbleMix > 0.0;
    if (lowShelfGlide.remaining == 0 && rumbleMix == rumbleTarget && on == eqRunning)
        return on;
    return moveTubeEq (amount, rumbleTarget);
}

bool HarmonicEngine::moveTubeEq (double amount, double rumbleTarget) noexcept
{
    // Both shelves glide together, so one count tells for both.
    if (lowShelfGlide.remaining > 0)
    {
        lowShelfGlide.advance();
        highShelfGlide.advance();
        for (auto& ch : channelPairs)
        {
            ch.eqLowShelf.setCoefficients (lowShelfGlide.current);
            ch.eqHighShelf.setCoefficients (highShelfGlide.current);
        }
    }

    if (rumbleMix != rumbleTarget)
    {
        rumbleMix = smooth (rumbleMix, rumbleTarget, smoothCoeff);
        if (std::abs (rumbleMix - rumbleTarget) < rumbleMixSnap)
        {
            rumbleMix = rumbleTarget;
            if (rumbleMix == 0.0)
                for (auto& ch : channelPairs)
                    ch.eqRumble.clear();
        }
    }

    // The EQ stays in while the rumble filter fades out; once it is out
    // entirely its memories are cleared, so coming back starts fresh.
    const bool on = amount > tubeEqMinimumAmount || rumbleMix > 0.0;
    if (eqRunning && ! on)
    {
        for (auto& ch : channelPairs)
        {
            ch.eqRumble.clear();
            ch.eqLowShelf.clear();
            ch.eqHighShelf.clear();
        }
    }
    eqRunning = on;
    return on;
}

inline Double2 HarmonicEngine::applyTubeEq (ChannelPairState& ch, Double2 y) const noexcept
{
    if (rumbleMix >= 1.0)
        y = ch.eqRumble.process (y);
    else if (rumbleMix > 0.0)
        y = y + (ch.eqRumble.process (y) - y) * rumbleMix;
    return ch.eqHighShelf.process (ch.eqLowShelf.process (y));
}

inline Double2 HarmonicEngine::delayedDry (const ChannelPairState& ch) const noexcept
{
    // During an oversampling switch the processed signal's delay glides with
    // the host-rate path's; otherwise it is the latency, a whole number of samples.
    if (oversamplingFade.active)
        return ch.dryInput.read (oversamplingFade.step().plainDelay);
    return ch.dryInput.tap (oversampledPath ? oversamplerDelaySamples : 0);
}

bool HarmonicEngine::tubeEqSteadyOver (int start, int count) const noexcept
{
    if (lowShelfGlide.remaining != 0)
        return false;
    const double rumbleTarget = eqAmount > tubeEqRumbleThreshold ? 1.0 : 0.0;
    const bool on = eqAmount > tubeEqMinimumAmount || rumbleMix > 0.0;
    if (rumbleMix != rumbleTarget || on != eqRunning)
        return false;

    // A redesign due inside the group would start a glide.
    const int nextUpdate = (start + eqUpdateInterval - 1) / eqUpdateInterval * eqUpdateInterval;
    return nextUpdate >= start + count || std::abs (eqAmount - lastEqAmount) < tubeEqMinimumAmount;
}

void HarmonicEngine::applyTubeEqToGroup (ChannelPairState& ch, int count) const noexcept
{
    auto* y = ch.groupOutput;
    if (rumbleMix >= 1.0)
        for (int j = 0; j < count; ++j)
            y[j] = ch.eqRumble.process (y[j]);
    for (int j = 0; j < count; ++j)
        y[j] = ch.eqLowShelf.process (y[j]);
    for (int j = 0; j < count; ++j)
        y[j] = ch.eqHighShelf.process (y[j]);
}

inline void HarmonicEngine::updateShaperControls (ShaperControls& plain, ShaperControls& oversampled) const noexcept
{
    const bool blending = modeFade.active;
    const double share = blending ? modeFade.antiImdShare() : 0.0;
    const auto update = [this, blending, share] (ShaperControls& c)
    {
        c.weights = weights;
        c.gainCompensation = gainCompensation;
        c.mix = mix;
        if (blending)
            c.antiImdShare = share;
    };

    // The path not in use needs no update until a switch begins.
    const bool switching = oversamplingFade.active;
    if (switching || ! oversampledPath)
        update (plain);
    if (switching || oversampledPath)
        update (oversampled);
}

inline Double2 HarmonicEngine::runPlain (ChannelPairState& ch, Double2 x, const ShaperControls& c,
                                         Double2 (&parts)[5]) const noexcept
{
    return kernels->runPlain (ch.gen1x, x, c, parts);
}

inline Double2 HarmonicEngine::runOversampled (ChannelPairState& ch, Double2 x, const ShaperControls& c,
                                               Double2 (&parts)[5]) const noexcept
{
    return kernels->runOversampled (ch.oversampler, ch.gen4x, x, c, parts);
}

Double2 HarmonicEngine::runBothPaths (ChannelPairState& ch, Double2 x, const ShaperControls& plainControls,
                                      const ShaperControls& oversampledControls, Double2 (&parts)[5]) const noexcept
{
    const auto step = oversamplingFade.step();
    if (oversamplingFade.position == 0)
        ch.plainInput.fill (x);
    ch.plainInput.push (x);

    Double2 plainParts[5];
    const Double2 plain = runPlain (ch, ch.plainInput.read (step.plainDelay), plainControls, plainParts);
    if (! step.runOversampled)
    {
        for (int k = 0; k < 5; ++k)
            parts[k] = plainParts[k];
        return plain;
    }

    const Double2 oversampled = runOversampled (ch, x, oversampledControls, parts);
    const double w = step.oversampledShare;
    for (int k = 0; k < 5; ++k)
        parts[k] = plainParts[k] + (parts[k] - plainParts[k]) * w;
    return plain + (oversampled - plain) * w;
}

inline Double2 HarmonicEngine::harmonicStage (ChannelPairState& ch, Double2 x, const ShaperControls& plain,
                                              const ShaperControls& oversampled, Double2 (&parts)[5]) const noexcept
{
    if (oversamplingFade.active)
        return runBothPaths (ch, x, plain, oversampled, parts);
    if (oversampledPath)
        return runOversampled (ch, x, oversampled, parts);
    return runPlain (ch, x, plain, parts);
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
        snapToTargets (t, p);
        snapSmoothers = false;
    }
    beginTransitions (p);

    const bool analysisActive = analysis != nullptr
                                && std::all_of (analysis, analysis + 5, [] (const float* a) { return a != nullptr; });

    // One set of controls per rate. The mode share is set here for the whole
    // block; a mode fade sets it sample by sample and ends on exactly 0 or 1.
    ShaperControls plainControls, oversampledControls;
    plainControls.envCoeff = envCoeff1x;
    plainControls.silkCoeff = silkCoeff1x;
    oversampledControls.envCoeff = envCoeff4x;
    oversampledControls.silkCoeff = silkCoeff4x;
    plainControls.antiImdShare = oversampledControls.antiImdShare = antiImdPath ? 1.0 : 0.0;

    for (int i = 0; i < numSamples;)
    {
        // At the host rate with no switch fading, the harmonic stage takes a
        // few samples at once; the wide kernels run them side by side.
        if (! oversampledPath && ! oversamplingFade.active && ! modeFade.active)
        {
            const int count = std::min (samplesPerGroup, numSamples - i);
            processGroup (io, active, i, count, t, plainControls, oversampledControls,
                          analysisActive ? analysis : nullptr);
            i += count;
            continue;
        }

        stepSmoothers (t);
        groupControlsHeld = false;
        if (i % eqUpdateInterval == 0)
            updateTubeEq (eqAmount, true);
        const bool eqOn = stepTubeEq (eqAmount);
        updateShaperControls (plainControls, oversampledControls);
        dryCrossfade.advance (t.mix, mix);
        const bool dryHeard = ! dryCrossfade.isSilent();

        double sums[5] = {};
        for (int first = 0; first < active; first += 2)
        {
            auto& ch = channelPairs[static_cast<size_t> (first / 2)];
            const bool paired = first + 1 < active;

            Double2 parts[5];
            const Double2 x = readPair (io, first, paired, i);
            ch.dryInput.push (x);
            Double2 y = harmonicStage (ch, x, plainControls, oversampledControls, parts);
            if (eqOn)
                y = applyTubeEq (ch, y);
            if (dryHeard)
                y = dryCrossfade.blend (y, delayedDry (ch));
            writePair (io, first, paired, i, y * gain);

            if (analysisActive)
                addParts (sums, parts, paired);
        }

        if (analysisActive)
            for (int k = 0; k < 5; ++k)
                analysis[k][i] = static_cast<float> (sums[k] * gain / active);

        advanceTransitions();
        ++i;
    }
}

void HarmonicEngine::processGroup (float* const* io, int active, int start, int count, const BlockTargets& t,
                                   ShaperControls& plainControls, ShaperControls& oversampledControls,
                                   float* const* analysis) noexcept
{
    // With the smoothers settled every sample of the group has the same
    // controls, and the tube EQ runs filter by filter when nothing in it moves.
    const bool steady = smoothersSettledOn (t);
    double groupEqAmounts[samplesPerGroup], groupGains[samplesPerGroup];
    if (! steady || ! groupControlsHeld)
    {
        for (int j = 0; j < count; ++j)
        {
            if (! steady)
                stepSmoothers (t);
            updateShaperControls (plainControls, oversampledControls);
            groupControls[j] = plainControls;
            groupEqAmounts[j] = eqAmount;
            groupGains[j] = gain;
        }
        groupControlsHeld = steady && count == samplesPerGroup;
    }
    else
    {
        std::fill (groupEqAmounts, groupEqAmounts + count, eqAmount);
        std::fill (groupGains, groupGains + count, gain);
    }

    const bool fullGroup = count == samplesPerGroup;
    for (int first = 0; first < active; first += 2)
    {
        auto& ch = channelPairs[static_cast<size_t> (first / 2)];
        const bool paired = first + 1 < active;
        auto& x = ch.groupInput;
        if (fullGroup && paired)
            readPairGroup (io, first, start, x);
        else
            for (int j = 0; j < count; ++j)
                x[j] = readPair (io, first, paired, start + j);
        for (int j = 0; j < count; ++j)
            ch.dryInput.push (x[j]);
        kernels->runPlainSamples (ch.gen1x, x, groupControls, count, ch.groupOutput, ch.groupParts);
    }

    // At the host rate with no switch fading, the processed signal has no
    // delay, so the dry signal is the group's input itself.
    const bool dryOnly = dryCrossfade.dryOnlyNext (t.mix, mix);
    if (steady && tubeEqSteadyOver (start, count) && (dryOnly || dryCrossfade.processedOnlyNext (t.mix, mix)))
    {
        const bool eqOn = eqRunning;
        const Double2 g = gain;
        for (int first = 0; first < active; first += 2)
        {
            auto& ch = channelPairs[static_cast<size_t> (first / 2)];
            const bool paired = first + 1 < active;
            if (eqOn)
                applyTubeEqToGroup (ch, count);
            const auto& heard = dryOnly ? ch.groupInput : ch.groupOutput;
            Double2 y[samplesPerGroup];
            for (int j = 0; j < count; ++j)
                y[j] = heard[j] * g;
            if (fullGroup && paired)
                writePairGroup (io, first, start, y);
            else
                for (int j = 0; j < count; ++j)
                    writePair (io, first, paired, start + j, y[j]);
        }

        if (analysis != nullptr)
        {
            for (int j = 0; j < count; ++j)
            {
                double sums[5] = {};
                for (int first = 0; first < active; first += 2)
                    addParts (sums, channelPairs[static_cast<size_t> (first / 2)].groupParts[j], first + 1 < active);
                for (int k = 0; k < 5; ++k)
                    analysis[k][start + j] = static_cast<float> (sums[k] * gain / active);
            }
        }
        return;
    }

    // The tube EQ steps sample by sample as it would have without the group.
    for (int j = 0; j < count; ++j)
    {
        const int i = start + j;
        if (i % eqUpdateInterval == 0)
            updateTubeEq (groupEqAmounts[j], true);
        const bool eqOn = stepTubeEq (groupEqAmounts[j]);
        dryCrossfade.advance (t.mix, groupControls[j].mix);
        const bool dryHeard = ! dryCrossfade.isSilent();

        double sums[5] = {};
        for (int first = 0; first < active; first += 2)
        {
            auto& ch = channelPairs[static_cast<size_t> (first / 2)];
            const bool paired = first + 1 < active;
            Double2 y = ch.groupOutput[j];
            if (eqOn)
                y = applyTubeEq (ch, y);
            if (dryHeard)
                y = dryCrossfade.blend (y, ch.groupInput[j]);
            writePair (io, first, paired, i, y * groupGains[j]);

            if (analysis != nullptr)
                addParts (sums, ch.groupParts[j], paired);
        }

        if (analysis != nullptr)
            for (int k = 0; k < 5; ++k)
                analysis[k][i] = static_cast<float> (sums[k] * groupGains[j] / active);
    }
}

} // namespace orvalis
