#pragma once

#include "EngineParameters.h"
#include "GainStage.h"
#include "HarmonicPolynomials.h"

namespace orvalis
{

// What the smoothed values glide toward during one block.
struct SmootherTargets
{
    HarmonicWeights weights;
    double mix, gain, gainCompensation, eqAmount;
};

// Power off forces mix 0, gain 1 and no tube EQ.
inline SmootherTargets smootherTargets (const EngineParameters& p) noexcept
{
    SmootherTargets t;
    t.weights = harmonicWeights (p.drive, p.h2, p.h3, p.h4, p.h5);
    t.gainCompensation = p.autoGain ? autoGainFactor (t.weights.w2, t.weights.w3, t.weights.w4, t.weights.w5) : 1.0;
    t.gain = p.bypassed ? 1.0 : decibelsToGain (p.outputGainDb);
    t.mix = p.bypassed ? 0.0 : static_cast<double> (p.mix);
    t.eqAmount = p.tubeEq && ! p.bypassed ? p.warmth * t.mix : 0.0;
    return t;
}

inline double smooth (double current, double target, double coeff) noexcept
{
    return current + (target - current) * coeff;
}

// The eight values that glide with the 15 ms one-pole, stepped once per host
// sample.
class ParameterSmoothers
{
public:
    void prepare (double coefficient) noexcept { coeff = coefficient; }

    void snapTo (const SmootherTargets& t) noexcept
    {
        values = t;
        settled = settledOnBlock = false;
    }

    // The targets of a block: whether the values already rest on them is
    // checked here once, not at every step.
    void beginBlock (const SmootherTargets& t) noexcept
    {
        targets = t;
        settledOnBlock = settled && sameTargets (t, settledTargets);
    }

    // One step toward the block's targets unless the values have settled on them.
    void step() noexcept
    {
        if (settledOnBlock)
            return;
        settled = settledOnBlock = ! advance (targets);
        if (settled)
            settledTargets = targets;
    }

    bool isSettled() const noexcept { return settledOnBlock; }

    const SmootherTargets& current() const noexcept { return values; }

private:
    // A step only sees its target through target - current, which is the same
    // for targets that compare equal, so equal values (even 0 and -0) step alike.
    static bool sameTargets (const SmootherTargets& t, const SmootherTargets& s) noexcept
    {
        return t.weights.w2 == s.weights.w2 && t.weights.w3 == s.weights.w3 && t.weights.w4 == s.weights.w4
               && t.weights.w5 == s.weights.w5 && t.mix == s.mix && t.gain == s.gain
               && t.gainCompensation == s.gainCompensation && t.eqAmount == s.eqAmount;
    }

    // False when the step changed none of the values.
    bool advance (const SmootherTargets& t) noexcept
    {
        const auto before = values;
        auto& v = values;
        v.weights.w2 = smooth (v.weights.w2, t.weights.w2, coeff);
        v.weights.w3 = smooth (v.weights.w3, t.weights.w3, coeff);
        v.weights.w4 = smooth (v.weights.w4, t.weights.w4, coeff);
        v.weights.w5 = smooth (v.weights.w5, t.weights.w5, coeff);
        v.mix = smooth (v.mix, t.mix, coeff);
        v.gain = smooth (v.gain, t.gain, coeff);
        v.gainCompensation = smooth (v.gainCompensation, t.gainCompensation, coeff);
        v.eqAmount = smooth (v.eqAmount, t.eqAmount, coeff);

        // A step never yields -0, so a value equal to its predecessor here
        // holds the same bits as the next step would give.
        const auto& b = before;
        return ! (v.weights.w2 == b.weights.w2 && v.weights.w3 == b.weights.w3 && v.weights.w4 == b.weights.w4
                  && v.weights.w5 == b.weights.w5 && v.mix == b.mix && v.gain == b.gain
                  && v.gainCompensation == b.gainCompensation && v.eqAmount == b.eqAmount);
    }

    // Weights 0; mix, gain and compensation 1; no EQ, until the first snap.
    SmootherTargets values { {}, 1.0, 1.0, 1.0, 0.0 };
    double coeff = 0.01;

    // Set once a step leaves every value where it was: a one-pole stalls on a
    // fixed point (the target or an ulp or two from it), and from there each
    // further step toward the same targets returns its input bit for bit, so
    // the steps are skipped until a target moves.
    bool settled = false;
    SmootherTargets settledTargets {};

    SmootherTargets targets {};
    bool settledOnBlock = false;
};

} // namespace orvalis
