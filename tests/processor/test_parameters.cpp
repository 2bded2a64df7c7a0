/*
 * Pins down the parameter set that hosts and saved sessions see, and how it reaches the engine
 * snapshot and the displayed text. One table holds the expected order, names, ranges and defaults,
 * and a second ties each parameter ID to the snapshot member it should move. Tests build fresh
 * processors, so a value set in one cannot leak into another. Values cross between two scales
 * throughout: the host side works in 0 to 1, while the tables, the raw parameter values and the
 * snapshot use plain units.
 */
#include "processor/OrvalisAudioProcessor.h"
#include "processor/ParameterIDs.h"
#include "processor/ValueTexts.h"

#include <gtest/gtest.h>

namespace orvalis
{
namespace
{

// One expected parameter, with its range and default in plain units. The row's position in the
// table is the parameter's host index.
struct ParameterRow
{
    const char* id;
    const char* name;
    float start, end, interval, defaultValue;
    bool isSwitch;
};

// Row order is part of the expectation, because the test pairs row i with host parameter i. Moving
// a row here without moving the parameter in the processor fails the test.
const ParameterRow parameterTable[] = {
    { "drive", "Drive", 0.0f, 1.0f, 0.001f, 0.38f, false },
    { "h2", "2nd Harmonic (Even)", 0.0f, 1.0f, 0.001f, 0.85f, false },
    { "h3", "3rd Harmonic (Odd)", 0.0f, 1.0f, 0.001f, 0.06f, false },
    { "h4", "4th Harmonic (Even)", 0.0f, 1.0f, 0.001f, 0.05f, false },
    { "h5", "5th Harmonic (Odd)", 0.0f, 1.0f, 0.001f, 0.0f, false },
    { "mix", "Mix", 0.0f, 1.0f, 0.001f, 1.0f, false },
    { "outputGain", "Output Trim", -12.0f, 12.0f, 0.1f, 0.0f, false },
    { "warmth", "Tube Warmth", 0.0f, 1.0f, 0.001f, 0.35f, false },
    { "tubeEq", "Tube EQ Voicing", 0.0f, 1.0f, 1.0f, 1.0f, true },
    { "autoGain", "Auto-Gain", 0.0f, 1.0f, 1.0f, 1.0f, true },
    { "oversample4x", "4x Oversampling", 0.0f, 1.0f, 1.0f, 1.0f, true },
    { "power", "Power", 0.0f, 1.0f, 1.0f, 1.0f, true },
    { "antiImd", "Anti-IMD", 0.0f, 1.0f, 1.0f, 1.0f, true },
};

TEST (Parameters, IndexOrderNamesRangesAndDefaults)
{
    OrvalisAudioProcessor processor;
    const auto& params = processor.getParameters();
    // The count must be asserted, not just expected, since the loop below indexes the 13-row table
    // by the processor's own parameter count.
    ASSERT_EQ (params.size(), 13);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        // The host list holds base-class pointers. The ID and range are only reachable through
        // RangedAudioParameter.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, row.id);
        // The limit of 100 characters is longer than any name in the table, so nothing is cut off
        // before the comparison.
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getVersionHint(), 1);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_EQ (p->isBoolean(), row.isSwitch);
        // The default is reported on the 0 to 1 scale and must be converted first: 0 dB of trim
        // comes back as 0.5, and -12 + 0.5 * 24 gives 0.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (row.id)->load(), row.defaultValue);
    }
}

