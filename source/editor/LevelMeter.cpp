/*
 * Turns pairs of linear peaks into a two-bar segment meter with peak-hold lines and clip lights.
 * Each call to follow updates the state of both sides, then compares a small key of the changeable
 * parts of the picture with the last one and repaints only on a difference. Painting reads the
 * same state through the same segment count, so anything new it draws from that state must also
 * enter the key.
 */
#include "LevelMeter.h"

#include "EditorDynamics.h"
#include "style/Palette.h"

#include <algorithm>

namespace orvalis
{

namespace
{
constexpr float captionStrip = 14.0f;
constexpr float segmentGap = 1.5f;
constexpr float clipLightSize = 5.0f;
} // namespace

LevelMeter::LevelMeter (const juce::String& captionText) : caption (captionText)
{
    // Only a click, to put out the clip lights; nothing is dragged here.
    setInterceptsMouseClicks (true, false);
}

void LevelMeter::Side::follow (float peak, double now) noexcept
{
    // Updated first because the held peak falls back to this new level below.
    level = followPeak (level, peak);
    // An equal peak also restarts the hold time.
    if (peak >= held)
    {
        held = peak;
        heldSince = now;
    }
    else if (now - heldSince >= peakHoldMilliseconds)
    {
        // Falls back to the bar and from there holds the next peak.
        held = std::max (level, peak);
        // Restarting the clock makes a long decay step down once per hold period instead of
        // sliding with the bar.
        heldSince = now;
    }
    // A peak of exactly 1.0 does not count as clipping. Later quiet peaks leave the flag set until
    // clearClips resets it.
    if (peak > 1.0f)
        clipped = true;
}

void LevelMeter::follow (float leftPeak, float rightPeak)
{
    follow (leftPeak, rightPeak, juce::Time::getMillisecondCounterHiRes());
}

// The time is stored in heldSince, so all calls on one meter must stay on one clock; the other
// overload uses the high-resolution counter.
void LevelMeter::follow (float leftPeak, float rightPeak, double nowMilliseconds)
{
    sides[0].follow (leftPeak, nowMilliseconds);
    sides[1].follow (rightPeak, nowMilliseconds);
    repaintIfChanged();
}

void LevelMeter::clearClips()
{
    for (auto& side : sides)
        side.clipped = false;
    repaintIfChanged();
}

void LevelMeter::mouseDown (const juce::MouseEvent&) { clearClips(); }

LevelMeter::Key LevelMeter::drawnKey() const noexcept
{
    Key key {};
    for (size_t k = 0; k < sides.size(); ++k)
    {
        // Segment counts rather than raw levels, so movement within one segment causes no repaint.
        // The left side fills entries 0 to 2, the right 3 to 5.
        key[3 * k] = litMeterSegments (sides[k].level);
        key[3 * k + 1] = litMeterSegments (sides[k].held);
        key[3 * k + 2] = sides[k].clipped ? 1 : 0;
    }
    return key;
}

void LevelMeter::repaintIfChanged()
{
    const auto key = drawnKey();
    if (key != shownKey)
    {
        shownKey = key;
        repaint();
    }
}

void LevelMeter::paint (juce::Graphics& g)
{
    using namespace palette;
    const auto area = getLocalBounds().toFloat();
    const float x = area.getX(), y = area.getY(), w = area.getWidth();
    float h = area.getHeight();

    const float strip = std::min (h, captionStrip);
    const auto captionArea = juce::Rectangle<float> (x, y + h - strip, w, strip);
    g.setColour (colour (textDim));
    g.setFont (font (9.5f));
    g.drawText (caption, captionArea, juce::Justification::centred, false);
    h -= strip;

    const float bx = x + 3.0f, by = y + 2.0f;
    const float bw = std::max (w - 6.0f, 0.0f), bh = std::max (h - 4.0f, 0.0f);
    const float barWidth = (bw - 3.0f) / 2.0f;
    // 22.5 is 15 gaps of 1.5: 13 between the 14 segments and one at each end. It must change along
    // with segmentGap or meterSegments.
    const float segmentHeight = (bh - 22.5f) / static_cast<float> (meterSegments);
    const auto segmentTop = [&] (int i)
    { return by + bh - segmentGap - static_cast<float> (i + 1) * segmentHeight - segmentGap * static_cast<float> (i); };

    for (size_t k = 0; k < sides.size(); ++k)
    {
        const auto& side = sides[k];
        const float barX = bx + static_cast<float> (k) * (barWidth + 3.0f);
        g.setColour (colour (panelFill));
        g.fillRoundedRectangle (barX, by, barWidth, bh, 2.5f);

        const int lit = litMeterSegments (side.level);
        for (int i = 0; i < meterSegments; ++i)
        {
            // Nine green segments from the bottom, then three amber and two red.
            if (i >= lit)
                g.setColour (colour (groove).withAlpha (static_cast<juce::uint8> (191)));
            else
                g.setColour (colour (i <= 8 ? meterGreen : (i <= 11 ? meterAmber : meterRed)));
            g.fillRoundedRectangle (barX + 1.5f, segmentTop (i), barWidth - 3.0f, segmentHeight, 1.0f);
        }

        // The held peak as a line in the gap above its highest segment.
        const int held = litMeterSegments (side.held);
        // With no segment held, held - 1 would place the line below the stack.
        if (held > 0)
        {
            g.setColour (colour (textBright).withAlpha (static_cast<juce::uint8> (220)));
            g.fillRect (barX + 1.5f, segmentTop (held - 1) - 1.25f, barWidth - 3.0f, 1.0f);
        }

        // The clip light sits in the caption strip, at its bar's side of the caption.
        const auto light = juce::Rectangle<float> (clipLightSize, clipLightSize)
                               .withCentre ({ k == 0 ? x + 3.5f : x + w - 3.5f, captionArea.getCentreY() });
        g.setColour (side.clipped ? colour (meterRed) : colour (groove).withAlpha (static_cast<juce::uint8> (191)));
        g.fillRoundedRectangle (light, 1.0f);
    }

    // The scale's marks in the margins and between the bars, on the segments' own scale.
    const float stackBottom = by + bh - segmentGap;
    const float stackHeight = bh - 2.0f * segmentGap;
    g.setColour (colour (textDim));
    for (const float mark : scaleMarksDb)
    {
        // 0 dB lands at 54 / 57 = 0.947 of the stack's height, -48 dB at 6 / 57 = 0.105.
        const float proportion = (mark - levelMeterBottomDb) / (levelMeterTopDb - levelMeterBottomDb);
        const float markY = stackBottom - proportion * stackHeight - 0.5f;
        g.fillRect (x, markY, 2.5f, 1.0f);
        g.fillRect (bx + barWidth, markY, 3.0f, 1.0f);
        g.fillRect (x + w - 2.5f, markY, 2.5f, 1.0f);
    }
}

} // namespace orvalis
