/*
 * Runs audio through a harmonic generator, one sample and one channel at a time in double
 * precision, at the host rate, at four times that rate, or at both during a switch. Engine keeps
 * the parameter glides, fades and equaliser coefficients shared by its channels, while every
 * channel owns its filter memories. For each sample the controls advance first, then each channel
 * is processed and its paths blended, equalised and mixed with the delayed input, and endOfSample
 * moves the fades on. prepare has to come before process, because it creates the channels and
 * designs their filters; setParameters only stores targets that process later glides to.
 */
#include "ScalarReference.h"

#include "FilterDesign.h"
#include "GainStage.h"
#include "HalfbandOversampler.h"
#include "PathTransitions.h"
#include "TubeEq.h"

#include <algorithm>
#include <cmath>

namespace orvalis::reference
{

namespace
{
// Both sizes are deduced separately, so a table of the wrong length stops at the assertion. Only
// the coefficient is written; the section memories stay as they are.
template <std::size_t N, std::size_t M>
void setCoefficients (AllpassSection (&chain)[N], const std::array<double, M>& c)
{
    static_assert (N == M);
    for (std::size_t i = 0; i < N; ++i)
        chain[i].c = c[i];
}

// Each section feeds the next and advances its own memory, so a chain must be run exactly once per
// sample of its own rate.
template <std::size_t N> double run (AllpassSection (&chain)[N], double v)
{
    for (auto& s : chain)
        v = s.process (v);
    return v;
}

// Copies the coefficients without the filter memory, so that a shelf can be retuned while sound is
// running through it.
void copyCoefficients (Biquad& target, const Biquad& source)
{
    target.b0 = source.b0;
    target.b1 = source.b1;
    target.b2 = source.b2;
    target.a1 = source.a1;
    target.a2 = source.a2;
}

// The negated comparison also catches NaN, which fails every comparison and therefore ends up at
// the lower limit.
double clampTo (float v, float lo, float hi) { return ! (v >= lo) ? lo : (v > hi ? hi : v); }

// One band's harmonics for one sample, already weighted and scaled, so that several bands can
// simply be added.
struct Sums
{
    double h2, h3, h4, h5;
};

// Two one-pole smoothers in a row follow the mean square. Twice that, under the root, is the peak
// of a sine: amplitude 0.5 has mean square 0.125, giving e = 0.5. Dividing by e brings the input
// to about -1 to 1 for the polynomials, and amp puts the level back afterwards. A is the envelope
// of the full signal and must be above zero, which processSample ensures with its floor.
Sums generate (BandGenerator& b, double x, double A, double c, const HarmonicWeights& w)
{
    b.env1 = b.env1 + (x * x - b.env1) * c;
    b.env2 = b.env2 + (b.env1 - b.env2) * c;
    double e = std::sqrt (2.0 * std::max (b.env2, 0.0));
    // The floor keeps the division below defined in silence, when the envelope has decayed to
    // zero.
    e = std::max (e, 1e-6);
    double u = x / e;
    // Fades out a band that is weak beside the full signal. From a quarter of A upward bw is 1; at
    // e = A / 8 it is 0.5, and squared it leaves a quarter of the harmonics.
    const double bw = std::min (4.0 * e / A, 1.0);
    const double amp = e * (e / (e + 0.0001)) * (bw * bw);
    // On an attack the envelope lags and u overshoots. Above 0.992 it is bent smoothly toward a
    // ceiling of 0.992 + 0.06 = 1.052, so u = 2 yields practically 1.052, and the polynomials
    // never see large arguments.
    if (std::abs (u) > 0.992)
    {
        const double v = 0.992 + 0.06 * std::tanh ((std::abs (u) - 0.992) / 0.06);
        u = u < 0.0 ? -v : v;
    }
    const double raw2 = w.w2 > 1e-7 ? chebyshevP2 (u) * w.w2 * amp : 0.0;
    const double raw4 = w.w4 > 1e-7 ? chebyshevP4 (u) * w.w4 * amp : 0.0;

    Sums h;
    const double r2 = b.dcPole2;
    // DC blocker for the even orders. The factor (r + 1) / 2 gives unity gain at the top of the
    // spectrum. It runs even when the weight is off and raw2 is 0, so its memory decays instead of
    // freezing.
    h.h2 = (raw2 - b.dcIn2) * ((r2 + 1.0) * 0.5) + r2 * b.dcOut2;
    b.dcIn2 = raw2;
    b.dcOut2 = h.h2;
    h.h3 = w.w3 > 1e-7 ? chebyshevP3 (u) * w.w3 * amp : 0.0;
    const double r4 = b.dcPole4;
    h.h4 = (raw4 - b.dcIn4) * ((r4 + 1.0) * 0.5) + r4 * b.dcOut4;
    b.dcIn4 = raw4;
    b.dcOut4 = h.h4;
    h.h5 = w.w5 > 1e-7 ? chebyshevP5 (u) * w.w5 * amp : 0.0;
    return h;
}
} // namespace

// Upward and downward chains use the same tables. The five-section chains work between 1x and 2x,
// the two-section chains between 2x and 4x.
Oversampler::Oversampler()
{
    setCoefficients (up1a, halfbandStage1CoefficientsA);
    setCoefficients (up1b, halfbandStage1CoefficientsB);
    setCoefficients (down1a, halfbandStage1CoefficientsA);
    setCoefficients (down1b, halfbandStage1CoefficientsB);
    setCoefficients (up2a, halfbandStage2CoefficientsA);
    setCoefficients (up2b, halfbandStage2CoefficientsB);
    setCoefficients (down2a, halfbandStage2CoefficientsA);
    setCoefficients (down2b, halfbandStage2CoefficientsB);
}

// a and b are two successive samples at twice the rate. Each passes through both second-stage
// branches, so out is in time order. The shared chains must see a before b, since their memories
// carry over.
void Oversampler::interpolate (double x, double (&out)[4])
{
    const double a = run (up1a, x);
    const double b = run (up1b, x);
    out[0] = run (up2a, a);
    out[1] = run (up2b, a);
    out[2] = run (up2a, b);
    out[3] = run (up2b, b);
}

// Mirrors interpolate: each pair of samples is split over the two branches, the later one into the
// A chain and the earlier into the B chain, and the halves are averaged. The pair r[0], r[1] must
// go first to keep the chain memories in time order.
double Oversampler::decimate (const double (&r)[4])
{
    const double p0 = run (down2a, r[1]);
    const double q0 = run (down2b, r[0]);
    const double first = 0.5 * (p0 + q0);
    const double p1 = run (down2a, r[3]);
    const double q1 = run (down2b, r[2]);
    const double second = 0.5 * (p1 + q1);
    const double p = run (down1a, second);
    const double q = run (down1b, first);
    return 0.5 * (p + q);
}

// rate is the rate at which processSample will be called on this state, so the oversampled state
// needs four times the host rate.
void HarmonicState::design (double rate)
{
    for (auto& b : bands)
        b.dcPole2 = b.dcPole4 = dcBlockerPole (rate, 10.0);
    // With this Q, two equal sections in a row form a fourth-order Linkwitz-Riley slope, which is
    // why each split filter appears twice. The 2800 Hz low pass is a single section that limits
    // what the mid and high bands receive.
    const double q = 0.7071067811865476;
    designLowPass (crossover[0], rate, 180.0, q);
    designLowPass (crossover[1], rate, 180.0, q);
    designHighPass (crossover[2], rate, 180.0, q);
    designHighPass (crossover[3], rate, 180.0, q);
    designLowPass (crossover[4], rate, 2800.0, q);
    designLowPass (crossover[5], rate, 800.0, q);
    designLowPass (crossover[6], rate, 800.0, q);
    designHighPass (crossover[7], rate, 800.0, q);
    designHighPass (crossover[8], rate, 800.0, q);
}

// Leaves the DC blocker poles in place, so the state can be used again without another design
// call.
void HarmonicState::clear()
{
    fullEnv1 = fullEnv2 = 0.0;
    for (auto& b : bands)
        b.dcIn2 = b.dcOut2 = b.dcIn4 = b.dcOut4 = b.env1 = b.env2 = 0.0;
    for (auto& f : crossover)
        f.clear();
    for (double& m : silk)
        m = 0.0;
}

// c and silkCoeff must belong to the rate this state runs at. g is the gain compensation and m the
// mix.
SampleResult processSample (double x, HarmonicState& s, double c, double silkCoeff, const HarmonicWeights& w, double g,
                            double m, double antiImdShare)
{
    // The full-signal envelope and the crossover below run whatever the share is, so both are up
    // to date when a mode fade starts.
    s.fullEnv1 = s.fullEnv1 + (x * x - s.fullEnv1) * c;
    s.fullEnv2 = s.fullEnv2 + (s.fullEnv1 - s.fullEnv2) * c;
    const double A = std::max (std::sqrt (2.0 * std::max (s.fullEnv2, 0.0)), 1e-6);

    auto* f = s.crossover;
    const double low = f[1].process (f[0].process (x));
    const double top = f[4].process (f[3].process (f[2].process (x)));
    const double mid = f[6].process (f[5].process (top));
    const double high = f[8].process (f[7].process (top));

    double full[4] {};
    // At a share of exactly 1 the full-band generator is skipped, and its memory stands still
    // until seedBands fills it again.
    if (antiImdShare < 1.0)
    {
        const auto y = generate (s.bands[0], x, A, c, w);
        full[0] = y.h2;
        full[1] = y.h3;
        full[2] = y.h4;
        full[3] = y.h5;
    }

    double H[4];
    if (antiImdShare > 0.0)
    {
        const auto l = generate (s.bands[1], low, A, c, w);
        const auto mi = generate (s.bands[2], mid, A, c, w);
        const auto hi = generate (s.bands[3], high, A, c, w);
        const double sums[4] = { l.h2 + mi.h2 + hi.h2, l.h3 + mi.h3 + hi.h3, l.h4 + mi.h4 + hi.h4,
                                 l.h5 + mi.h5 + hi.h5 };
        for (int k = 0; k < 4; ++k)
        {
            s.silk[k] = s.silk[k] + (sums[k] - s.silk[k]) * silkCoeff;
            H[k] = antiImdShare >= 1.0 ? s.silk[k] : full[k] + (s.silk[k] - full[k]) * antiImdShare;
        }
    }
    else
    {
        // The full-band sound is heard unsmoothed, but silk still follows it, so a fade toward the
        // split bands starts from the current harmonics and not from zero.
        for (int k = 0; k < 4; ++k)
        {
            s.silk[k] = s.silk[k] + (full[k] - s.silk[k]) * silkCoeff;
            H[k] = full[k];
        }
    }

    SampleResult r;
    // With m = 0 the bracket drops out and the input passes unchanged.
    r.output = (softLimit ((H[0] + H[1] + H[2] + H[3] + x) * g) - x) * m + x;
    // The parts split the same formula without the limiter, so they add up to the output only
    // where softLimit leaves its argument unchanged. With m = 0.5 and g = 0.8 the fundamental is
    // 0.9 x and each harmonic 0.4 H.
    r.parts[0] = (1.0 - m + g * m) * x;
    for (int k = 0; k < 4; ++k)
        r.parts[k + 1] = g * m * H[k];
    return r;
}

namespace
{
// The states a path switch carries over; the crossover starts clear.
void carryOver (HarmonicState& to, const HarmonicState& from)
{
    to.fullEnv1 = from.fullEnv1;
    to.fullEnv2 = from.fullEnv2;
    // Envelopes and harmonic levels mean the same at either rate and can be copied. The DC blocker
    // poles depend on the rate and must stay those of the target.
    for (int k = 0; k < 4; ++k)
    {
        auto& b = to.bands[k];
        const auto& o = from.bands[k];
        b.dcIn2 = o.dcIn2;
        b.dcOut2 = o.dcOut2;
        b.dcIn4 = o.dcIn4;
        b.dcOut4 = o.dcOut4;
        b.env1 = o.env1;
        b.env2 = o.env2;
        to.silk[k] = from.silk[k];
    }
    for (auto& f : to.crossover)
        f.clear();
}

// The poles are kept; only the running memory goes.
void clearBand (BandGenerator& b) { b.dcIn2 = b.dcOut2 = b.dcIn4 = b.dcOut4 = b.env1 = b.env2 = 0.0; }

// Prepares the generators that a mode fade is about to bring in, while the outgoing ones keep
// running untouched.
void seedBands (HarmonicState& s, bool antiImd)
{
    if (antiImd)
    {
        // Starting from the full-signal envelope avoids dividing the first samples by the tiny
        // floor in generate.
        for (int k = 1; k < 4; ++k)
        {
            clearBand (s.bands[k]);
            s.bands[k].env1 = s.fullEnv1;
            s.bands[k].env2 = s.fullEnv2;
        }
        return;
    }
    auto& b = s.bands[0];
    clearBand (b);
    b.env1 = s.fullEnv1;
    b.env2 = s.fullEnv2;
    // The blockers are linear and share one pole, so the sum of the three memories is the memory
    // of one blocker fed with the summed bands.
    for (int k = 1; k < 4; ++k)
    {
        b.dcIn2 += s.bands[k].dcIn2;
        b.dcOut2 += s.bands[k].dcOut2;
        b.dcIn4 += s.bands[k].dcIn4;
        b.dcOut4 += s.bands[k].dcOut4;
    }
}

// Four-point Lagrange read of a newest-first history at a delay of 0 to 5.
double readDelayed (const double (&h)[8], double delay)
{
    // Chooses four neighbours around the delay and stays inside the array. A delay of 2.5 gives
    // first = 1 and t = 1.5, reading h[1] to h[4]; a delay of 5 gives first = 4 and t = 1, which
    // is h[5] exactly.
    const int first = std::clamp (static_cast<int> (delay) - 1, 0, 4);
    const double t = delay - first;
    return h[first] * (-(t - 1.0) * (t - 2.0) * (t - 3.0) / 6.0) + h[first + 1] * (t * (t - 2.0) * (t - 3.0) * 0.5)
           + h[first + 2] * (-t * (t - 1.0) * (t - 3.0) * 0.5) + h[first + 3] * (t * (t - 1.0) * (t - 2.0) / 6.0);
}
} // namespace

// Discards all channel memory, and has the next process call jump to the targets instead of
// gliding.
void Engine::prepare (double rate, int channelCount)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    channels.assign (static_cast<std::size_t> (std::max (1, channelCount)), Channel {});
    // Time constant of 15 ms: 720 samples at 48000 Hz, or a coefficient of about 0.0014.
    smoothCoeff = 1.0 - std::exp (-1.0 / (sampleRate * 0.015));
    env1x = 1.0 - std::exp (-1.0 / (sampleRate * 0.065));
    // The oversampled path updates its envelope four times per host sample, so the coefficient is
    // computed for that rate to keep the same 65 ms.
    env4x = 1.0 - std::exp (-1.0 / (4.0 * sampleRate * 0.065));
    silk1x = onePoleCoefficient (sampleRate, 4200.0);
    silk4x = onePoleCoefficient (4.0 * sampleRate, 4200.0);
    fadeLength = std::max (1, static_cast<int> (std::lround (sampleRate * 0.010)));
    dryStep = 1.0 / std::max (1.0, std::round (sampleRate * 0.02));
    for (auto& ch : channels)
    {
        ch.gen1x.design (sampleRate);
        ch.gen4x.design (4.0 * sampleRate);
        designHighPass (ch.eqRumble, sampleRate, 20.0, 0.7071067811865476);
    }
    // No amount from 0 to 1 is within the redesign threshold of -1, so the next updateTubeEq call
    // designs the shelves for the new rate.
    lastEqAmount = -1.0;
    snap = true;
    const double mixTarget = targets.bypassed ? 0.0 : static_cast<double> (targets.mix);
    updateTubeEq (targets.tubeEq && ! targets.bypassed ? targets.warmth * mixTarget : 0.0, false);
}

