#pragma once

#include "EngineParameters.h"
#include "HarmonicEngine.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace orvalis::test
{

constexpr double testRate = 48000.0;

struct PresetRow
{
    const char* name;
    float drive, h2, h3, h4, h5, mix, warmth;
    bool tubeEq;
    double labelledThdPercent;
};

// The seven tube presets with the THD figure their descriptions carry.
inline const PresetRow presets[] = {
    { "300B", 0.38f, 0.85f, 0.06f, 0.05f, 0.00f, 1.00f, 0.35f, true, 4.4 },
    { "EL34", 0.44f, 0.45f, 0.70f, 0.15f, 0.10f, 1.00f, 0.30f, true, 5.2 },
    { "KT88", 0.42f, 0.08f, 0.80f, 0.04f, 0.20f, 1.00f, 0.25f, true, 4.3 },
    { "12AX7", 0.30f, 0.70f, 0.18f, 0.05f, 0.00f, 1.00f, 0.25f, true, 2.3 },
    { "2A3", 0.43f, 1.00f, 0.00f, 0.00f, 0.00f, 1.00f, 0.00f, false, 6.7 },
    { "6L6GC", 0.42f, 0.00f, 1.00f, 0.00f, 0.00f, 1.00f, 0.00f, false, 5.3 },
    { "6SN7GT", 0.24f, 0.40f, 0.35f, 0.05f, 0.05f, 0.90f, 0.15f, true, 0.9 },
};

inline EngineParameters presetParameters (const PresetRow& row, bool antiImd)
{
    EngineParameters p;
    p.drive = row.drive;
    p.h2 = row.h2;
    p.h3 = row.h3;
    p.h4 = row.h4;
    p.h5 = row.h5;
    p.mix = row.mix;
    p.outputGainDb = 0.0f;
    p.warmth = row.warmth;
    p.tubeEq = row.tubeEq;
    p.autoGain = true;
    p.oversample4x = true;
    p.bypassed = false;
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
