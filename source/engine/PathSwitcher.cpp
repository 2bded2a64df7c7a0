/*
 * Runs the harmonic stage at the host rate or four times oversampled, and crossfades when either
 * the rate or the Anti-IMD mode is switched. Fade state is shared by all pairs, while each pair
 * owns its generators, oversampler and input delay. beginBlock starts fades, run takes each pair
 * through the sample, and only then may advance move the fades on, so that all pairs see the same
 * position. The path in use changes only when its fade ends.
 */
#include "PathSwitcher.h"

#include "FilterDesign.h"
#include "SilkFilter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace orvalis
{

namespace
{
constexpr double envelopeSeconds = 0.065;
} // namespace

void PathSwitcher::prepare (double sampleRate, int numPairs)
{
    pairs.resize (static_cast<size_t> (numPairs));
    // Both rates keep the same time constant: at 48 kHz, 48000 * 0.065 = 3120 samples gives about
    // 0.00032, and the 4x rate about 0.00008.
    envCoeff1x = 1.0 - std::exp (-1.0 / (sampleRate * envelopeSeconds));
    envCoeff4x = 1.0 - std::exp (-1.0 / (4.0 * sampleRate * envelopeSeconds));
    silkCoeff1x = onePoleCoefficient (sampleRate, silkFrequencyHz);
    silkCoeff4x = onePoleCoefficient (4.0 * sampleRate, silkFrequencyHz);
    // At least 1, because fades end on an exact position match after an increment, which a length
    // of 0 would never meet.
    fadeSamples = std::max (1, static_cast<int> (std::lround (sampleRate * pathFadeSeconds)));

    for (auto& s : pairs)
    {
        s.gen1x.design (sampleRate);
        s.gen4x.design (4.0 * sampleRate);
        s.oversampler.clear();
        s.plainInput.clear();
    }
}

// Clears signal memories only; the chosen paths and running fades stay as they are until snapTo.
void PathSwitcher::reset() noexcept
{
    for (auto& s : pairs)
    {
        s.oversampler.clear();
        s.gen1x.clear();
        s.gen4x.clear();
        s.plainInput.clear();
    }
}

void PathSwitcher::snapTo (const EngineParameters& p) noexcept
{
    oversampledPath = p.oversample4x;
    antiImdPath = p.antiImd;
    oversamplingFade.active = false;
    modeFade.active = false;
    controlsCurrent = false;
}

void PathSwitcher::beginBlock (const EngineParameters& p) noexcept
{
    // A request made during a fade is not stored: it still differs from the path in use at a later
    // block, and starts then.
    if (! oversamplingFade.active && p.oversample4x != oversampledPath)
    {
        oversamplingFade = { true, p.oversample4x, 0, fadeSamples };
        for (auto& s : pairs)
        {
            if (p.oversample4x)
                s.gen4x.continueFrom (s.gen1x);
            else
                s.gen1x.continueFrom (s.gen4x);
        }
    }

    if (! modeFade.active && p.antiImd != antiImdPath)
    {
        modeFade = { true, p.antiImd, 0, fadeSamples };
        for (auto& s : pairs)
        {
            // Both rates change mode together, since an oversampling fade may overlap this one.
            for (auto* gen : { &s.gen1x, &s.gen4x })
            {
                if (p.antiImd)
                    gen->beginAntiImd();
                else
                    gen->beginFullBand();
            }
        }
    }

    // The mode share is set here for the whole block; a mode fade sets it
    // sample by sample and ends on exactly 0 or 1.
    if (oversamplingFade.active || modeFade.active)
        controlsCurrent = false;
    plainControls.envCoeff = envCoeff1x;
    plainControls.silkCoeff = silkCoeff1x;
    oversampledControls.envCoeff = envCoeff4x;
    oversampledControls.silkCoeff = silkCoeff4x;
    plainControls.antiImdShare = oversampledControls.antiImdShare = antiImdPath ? 1.0 : 0.0;
}

Double2 PathSwitcher::runBoth (PairState& s, Double2 x, Double2 (&parts)[5]) const noexcept
{
    const auto step = oversamplingFade.step();
    // The first input fills the delay, so delayed reads do not jump from cleared history.
    if (oversamplingFade.position == 0)
        s.plainInput.fill (x);
    s.plainInput.push (x);

    Double2 plainParts[5];
    const Double2 plain = kernels->runPlain (s.gen1x, s.plainInput.read (step.plainDelay), plainControls, plainParts);
    if (! step.runOversampled)
    {
        for (int k = 0; k < 5; ++k)
            parts[k] = plainParts[k];
        return plain;
    }

    const Double2 oversampled = kernels->runOversampled (s.oversampler, s.gen4x, x, oversampledControls, parts);
    const double w = step.oversampledShare;
    // parts already holds the oversampled values here and is blended in place: 1.0 plain and 2.0
    // oversampled at w = 0.25 give 1.25.
    for (int k = 0; k < 5; ++k)
        parts[k] = plainParts[k] + (parts[k] - plainParts[k]) * w;
    return plain + (oversampled - plain) * w;
}

void PathSwitcher::moveFades() noexcept
{
    if (oversamplingFade.active)
    {
        auto& f = oversamplingFade;
        ++f.position;
        // With a stage of 480 samples this happens at position 960. The 4x memories are cleared
        // here, so the end of the fade has only gen1x left to clear, and only when going the other
        // way.
        if (! f.towardOversampled && f.position == 2 * f.stage)
        {
            for (auto& s : pairs)
            {
                s.oversampler.clear();
                s.gen4x.clear();
            }
        }
        if (f.position == f.length())
        {
            f.active = false;
            oversampledPath = f.towardOversampled;
            for (auto& s : pairs)
            {
                s.plainInput.clear();
                if (oversampledPath)
                    s.gen1x.clear();
            }
        }
    }

    // The increment sits behind the active test, so an idle fade's position never moves.
    if (modeFade.active && ++modeFade.position == modeFade.length)
    {
        modeFade.active = false;
        antiImdPath = modeFade.towardAntiImd;
        for (auto& s : pairs)
        {
            for (auto* gen : { &s.gen1x, &s.gen4x })
            {
                if (antiImdPath)
                    gen->clearFullBand();
                else
                    gen->clearAntiImdBands();
            }
        }
    }
}

} // namespace orvalis
