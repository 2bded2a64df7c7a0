/*
 * Draws the spectrum panel: a cached backdrop first, then the THD badge and the live traces, with
 * meters in the normal view or a legend in the split view. PlotLayout is rebuilt from the panel
 * rectangle wherever geometry is needed, so grid, traces, badge and tooltip area agree without
 * stored state. Grid and traces share one logarithmic frequency range and one 90 dB level range.
 * The traces come from the live spectra, while the badge and meters come from an estimate made
 * from the settings.
 */
#include "SpectrumAndCurveDisplay.h"

#include "HarmonicEstimate.h"
#include "style/Palette.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
// Both ends feed frequencyToX for the grid and traceSpectrum for the lines, so a change here moves
// the two together.
constexpr float lowestHz = 25.0f;
constexpr float highestHz = 20000.0f;

// One line of the split view, with its legend entry.
struct SplitLine
{
    // Also the index into spectra: slot 0 is the whole output, so order 1 is slot 1 and order 5 is
    // slot 5.
    int order;
    const char* label;
    std::uint32_t colour;
    float thickness;
    // A filled line gets a gradient beneath it and skips the hidden-line test and the wide
    // under-stroke of the others.
    bool filled;
};

constexpr SplitLine splitLines[] = {
    { 1, "1st", 0xFFEAE4DA, 1.5f, true },  { 2, "2nd", 0xFFFFB03B, 1.8f, false }, { 3, "3rd", 0xFFFF6436, 1.8f, false },
    { 4, "4th", 0xFFF5E05B, 1.5f, false }, { 5, "5th", 0xFFFF4571, 1.5f, false },
};

// Harmonic lines that never rise above this stay hidden in the split view.
constexpr float hiddenLineDb = -88.5f;

juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// Maps a frequency to its place on the logarithmic axis, holding values outside the range at the
// ends. For example, 1000 Hz lies (3 - 1.398) / (4.301 - 1.398), about 0.55 of the way across.
float frequencyToX (float hz, float left, float width)
{
    const float f = juce::jlimit (lowestHz, highestHz, hz);
    return left + width * (std::log10 (f) - std::log10 (lowestHz)) / (std::log10 (highestHz) - std::log10 (lowestHz));
}

// Where the plot sits in the spectrum panel: title row on top, frequency
// labels below, level labels on the left.
struct PlotLayout
{
    // Takes each band out of what the previous one left, so a tiny panel yields zero sizes instead
    // of negative ones. A 480 by 200 panel at the origin gives a plot from x 38 to 470 and y 28 to
    // 176, a label band down to 190, and a badge from x 378 to 470.
    explicit PlotLayout (juce::Rectangle<float> panel)
    {
        const float x = panel.getX(), y = panel.getY(), w = panel.getWidth(), h = panel.getHeight();
        innerWidth = std::max (w - 20.0f, 0.0f);
        const float innerHeight = std::max (h - 20.0f, 0.0f);
        const float header = std::min (innerHeight, 18.0f);
        top = y + 10.0f + header;
        const float rest = innerHeight - header;
        labelBand = std::min (rest, 14.0f);
        height = rest - labelBand;
        axisWidth = std::min (innerWidth, 28.0f);
        left = x + 10.0f + axisWidth;
        width = innerWidth - axisWidth;
        bottom = top + height;
        badge = { x + 10.0f + innerWidth - std::min (innerWidth, 92.0f), y + 5.0f, std::min (innerWidth, 92.0f),
                  std::min (std::max (h - 10.0f, 0.0f), 18.0f) };
    }

    juce::Rectangle<float> plot() const { return { left, top, width, height }; }

    float innerWidth, labelBand, axisWidth;
    float left, top, width, height, bottom;
    juce::Rectangle<float> badge;
};

juce::String thdText (const HarmonicLevels& levels) { return "THD " + juce::String (levels.thdPercent, 1) + "%"; }

} // namespace

