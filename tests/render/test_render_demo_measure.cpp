/*
 * Runs the renderer's --demo and --measure modes and checks the files and the table they produce.
 * The Demo cases read the written WAV files back and compare them with the dry one or with a
 * second run. The Measure cases parse the printed text into rows keyed by preset name, with a *
 * added where --set was used. In a row, column 0 is the measured distortion, column 1 the badge
 * estimate and columns 2 to 5 the harmonics of those orders, all in percent.
 */
#include "RenderFixtures.h"

#include "processor/TubePresets.h"

#include <cmath>
#include <regex>

namespace orvalis::test
{
namespace
{

// Keep this in the order of getTubePresets(): the badge test uses one index for both lists, so a
// swapped pair would compare a row with another tube's description.
const std::vector<std::string> tubeNames { "300B", "EL34", "KT88", "12AX7", "2A3", "6L6GC", "6SN7GT" };
const std::vector<std::string> fileNames { "300b", "el34", "kt88", "12ax7", "2a3", "6l6gc", "6sn7gt" };

// Largest absolute sample difference over a's channels and length. The same positions are read
// from b, so callers must first check that the shapes match. Two empty files give 0.
double largestDifference (const AudioFile& a, const AudioFile& b)
{
    double largest = 0.0;
    for (int channel = 0; channel < a.samples.getNumChannels(); ++channel)
        for (int n = 0; n < a.samples.getNumSamples(); ++n)
            largest = std::max (largest, std::abs (static_cast<double> (a.samples.getSample (channel, n))
                                                   - b.samples.getSample (channel, n)));
    return largest;
}

class Demo : public ToolTest
{
};

TEST_F (Demo, WritesTheDryDemoAndOneRenderPerPresetThenTheTable)
{
    const auto result = run ({ "--demo", "out" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    std::vector<std::string> expectedFiles { "demo-dry.wav" };
    for (const auto& name : fileNames)
        expectedFiles.push_back ("demo-" + name + ".wav");
    // Vectors compare in order, so the names must be sorted: demo-dry.wav is added first but
    // belongs between demo-6sn7gt.wav and demo-el34.wav. An extra file in the folder fails the
    // comparison too.
    std::sort (expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ (folderContents (file ("out")), expectedFiles);

    const auto dry = readAudioFile (file ("out/demo-dry.wav"));
    ASSERT_EQ (dry.samples.getNumChannels(), 2);
    EXPECT_EQ (dry.sampleRate, 48000.0);
    EXPECT_EQ (dry.bitsPerSample, 24);
    EXPECT_GE (dry.samples.getNumSamples(), 3 * 48000);
    EXPECT_LE (dry.samples.getNumSamples(), 10 * 48000);
    EXPECT_NEAR (dry.samples.getMagnitude (0, dry.samples.getNumSamples()), 0.5f, 0.01f);

    for (const auto& name : fileNames)
    {
        const auto rendered = readAudioFile (file ("out/demo-" + name + ".wav"));
        ASSERT_EQ (rendered.samples.getNumSamples(), dry.samples.getNumSamples()) << name;
        ASSERT_EQ (rendered.samples.getNumChannels(), 2) << name;
        EXPECT_EQ (rendered.bitsPerSample, 24) << name;
        // One step at 24 bits is about 1.2e-7, so rounding alone cannot reach this limit; the
        // preset has to change the signal.
        EXPECT_GT (largestDifference (rendered, dry), 1.0e-3) << name;
    }

    const auto table = parseMeasurementTable (result.out);
    const auto measured = run ({ "--measure", "--all-presets" });
    ASSERT_EQ (measured.exitCode, 0) << measured.err;
    EXPECT_EQ (table, parseMeasurementTable (measured.out));
    for (const auto& name : tubeNames)
        EXPECT_EQ (table.count (name), 1u) << name << " missing from\n" << result.out;
}

TEST_F (Demo, IsTheSameOnEveryRun)
{
    ASSERT_EQ (run ({ "--quiet", "--demo", "a" }).exitCode, 0);
    ASSERT_EQ (run ({ "--quiet", "--demo", "b" }).exitCode, 0);
    for (const auto& name : { "dry", "kt88", "6sn7gt" })
        EXPECT_TRUE (fileBytes (file (juce::String ("a/demo-") + name + ".wav"))
                     == fileBytes (file (juce::String ("b/demo-") + name + ".wav")))
            << name;
}

class Measure : public ToolTest
{
};

// The badge column is the window's estimate; each preset's description
// quotes the same figure ("~4.4% THD").
TEST_F (Measure, BadgeColumnIsThePresetDescriptionsFigure)
{
    const auto result = run ({ "--measure", "--all-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto rows = parseMeasurementTable (result.out);
    ASSERT_EQ (rows.size(), tubeNames.size()) << result.out;

    // The group captures the bare number: "~4.4% THD" yields 4.4, which must equal column 1, so
    // description and table have to round to the same digits.
    const std::regex figure ("~([0-9.]+)% THD");
    for (size_t i = 0; i < tubeNames.size(); ++i)
    {
        std::cmatch match;
        ASSERT_TRUE (std::regex_search (getTubePresets()[i].description, match, figure));
        ASSERT_EQ (rows.at (tubeNames[i]).size(), 6u);
        EXPECT_DOUBLE_EQ (rows.at (tubeNames[i])[1], std::stod (match[1].str())) << tubeNames[i];
    }
}

// Without the band split and the EQ voicing the shaper's harmonics are
// what the estimate assumes, so the measurement must land on it: a wrong
// tone level, window or scale in the measurement would not.
TEST_F (Measure, PlainShaperMeasuresWhatTheBadgeEstimates)
{
    const auto result = run ({ "--measure", "--all-presets", "--set", "antiImd=0", "--set", "tubeEq=0" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto rows = parseMeasurementTable (result.out);
    for (const auto& name : tubeNames)
    {
        const auto& row = rows.at (name + "*");
        // Within 3% of the estimate, with a floor of 0.05: an estimate of 4.4 allows 0.132, while
        // 1.0 would allow 0.03 and gets 0.05 instead.
        EXPECT_NEAR (row[0], row[1], std::max (0.03 * row[1], 0.05)) << name;
    }
}

TEST_F (Measure, PowerOffMeasuresNoDistortion)
{
    const auto result = run ({ "--measure", "--preset", "2A3", "--set", "power=0" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto rows = parseMeasurementTable (result.out);
    ASSERT_EQ (rows.count ("2A3*"), 1u) << result.out;
    const auto& row = rows.at ("2A3*");
    EXPECT_LT (row[0], 0.01);
    EXPECT_EQ (row[1], 0.0);
}

TEST_F (Measure, OnlyTheSecondHarmonicForAPureSecondSetting)
{
    const auto result = run (
        { "--measure", "--set", "h2=1", "--set", "h3=0", "--set", "h4=0", "--set", "h5=0", "--set", "drive=0.5" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto rows = parseMeasurementTable (result.out);
    ASSERT_EQ (rows.count ("default*"), 1u) << result.out;
    const auto& row = rows.at ("default*");
    ASSERT_EQ (row.size(), 6u) << result.out;
    // The second harmonic must be clearly present first, because the limits below are fractions of
    // it: at 2.0% the others must each stay under 0.1%.
    EXPECT_GT (row[2], 1.0);
    EXPECT_LT (row[3], 0.05 * row[2]);
    EXPECT_LT (row[4], 0.05 * row[2]);
    EXPECT_LT (row[5], 0.05 * row[2]);
}

} // namespace
} // namespace orvalis::test
