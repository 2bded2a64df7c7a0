// Text must stay readable at the smallest window size: capitals and digits
// at least 5 physical pixels tall, and the spectrum's axis labels (dim text
// on the dark plot) at a contrast of at least 3:1 against what lies behind them.

#include "editor/WindowSize.h"
#include "helpers/juce/ProcessorDriver.h"
#include "style/Palette.h"
#include "visualisations/SpectrumAndCurveDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvalis
{
namespace
{

constexpr float smallestScale = static_cast<float> (windowSize::minScale);
constexpr float readableCapHeight = 5.0f; // physical pixels
constexpr double readableContrast = 3.0;

// How tall the ink of a text is in the font's own units (the glyph outlines, not the line's ascent).
float inkHeight (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds().getHeight();
}

TEST (SmallText, CapitalsAndDigitsOfTheSmallestFontAreFivePixelsTallAtTheSmallestWindow)
{
    // Whatever height a caller asks for, the window's font is never smaller than this.
    const char* const glyphs[] = { "H", "E", "T", "0", "2", "4", "5", "8" };
    for (const bool bold : { true, false })
        for (const char* glyph : glyphs)
        {
            const auto font = palette::font (1.0f, bold);
            EXPECT_GE (inkHeight (font, glyph) * smallestScale, readableCapHeight)
                << "'" << glyph << "' " << (bold ? "bold" : "plain") << " at height " << font.getHeight() << " in "
                << font.getTypefaceName();
        }
}

// WCAG relative luminance of a colour.
double luminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

struct LabelMeasure
{
    double contrast = 0.0; // the brightest ink against the background
    int inkRows = 0;       // the tallest run of rows with ink at least half way to the brightest
};

// The labels' area of a picture: the background is its most common (median)
// luminance, the ink its brightest pixels.
LabelMeasure measureLabels (const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<double> levels;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            levels.push_back (luminance (image.getPixelAt (x, y)));
    LabelMeasure result;
    if (levels.empty())
        return result;
    std::nth_element (levels.begin(), levels.begin() + static_cast<long> (levels.size() / 2), levels.end());
    const double background = levels[levels.size() / 2];
    const double brightest = *std::max_element (levels.begin(), levels.end());
    result.contrast = (brightest + 0.05) / (background + 0.05);

    // Half way in contrast, so an antialiased edge row of little coverage does not count.
    const double halfWay = std::sqrt ((brightest + 0.05) * (background + 0.05)) - 0.05;
    int run = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        bool ink = false;
        for (int x = area.getX(); x < area.getRight() && ! ink; ++x)
            ink = luminance (image.getPixelAt (x, y)) >= halfWay;
        run = ink ? run + 1 : 0;
        result.inkRows = std::max (result.inkRows, run);
    }
    return result;
}

TEST (SmallText, TheSpectrumsAxisLabelsAreTallAndBrightEnoughAtTheSmallestWindow)
{
    test::ProcessorDriver driver;
    SpectrumAndCurveDisplay display { driver.processor };
    display.setSize (832, 148); // its size in the window's layout

    juce::Image image (juce::Image::ARGB, juce::roundToInt (832.0f * smallestScale),
                       juce::roundToInt (148.0f * smallestScale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (smallestScale));
        display.paintEntireComponent (g, true);
    }

    const char* const names[] = { "level labels", "frequency labels" };
    const auto areas = display.getAxisLabelAreas();
    for (size_t i = 0; i < areas.size(); ++i)
    {
        const auto pixels =
            (areas[i] * smallestScale).getSmallestIntegerContainer().getIntersection (image.getBounds());
        ASSERT_FALSE (pixels.isEmpty()) << names[i];
        const auto measured = measureLabels (image, pixels);
        EXPECT_GE (measured.contrast, readableContrast) << names[i];
        EXPECT_GE (measured.inkRows, static_cast<int> (readableCapHeight)) << names[i];
    }
}

} // namespace
} // namespace orvalis