// Runs only when the cached layer has to be rendered. It may depend on nothing but the panel
// rectangle, since that is all the layer's key covers; a setting read here would go stale on
// screen.
void SpectrumAndCurveDisplay::drawSpectrumBackdrop (juce::Graphics& g, juce::Rectangle<float> panel) const
{
    using namespace palette;
    drawPanelFrame (g, panel, "LIVE OUTPUT SPECTRUM");

    const PlotLayout layout (panel);
    const float pl = layout.left, pt = layout.top, pw = layout.width, ph = layout.height, pb = layout.bottom;

    struct GridFrequency
    {
        float hz;
        const char* label;
    };
    constexpr GridFrequency gridFrequencies[] = {
        { 50.0f, "50" }, { 200.0f, "200" }, { 1000.0f, "1k" }, { 5000.0f, "5k" }, { 15000.0f, "15k" }
    };
    g.setFont (font (smallestTextHeight, false));
    for (const auto& f : gridFrequencies)
    {
        const float fx = frequencyToX (f.hz, pl, pw);
        if (ph > 0.0f)
        {
            g.setColour (colour (outline).withAlpha (0.55f));
            g.drawVerticalLine (juce::roundToInt (fx), pt, pb);
        }
        // Dim, but at full strength: at the smallest window size a lighter label falls under 3:1 on the plot.
        g.setColour (colour (textDim));
        // The 32 wide box is centred on its grid line, so the outer labels may reach up to 16 past
        // the plot's sides; getAxisLabelAreas allows for the same 16.
        g.drawText (f.label, juce::Rectangle<float> (fx - 16.0f, pb, 32.0f, layout.labelBand),
                    juce::Justification::centred, false);
    }

    struct GridLevel
    {
        float db;
        const char* label;
    };
    constexpr GridLevel gridLevels[] = { { 0.0f, "0dB" }, { -24.0f, "-24" }, { -48.0f, "-48" }, { -72.0f, "-72" } };
    g.setFont (font (smallestTextHeight, false));
    for (const auto& l : gridLevels)
    {
        // The same mapping as in traceSpectrum, with floorDb at the bottom and 0 dB at the top. In
        // a plot 148 high, -24 dB lies 148 * 66 / 90, about 108.5, above the bottom.
        const float ly = pb - ph * (l.db + 90.0f) / 90.0f;
        // The 0 dB level would fall on the plot's top edge, so it gets a label but no line.
        if (l.db < -1.0f && pw > 0.0f)
        {
            g.setColour (colour (outline).withAlpha (0.45f));
            g.drawHorizontalLine (juce::roundToInt (ly), pl, pl + pw);
        }
        g.setColour (colour (textDim));
        g.drawText (l.label, juce::Rectangle<float> (panel.getX() + 10.0f, ly - 6.0f, layout.axisWidth - 4.0f, 12.0f),
                    juce::Justification::centredRight, false);
    }
}

// The higher limit is tested first, and both tests are strict: exactly 14 % is still orange and
// exactly 8 % still amber.
std::uint32_t SpectrumAndCurveDisplay::thdBadgeColour (const EngineParameters& p, const HarmonicLevels& levels)
{
    if (p.bypassed)
        return palette::textDim;
    if (levels.thdPercent > 14.0f)
        return 0xFFFF4D4D;
    if (levels.thdPercent > 8.0f)
        return palette::oddOrange;
    return palette::evenAmber;
}

// Repeats the label boxes of drawSpectrumBackdrop: 6 above and below a level line, 16 either side
// of a frequency line. The two must be changed together.
std::array<juce::Rectangle<float>, 2> SpectrumAndCurveDisplay::getAxisLabelAreas() const
{
    const auto panel = getSpectrumPanelBounds();
    const PlotLayout layout (panel);
    return { juce::Rectangle<float>::leftTopRightBottom (panel.getX() + 10.0f, layout.top - 6.0f, layout.left - 4.0f,
                                                         layout.bottom + 6.0f),
             juce::Rectangle<float>::leftTopRightBottom (layout.left - 16.0f, layout.bottom,
                                                         layout.left + layout.width + 16.0f,
                                                         layout.bottom + layout.labelBand) };
}