// Takes effect at the next process call. NaN becomes the lower limit, which for the output gain is
// -12 dB.
void Engine::setParameters (const EngineParameters& p)
{
    targets = p;
    for (float* v :
         { &targets.drive, &targets.h2, &targets.h3, &targets.h4, &targets.h5, &targets.mix, &targets.warmth })
        *v = static_cast<float> (clampTo (*v, 0.0f, 1.0f));
    targets.outputGainDb = static_cast<float> (clampTo (targets.outputGainDb, -12.0f, 12.0f));
}

void Engine::updateTubeEq (double amount, bool glide)
{
    // Tiny changes are ignored. The comparison is with the last designed amount, so a slow drift
    // still adds up to a redesign.
    if (std::abs (amount - lastEqAmount) < 1e-4)
        return;
    lastEqAmount = amount;
    const auto d = designTubeEq (sampleRate, amount);
    lowShelfTarget = d.lowShelf;
    highShelfTarget = d.highShelf;
    if (glide)
    {
        // Reached in 16 equal steps from where the coefficients are now.
        glideStartLow = lowShelf;
        glideStartHigh = highShelf;
        shelfGlideLeft = 16;
        return;
    }
    lowShelf = lowShelfTarget;
    highShelf = highShelfTarget;
    shelfGlideLeft = 0;
    for (auto& ch : channels)
    {
        copyCoefficients (ch.eqLowShelf, lowShelf);
        copyCoefficients (ch.eqHighShelf, highShelf);
    }
}

