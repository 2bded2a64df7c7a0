/*
 * Draws the transfer curve panel and computes the key that tells when its picture is out of date.
 * The key is built from the curve's output points, its colour and its label, so settings that
 * leave the picture alike cause no redraw. Key and drawing both sample the curve through
 * curveOutputs.
 */
#include "SpectrumAndCurveDisplay.h"

#include "TransferCurve.h"
#include "style/Palette.h"

#include <algorithm>

namespace orvalis
{

namespace
{
constexpr int curveSteps = 128;

// Output of the curve at each of its points, clamped as drawn.
std::array<double, curveSteps + 1> curveOutputs (const EngineParameters& p)
{
    std::array<double, curveSteps + 1> outputs {};
    for (int i = 0; i <= curveSteps; ++i)
    {
        // Steps 0, 64 and 128 give inputs -1, 0 and 1, so the centre is a point of its own.
        const double in = static_cast<double> (i) / curveSteps * 2.0 - 1.0;
        outputs[static_cast<size_t> (i)] = std::clamp (evaluateTransferCurve (in, p), -1.05, 1.05);
    }
    return outputs;
}
} // namespace

std::uint32_t SpectrumAndCurveDisplay::transferCurveColour (const EngineParameters& p)
{
    const float evenSum = p.h2 + p.h4;
    const float oddSum = p.h3 + p.h5;
    const float total = evenSum + oddSum;
    // With all amounts near zero this avoids dividing by zero and leaves plain amber. An even sum
    // of 0.3 with an odd sum of 0.1 gives 0.25.
    const float oddFraction = total > 0.0001f ? oddSum / total : 0.0f;
    return palette::colour (palette::evenAmber)
        .interpolatedWith (palette::colour (palette::oddOrange), oddFraction)
        .getARGB();
}

std::uint64_t SpectrumAndCurveDisplay::curvePanelKey (const EngineParameters& p)
{
    ContentKey key;
    for (const double out : curveOutputs (p))
        key.add (static_cast<float> (out));
    key.add (transferCurveColour (p));
    // The characters are hashed, not the pointer, so the key follows the text itself.
    for (const char* c = transferModeLabel (p); *c != 0; ++c)
        key.add (*c);
    return key.get();
}

void SpectrumAndCurveDisplay::paintCurvePanel (juce::Graphics& g, juce::Rectangle<float> panel)
{
    // The curve only changes with the settings: the panel is drawn once per
    // curve and composed from the cached picture in between.
    // One snapshot for the key and the drawing, so the picture is the key's.
    const auto p = processor.getParameterSnapshot();
    paintedCurveKey = curvePanelKey (p);
    const auto area = panel.expanded (1.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds());
    // The panel joins the key because the picture is drawn for that rectangle. The lambda holds p
    // by reference, so it must not be kept beyond this call.
    curvePanel.draw (g, area, ContentKey().add (paintedCurveKey).add (panel).get(),
                     [this, panel, &p] (juce::Graphics& layer) { drawCurvePanel (layer, panel, p); });
}

void SpectrumAndCurveDisplay::drawCurvePanel (juce::Graphics& g, juce::Rectangle<float> panel,
                                              const EngineParameters& p) const
{
    using namespace palette;
    drawPanelFrame (g, panel, "TUBE TRANSFER CURVE");

    const float x = panel.getX(), w = panel.getWidth(), h = panel.getHeight();
    const auto curveColour = colour (transferCurveColour (p));

    // The largest square below the title row, centred in what is left.
    const float availableWidth = std::max (w - 24.0f, 0.0f);
    const float availableHeight = std::max (h - 20.0f, 0.0f);
    const float header = std::min (availableHeight, 18.0f);
    // A panel 320 by 200 leaves 296 by 162 here, so the square is 162 wide with 67 spare on either
    // side.
    const float side = std::min (availableHeight - header, availableWidth);
    const float left = x + 12.0f + (availableWidth - side) / 2.0f;
    // Measured from y 0, where getCurvePanelBounds places the panel.
    const float top = 10.0f + header + (availableHeight - header - side) / 2.0f;
    const float bottom = top + side;

    g.setColour (colour (outline).withAlpha (0.75f));
    g.drawHorizontalLine (juce::roundToInt (top + side / 2.0f), left, left + side);
    g.drawVerticalLine (juce::roundToInt (left + side / 2.0f), top, bottom);
    g.drawRect (juce::Rectangle<float> (left, top, side, side), 0.8f);

    juce::Path diagonal, dashed;
    // The diagonal marks output equal to input, which is where the bypassed curve lies.
    diagonal.startNewSubPath (left, bottom);
    diagonal.lineTo (left + side, top);
    const float dashes[] = { 4.0f, 4.0f };
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, diagonal, dashes, 2);
    g.setColour (colour (textDim).withAlpha (0.38f));
    // The dashed stroke is already an outline shape, so it is filled, not stroked.
    g.fillPath (dashed);

    juce::Path curve;
    const auto outputs = curveOutputs (p);
    for (int i = 0; i <= curveSteps; ++i)
    {
        const double in = static_cast<double> (i) / curveSteps * 2.0 - 1.0;
        const double out = outputs[static_cast<size_t> (i)];
        // Screen y grows downwards, hence the subtraction. An output at the 1.05 limit lands 2.5 %
        // of the side above the square.
        const juce::Point<float> point (left + static_cast<float> ((in + 1.0) / 2.0) * side,
                                        bottom - static_cast<float> ((out + 1.0) / 2.0) * side);
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    const auto stroke = [] (float thickness)
    { return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };
    // The wide faint stroke goes first so the sharp curve stays on top of its glow.
    g.setColour (curveColour.withAlpha (0.28f));
    g.strokePath (curve, stroke (5.5f));
    g.setColour (curveColour);
    g.strokePath (curve, stroke (2.2f));

    g.setColour (curveColour.withAlpha (0.9f));
    g.setFont (font (smallestTextHeight));
    g.drawText (transferModeLabel (p),
                juce::Rectangle<float> (x + 10.0f, 6.0f, std::max (w - 20.0f, 0.0f),
                                        std::min (std::max (h - 12.0f, 0.0f), 14.0f)),
                juce::Justification::topRight, false);
}

} // namespace orvalis
