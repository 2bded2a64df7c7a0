#pragma once

#include "EngineParameters.h"

#include <array>

namespace orvalis
{

struct TubePreset
{
    const char* name;
    const char* description;
    EngineParameters values;
};

namespace presetRows
{
// What a preset row leaves out keeps its default: no trim, auto-gain and
// oversampling on, and power and Anti-IMD, which presets never change.
constexpr EngineParameters values (float drive, float h2, float h3, float h4, float h5, float mix, float warmth,
                                   bool tubeEq) noexcept
{
    EngineParameters p;
    p.drive = drive;
    p.h2 = h2;
    p.h3 = h3;
    p.h4 = h4;
    p.h5 = h5;
    p.mix = mix;
    p.warmth = warmth;
    p.tubeEq = tubeEq;
    return p;
}
} // namespace presetRows

// The factory presets, one per tube type; the index is the program number.
// The figure in each description is the THD the window's badge estimates for
// the row.
inline constexpr std::array tubePresetTable {
    TubePreset { "300B - Single-Ended Triode", "Single-ended triode stage: silky 2nd-harmonic warmth (~4.4% THD)",
                 presetRows::values (0.38f, 0.85f, 0.06f, 0.05f, 0.0f, 1.0f, 0.35f, true) },
    TubePreset { "EL34 - Single-Ended Pentode", "Single-ended pentode stage: balanced 2nd & 3rd presence (~5.2% THD)",
                 presetRows::values (0.44f, 0.45f, 0.70f, 0.15f, 0.10f, 1.0f, 0.30f, true) },
    TubePreset { "KT88 - Push-Pull Tetrode", "Push-pull beam tetrode stage: tight odd harmonics (~4.3% THD)",
                 presetRows::values (0.42f, 0.08f, 0.80f, 0.04f, 0.20f, 1.0f, 0.25f, true) },
    TubePreset { "12AX7 - Dual-Triode Preamp", "Dual-triode preamp stage: clean audiophile glow (~2.3% THD)",
                 presetRows::values (0.30f, 0.70f, 0.18f, 0.05f, 0.0f, 1.0f, 0.25f, true) },
    TubePreset { "2A3 - Direct-Heated Triode",
                 "Direct-heated triode stage: isolated 2nd-order even harmonic (~6.7% THD)",
                 presetRows::values (0.43f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, false) },
    TubePreset { "6L6GC - Push-Pull Beam Tetrode",
                 "Push-pull beam tetrode stage: isolated 3rd-order odd harmonic (~5.3% THD)",
                 presetRows::values (0.42f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, false) },
    TubePreset { "6SN7GT - Dual-Triode Line Stage", "Dual-triode line stage: ultra-subtle studio cohesion (~0.9% THD)",
                 presetRows::values (0.24f, 0.40f, 0.35f, 0.05f, 0.05f, 0.90f, 0.15f, true) },
};

inline constexpr int numTubePresets = static_cast<int> (tubePresetTable.size());

} // namespace orvalis
