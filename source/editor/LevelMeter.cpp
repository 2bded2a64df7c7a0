#include "LevelMeter.h"

#include "EditorDynamics.h"
#include "style/Palette.h"

#include <algorithm>

namespace orvalis
{

LevelMeter::LevelMeter (const juce::String& captionText) : caption (captionText)
{
    setInterceptsMouseClicks (false, false);
}

void LevelMeter::follow (float leftPeak, float rightPeak)
{
    left = followPeak (left, leftPeak);
    right = followPeak (right, rightPeak);
    const int key = segmentKey();
    if (key != shownKey)
    {
        shownKey = key;
        repaint();
    }
}

int LevelMeter::segmentKey() const noexcept
{
    return litMeterSegments (left) * (meterSegments + 1) + litMeterSegments (right);
}

void LevelMeter::paint (juce::Graphics& g)
{
    using namespace palette;
    const auto area = getLocalBounds().toFloat();
    const float x = area.getX(), y = area.getY(), w = area.getWidth();
    float h = area.getHeight();

    const float strip = std::min (h, 14.0f);
    g.setColour (colour (textDim));
    g.setFont (font (9.5f));
    g.drawText (caption, juce::Rectangle<float> (x, y + h - strip, w, strip), juce::Justification::centred, false);
    h -= strip;

    const float bx = x + 3.0f, by = y + 2.0f;
    const float bw = std::max (w - 6.0f, 0.0f), bh = std::max (h - 4.0f, 0.0f);
    const float barWidth = (bw - 3.0f) / 2.0f;
    const float segmentHeight = (bh - 22.5f) / static_cast<float> (meterSegments);

    const float levels[] = { left, right };
    for (int k = 0; k < 2; ++k)
    {
        const float barX = bx + static_cast<float> (k) * (barWidth + 3.0f);
        g.setColour (colour (panelFill));
        g.fillRoundedRectangle (barX, by, barWidth, bh, 2.5f);

        const int lit = litMeterSegments (levels[k]);
        for (int i = 0; i < meterSegments; ++i)
        {
            const float top = by + bh - 1.5f - static_cast<float> (i + 1) * segmentHeight
                              - 1.5f * static_cast<float> (i);
            if (i >= lit)
                g.setColour (colour (groove).withAlpha (static_cast<juce::uint8> (191)));
            else
                g.setColour (colour (i <= 8 ? meterGreen : (i <= 11 ? meterAmber : meterRed)));
            g.fillRoundedRectangle (barX + 1.5f, top, barWidth - 3.0f, segmentHeight, 1.0f);
        }
    }
}

} // namespace orvalis