// Runs once per process call. A change requested during a fade waits, and the first call after
// that fade compares the settled path with the target again.
void Engine::startSwitches()
{
    const auto& p = targets;
    if (osFade < 0 && p.oversample4x != on4x)
    {
        osFade = 0;
        osToward4x = p.oversample4x;
        for (auto& ch : channels)
            carryOver (osToward4x ? ch.gen4x : ch.gen1x, osToward4x ? ch.gen1x : ch.gen4x);
    }
    if (modeFade < 0 && p.antiImd != onAntiImd)
    {
        modeFade = 0;
        modeTowardAntiImd = p.antiImd;
        // Both rates are seeded, because an oversampling switch may have both paths running during
        // the mode fade.
        for (auto& ch : channels)
        {
            seedBands (ch.gen1x, modeTowardAntiImd);
            seedBands (ch.gen4x, modeTowardAntiImd);
        }
    }
}

// Called once after all channels are done, so they all see the same fade position.
void Engine::endOfSample()
{
    if (osFade >= 0)
    {
        ++osFade;
        // From here the 4x path is no longer run while the last stage takes the delay back out, so
        // it can be reset for its next use.
        if (! osToward4x && osFade == 2 * fadeLength)
        {
            for (auto& ch : channels)
            {
                ch.os = Oversampler();
                ch.gen4x.clear();
            }
        }
        // Going to 4x takes two stages, leaving it takes three: 960 and 1440 samples at 48000 Hz.
        if (osFade == (osToward4x ? 2 : 3) * fadeLength)
        {
            osFade = -1;
            on4x = osToward4x;
            for (auto& ch : channels)
            {
                std::fill (std::begin (ch.history), std::end (ch.history), 0.0);
                if (on4x)
                    ch.gen1x.clear();
            }
        }
    }
    if (modeFade >= 0 && ++modeFade == fadeLength)
    {
        modeFade = -1;
        onAntiImd = modeTowardAntiImd;
        for (auto& ch : channels)
        {
            // Clears the generators that just went silent, at both rates; the envelopes and silk
            // go on for the mode now settled.
            for (auto* g : { &ch.gen1x, &ch.gen4x })
            {
                if (onAntiImd)
                    clearBand (g->bands[0]);
                else
                    for (int k = 1; k < 4; ++k)
                        clearBand (g->bands[k]);
            }
        }
    }
}

