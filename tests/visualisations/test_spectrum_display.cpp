// What the spectrum panel shows a user: lines only where there is signal,
// meters and legend that leave the loud part of the plot visible, harmonic
// meters that read at realistic settings, and repaints only when something
// on the strip moved.

#include "helpers/juce/ProcessorDriver.h"
#include "processor/ParameterIDs.h"
#include "processor/TubePresets.h"
#include "visualisations/HarmonicEstimate.h"
#include "visualisations/SpectrumAndCurveDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace orvalis
{
namespace
{

// The display's size in the window, and its plot rectangle.
constexpr int displayWidth = 832;
constexpr int displayHeight = 148;
constexpr float plotLeft = 38.0f;
constexpr float plotTop = 28.0f;
constexpr float plotWidth = 445.2f;
constexpr float plotBottom = 124.0f;

float frequencyX (float hz) { return plotLeft + plotWidth * std::log10 (hz / 25.0f) / std::log10 (20000.0f / 25.0f); }

juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

class SpectrumDisplay : public ::testing::Test
{
protected:
    SpectrumDisplay() { display.setSize (displayWidth, displayHeight); }

    // About a second of a 220 Hz tone, one analysis tick per 32 ms.
    void playTone (float amplitude, int ticks = 30)
    {
        for (int t = 0; t < ticks; ++t)
        {
            for (int block = 0; block < 3; ++block)
                driver.processSine (512, 220.0, amplitude);
            display.updateAnalysis();
        }
    }

    test::ProcessorDriver driver;
    SpectrumAndCurveDisplay display { driver.processor };
};

TEST (SpectrumDisplayOpening, NeverShowsTheAudioThatFilledTheStreamWhileNoWindowWasOpen)
{
    // A tone plays while no window is open, until the stream is full; then
    // seconds of silence, which a full stream no longer takes. A window
    // opened now must show silence, not the old tone.
    test::ProcessorDriver driver;
    for (int block = 0; block < 40; ++block)
        driver.processSine (512, 220.0, 0.5f);
    for (int block = 0; block < 300; ++block)
        driver.processSine (512, 220.0, 0.0f);

    SpectrumAndCurveDisplay opened { driver.processor };
    opened.setSize (displayWidth, displayHeight);
    opened.setSplitView (false);
    const int toneBin = juce::roundToInt (220.0 * SpectrumAndCurveDisplay::fftSize / driver.sampleRate);
    for (int tick = 0; tick < 3; ++tick)
    {
        driver.processSine (512, 220.0, 0.0f);
        opened.updateAnalysis();
    }
    EXPECT_LT (opened.spectrumLevel (0, toneBin), -80.0f) << "the old tone reached the new window";

    // The stream flows again for the open window: a tone playing now shows.
    for (int tick = 0; tick < 30; ++tick)
    {
        for (int block = 0; block < 3; ++block)
            driver.processSine (512, 220.0, 0.5f);
        opened.updateAnalysis();
    }
    EXPECT_GT (opened.spectrumLevel (0, toneBin), -20.0f);
}

TEST_F (SpectrumDisplay, NoLineIsDrawnAlongTheFloor)
{
    // A fresh display has every spectrum on the floor: the bottom of the
    // plot shows only the dark panel and its grid, in both views.
    for (const bool split : { true, false })
    {
        SCOPED_TRACE (split ? "split" : "normal");
        display.setSplitView (split);
        const auto image = render (display);
        int brightest = 0;
        for (int y = juce::roundToInt (plotBottom) - 4; y < juce::roundToInt (plotBottom); ++y)
            for (int x = juce::roundToInt (plotLeft) + 2; x < juce::roundToInt (plotLeft + plotWidth) - 2; ++x)
                brightest = std::max (brightest, static_cast<int> (image.getPixelAt (x, y).getRed()));
        EXPECT_LT (brightest, 0x50) << "a line lies on the plot's bottom edge";
    }
}

TEST_F (SpectrumDisplay, LinesStillRiseOutOfTheFloorWhereThereIsSignal)
{
    playTone (0.5f);
    for (const bool split : { true, false })
    {
        SCOPED_TRACE (split ? "split" : "normal");
        display.setSplitView (split);
        playTone (0.5f, 10);
        const auto image = render (display);
        // Somewhere between the floor and the peak the line crosses the
        // column of the tone's skirt.
        const int x = juce::roundToInt (frequencyX (180.0f));
        float brightest = 0.0f;
        for (int y = juce::roundToInt (plotTop); y < juce::roundToInt (plotBottom); ++y)
            brightest = std::max (brightest, image.getPixelAt (x, y).getBrightness());
        EXPECT_GT (brightest, 0.6f) << "column " << x;
    }
}

TEST_F (SpectrumDisplay, MetersAndLegendLeaveALoudLowToneVisible)
{
    // A 220 Hz tone 10 dB below half scale peaks about 11 pixels below the
    // plot's top edge, where the meters and the legend used to sit.
    for (const bool split : { false, true })
    {
        SCOPED_TRACE (split ? "split" : "normal");
        display.setSplitView (split);
        playTone (0.16f);
        const auto image = render (display);
        float brightest = 0.0f;
        const int x = juce::roundToInt (frequencyX (220.0f));
        for (int column = x - 2; column <= x + 2; ++column)
            for (int y = juce::roundToInt (plotTop) + 5; y < juce::roundToInt (plotTop) + 20; ++y)
                brightest = std::max (brightest, image.getPixelAt (column, y).getBrightness());
        EXPECT_GT (brightest, 0.6f) << "the peak is hidden";
    }
}

TEST (HarmonicMeters, ReadInDecibelsOnAScaleTheLevelsFill)
{
    struct Case
    {
        float level;
        float fraction;
        const char* text;
    };
    const Case cases[] {
        { 0.0f, 0.0f, "-" },         { 0.0001f, 0.0f, "-" },      // below the scale
        { 0.000317f, 0.0f, "-70" },                               // the scale's floor
        { 0.0005f, 0.0662f, "-66" },                              // near the 6SN7GT preset's 5th
        { 0.01f, 0.5f, "-40" },      { 0.0447f, 0.7175f, "-27" }, // the 2nd at the default settings
        { 0.1f, 0.8333f, "-20" },    { 0.36f, 1.0f, "-9" },       // the most any order reaches
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_NEAR (c.fraction, harmonicMeterFraction (c.level), 0.005f);
        EXPECT_EQ (juce::String (c.text), harmonicMeterText (c.level));
    }
}

TEST (HarmonicMeters, EveryPresetShowsItsMainOrdersAsAReadableBar)
{
    // The order a preset is built on fills at least a third of its meter,
    // and every order it uses shows at least a little.
    for (const auto& preset : getTubePresets())
    {
        SCOPED_TRACE (preset.name);
        const auto levels = estimateHarmonicLevels (preset.values);
        const float strongest = std::max ({ levels.level2, levels.level3, levels.level4, levels.level5 });
        EXPECT_GT (harmonicMeterFraction (strongest), 1.0f / 3.0f);
        // Orders a preset leaves at zero stay empty; the others show.
        const float amounts[] { preset.values.h2, preset.values.h3, preset.values.h4, preset.values.h5 };
        const float orderLevels[] { levels.level2, levels.level3, levels.level4, levels.level5 };
        for (size_t order = 0; order < std::size (amounts); ++order)
        {
            if (amounts[order] <= 0.0f)
                EXPECT_EQ (0.0f, harmonicMeterFraction (orderLevels[order])) << "order " << order + 2;
            else
                EXPECT_GT (harmonicMeterFraction (orderLevels[order]), 0.0f) << "order " << order + 2;
        }
    }
}

TEST_F (SpectrumDisplay, AsksForRepaintsOnlyWhenSomethingMoved)
{
    // Nothing has been drawn yet: the first tick has everything to show.
    EXPECT_TRUE (display.updateAnalysis());
    render (display);

    // No audio, every line already on the floor, no setting changed.
    EXPECT_FALSE (display.updateAnalysis());
    EXPECT_FALSE (display.updateAnalysis());

    // A setting that changes the curve and the THD figure.
    driver.setPlain (ParameterIDs::drive, 0.9f);
    EXPECT_TRUE (display.updateAnalysis());
    render (display);
    EXPECT_FALSE (display.updateAnalysis());

    // Audio flowing moves the lines every tick.
    for (int t = 0; t < 3; ++t)
    {
        driver.processSine (1536, 220.0, 0.5f);
        EXPECT_TRUE (display.updateAnalysis());
        render (display);
    }

    // When the audio stops the lines keep sinking until they reach the floor.
    int sinking = 0;
    while (display.updateAnalysis() && sinking < 100)
    {
        render (display);
        ++sinking;
    }
    EXPECT_GT (sinking, 10);
    EXPECT_LE (sinking, 61);
}

TEST_F (SpectrumDisplay, SilenceStillFlowingSettlesAndStopsRepainting)
{
    // A host keeps processing after the music stops: silence arrives every
    // tick, the lines sink to the floor, and then the strip stays still.
    playTone (0.5f);
    for (const bool split : { true, false })
    {
        display.setSplitView (split);
        int ticksUntilStill = 0;
        for (bool moved = true; moved && ticksUntilStill < 400; ++ticksUntilStill)
        {
            driver.processSine (1536, 220.0, 0.0f);
            moved = display.updateAnalysis();
            render (display);
        }
        EXPECT_LT (ticksUntilStill, 400) << (split ? "split" : "normal") << " view never settled";
        for (int t = 0; t < 5; ++t)
        {
            driver.processSine (1536, 220.0, 0.0f);
            EXPECT_FALSE (display.updateAnalysis()) << (split ? "split" : "normal") << " view, tick " << t;
        }
        EXPECT_EQ (display.spectrumLevel (split ? 1 : 0, 10), SpectrumAndCurveDisplay::floorDb);
    }
}

TEST_F (SpectrumDisplay, CachedPanelsFollowTheSettings)
{
    // The curve panel is drawn from a cache; after a change of drive it must
    // look exactly like a freshly made display with the same settings.
    render (display);
    driver.setPlain (ParameterIDs::drive, 1.0f);
    driver.setPlain (ParameterIDs::h3, 1.0f);
    const auto cached = render (display);

    SpectrumAndCurveDisplay fresh (driver.processor);
    fresh.setSize (displayWidth, displayHeight);
    const auto expected = render (fresh);

    int differing = 0;
    for (int y = 0; y < displayHeight; ++y)
        for (int x = displayWidth * 6 / 10; x < displayWidth; ++x)
            differing += cached.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (0, differing);
}

TEST_F (SpectrumDisplay, TheThdBadgeSaysItIsAnEstimateFromTheSettingsNotAMeasurement)
{
    const auto badge = display.getThdBadgeBounds();
    ASSERT_FALSE (badge.isEmpty());
    ASSERT_TRUE (display.getSpectrumPanelBounds().contains (badge));

    const auto tip = display.getTooltipAt (badge.getCentre());
    EXPECT_TRUE (tip.contains ("steady sine")) << tip;
    EXPECT_TRUE (tip.contains ("not measured")) << tip;
    EXPECT_TRUE (tip.contains ("%")) << tip;

    // Only the badge explains itself; the plot and the curve panel carry no such tip.
    EXPECT_TRUE (display.getTooltipAt (display.getSpectrumPanelBounds().getCentre()).isEmpty());
    EXPECT_TRUE (display.getTooltipAt (display.getCurvePanelBounds().getCentre()).isEmpty());
}

} // namespace
} // namespace orvalis
