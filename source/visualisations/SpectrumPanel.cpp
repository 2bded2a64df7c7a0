#include "SpectrumAndCurveDisplay.h"

#include "HarmonicEstimate.h"
#include "editor/Palette.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
    constexpr float lowestHz = 25.0f;
    constexpr float highestHz = 20000.0f;

    struct SplitLine
    {
        int order;
        const char* label;
        std::uint32_t colour;
        float thickness;
        bool filled;
    };

    constexpr SplitLine splitLines[] = {
        { 1, "1st", 0xFFEAE4DA, 1.5f, true },
        { 2, "2nd", 0xFFFFB03B, 1.8f, false },
        { 3, "3rd", 0xFFFF6436, 1.8f, false },
        { 4, "4th", 0xFFF5E05B, 1.5f, false },
        { 5, "5th", 0xFFFF4571, 1.5f, false },
    };

    // Harmonic lines that never rise above this stay hidden in the split view.
    constexpr float hiddenLineDb = -88.5f;

    juce::PathStrokeType roundStroke (float thickness)
    {
        return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }

    float frequencyToX (float hz, float left, float width)
    {
        const float f = juce::jlimit (lowestHz, highestHz, hz);
        return left + width * (std::log10 (f) - std::log10 (lowestHz)) / (std::log10 (highestHz) - std::log10 (lowestHz));
    }
} // namespace

void SpectrumAndCurveDisplay::paintSpectrumPanel (juce::Graphics& g, juce::Rectangle<float> panel)
{
    using namespace palette;
    drawPanelFrame (g, panel, "LIVE OUTPUT SPECTRUM");

    const float x = panel.getX(), y = panel.getY(), w = panel.getWidth(), h = panel.getHeight();
    const auto p = processor.getParameterSnapshot();
    const auto levels = estimateHarmonicLevels (p);

    // THD badge, right-aligned in the title row.
    const auto badgeColour = colour (thdBadgeColour (p, levels));
    const float innerWidth = std::max (w - 20.0f, 0.0f);
    const float badgeWidth = std::min (innerWidth, 92.0f);
    const float badgeHeight = std::min (std::max (h - 10.0f, 0.0f), 18.0f);
    const juce::Rectangle<float> badge (x + 10.0f + innerWidth - badgeWidth, y + 5.0f, badgeWidth, badgeHeight);
    g.setColour (badgeColour.withAlpha (p.bypassed ? 0.08f : 0.15f));
    g.fillRoundedRectangle (badge, 4.0f);
    g.setColour (badgeColour.withAlpha (p.bypassed ? 0.35f : 0.65f));
    g.drawRoundedRectangle (badge, 4.0f, 0.9f);
    g.setColour (badgeColour);
    g.setFont (font (10.5f));
    g.drawText ("THD " + juce::String (levels.thdPercent, 1) + "%", badge, juce::Justification::centred, false);

    // Plot area: title row on top, frequency labels below, level labels on the left.
    const float innerHeight = std::max (h - 20.0f, 0.0f);
    const float header = std::min (innerHeight, 18.0f);
    const float pt = y + 10.0f + header;
    const float rest = innerHeight - header;
    const float labelBand = std::min (rest, 14.0f);
    const float ph = rest - labelBand;
    const float axisWidth = std::min (innerWidth, 28.0f);
    const float pl = x + 10.0f + axisWidth;
    const float pw = innerWidth - axisWidth;
    const float pb = pt + ph;

    struct GridFrequency
    {
        float hz;
        const char* label;
    };
    constexpr GridFrequency gridFrequencies[] = { { 50.0f, "50" }, { 200.0f, "200" }, { 1000.0f, "1k" },
                                                  { 5000.0f, "5k" }, { 15000.0f, "15k" } };
    g.setFont (font (9.5f, false));
    for (const auto& f : gridFrequencies)
    {
        const float fx = frequencyToX (f.hz, pl, pw);
        if (ph > 0.0f)
        {
            g.setColour (colour (outline).withAlpha (0.55f));
            g.drawVerticalLine (juce::roundToInt (fx), pt, pb);
        }
        g.setColour (colour (textDim).withAlpha (0.8f));
        g.drawText (f.label, juce::Rectangle<float> (fx - 16.0f, pb, 32.0f, labelBand), juce::Justification::centred, false);
    }

    struct GridLevel
    {
        float db;
        const char* label;
    };
    constexpr GridLevel gridLevels[] = { { 0.0f, "0dB" }, { -24.0f, "-24" }, { -48.0f, "-48" }, { -72.0f, "-72" } };
    g.setFont (font (9.0f, false));
    for (const auto& l : gridLevels)
    {
        const float ly = pb - ph * (l.db + 90.0f) / 90.0f;
        if (l.db < -1.0f && pw > 0.0f)
        {
            g.setColour (colour (outline).withAlpha (0.45f));
            g.drawHorizontalLine (juce::roundToInt (ly), pl, pl + pw);
        }
        g.setColour (colour (textDim).withAlpha (0.82f));
        g.drawText (l.label, juce::Rectangle<float> (x + 10.0f, ly - 6.0f, axisWidth - 4.0f, 12.0f),
                    juce::Justification::centredRight, false);
    }

    const double binWidthHz = std::max (processor.currentSampleRate.load(), 22050.0) / fftSize;
    const juce::Rectangle<float> plot (pl, pt, pw, ph);

    if (! isSplitView())
    {
        juce::Path line, fill;
        traceSpectrum (spectra[0], plot, binWidthHz, line, &fill);
        g.setGradientFill (juce::ColourGradient (colour (evenAmber).withAlpha (0.36f), pl, pt,
                                                 colour (oddOrange).withAlpha (0.03f), pl, pb, false));
        g.fillPath (fill);
        g.setColour (colour (evenAmber));
        g.strokePath (line, roundStroke (1.8f));

        struct Meter
        {
            float value;
            std::uint32_t colour;
            const char* label;
        };
        const Meter meters[] = { { levels.level2 / 0.36f, evenAmber, "2nd" }, { levels.level3 / 0.3f, oddOrange, "3rd" },
                                 { levels.level4 / 0.22f, evenAmber, "4th" }, { levels.level5 / 0.18f, oddOrange, "5th" } };
        float mx = pl + 4.0f;
        const float my = pt + 2.0f;
        g.setFont (font (9.5f));
        for (const auto& m : meters)
        {
            const float v = juce::jlimit (0.0f, 1.0f, m.value);
            g.setColour (colour (chip).withAlpha (0.75f));
            g.fillRoundedRectangle (mx, my, 32.0f, 22.0f, 3.0f);
            g.setColour (colour (m.colour).withAlpha (0.85f));
            g.fillRoundedRectangle (mx + 2.0f, my + 16.5f, 28.0f * v, 3.0f, 1.5f);
            g.setColour (colour (m.colour).withAlpha (0.95f));
            g.drawText (m.label, juce::Rectangle<float> (mx, my, 32.0f, 16.5f), juce::Justification::centred, false);
            mx += 36.0f;
        }
        return;
    }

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
            g.setColour (c.withAlpha (0.24f));
            g.strokePath (line, roundStroke (row.thickness + 2.2f));
            g.setColour (c.withAlpha (0.95f));
            g.strokePath (line, roundStroke (row.thickness));
        }
    }

    float lx = pl + 4.0f;
    const float ly = pt + 2.0f;
    g.setFont (font (9.5f));
    for (const auto& row : splitLines)
    {
        const auto c = colour (row.colour);
        g.setColour (colour (chip).withAlpha (0.78f));
        g.fillRoundedRectangle (lx, ly, 36.0f, 15.0f, 3.0f);
        g.setColour (c);
        g.fillRoundedRectangle (lx + 4.0f, ly + 6.3f, 8.0f, 2.4f, 1.0f);
        g.setColour (c.brighter (0.15f));
        g.drawText (row.label, juce::Rectangle<float> (lx + 13.0f, ly, 23.0f, 15.0f), juce::Justification::centredLeft, false);
        lx += 39.0f;
    }
}