TEST (Parameters, FreshSnapshotHoldsTheDefaults)
{
    OrvalisAudioProcessor processor;
    const auto p = processor.getParameterSnapshot();
    EXPECT_FLOAT_EQ (p.drive, 0.38f);
    EXPECT_FLOAT_EQ (p.h2, 0.85f);
    EXPECT_FLOAT_EQ (p.h3, 0.06f);
    EXPECT_FLOAT_EQ (p.h4, 0.05f);
    EXPECT_FLOAT_EQ (p.h5, 0.0f);
    EXPECT_FLOAT_EQ (p.mix, 1.0f);
    EXPECT_FLOAT_EQ (p.outputGainDb, 0.0f);
    EXPECT_FLOAT_EQ (p.warmth, 0.35f);
    EXPECT_TRUE (p.tubeEq && p.autoGain && p.oversample4x && p.antiImd);
    // The snapshot carries the opposite sense of the power switch, so power on by default means
    // not bypassed.
    EXPECT_FALSE (p.bypassed);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

// What each host parameter moves in the block's snapshot, written out here
// rather than read from the code: a row bound to the wrong value, or a switch
// with the wrong sense, shows as the wrong member moving.
struct BindingCase
{
    const char* id;
    float movedTo; // plain units, away from the default
    // Lambdas without captures convert to this plain function pointer, so the table needs no
    // std::function. Switches are read as 1 or 0 to share one float comparison with the continuous
    // values.
    float (*read) (const EngineParameters&);
};

// The targets sit on each parameter's step grid, so snapping leaves them as written. -7.5 dB, for
// instance, is 45 steps of 0.1 above -12. The power row inverts bypassed, so that its reading
// follows the switch.
const BindingCase bindings[] = {
    { "drive", 0.7f, [] (const EngineParameters& p) { return p.drive; } },
    { "h2", 0.25f, [] (const EngineParameters& p) { return p.h2; } },
    { "h3", 0.5f, [] (const EngineParameters& p) { return p.h3; } },
    { "h4", 0.125f, [] (const EngineParameters& p) { return p.h4; } },
    { "h5", 0.75f, [] (const EngineParameters& p) { return p.h5; } },
    { "mix", 0.375f, [] (const EngineParameters& p) { return p.mix; } },
    { "outputGain", -7.5f, [] (const EngineParameters& p) { return p.outputGainDb; } },
    { "warmth", 0.625f, [] (const EngineParameters& p) { return p.warmth; } },
    { "tubeEq", 0.0f, [] (const EngineParameters& p) { return p.tubeEq ? 1.0f : 0.0f; } },
    { "autoGain", 0.0f, [] (const EngineParameters& p) { return p.autoGain ? 1.0f : 0.0f; } },
    { "oversample4x", 0.0f, [] (const EngineParameters& p) { return p.oversample4x ? 1.0f : 0.0f; } },
    { "power", 0.0f, [] (const EngineParameters& p) { return p.bypassed ? 0.0f : 1.0f; } },
    { "antiImd", 0.0f, [] (const EngineParameters& p) { return p.antiImd ? 1.0f : 0.0f; } },
};

TEST (Parameters, EachParameterMovesItsOwnSnapshotValueAndNoOther)
{
    // The temporary processor lasts until the end of this statement, and the snapshot is copied
    // out before it goes.
    const auto defaults = OrvalisAudioProcessor().getParameterSnapshot();

    for (const auto& moved : bindings)
    {
        SCOPED_TRACE (moved.id);
        // A new processor for each move keeps earlier moves from adding up, so all other members
        // should still read as defaults.
        OrvalisAudioProcessor processor;
        auto* p = processor.parameters.getParameter (moved.id);
        ASSERT_NE (p, nullptr);
        // The setter takes the 0 to 1 scale: -7.5 dB goes in as 4.5 / 24, which is 0.1875.
        p->setValueNotifyingHost (p->convertTo0to1 (moved.movedTo));

        const auto snapshot = processor.getParameterSnapshot();
        // Both loops walk the same array by reference, so comparing addresses picks out the moved
        // row. That one must read its new value and the other twelve their defaults.
        for (const auto& other : bindings)
            EXPECT_FLOAT_EQ (other.read (snapshot), &other == &moved ? moved.movedTo : other.read (defaults))
                << other.id;
    }
}

struct TextCase
{
    const char* id;
    float plainValue;
    const char* text;
};

class ValueTexts : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (ValueTexts, ShowPlainValuesInTheirForm)
{
    OrvalisAudioProcessor processor;
    const auto& c = GetParam();
    auto* p = processor.parameters.getParameter (c.id);
    ASSERT_NE (p, nullptr);
    // Text is requested by normalised value, so the plain value is converted first. Nothing is set
    // on the parameter itself.
    const float normalised = p->getNormalisableRange().convertTo0to1 (c.plainValue);
    EXPECT_EQ (p->getText (normalised, 0), c.text);
}

// Drive, mix and warmth carry a percent sign, the harmonics show bare hundredths, and trim shows
// one decimal with its unit. The 0.125 case is a tie at 12.5 and goes to the even 12.
INSTANTIATE_TEST_SUITE_P (AllForms, ValueTexts,
                          ::testing::Values (TextCase { "drive", 0.38f, "38%" }, TextCase { "drive", 0.995f, "100%" },
                                             TextCase { "mix", 1.0f, "100%" }, TextCase { "warmth", 0.35f, "35%" },
                                             TextCase { "h2", 0.85f, "85" }, TextCase { "h2", 1.0f, "100" },
                                             TextCase { "h5", 0.0f, "0" }, TextCase { "h3", 0.125f, "12" },
                                             TextCase { "outputGain", -12.0f, "-12.0 dB" },
                                             TextCase { "outputGain", 12.0f, "12.0 dB" },
                                             TextCase { "outputGain", 0.0f, "0.0 dB" },
                                             TextCase { "outputGain", 3.4f, "3.4 dB" },
                                             TextCase { "power", 1.0f, "On" }, TextCase { "antiImd", 0.0f, "Off" }));

// The value-to-text functions themselves, with values that are not on the
// parameters' 0.001 grid: halves of a percent go to the even neighbour.
TEST (Parameters, TextFunctionsRoundHalvesToEven)
{
    // Rounding halves up would turn 0.025 into 3% and 0.005 into 1%, and cutting off the fraction
    // would turn 0.035 into 3%. The mix of cases rules out both.
    const std::pair<float, const char*> percentCases[] = {
        { 0.025f, "2%" }, { 0.035f, "4%" }, { 0.005f, "0%" }, { 0.995f, "100%" }, { 0.015f, "2%" }, { 0.0f, "0%" },
    };
    for (const auto& [value, text] : percentCases)
        EXPECT_EQ (percentText (value), text) << value;

    EXPECT_EQ (hundredthsText (0.025f), "2");
    EXPECT_EQ (hundredthsText (0.035f), "4");
    EXPECT_EQ (hundredthsText (1.0f), "100");
}

TEST (Parameters, HalfwayTrimIsZeroDecibels)
{
    OrvalisAudioProcessor processor;
    auto* p = processor.parameters.getParameter ("outputGain");
    // The middle of -12 to 12 is exactly zero, and the text must show it without a minus sign.
    EXPECT_EQ (p->getText (0.5f, 0), "0.0 dB");
}

TEST (Parameters, TypedTextIsReadInPlainUnitsAndClamped)
{
    OrvalisAudioProcessor processor;
    auto* p = processor.parameters.getParameter ("drive");
    // Typed 50 means 50 plain units, not 50 percent. It lies above the range end of 1.0 and is
    // clamped there, so it reads back as 100%.
    EXPECT_FLOAT_EQ (p->getValueForText ("50"), 1.0f);
    EXPECT_EQ (p->getText (p->getValueForText ("50"), 0), "100%");
    EXPECT_NEAR (p->getValueForText ("0.5"), 0.5f, 1e-6f);
}

} // namespace
} // namespace orvalis
