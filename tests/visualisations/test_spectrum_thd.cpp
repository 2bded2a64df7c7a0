/*
 * Checks the harmonic figures that are estimated from settings alone, with no audio involved.
 * estimateHarmonicLevels turns an EngineParameters into four levels and a THD percentage, which
 * are compared with the presets' descriptions and with hand-worked values. The last test feeds
 * made-up percentages to the badge's colour choice instead.
 */
#include "processor/TubePresets.h"
#include "style/Palette.h"
#include "visualisations/HarmonicEstimate.h"
#include "visualisations/SpectrumAndCurveDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

namespace orvalis
{
namespace
{

// The figure a preset's description promises, e.g. "(~4.4% THD)".
double promisedThd (const char* description)
{
    std::cmatch match;
    // The capture needs exactly one digit after the point: "~4.4% THD" yields 4.4, while "~4% THD"
    // and "~4.42% THD" do not match and fail the test.
    const std::regex pattern (R"(~([0-9]+\.[0-9])% THD)");
    EXPECT_TRUE (std::regex_search (description, match, pattern)) << description;
    return std::stod (match[1].str());
}

TEST (SpectrumThdEstimate, EveryPresetMatchesTheFigureInItsDescription)
{
    for (const auto& preset : getTubePresets())
    {
        const auto levels = estimateHarmonicLevels (preset.values);
        EXPECT_DOUBLE_EQ (std::round (levels.thdPercent * 10.0) / 10.0, promisedThd (preset.description))
            << preset.name;
    }
}

TEST (SpectrumThdEstimate, AllAmountsAtMaximumGive54Point8AndFullMeters)
{
    EngineParameters p;
    p.drive = p.h2 = p.h3 = p.h4 = p.h5 = p.mix = 1.0f;
    const auto levels = estimateHarmonicLevels (p);

    // THD is the root of the summed squares of the four level ceilings: 0.1296 + 0.09 + 0.0484 +
    // 0.0324 = 0.3004, whose root is 0.5481, so 54.81%.
    EXPECT_NEAR (levels.thdPercent, 100.0 * std::sqrt (0.36 * 0.36 + 0.3 * 0.3 + 0.22 * 0.22 + 0.18 * 0.18), 1e-4);
    EXPECT_EQ (std::round (levels.thdPercent * 10.0f) / 10.0f, 54.8f);
    EXPECT_FLOAT_EQ (levels.level2 / 0.36f, 1.0f);
    EXPECT_FLOAT_EQ (levels.level3 / 0.3f, 1.0f);
    EXPECT_FLOAT_EQ (levels.level4 / 0.22f, 1.0f);
    EXPECT_FLOAT_EQ (levels.level5 / 0.18f, 1.0f);
}

TEST (SpectrumThdEstimate, MixScalesEveryLevelAndPowerOffZeroesThem)
{
    EngineParameters p;
    p.drive = 1.0f;
    p.h2 = 0.5f;
    p.mix = 0.5f;
    // The amount and the mix both multiply the ceiling of 0.36, giving 0.09 here.
    EXPECT_NEAR (estimateHarmonicLevels (p).level2, 0.36 * 0.5 * 0.5, 1e-7);

    p.mix = 3.0f; // clamped to 1
    EXPECT_NEAR (estimateHarmonicLevels (p).level2, 0.36 * 0.5, 1e-7);

    p.bypassed = true;
    const auto off = estimateHarmonicLevels (p);
    EXPECT_EQ (off.level2, 0.0f);
    EXPECT_EQ (off.thdPercent, 0.0f);
}

TEST (SpectrumThdEstimate, BadgeColourThresholdsAreStrict)
{
    struct Case
    {
        float thd;
        bool bypassed;
        std::uint32_t colour;
    };
    // A limit value keeps the lower colour: 8.0 is still amber and 14.0 still orange. The bypassed
    // row uses 20%, past both limits, to show that power off takes precedence.
    const Case cases[] = {
        { 0.0f, false, palette::evenAmber },  { 8.0f, false, palette::evenAmber }, { 8.01f, false, palette::oddOrange },
        { 14.0f, false, palette::oddOrange }, { 14.01f, false, 0xFFFF4D4D },       { 54.8f, false, 0xFFFF4D4D },
        { 20.0f, true, palette::textDim },
    };
    for (const auto& c : cases)
    {
        EngineParameters p;
        p.bypassed = c.bypassed;
        HarmonicLevels levels;
        levels.thdPercent = c.thd;
        EXPECT_EQ (SpectrumAndCurveDisplay::thdBadgeColour (p, levels), c.colour)
            << c.thd << (c.bypassed ? " bypassed" : "");
    }
}

} // namespace
} // namespace orvalis