float SpectrumAndCurveDisplay::traceSpectrum (const std::array<float, numBins>& spectrum, juce::Rectangle<float> plot,
                                              double binWidthHz, juce::Path& line, juce::Path* fill)
{
    const float pl = plot.getX(), pw = plot.getWidth(), pb = plot.getBottom(), ph = plot.getHeight();
    const int n = std::max (32, static_cast<int> (pw));
    const float logLow = std::log10 (lowestHz);
    const float logSpan = std::log10 (highestHz) - logLow;
    float peak = floorDb;

    for (int i = 0; i < n; ++i)
    {
        const float t = static_cast<float> (i) / static_cast<float> (n - 1);
        const float f = std::pow (10.0f, logLow + t * logSpan);
        const auto q = static_cast<float> (static_cast<double> (f) / binWidthHz);
        const int k = juce::jlimit (1, numBins - 2, static_cast<int> (q));
        const float fr = juce::jlimit (0.0f, 1.0f, q - static_cast<float> (k));
        const float d = (1.0f - fr) * spectrum[static_cast<size_t> (k)] + fr * spectrum[static_cast<size_t> (k + 1)];
        peak = std::max (peak, d);

        const juce::Point<float> point (pl + pw * t, pb - ph * juce::jlimit (0.0f, 1.0f, (d + 90.0f) / 90.0f));
        if (i == 0)
        {
            line.startNewSubPath (point);
            if (fill != nullptr)
            {
                fill->startNewSubPath (point.x, pb);
                fill->lineTo (point);
            }
        }
        else
        {
            line.lineTo (point);
            if (fill != nullptr)
                fill->lineTo (point);
        }
    }

    if (fill != nullptr)
    {
        fill->lineTo (pl + pw, pb);
        fill->closeSubPath();
    }
    return peak;
}

} // namespace orvalis