void Engine::process (float* const* io, int channelCount, int numSamples, float* const* analysis)
{
    // Returns before any state changes, so a pending snap survives an empty call.
    if (io == nullptr || channelCount <= 0 || numSamples <= 0)
        return;
    // Channels beyond those prepared are left untouched in the buffer.
    const int active = std::min (static_cast<int> (channels.size()), channelCount);

    const auto& p = targets;
    const auto w = harmonicWeights (p.drive, p.h2, p.h3, p.h4, p.h5);
    const double gcTarget = p.autoGain ? autoGainFactor (w.w2, w.w3, w.w4, w.w5) : 1.0;
    const double gainTarget = p.bypassed ? 1.0 : std::pow (10.0, p.outputGainDb * 0.05);
    const double mixTarget = p.bypassed ? 0.0 : static_cast<double> (p.mix);
    const double eqTarget = p.tubeEq && ! p.bypassed ? p.warmth * mixTarget : 0.0;
    // The first block after prepare starts at the targets, with no glide and no fade from the
    // member defaults.
    if (snap)
    {
        weights = w;
        mix = mixTarget;
        gain = gainTarget;
        gainCompensation = gcTarget;
        eqAmount = eqTarget;
        rumbleMix = eqAmount > 0.05 ? 1.0 : 0.0;
        on4x = p.oversample4x;
        onAntiImd = p.antiImd;
        osFade = modeFade = -1;
        updateTubeEq (eqAmount, false);
        dryAmount = mixTarget == 0.0 ? 1.0 : 0.0;
        snap = false;
    }
    startSwitches();
    // Analysis needs all five series; with one missing, none is written.
    const bool analysisOn = analysis != nullptr && analysis[0] && analysis[1] && analysis[2] && analysis[3]
                            && analysis[4];

    for (int i = 0; i < numSamples; ++i)
    {
        weights.w2 += (w.w2 - weights.w2) * smoothCoeff;
        weights.w3 += (w.w3 - weights.w3) * smoothCoeff;
        weights.w4 += (w.w4 - weights.w4) * smoothCoeff;
        weights.w5 += (w.w5 - weights.w5) * smoothCoeff;
        mix += (mixTarget - mix) * smoothCoeff;
        gain += (gainTarget - gain) * smoothCoeff;
        gainCompensation += (gcTarget - gainCompensation) * smoothCoeff;
        eqAmount += (eqTarget - eqAmount) * smoothCoeff;
        // The counter restarts with each block, so short blocks can begin a new glide before the
        // last has finished. That works because a glide starts from the current coefficients.
        if (i % 16 == 0)
            updateTubeEq (eqAmount, true);

        if (shelfGlideLeft > 0)
        {
            // Counting down first makes the first step 1/16. The last step takes the target
            // itself, free of rounding.
            --shelfGlideLeft;
            const double k = (16 - shelfGlideLeft) / 16.0;
            const auto between = [k] (const Biquad& a, const Biquad& b)
            {
                Biquad q;
                q.b0 = a.b0 + (b.b0 - a.b0) * k;
                q.b1 = a.b1 + (b.b1 - a.b1) * k;
                q.b2 = a.b2 + (b.b2 - a.b2) * k;
                q.a1 = a.a1 + (b.a1 - a.a1) * k;
                q.a2 = a.a2 + (b.a2 - a.a2) * k;
                return q;
            };
            lowShelf = shelfGlideLeft == 0 ? lowShelfTarget : between (glideStartLow, lowShelfTarget);
            highShelf = shelfGlideLeft == 0 ? highShelfTarget : between (glideStartHigh, highShelfTarget);
            for (auto& ch : channels)
            {
                copyCoefficients (ch.eqLowShelf, lowShelf);
                copyCoefficients (ch.eqHighShelf, highShelf);
            }
        }

        const double rumbleTarget = eqAmount > 0.05 ? 1.0 : 0.0;
        if (rumbleMix != rumbleTarget)
        {
            rumbleMix += (rumbleTarget - rumbleMix) * smoothCoeff;
            // The glide only approaches its target, so it is set there once close enough. Reaching
            // exactly 0 is what allows the filter to be cleared and eqOn to turn off.
            if (std::abs (rumbleMix - rumbleTarget) < 1e-6)
            {
                rumbleMix = rumbleTarget;
                if (rumbleMix == 0.0)
                    for (auto& ch : channels)
                        ch.eqRumble.clear();
            }
        }
        const bool eqOn = eqAmount > 1e-4 || rumbleMix > 0.0;
        // Once bypassed the filters no longer run, so old memory would otherwise sound when the
        // equaliser comes back.
        if (eqWasOn && ! eqOn)
        {
            for (auto& ch : channels)
            {
                ch.eqRumble.clear();
                ch.eqLowShelf.clear();
                ch.eqHighShelf.clear();
            }
        }
        eqWasOn = eqOn;

        // Toward the delayed input once the mix has glided 60 dB down to 0.
        if (mixTarget == 0.0 && mix <= 1e-3)
            dryAmount = std::min (1.0, dryAmount + dryStep);
        else
            dryAmount = std::max (0.0, dryAmount - dryStep);

        // The fade position runs from 1 / fadeLength on the first sample to exactly 1 on the last.
        const double share = modeFade < 0 ? (onAntiImd ? 1.0 : 0.0)
                                          : (modeTowardAntiImd ? raisedCosine ((modeFade + 1.0) / fadeLength)
                                                               : 1.0 - raisedCosine ((modeFade + 1.0) / fadeLength));

        // Where an oversampling switch stands: which paths run, how the
        // host-rate path is delayed and how much of the 4x path is heard.
        bool run1x = ! on4x, run4x = on4x;
        double delay = 0.0, share4x = on4x ? 1.0 : 0.0;
        if (osFade >= 0)
        {
            // With fadeLength 480 and osFade 700 this is stage 1, and u is taken at 221 / 480.
            const int stage = osFade / fadeLength;
            const double u = raisedCosine (static_cast<double> (osFade - stage * fadeLength + 1) / fadeLength);
            run1x = true;
            // The host-rate path first slides to a delay of 5 samples while the 4x path warms up
            // unheard. Only then are the two crossfaded, so that they are lined up in time.
            if (osToward4x)
            {
                run4x = true;
                delay = stage == 0 ? 5.0 * u : 5.0;
                share4x = stage == 0 ? 0.0 : u;
            }
            else
            {
                // The same in reverse: hold the delay while the 4x path is still heard, crossfade,
                // then slide the delay back to 0.
                run4x = stage < 2;
                delay = stage < 2 ? 5.0 : 5.0 * (1.0 - u);
                share4x = stage == 0 ? 1.0 : (stage == 1 ? 1.0 - u : 0.0);
            }
        }

        double sums[5] = {};
        for (int j = 0; j < active; ++j)
        {
            auto& ch = channels[static_cast<std::size_t> (j)];
            // Written so that NaN fails the test too. One such value would otherwise stay in the
            // recursive filters and envelopes.
            double x = io[j][i];
            if (! (std::abs (x) <= largestValidInput))
                x = 0.0;
            // The ranges overlap and move toward higher indices, so the copy has to run from the
            // back.
            std::copy_backward (std::begin (ch.dryHistory), std::end (ch.dryHistory) - 1, std::end (ch.dryHistory));
            ch.dryHistory[0] = x;

            double plain = 0.0, plainParts[5] = {};
            if (run1x)
            {
                double in = x;
                if (osFade >= 0)
                {
                    // Filling the history with the first sample keeps the delayed read from
                    // picking up zeros.
                    if (osFade == 0)
                        std::fill (std::begin (ch.history), std::end (ch.history), x);
                    std::copy_backward (std::begin (ch.history), std::end (ch.history) - 1, std::end (ch.history));
                    ch.history[0] = x;
                    in = readDelayed (ch.history, delay);
                }
                const auto r = processSample (in, ch.gen1x, env1x, silk1x, weights, gainCompensation, mix, share);
                plain = r.output;
                for (int q = 0; q < 5; ++q)
                    plainParts[q] = r.parts[q];
            }

            double over = 0.0, overParts[5] = {};
            if (run4x)
            {
                double up[4], down[4];
                ch.os.interpolate (x, up);
                for (int k = 0; k < 4; ++k)
                {
                    const auto r = processSample (up[k], ch.gen4x, env4x, silk4x, weights, gainCompensation, mix,
                                                  share);
                    down[k] = r.output;
                    for (int q = 0; q < 5; ++q)
                        overParts[q] += r.parts[q];
                }
                over = ch.os.decimate (down);
                // The parts are plain averages of the four oversampled values; unlike the output
                // they skip the decimator.
                for (double& v : overParts)
                    v *= 0.25;
            }

            double y;
            double parts[5];
            if (! run1x || ! run4x)
            {
                y = run4x ? over : plain;
                for (int q = 0; q < 5; ++q)
                    parts[q] = run4x ? overParts[q] : plainParts[q];
            }
            else
            {
                y = plain + (over - plain) * share4x;
                for (int q = 0; q < 5; ++q)
                    parts[q] = plainParts[q] + (overParts[q] - plainParts[q]) * share4x;
            }

            // The equaliser runs at the host rate after the paths are joined, so its memory is
            // unaffected by an oversampling switch.
            if (eqOn)
            {
                if (rumbleMix >= 1.0)
                    y = ch.eqRumble.process (y);
                else if (rumbleMix > 0.0)
                    y = y + (ch.eqRumble.process (y) - y) * rumbleMix;
                y = ch.eqHighShelf.process (ch.eqLowShelf.process (y));
            }
            if (dryAmount > 0.0)
            {
                // The input delayed as far as the processed signal is.
                const double dry = osFade >= 0 ? readDelayed (ch.dryHistory, delay) : ch.dryHistory[on4x ? 5 : 0];
                // At full dry amount the processed value is dropped entirely, though its path
                // keeps running and is ready to fade back in.
                y = dryAmount >= 1.0 ? dry : y + (dry - y) * raisedCosine (dryAmount);
            }
            y *= gain;
            // Decaying tails end in exact zeros.
            io[j][i] = static_cast<float> (std::abs (y) < 1e-20 ? 0.0 : y);
            for (int q = 0; q < 5; ++q)
                sums[q] += parts[q];
        }
        // Averaged over the processed channels. The parts include the output gain but neither the
        // equaliser nor the dry fade.
        if (analysisOn)
            for (int q = 0; q < 5; ++q)
                analysis[q][i] = static_cast<float> (sums[q] * gain / active);

        endOfSample();
    }
}

} // namespace orvalis::reference
