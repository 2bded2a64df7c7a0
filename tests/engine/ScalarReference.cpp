#include "ScalarReference.h"

#include "FilterDesign.h"
#include "GainStage.h"
#include "HalfbandOversampler.h"
#include "TubeEq.h"

#include <algorithm>
#include <cmath>

namespace orvalis::reference
{

namespace
{
template <std::size_t N, std::size_t M>
void setCoefficients (AllpassSection (&chain)[N], const std::array<double, M>& c)
{
    static_assert (N == M);
    for (std::size_t i = 0; i < N; ++i)
        chain[i].c = c[i];
}

template <std::size_t N>
double run (AllpassSection (&chain)[N], double v)
{
    for (auto& s : chain)
        v = s.process (v);
    return v;
}

void copyCoefficients (Biquad& target, const Biquad& source)
{
    target.b0 = source.b0;
    target.b1 = source.b1;
    target.b2 = source.b2;
    target.a1 = source.a1;
    target.a2 = source.a2;
}

double clampTo (float v, float lo, float hi)
{
    return ! (v >= lo) ? lo : (v > hi ? hi : v);
}

struct Sums
{
    double h2, h3, h4, h5;
};

Sums generate (BandGenerator& b, double x, double A, double c, const HarmonicWeights& w)
{
    b.env1 = b.env1 + (x * x - b.env1) * c;
    b.env2 = b.env2 + (b.env1 - b.env2) * c;
    double e = std::sqrt (2.0 * std::max (b.env2, 0.0));
    e = std::max (e, 1e-6);
    double u = x / e;
    const double bw = std::min (4.0 * e / A, 1.0);
    const double amp = e * (e / (e + 0.0001)) * (bw * bw);
    if (std::abs (u) > 0.992)
    {
        const double v = 0.992 + 0.06 * std::tanh ((std::abs (u) - 0.992) / 0.06);
        u = u < 0.0 ? -v : v;
    }
    const double raw2 = w.w2 > 1e-7 ? chebyshevP2 (u) * w.w2 * amp : 0.0;
    const double raw4 = w.w4 > 1e-7 ? chebyshevP4 (u) * w.w4 * amp : 0.0;

    Sums h;
    const double r2 = b.dcPole2;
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

void Oversampler::interpolate (double x, double (&out)[4])
{
    const double a = run (up1a, x);
    const double b = run (up1b, x);
    out[0] = run (up2a, a);
    out[1] = run (up2b, a);
    out[2] = run (up2a, b);
    out[3] = run (up2b, b);
}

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

void HarmonicState::design (double rate)
{
    for (auto& b : bands)
        b.dcPole2 = b.dcPole4 = dcBlockerPole (rate, 10.0);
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

SampleResult processSample (double x, HarmonicState& s, double c, double silkCoeff, const HarmonicWeights& w, double g,
                            double m, bool antiImd)
{
    s.fullEnv1 = s.fullEnv1 + (x * x - s.fullEnv1) * c;
    s.fullEnv2 = s.fullEnv2 + (s.fullEnv1 - s.fullEnv2) * c;
    const double A = std::max (std::sqrt (2.0 * std::max (s.fullEnv2, 0.0)), 1e-6);

    auto* f = s.crossover;
    const double low = f[1].process (f[0].process (x));
    const double top = f[4].process (f[3].process (f[2].process (x)));
    const double mid = f[6].process (f[5].process (top));
    const double high = f[8].process (f[7].process (top));

    double H[4];
    if (antiImd)
    {
        const auto l = generate (s.bands[1], low, A, c, w);
        const auto mi = generate (s.bands[2], mid, A, c, w);
        const auto hi = generate (s.bands[3], high, A, c, w);
        const double sums[4] = { l.h2 + mi.h2 + hi.h2, l.h3 + mi.h3 + hi.h3, l.h4 + mi.h4 + hi.h4, l.h5 + mi.h5 + hi.h5 };
        for (int k = 0; k < 4; ++k)
        {
            s.silk[k] = s.silk[k] + (sums[k] - s.silk[k]) * silkCoeff;
            H[k] = s.silk[k];
        }
    }
    else
    {
        const auto y = generate (s.bands[0], x, A, c, w);
        const double ys[4] = { y.h2, y.h3, y.h4, y.h5 };
        for (int k = 0; k < 4; ++k)
        {
            s.silk[k] = s.silk[k] + (ys[k] - s.silk[k]) * silkCoeff;
            H[k] = ys[k];
        }
    }

    SampleResult r;
    r.output = (softLimit ((H[0] + H[1] + H[2] + H[3] + x) * g) - x) * m + x;
    r.parts[0] = (1.0 - m + g * m) * x;
    for (int k = 0; k < 4; ++k)
        r.parts[k + 1] = g * m * H[k];
    return r;
}

void Engine::prepare (double rate, int channelCount)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    channels.assign (static_cast<std::size_t> (std::max (1, channelCount)), Channel {});
    smoothCoeff = 1.0 - std::exp (-1.0 / (sampleRate * 0.015));
    env1x = 1.0 - std::exp (-1.0 / (sampleRate * 0.065));
    env4x = 1.0 - std::exp (-1.0 / (4.0 * sampleRate * 0.065));
    silk1x = onePoleCoefficient (sampleRate, 4200.0);
    silk4x = onePoleCoefficient (4.0 * sampleRate, 4200.0);
    for (auto& ch : channels)
    {
        ch.gen1x.design (sampleRate);
        ch.gen4x.design (4.0 * sampleRate);
    }
    lastEqAmount = -1.0;
    snap = true;
    const double mixTarget = targets.bypassed ? 0.0 : static_cast<double> (targets.mix);
    updateTubeEq (targets.tubeEq && ! targets.bypassed ? targets.warmth * mixTarget : 0.0);
}

void Engine::setParameters (const EngineParameters& p)
{
    targets = p;
    for (float* v : { &targets.drive, &targets.h2, &targets.h3, &targets.h4, &targets.h5, &targets.mix, &targets.warmth })
        *v = static_cast<float> (clampTo (*v, 0.0f, 1.0f));
    targets.outputGainDb = static_cast<float> (clampTo (targets.outputGainDb, -12.0f, 12.0f));
}

void Engine::updateTubeEq (double amount)
{
    if (std::abs (amount - lastEqAmount) < 1e-4)
        return;
    lastEqAmount = amount;
    const auto d = designTubeEq (sampleRate, amount);
    for (auto& ch : channels)
    {
        copyCoefficients (ch.eqRumble, d.rumble);
        copyCoefficients (ch.eqLowShelf, d.lowShelf);
        copyCoefficients (ch.eqHighShelf, d.highShelf);
    }
}

void Engine::process (float* const* io, int channelCount, int numSamples, float* const* analysis)
{
    if (io == nullptr || channelCount <= 0 || numSamples <= 0)
        return;
    const int active = std::min (static_cast<int> (channels.size()), channelCount);

    const auto& p = targets;
    const auto w = harmonicWeights (p.drive, p.h2, p.h3, p.h4, p.h5);
    const double gcTarget = p.autoGain ? autoGainFactor (w.w2, w.w3, w.w4, w.w5) : 1.0;
    const double gainTarget = p.bypassed ? 1.0 : std::pow (10.0, p.outputGainDb * 0.05);
    const double mixTarget = p.bypassed ? 0.0 : static_cast<double> (p.mix);
    const double eqTarget = p.tubeEq && ! p.bypassed ? p.warmth * mixTarget : 0.0;
    if (snap)
    {
        weights = w;
        mix = mixTarget;
        gain = gainTarget;
        gainCompensation = gcTarget;
        eqAmount = eqTarget;
        snap = false;
    }
    const bool analysisOn = analysis != nullptr && analysis[0] && analysis[1] && analysis[2] && analysis[3] && analysis[4];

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
        if (i % 16 == 0)
            updateTubeEq (eqAmount);
        const bool eqOn = eqAmount > 1e-4;

        double sums[5] = {};
        for (int j = 0; j < active; ++j)
        {
            auto& ch = channels[static_cast<std::size_t> (j)];
            double x = io[j][i];
            if (! std::isfinite (x))
                x = 0.0;

            double y;
            double parts[5] = {};
            if (p.oversample4x)
            {
                double up[4], down[4];
                ch.os.interpolate (x, up);
                for (int k = 0; k < 4; ++k)
                {
                    const auto r = processSample (up[k], ch.gen4x, env4x, silk4x, weights, gainCompensation, mix, p.antiImd);
                    down[k] = r.output;
                    for (int q = 0; q < 5; ++q)
                        parts[q] += r.parts[q];
                }
                y = ch.os.decimate (down);
                for (double& v : parts)
                    v *= 0.25;
            }
            else
            {
                const auto r = processSample (x, ch.gen1x, env1x, silk1x, weights, gainCompensation, mix, p.antiImd);
                y = r.output;
                for (int q = 0; q < 5; ++q)
                    parts[q] = r.parts[q];
            }

            if (eqOn)
                y = ch.eqHighShelf.process (ch.eqLowShelf.process (ch.eqRumble.process (y)));
            y *= gain;
            io[j][i] = static_cast<float> (std::abs (y) < 1e-20 ? 0.0 : y);
            for (int q = 0; q < 5; ++q)
                sums[q] += parts[q];
        }
        if (analysisOn)
            for (int q = 0; q < 5; ++q)
                analysis[q][i] = static_cast<float> (sums[q] * gain / active);
    }
}

} // namespace orvalis::reference