juce::Rectangle<float> SpectrumAndCurveDisplay::getThdBadgeBounds() const
{
    return PlotLayout (getSpectrumPanelBounds()).badge;
}

juce::String SpectrumAndCurveDisplay::getTooltipAt (juce::Point<float> position) const
{
    return getThdBadgeBounds().contains (position) ? juce::String (thdBadgeTooltip) : juce::String();
}

// An empty string, returned away from the badge, makes JUCE show no tooltip.
juce::String SpectrumAndCurveDisplay::getTooltip() { return getTooltipAt (getMouseXYRelative().toFloat()); }

// The values are added one by one because ContentKey hashes raw bytes, and a whole struct could
// bring in padding. Exact floats are hashed, so THD moving from 8.31 to 8.33 changes the key
// although the badge reads 8.3% both times.
std::uint64_t SpectrumAndCurveDisplay::spectrumPanelKey (const EngineParameters& p) const
{
    const auto levels = estimateHarmonicLevels (p);
    ContentKey key;
    key.add (p.bypassed).add (levels.level2).add (levels.level3).add (levels.level4).add (levels.level5);
    key.add (levels.thdPercent).add (isSplitView());
    return key.get();
}

void SpectrumAndCurveDisplay::paintSpectrumPanel (juce::Graphics& g, juce::Rectangle<float> panel)
{
    using namespace palette;
    // One snapshot serves the key, the badge and the meters, so the stored key describes what is
    // drawn. A setting changed during the paint then shows up as a difference on the next tick.
    const auto p = processor.getParameterSnapshot();
    paintedSpectrumKey = spectrumPanelKey (p);

    // Frame, title and grid depend only on the panel's size: drawn once.
    const auto backdropArea = panel.expanded (1.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds());
    // Adding the panel renders the layer again after a resize. The button and the settings are
    // left out because the backdrop does not read them.
    spectrumBackdrop.draw (g, backdropArea, ContentKey().add (panel).get(),
                           [this, panel] (juce::Graphics& layer) { drawSpectrumBackdrop (layer, panel); });

    const auto levels = estimateHarmonicLevels (p);
    const PlotLayout layout (panel);
    const float pl = layout.left, pt = layout.top, pw = layout.width, pb = layout.bottom;

    // THD badge, right-aligned in the title row.
    const auto badgeColour = colour (thdBadgeColour (p, levels));
    g.setColour (badgeColour.withAlpha (p.bypassed ? 0.08f : 0.15f));
    g.fillRoundedRectangle (layout.badge, 4.0f);
    g.setColour (badgeColour.withAlpha (p.bypassed ? 0.35f : 0.65f));
    g.drawRoundedRectangle (layout.badge, 4.0f, 0.9f);
    g.setColour (badgeColour);
    g.setFont (font (smallestTextHeight));
    g.drawText (thdText (levels), layout.badge, juce::Justification::centred, false);

    // A rate below 22050, zero included, counts as 22050, so traceSpectrum never divides by zero.
    // At 48000 Hz a bin is 48000 / 2048 = 23.4375 Hz wide.
    const double binWidthHz = std::max (processor.currentSampleRate.load(), 22050.0) / fftSize;
    const auto plot = layout.plot();
    // The meters and the legend stand in the plot's top right corner, over
    // the highest frequencies, where a spectrum is rarely loud.
    const float chipRight = pl + pw - 4.0f;
    const float chipTop = pt + 2.0f;

    if (! isSplitView())
    {
        // The returned peak is not needed here: the output trace has no hidden-line test, and at
        // the floor its line path is simply empty.
        juce::Path line, fill;
        traceSpectrum (spectra[0], plot, binWidthHz, line, &fill);
        g.setGradientFill (juce::ColourGradient (colour (evenAmber).withAlpha (0.36f), pl, pt,
                                                 colour (oddOrange).withAlpha (0.03f), pl, pb, false));
        g.fillPath (fill);
        g.setColour (colour (evenAmber));
        g.strokePath (line, roundStroke (1.8f));

        // Each meter shows its order's level in dB below the fundamental:
        // the number, and a bar over a faint track spanning the meter's range.
        struct Meter
        {
            float level;
            std::uint32_t colour;
            const char* label;
        };
        const Meter meters[] = { { levels.level2, evenAmber, "2nd" },
                                 { levels.level3, oddOrange, "3rd" },
                                 { levels.level4, evenAmber, "4th" },
                                 { levels.level5, oddOrange, "5th" } };
        constexpr float meterWidth = 50.0f, meterHeight = 22.0f, meterGap = 4.0f;
        // Four meters take 4 * 54 - 4 = 212, the last one having no gap after it.
        const float metersWidth = static_cast<float> (std::size (meters)) * (meterWidth + meterGap) - meterGap;
        // Right-aligned while there is room; in a narrow plot the row starts 4 inside the left
        // edge and runs past the right instead.
        float mx = std::max (pl + 4.0f, chipRight - metersWidth);
        for (const auto& m : meters)
        {
            const auto c = colour (m.colour);
            const float fraction = harmonicMeterFraction (m.level);
            const juce::Rectangle<float> track (mx + 3.0f, chipTop + 16.5f, meterWidth - 6.0f, 3.0f);
            g.setColour (colour (chip).withAlpha (0.75f));
            g.fillRoundedRectangle (mx, chipTop, meterWidth, meterHeight, 3.0f);
            g.setColour (c.withAlpha (0.16f));
            g.fillRoundedRectangle (track, 1.5f);
            g.setColour (c.withAlpha (0.85f));
            g.fillRoundedRectangle (track.withWidth (track.getWidth() * fraction), 1.5f);
            g.setColour (c.withAlpha (0.95f));
            g.setFont (font (smallestTextHeight));
            g.drawText (m.label, juce::Rectangle<float> (mx + 4.0f, chipTop, 22.0f, 16.5f),
                        juce::Justification::centredLeft, false);
            g.setColour (c.withAlpha (0.8f));
            g.setFont (font (smallestTextHeight, false));
            // The text box ends at mx + 47, level with the right end of the track below it.
            g.drawText (harmonicMeterText (m.level),
                        juce::Rectangle<float> (mx + 24.0f, chipTop, meterWidth - 27.0f, 16.5f),
                        juce::Justification::centredRight, false);
            mx += meterWidth + meterGap;
        }
        // What follows, the separate lines and their legend, belongs to the split view alone.
        return;
    }

    // Table order is drawing order, so the filled fundamental goes down first and the harmonics
    // lie over it.
    for (const auto& row : splitLines)
    {
        const auto c = colour (row.colour);
        juce::Path line, fill;
        const float peak = traceSpectrum (spectra[static_cast<size_t> (row.order)], plot, binWidthHz, line,
                                          row.filled ? &fill : nullptr);
        if (row.filled)
        {
            g.setGradientFill (juce::ColourGradient (c.withAlpha (0.16f), pl, pt, c.withAlpha (0.01f), pl, pb, false));
            g.fillPath (fill);
            g.setColour (c.withAlpha (0.72f));
            g.strokePath (line, roundStroke (row.thickness));
        }
        else if (peak > hiddenLineDb)
        {
            // A faint stroke 2.2 wider goes under the sharp one as a glow, so it has to be drawn
            // first.
            g.setColour (c.withAlpha (0.24f));
            g.strokePath (line, roundStroke (row.thickness + 2.2f));
            g.setColour (c.withAlpha (0.95f));
            g.strokePath (line, roundStroke (row.thickness));
        }
    }

    constexpr float legendWidth = 36.0f, legendStep = 39.0f;
    // Five entries span 39 * 4 + 36 = 192, each step leaving a gap of 3.
    const float legendSpan = legendStep * static_cast<float> (std::size (splitLines) - 1) + legendWidth;
    float lx = std::max (pl + 4.0f, chipRight - legendSpan);
    g.setFont (font (smallestTextHeight));
    // Every order is listed, even one whose line is currently hidden, so the legend does not jump
    // as harmonics come and go.
    for (const auto& row : splitLines)
    {
        const auto c = colour (row.colour);
        g.setColour (colour (chip).withAlpha (0.78f));
        g.fillRoundedRectangle (lx, chipTop, legendWidth, 15.0f, 3.0f);
        g.setColour (c);
        g.fillRoundedRectangle (lx + 4.0f, chipTop + 6.3f, 8.0f, 2.4f, 1.0f);
        g.setColour (c.brighter (0.15f));
        g.drawText (row.label, juce::Rectangle<float> (lx + 13.0f, chipTop, 23.0f, 15.0f),
                    juce::Justification::centredLeft, false);
        lx += legendStep;
    }
}

