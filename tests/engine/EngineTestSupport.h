#pragma once

#include "EngineParameters.h"
#include "HarmonicEngine.h"
#include "TubePresetTable.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace orvalis::test
{

constexpr double testRate = 48000.0;

// A factory preset by its program number.
inline const TubePreset& presetAt (int index) { return tubePresetTable[static_cast<std::size_t> (index)]; }

// "300B" of "300B - Single-Ended Triode".
inline std::string tubeName (int index)
{
    const std::string name = presetAt (index).name;
    return name.substr (0, name.find (" - "));
}

inline EngineParameters presetParameters (int index, bool antiImd)
{
    auto p = presetAt (index).values;
    p.antiImd = antiImd;
    return p;
}

// Everything that colours the sound switched off: a clean slate that each
// test turns the one control it examines back on.
inline EngineParameters neutralParameters()
{
    EngineParameters p;
    p.drive = 0.0f;
    p.h2 = p.h3 = p.h4 = p.h5 = 0.0f;
    p.mix = 1.0f;
    p.outputGainDb = 0.0f;
    p.warmth = 0.0f;
    p.tubeEq = false;
    p.autoGain = false;
    p.oversample4x = false;
    p.bypassed = false;
    p.antiImd = false;
    return p;
}

inline EngineParameters harmonicOnly (int order, float amount, float drive = 1.0f)
{
    auto p = neutralParameters();
    p.drive = drive;
    float* amounts[] = { &p.h2, &p.h3, &p.h4, &p.h5 };
    *amounts[order - 2] = amount;
    return p;
}

struct Analysis
{
    std::array<std::vector<float>, 5> series; // fundamental, h2, h3, h4, h5
};

// Runs whole signals through an engine in blocks of the given size; the
// signals are replaced by the output.
inline void runBlocks (HarmonicEngine& engine, std::vector<std::vector<float>>& signals, int blockSize,
                       Analysis* analysis = nullptr)
{
    const std::size_t length = signals.front().size();
    if (analysis != nullptr)
        for (auto& s : analysis->series)
            s.assign (length, 0.0f);

    std::vector<float*> pointers (signals.size());
    for (std::size_t start = 0; start < length; start += static_cast<std::size_t> (blockSize))
    {
        const int n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (blockSize), length - start));
        for (std::size_t c = 0; c < signals.size(); ++c)
            pointers[c] = signals[c].data() + start;

        float* series[5];
        if (analysis != nullptr)
            for (std::size_t k = 0; k < 5; ++k)
                series[k] = analysis->series[k].data() + start;

        engine.process (pointers.data(), static_cast<int> (signals.size()), n, analysis != nullptr ? series : nullptr);
    }
}

inline std::vector<float> processMono (const EngineParameters& p, std::vector<float> signal, int blockSize = 512,
                                       Analysis* analysis = nullptr, double rate = testRate)
{
    HarmonicEngine engine;
    engine.setParameters (p);
    engine.prepare (rate, 1);
    std::vector<std::vector<float>> signals { std::move (signal) };
    runBlocks (engine, signals, blockSize, analysis);
    return std::move (signals.front());
}

} // namespace orvalis::test
