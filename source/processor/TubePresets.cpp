/*
 * Holds the factory presets as one constant table, each entry pairing a display name and a
 * description with a set of engine parameters. A small constexpr helper turns the eight values
 * that a row spells out into those parameters and fixes the rest. Callers share a reference to the
 * one table.
 */
#include "TubePresets.h"

namespace orvalis
{

namespace
{
    // Power and Anti-IMD are never part of a preset: they keep their defaults here.
    constexpr EngineParameters row (float drive, float h2, float h3, float h4, float h5, float mix,
                                     float warmth, bool tubeEq)
    {
        // Default construction comes first, so a field that is not assigned below keeps its engine
        // default.
        EngineParameters p;
        p.drive = drive;
        p.h2 = h2;
        p.h3 = h3;
        p.h4 = h4;
        p.h5 = h5;
        p.mix = mix;
        p.outputGainDb = 0.0f;
        p.warmth = warmth;
        p.tubeEq = tubeEq;
        p.autoGain = true;
        p.oversample4x = true;
        return p;
    }
} // namespace

const std::array<TubePreset, numTubePresets>& getTubePresets()
{
    // Built once, on the first call, and alive until the program ends, so the returned reference
    // stays valid. The numbers run drive, h2 to h5, mix, warmth, tube EQ: the first row has drive
    // 0.38, h2 0.85 and warmth 0.35. A row too many fails to compile.
    static const std::array<TubePreset, numTubePresets> presets {{
        { "300B - Single-Ended Triode",
          "Single-ended triode stage: silky 2nd-harmonic warmth (~4.4% THD)",
          row (0.38f, 0.85f, 0.06f, 0.05f, 0.0f, 1.0f, 0.35f, true) },
        { "EL34 - Single-Ended Pentode",
          "Single-ended pentode stage: balanced 2nd & 3rd presence (~5.2% THD)",
          row (0.44f, 0.45f, 0.70f, 0.15f, 0.10f, 1.0f, 0.30f, true) },
        { "KT88 - Push-Pull Tetrode",
          "Push-pull beam tetrode stage: tight odd harmonics (~4.3% THD)",
          row (0.42f, 0.08f, 0.80f, 0.04f, 0.20f, 1.0f, 0.25f, true) },
        { "12AX7 - Dual-Triode Preamp",
          "Dual-triode preamp stage: clean audiophile glow (~2.3% THD)",
          row (0.30f, 0.70f, 0.18f, 0.05f, 0.0f, 1.0f, 0.25f, true) },
        { "2A3 - Direct-Heated Triode",
          "Direct-heated triode stage: isolated 2nd-order even harmonic (~6.7% THD)",
          row (0.43f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, false) },
        { "6L6GC - Push-Pull Beam Tetrode",
          "Push-pull beam tetrode stage: isolated 3rd-order odd harmonic (~5.3% THD)",
          row (0.42f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, false) },
        { "6SN7GT - Dual-Triode Line Stage",
          "Dual-triode line stage: ultra-subtle studio cohesion (~0.9% THD)",
          row (0.24f, 0.40f, 0.35f, 0.05f, 0.05f, 0.90f, 0.15f, true) },
    }};
    return presets;
}

} // namespace orvalis