// Samples the spectrum at evenly spaced points of the logarithmic axis and blends the two nearest
// bins at each. The peak is that of these blended points, not of every bin, and starts at floorDb.
float SpectrumAndCurveDisplay::traceSpectrum (const std::array<float, numBins>& spectrum, juce::Rectangle<float> plot,
                                              double binWidthHz, juce::Path& line, juce::Path* fill)
{
    const float pl = plot.getX(), pw = plot.getWidth(), pb = plot.getBottom(), ph = plot.getHeight();
    // About one point per pixel; the minimum of 32 also keeps n - 1 from being zero below.
    const int n = std::max (32, static_cast<int> (pw));
    const float logLow = std::log10 (lowestHz);
    const float logSpan = std::log10 (highestHz) - logLow;
    float peak = floorDb;
    juce::Point<float> previous;
    bool previousShowing = false, drawing = false;

    for (int i = 0; i < n; ++i)
    {
        const float t = static_cast<float> (i) / static_cast<float> (n - 1);
        const float f = std::pow (10.0f, logLow + t * logSpan);
        // The position in bins, with a fraction. At 23.4375 Hz per bin, 1000 Hz is 42.67, so the
        // level is a third of bin 42 and two thirds of bin 43.
        const auto q = static_cast<float> (static_cast<double> (f) / binWidthHz);
        // Starting at 1 leaves out the DC bin, and stopping at numBins - 2 keeps k + 1 inside the
        // array. Frequencies beyond the last bin hold that bin's level, because fr is limited to
        // 1.
        const int k = juce::jlimit (1, numBins - 2, static_cast<int> (q));
        const float fr = juce::jlimit (0.0f, 1.0f, q - static_cast<float> (k));
        const float d = (1.0f - fr) * spectrum[static_cast<size_t> (k)] + fr * spectrum[static_cast<size_t> (k + 1)];
        peak = std::max (peak, d);

        const juce::Point<float> point (pl + pw * t, pb - ph * juce::jlimit (0.0f, 1.0f, (d + 90.0f) / 90.0f));
        const bool showing = d > hiddenLineDb;
        if (i == 0)
        {
            if (fill != nullptr)
            {
                fill->startNewSubPath (point.x, pb);
                fill->lineTo (point);
            }
        }
        else
        {
            // A stretch is drawn when either of its ends lies above the
            // floor, so a line rises out of the floor and sinks back into it.
            if (showing || previousShowing)
            {
                // Starting from the previous point includes the rise off the floor. For levels
                // -90, -90, -60, -90, -90 the line runs from the second point to the fourth, and
                // the flat ends are left out.
                if (! drawing)
                    line.startNewSubPath (previous);
                line.lineTo (point);
            }
            drawing = showing || previousShowing;
            if (fill != nullptr)
                fill->lineTo (point);
        }
        previous = point;
        previousShowing = showing;
    }

    if (fill != nullptr)
    {
        // Down to the bottom right corner; closing then runs along the bottom edge to the starting
        // corner.
        fill->lineTo (pl + pw, pb);
        fill->closeSubPath();
    }
    return peak;
}

} // namespace orvalis
