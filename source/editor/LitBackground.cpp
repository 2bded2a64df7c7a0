#include "LitBackground.h"

#include "style/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace orvalis
{

namespace
{
constexpr juce::uint32 gradientTop = 0xFF17151C;
constexpr juce::uint8 mixerFill = 240;
constexpr juce::uint8 ampFill = 242;

// The spill's centre alpha per unit of glow, and its reach, which grows with the glow.
constexpr float spillAlpha = 0.24f;
float spillReach (float glowLevel) { return (0.75f + 0.35f * glowLevel) * 360.0f; }

// The panels' glows: the mixer's reaches this far from just left of its edge;
// the amplifier's runs from above the panel below the tube to past its far corner.
constexpr float mixerGlowReach = 200.0f;
juce::Point<float> ampGlowFrom (const LitBackground::Layout& layout)
{
    return { layout.tube.getCentreX(), layout.ampPanel.getY() - 8.0f };
}
juce::Point<float> ampGlowTo (const LitBackground::Layout& layout)
{
    return { layout.tube.getCentreX() + 170.0f, layout.ampPanel.getBottom() + 20.0f };
}

struct Rgb
{
    float r, g, b;
};

Rgb rgbOf (const juce::PixelRGB& p)
{
    return { static_cast<float> (p.getRed()), static_cast<float> (p.getGreen()), static_cast<float> (p.getBlue()) };
}

// A span [start, end) of one pixel row, empty when start >= end.
struct Span
{
    int start = 0, end = 0;
    bool isEmpty() const { return start >= end; }
};

// The pixels of row y a disc of a radius around a centre reaches, within [0, width).
Span discRow (juce::Point<float> centre, float radius, int y, int width)
{
    const float dy = static_cast<float> (y) - centre.y;
    const float halfWidth2 = radius * radius - dy * dy;
    if (! (halfWidth2 > 0.0f))
        return {};
    const float halfWidth = std::sqrt (halfWidth2);
    return { std::max (0, static_cast<int> (std::floor (centre.x - halfWidth))),
             std::min (width, static_cast<int> (std::ceil (centre.x + halfWidth)) + 1) };
}
// What one row span is composed from, all held by value so the pixel
// loop keeps it in registers while it writes bytes.
struct SpanLight
{
    LitBackground::RadialRow spill, panel;
    float spillPeak, panelPeak;
    int fillWeight;             // the panel body's alpha, out of 256
    int bodyPassing;            // what the body lets through, out of 256
    std::array<int, 3> towards; // the light minus the bare gradient, per channel
    std::array<int, 3> light;
};

int fixedAlpha (float peak, float fraction) { return static_cast<int> (peak * std::max (fraction, 0.0f) * 65536.0f); }

// Where no panel lies, only the spill falls on the gradient, and the result stays within its range.
void composeSpillSpan (juce::uint8* line, int pixelStride, int start, int end, const SpanLight l)
{
    constexpr int stride = 8;
    const int t0 = l.towards[0], t1 = l.towards[1], t2 = l.towards[2];
    // Each block's end is the next one's start: one square root per block.
    int nextA = fixedAlpha (l.spillPeak, l.spill.alphaAt (start));
    for (int x0 = start; x0 < end; x0 += stride)
    {
        const int x1 = std::min (x0 + stride, end);
        int a = nextA;
        nextA = fixedAlpha (l.spillPeak, l.spill.alphaAt (x0 + stride));
        const int aStep = (nextA - a) / stride;
        auto* pixel = line + x0 * pixelStride;
        for (int x = x0; x < x1; ++x, a += aStep, pixel += pixelStride)
        {
            auto* p = reinterpret_cast<juce::PixelRGB*> (pixel);
            p->setARGB (255, static_cast<juce::uint8> (p->getRed() + ((a * t0 + 32768) >> 16)),
                        static_cast<juce::uint8> (p->getGreen() + ((a * t1 + 32768) >> 16)),
                        static_cast<juce::uint8> (p->getBlue() + ((a * t2 + 32768) >> 16)));
        }
    }
}

void composeRowSpan (juce::uint8* line, int pixelStride, const juce::uint8* covered, int coverStride, int start,
                     int end, const SpanLight l)
{
    constexpr int stride = 8;
    int nextA = fixedAlpha (l.spillPeak, l.spill.alphaAt (start));
    int nextG = fixedAlpha (l.panelPeak, l.panel.alphaAt (start));
    for (int x0 = start; x0 < end; x0 += stride)
    {
        const int x1 = std::min (x0 + stride, end);
        int a = nextA;
        nextA = fixedAlpha (l.spillPeak, l.spill.alphaAt (x0 + stride));
        const int aStep = (nextA - a) / stride;
        int g = nextG;
        nextG = fixedAlpha (l.panelPeak, l.panel.alphaAt (x0 + stride));
        const int gStep = (nextG - g) / stride;

        for (int x = x0; x < x1; ++x, a += aStep, g += gStep)
        {
            auto* pixel = reinterpret_cast<juce::PixelRGB*> (line + x * pixelStride);
            const int cover = covered[x * coverStride];
            const int r = pixel->getRed(), gr = pixel->getGreen(), b = pixel->getBlue();
            if (cover == 0)
            {
                // Outside the panels only the spill falls on the gradient, and stays within its range.
                pixel->setARGB (255, static_cast<juce::uint8> (r + ((a * l.towards[0] + 32768) >> 16)),
                                static_cast<juce::uint8> (gr + ((a * l.towards[1] + 32768) >> 16)),
                                static_cast<juce::uint8> (b + ((a * l.towards[2] + 32768) >> 16)));
                continue;
            }
            // a (1 - f), and the glow's alpha inside the panel body, both out of 65536;
            // inside the body, away from its edge, the panel covers the pixel fully.
            const bool inside = cover == 255;
            const int through = inside ? (a * l.bodyPassing) >> 8
                                       : static_cast<int> ((static_cast<juce::int64> (a)
                                                            * (65536 - ((l.fillWeight * cover) << 8) / 255))
                                                           >> 16);
            const int lit = inside ? g : (g * cover) / 255;
            const int channel[] = { r, gr, b };
            int result[3];
            for (size_t k = 0; k < 3; ++k)
            {
                int v = channel[k] + ((through * l.towards[k] + 32768) >> 16);
                v += ((lit * (l.light[k] - v)) + 32768) >> 16;
                result[k] = std::clamp (v, 0, 255);
            }
            pixel->setARGB (255, static_cast<juce::uint8> (result[0]), static_cast<juce::uint8> (result[1]),
                            static_cast<juce::uint8> (result[2]));
        }
    }
}
} // namespace

void LitBackground::prepare (const Layout& newLayout, const juce::AffineTransform& toPixels, int width, int height)
{
    using namespace palette;
    layout = newLayout;
    pixelTransform = toPixels;
    pixelsPerUnit = std::hypot (toPixels.mat00, toPixels.mat10);

    const auto gradient = juce::ColourGradient (colour (gradientTop), 0.0f, 0.0f, colour (windowBackground), 0.0f,
                                                layout.window.getHeight(), false);
    // The gradient covers every pixel, the last row and column too where a
    // window size leaves them only partly inside the layout.
    const auto everyPixel = juce::Rectangle<float> (static_cast<float> (width), static_cast<float> (height))
                                .transformedBy (toPixels.inverted())
                                .getUnion (layout.window);

    backdrop = juce::Image (juce::Image::RGB, width, height, false);
    {
        juce::Graphics g (backdrop);
        g.addTransform (toPixels);
        g.setGradientFill (gradient);
        g.fillRect (everyPixel);
        g.setColour (colour (chip).withAlpha (mixerFill));
        g.fillRoundedRectangle (layout.mixerPanel, panelCornerRadius);
        g.setColour (colour (chip).withAlpha (ampFill));
        g.fillRoundedRectangle (layout.ampPanel, panelCornerRadius);
    }

    gradientColumn = juce::Image (juce::Image::RGB, 1, height, false);
    {
        juce::Graphics g (gradientColumn);
        g.addTransform (toPixels);
        g.setGradientFill (gradient);
        g.fillRect (everyPixel);
    }

    panelCoverage = juce::Image (juce::Image::SingleChannel, width, height, true);
    {
        juce::Graphics g (panelCoverage);
        g.addTransform (toPixels);
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (layout.mixerPanel, panelCornerRadius);
        g.fillRoundedRectangle (layout.ampPanel, panelCornerRadius);
    }

    // The renderer samples a gradient at pixel centres, as if its points sat half a pixel up and left.
    const auto inPixels = [&toPixels] (float x, float y)
    { return juce::Point<float> (x, y).transformedBy (toPixels) - juce::Point<float> (0.5f, 0.5f); };
    const auto imageBounds = juce::Rectangle<int> (width, height);
    const auto pixelBounds = [&] (juce::Rectangle<float> area)
    { return area.transformedBy (toPixels).getSmallestIntegerContainer().getIntersection (imageBounds); };

    lightCentre = inPixels (layout.tube.getCentreX(), layout.tube.getCentreY());

    // The mixer's glow enters from its left edge, the amplifier's from above, below the tube.
    const auto& mixer = layout.mixerPanel;
    mixerGlow = { inPixels (mixer.getX() - 10.0f, mixer.getCentreY()), mixerGlowReach * pixelsPerUnit, 0.15f };
    const auto& amp = layout.ampPanel;
    const auto ampFrom = ampGlowFrom (layout);
    ampGlow = { inPixels (ampFrom.x, ampFrom.y), ampFrom.getDistanceFrom (ampGlowTo (layout)) * pixelsPerUnit, 0.13f };

    // Whole pixels inside each hidden area, left to right.
    hiddenPixels.clear();
    for (const auto& area : layout.hidden)
    {
        const auto inside = area.transformedBy (toPixels);
        const auto whole = juce::Rectangle<int>::leftTopRightBottom (static_cast<int> (std::ceil (inside.getX())),
                                                                     static_cast<int> (std::ceil (inside.getY())),
                                                                     static_cast<int> (std::floor (inside.getRight())),
                                                                     static_cast<int> (std::floor (inside.getBottom())))
                               .getIntersection (imageBounds);
        if (! whole.isEmpty())
            hiddenPixels.push_back (whole);
    }
    std::sort (hiddenPixels.begin(), hiddenPixels.end(),
               [] (const auto& l, const auto& r) { return l.getX() < r.getX(); });

    mixerRows = pixelBounds (mixer);
    ampRows = pixelBounds (amp);
    mixerFillAlpha = static_cast<float> (mixerFill) / 255.0f;
    ampFillAlpha = static_cast<float> (ampFill) / 255.0f;

    composed = juce::Image (juce::Image::RGB, width, height, false);
}

bool LitBackground::isPreparedFor (const juce::AffineTransform& toPixels, int width, int height) const noexcept
{
    return backdrop.isValid() && backdrop.getWidth() == width && backdrop.getHeight() == height
           && pixelTransform == toPixels;
}

LitBackground::RadialRow::RadialRow (const Radial* light, int y)
    : centreX (light != nullptr ? light->centre.x : 0.0f),
      dy2 (light != nullptr ? juce::square (static_cast<float> (y) - light->centre.y) : 0.0f),
      inverseRadius (light != nullptr ? 1.0f / light->radius : 0.0f), shines (light != nullptr)
{
}

float LitBackground::RadialRow::alphaAt (int x) const
{
    if (! shines)
        return -1.0f;
    const float dx = static_cast<float> (x) - centreX;
    return 1.0f - std::sqrt (dx * dx + dy2) * inverseRadius;
}

juce::Image LitBackground::compose (float glowLevel, juce::Colour glow)
{
    return compose (glowLevel, glow, composed.getBounds());
}

juce::Image LitBackground::compose (float glowLevel, juce::Colour glow, juce::Rectangle<int> pixelArea)
{
    const auto area = pixelArea.getIntersection (composed.getBounds());
    if (! composed.isValid() || area.isEmpty())
        return composed;

    {
        const juce::Image::BitmapData from (backdrop, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (composed, juce::Image::BitmapData::writeOnly);
        const auto rowBytes = static_cast<size_t> (area.getWidth() * from.pixelStride);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            std::memcpy (to.getPixelPointer (area.getX(), y), from.getPixelPointer (area.getX(), y), rowBytes);
    }

    if (glowLevel > glowVisible)
        composeRows (area, std::min (glowLevel, 1.0f), glow);
    return composed;
}

juce::Rectangle<float> LitBackground::litArea (const Layout& layout, float glowLevel)
{
    const auto disc = [] (juce::Point<float> centre, float radius)
    { return juce::Rectangle<float> (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius); };

    juce::Rectangle<float> area;
    if (! layout.tube.isEmpty())
        area = disc (layout.tube.getCentre(), spillReach (juce::jlimit (0.0f, 1.0f, glowLevel)));
    const auto& mixer = layout.mixerPanel;
    area = area.getUnion (disc ({ mixer.getX() - 10.0f, mixer.getCentreY() }, mixerGlowReach).getIntersection (mixer));
    const auto& amp = layout.ampPanel;
    const auto ampFrom = ampGlowFrom (layout);
    area = area.getUnion (disc (ampFrom, ampFrom.getDistanceFrom (ampGlowTo (layout))).getIntersection (amp));
    return area.getIntersection (layout.window);
}

void LitBackground::composeRows (juce::Rectangle<int> area, float glowLevel, juce::Colour glow)
{
    // Each pixel as the layers would paint it: the gradient B, the spill of
    // alpha a over it, a panel body of alpha f over that, then the panel's
    // glow of alpha g:  X1 = backdrop + a (1 - f) (C - B),  X2 = X1 + g (C - X1).
    const juce::Image::BitmapData out (composed, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData coverage (panelCoverage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData column (gradientColumn, juce::Image::BitmapData::readOnly);

    const Rgb c { glow.getFloatRed() * 255.0f, glow.getFloatGreen() * 255.0f, glow.getFloatBlue() * 255.0f };
    const bool spills = ! layout.tube.isEmpty();
    const float reach = spillReach (glowLevel) * pixelsPerUnit;
    const Radial spill { lightCentre, reach, spillAlpha * glowLevel };
    const int width = out.width;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const Radial* panelGlow = nullptr;
        float fillAlpha = 0.0f;
        Span panelSpan;
        if (y >= mixerRows.getY() && y < mixerRows.getBottom())
        {
            panelGlow = &mixerGlow;
            fillAlpha = mixerFillAlpha;
            panelSpan = { mixerRows.getX(), mixerRows.getRight() };
        }
        else if (y >= ampRows.getY() && y < ampRows.getBottom())
        {
            panelGlow = &ampGlow;
            fillAlpha = ampFillAlpha;
            panelSpan = { ampRows.getX(), ampRows.getRight() };
        }
        if (panelGlow != nullptr)
        {
            const auto reachable = discRow (panelGlow->centre, panelGlow->radius, y, width);
            panelSpan = { std::max (panelSpan.start, reachable.start), std::min (panelSpan.end, reachable.end) };
        }

        const auto spillSpan = spills ? discRow (lightCentre, reach, y, width) : Span {};
        if (spillSpan.isEmpty() && panelSpan.isEmpty())
            continue;

        const auto b = rgbOf (*reinterpret_cast<const juce::PixelRGB*> (column.getLinePointer (y)));
        const Rgb towardsLight { c.r - b.r, c.g - b.g, c.b - b.b };
        auto* line = out.getLinePointer (y);
        const auto* covered = coverage.getLinePointer (y);
        const float spillPeak = spill.peakAlpha;
        const float panelPeak = panelGlow != nullptr ? panelGlow->peakAlpha * glowLevel : 0.0f;

        const int start = std::max (area.getX(), spillSpan.isEmpty()   ? panelSpan.start
                                                 : panelSpan.isEmpty() ? spillSpan.start
                                                                       : std::min (spillSpan.start, panelSpan.start));
        const int end = std::min (area.getRight(), spillSpan.isEmpty()   ? panelSpan.end
                                                   : panelSpan.isEmpty() ? spillSpan.end
                                                                         : std::max (spillSpan.end, panelSpan.end));

        // Both lights fall off linearly with the distance, which is smooth
        // along a row: it is taken exactly every few pixels and interpolated
        // between, well under an alpha step from the exact value. The pixel
        // work is in 16-bit fixed point.
        const RadialRow spillRow (spills ? &spill : nullptr, y);
        const RadialRow panelRow (panelGlow, y);
        const int fillWeight = juce::roundToInt (fillAlpha * 256.0f);
        const int towards[] = { juce::roundToInt (towardsLight.r), juce::roundToInt (towardsLight.g),
                                juce::roundToInt (towardsLight.b) };
        const int light[] = { juce::roundToInt (c.r), juce::roundToInt (c.g), juce::roundToInt (c.b) };

        const SpanLight spanLight { spillRow,
                                    panelRow,
                                    spillPeak,
                                    panelPeak,
                                    fillWeight,
                                    256 - fillWeight,
                                    { towards[0], towards[1], towards[2] },
                                    { light[0], light[1], light[2] } };
        // Outside the panel's columns the coverage is nothing, and the cheaper spill-only loop does.
        const auto panelColumns = y >= mixerRows.getY() && y < mixerRows.getBottom() ? mixerRows
                                  : y >= ampRows.getY() && y < ampRows.getBottom()   ? ampRows
                                                                                     : juce::Rectangle<int>();
        const int panelStart = panelColumns.isEmpty() ? width : panelColumns.getX();
        const int panelEnd = panelColumns.isEmpty() ? width : panelColumns.getRight();
        const auto composeSpan = [&] (int spanStart, int spanEnd)
        {
            const int left = std::min (spanEnd, panelStart), right = std::max (spanStart, panelEnd);
            if (spanStart < left)
                composeSpillSpan (line, out.pixelStride, spanStart, left, spanLight);
            if (std::max (spanStart, panelStart) < std::min (spanEnd, panelEnd))
                composeRowSpan (line, out.pixelStride, covered, coverage.pixelStride, std::max (spanStart, panelStart),
                                std::min (spanEnd, panelEnd), spanLight);
            if (right < spanEnd)
                composeSpillSpan (line, out.pixelStride, right, spanEnd, spanLight);
        };

        // The row is composed around the parts opaque children hide.
        int from = start;
        for (const auto& hidden : hiddenPixels)
        {
            if (y < hidden.getY() || y >= hidden.getBottom() || hidden.getRight() <= from || hidden.getX() >= end)
                continue;
            composeSpan (from, std::max (from, hidden.getX()));
            from = std::max (from, hidden.getRight());
        }
        composeSpan (from, end);
    }
}

} // namespace orvalis
