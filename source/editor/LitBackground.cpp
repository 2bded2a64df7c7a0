#include "LitBackground.h"

#include "style/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

// What the spans of one row are composed from.
struct SpanLight
{
    LitBackground::RadialRow spill, panel;
    float spillPeak, panelPeak;
    int fillWeight; // the panel body's alpha, out of 256
    // The light minus the bare gradient, and the light, for each byte of a pixel.
    std::array<int, 3> towards;
    std::array<int, 3> light;
};

int fixedAlpha (float peak, float fraction) { return static_cast<int> (peak * std::max (fraction, 0.0f) * 65536.0f); }

// x / 255 for 0 <= x < 2^24 - 1, in shifts and adds that vectorise.
inline int divideBy255 (int x) { return (x + 1 + ((x + 1 + (x >> 8)) >> 8)) >> 8; }
// The same for 0 <= x < 65535, in 16-bit lanes.
inline std::uint16_t divideBy255Short (std::uint16_t x) { return static_cast<std::uint16_t> ((x + 1 + (x >> 8)) >> 8); }

// Pixels composed per pass through the scratch rows below: a multiple of the
// block length, small enough for the rows to stay in the first-level cache.
constexpr int blockLength = 8;
constexpr int chunkLength = 64;

// Both lights fall off linearly with the distance, which is smooth along a
// row: they are taken exactly every blockLength pixels from the span's start
// and interpolated between, well under an alpha step from the exact value.
// Every alpha and step fits 16 bits. A whole chunk is worked out, also
// beyond a span's end.
constexpr int blocksPerChunk = chunkLength / blockLength;
using BlockEdges = std::array<int, blocksPerChunk + 1>;

BlockEdges blockEdges (const LitBackground::RadialRow& row, float peak, int from)
{
    BlockEdges edges {};
    for (size_t block = 0; block < edges.size(); ++block)
        edges[block] = fixedAlpha (peak, row.alphaAt (from + static_cast<int> (block) * blockLength));
    return edges;
}

std::int16_t blockStep (const BlockEdges& edges, size_t block)
{
    return static_cast<std::int16_t> ((edges[block + 1] - edges[block]) / blockLength);
}

void interpolateAlphas (const BlockEdges& edges, std::int16_t* alphas)
{
    for (size_t block = 0; block < blocksPerChunk; ++block)
    {
        const auto first = static_cast<std::int16_t> (edges[block]);
        const auto step = blockStep (edges, block);
        for (int i = 0; i < blockLength; ++i)
            alphas[block * blockLength + static_cast<size_t> (i)] = static_cast<std::int16_t> (
                first + static_cast<std::int16_t> (i * step));
    }
}

// (x * y + 32768) >> 16 for 16-bit operands, from the high and low halves of
// the product (adding 32768 carries into the high half exactly when the low
// half's top bit is set): two 16-bit multiplies every vector unit has.
inline std::int16_t scaled (std::int16_t x, std::int16_t y)
{
    const auto high = static_cast<std::int16_t> ((x * y) >> 16);
    const auto low = static_cast<std::uint16_t> (static_cast<std::uint16_t> (x) * static_cast<std::uint16_t> (y));
    return static_cast<std::int16_t> (high + (low >> 15));
}

// A chunk of a row away from a panel's edge, where every pixel is the same
// colour before it is lit (the bare gradient, or the gradient under a panel
// body: the chunk's first pixel stands for all). It is worked out byte by
// byte in the row's own order, eight pixels (24 bytes) a block: a byte's
// alphas are its pixel's, from the block's first alpha and step.
void composeUniformChunk (juce::uint8* bytes, int count, bool underBody, const BlockEdges& spill,
                          const BlockEdges& glow, const SpanLight& l)
{
    constexpr int blockBytes = 3 * blockLength;
    static constexpr std::array<std::int16_t, blockBytes> pixelOfByte { 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3,
                                                                        4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7 };
    alignas (16) std::int16_t before[blockBytes], towards[blockBytes], light[blockBytes];
    for (size_t j = 0; j < blockBytes; j += 3)
        for (size_t k = 0; k < 3; ++k)
        {
            before[j + k] = bytes[k];
            towards[j + k] = static_cast<std::int16_t> (l.towards[k]);
            light[j + k] = static_cast<std::int16_t> (l.light[k]);
        }
    // Under a full cover the body lets (256 - f) / 256 of the spill through.
    const auto passing = static_cast<std::uint16_t> ((256 - l.fillWeight) << 8);

    alignas (16) juce::uint8 out[3 * chunkLength];
    for (size_t block = 0; block < blocksPerChunk; ++block)
    {
        const auto spillFirst = static_cast<std::int16_t> (spill[block]), spillStep = blockStep (spill, block);
        auto* to = out + block * blockBytes;
        if (! underBody)
        {
            // The spill moves each byte towards the light and stays within its range.
            for (size_t j = 0; j < blockBytes; ++j)
            {
                const auto a = static_cast<std::int16_t> (spillFirst
                                                          + static_cast<std::int16_t> (pixelOfByte[j] * spillStep));
                to[j] = static_cast<juce::uint8> (before[j] + scaled (a, towards[j]));
            }
            continue;
        }
        const auto glowFirst = static_cast<std::int16_t> (glow[block]), glowStep = blockStep (glow, block);
        for (size_t j = 0; j < blockBytes; ++j)
        {
            const auto a = static_cast<std::uint16_t> (spillFirst
                                                       + static_cast<std::int16_t> (pixelOfByte[j] * spillStep));
            const auto through = static_cast<std::int16_t> ((static_cast<std::uint32_t> (a) * passing) >> 16);
            const auto lit = static_cast<std::int16_t> (glowFirst
                                                        + static_cast<std::int16_t> (pixelOfByte[j] * glowStep));
            auto v = static_cast<std::int16_t> (before[j] + scaled (through, towards[j]));
            v = static_cast<std::int16_t> (v + scaled (lit, static_cast<std::int16_t> (light[j] - v)));
            to[j] = static_cast<juce::uint8> (std::clamp (v, std::int16_t (0), std::int16_t (255)));
        }
    }
    std::memcpy (bytes, out, static_cast<size_t> (3 * count));
}

// A chunk of a panel's row across its edge, where the body covers each pixel
// by its own coverage: a body of alpha f over the spill, then the panel's
// glow. Its pixels are taken apart into 16-bit rows of each byte and put
// together again.
void composeEdgeChunk (juce::uint8* bytes, int count, const juce::uint8* covered, const BlockEdges& spillEdges,
                       const BlockEdges& glowEdges, const SpanLight& l)
{
    alignas (16) int pixels[chunkLength] = {};
    alignas (16) std::int16_t channels[3][chunkLength], spill[chunkLength], glow[chunkLength], through[chunkLength],
        lit[chunkLength];
    alignas (16) juce::uint8 cover[chunkLength] = {};
    std::memcpy (cover, covered, static_cast<size_t> (count));
    interpolateAlphas (spillEdges, spill);
    interpolateAlphas (glowEdges, glow);

    // Each pixel is read and written as four bytes, the fourth belonging to
    // the next pixel (and rewritten by it), except the chunk's last.
    const int last = count - 1;
    for (int i = 0; i < last; ++i)
    {
        juce::uint32 word;
        std::memcpy (&word, bytes + 3 * i, sizeof (word));
        pixels[i] = static_cast<int> (juce::ByteOrder::swapIfBigEndian (word));
    }
    pixels[last] = bytes[3 * last] | (bytes[3 * last + 1] << 8) | (bytes[3 * last + 2] << 16);
    for (int i = 0; i < chunkLength; ++i)
        for (int k = 0; k < 3; ++k)
            channels[k][i] = static_cast<std::int16_t> ((pixels[i] >> (8 * k)) & 255);

    const auto fillWeight = static_cast<std::uint16_t> (l.fillWeight);
    for (int i = 0; i < chunkLength; ++i)
    {
        // What the body holds back of the spill, out of 65536: f times the
        // cover, 256 x / 255 = x + x / 255.
        const auto weighted = static_cast<std::uint16_t> (fillWeight * cover[i]);
        const auto heldBack = static_cast<std::uint16_t> (weighted + divideBy255Short (weighted));
        // The spill less what is held back, rounded up: a - ceil (a heldBack / 65536).
        const auto a = static_cast<std::uint16_t> (spill[i]);
        const auto product = static_cast<std::uint32_t> (a) * heldBack;
        const auto high = static_cast<std::uint16_t> (product >> 16);
        const auto roundsUp = static_cast<std::uint16_t> (static_cast<std::uint16_t> (product) != 0 ? 1 : 0);
        through[i] = static_cast<std::int16_t> (a - high - roundsUp);
        // The glow's alpha at the pixel, by its cover.
        lit[i] = static_cast<std::int16_t> (divideBy255 (
            static_cast<int> (static_cast<std::uint32_t> (static_cast<std::uint16_t> (glow[i])) * cover[i])));
    }
    for (size_t k = 0; k < 3; ++k)
    {
        const auto towards = static_cast<std::int16_t> (l.towards[k]);
        const auto light = static_cast<std::int16_t> (l.light[k]);
        for (int i = 0; i < chunkLength; ++i)
        {
            auto v = static_cast<std::int16_t> (channels[k][i] + scaled (through[i], towards));
            v = static_cast<std::int16_t> (v + scaled (lit[i], static_cast<std::int16_t> (light - v)));
            channels[k][i] = std::clamp (v, std::int16_t (0), std::int16_t (255));
        }
    }

    for (int i = 0; i < chunkLength; ++i)
        pixels[i] = (channels[0][i] & 255) | ((channels[1][i] & 255) << 8) | ((channels[2][i] & 255) << 16);
    for (int i = 0; i < last; ++i)
    {
        const auto word = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (pixels[i]));
        std::memcpy (bytes + 3 * i, &word, sizeof (word));
    }
    for (int k = 0; k < 3; ++k)
        bytes[3 * last + k] = static_cast<juce::uint8> (pixels[last] >> (8 * k));
}

// One span [start, end) of a pixel row (three bytes a pixel), composed in
// 16-bit fixed point, chunk by chunk. Without coverage (covered == nullptr)
// only the spill falls on the gradient. Every stage but the reading and
// writing of pixels at a panel's edge runs over fixed-length rows of 16-bit
// values, which the compiler turns into vector code on every target.
void composeSpan (juce::uint8* line, const juce::uint8* covered, int start, int end, const SpanLight& l)
{
    for (int from = start; from < end; from += chunkLength)
    {
        const int count = std::min (chunkLength, end - from);
        auto* bytes = line + 3 * from;
        const auto spill = blockEdges (l.spill, l.spillPeak, from);
        if (covered == nullptr)
        {
            composeUniformChunk (bytes, count, false, spill, spill, l);
            continue;
        }
        const auto glow = blockEdges (l.panel, l.panelPeak, from);
        int coverLow = 255, coverHigh = 0;
        for (int i = 0; i < count; ++i)
        {
            coverLow = std::min (coverLow, static_cast<int> (covered[from + i]));
            coverHigh = std::max (coverHigh, static_cast<int> (covered[from + i]));
        }
        if (coverLow == coverHigh && (coverHigh == 0 || coverHigh == 255))
            composeUniformChunk (bytes, count, coverHigh == 255, spill, glow, l);
        else
            composeEdgeChunk (bytes, count, covered + from, spill, glow, l);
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

    composeRows (area, glowLevel > glowVisible ? std::min (glowLevel, 1.0f) : 0.0f, glow);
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
    const juce::Image::BitmapData dark (backdrop, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (composed, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData coverage (panelCoverage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData column (gradientColumn, juce::Image::BitmapData::readOnly);
    jassert (out.pixelStride == 3 && coverage.pixelStride == 1);

    const Rgb c { glow.getFloatRed() * 255.0f, glow.getFloatGreen() * 255.0f, glow.getFloatBlue() * 255.0f };
    const bool spills = ! layout.tube.isEmpty();
    const float reach = spillReach (glowLevel) * pixelsPerUnit;
    const Radial spill { lightCentre, reach, spillAlpha * glowLevel };
    const int width = out.width;

    const auto rowBytes = static_cast<size_t> (area.getWidth() * out.pixelStride);
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // Each row starts as the backdrop and is lit while it is still in the cache.
        std::memcpy (out.getPixelPointer (area.getX(), y), dark.getPixelPointer (area.getX(), y), rowBytes);
        if (glowLevel <= 0.0f)
            continue;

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

        const RadialRow spillRow (spills ? &spill : nullptr, y);
        const RadialRow panelRow (panelGlow, y);
        const int fillWeight = juce::roundToInt (fillAlpha * 256.0f);
        const int towards[] = { juce::roundToInt (towardsLight.r), juce::roundToInt (towardsLight.g),
                                juce::roundToInt (towardsLight.b) };
        const int light[] = { juce::roundToInt (c.r), juce::roundToInt (c.g), juce::roundToInt (c.b) };
        const auto byByte = [] (const int (&rgb)[3])
        {
            std::array<int, 3> bytes {};
            bytes[juce::PixelRGB::indexR] = rgb[0];
            bytes[juce::PixelRGB::indexG] = rgb[1];
            bytes[juce::PixelRGB::indexB] = rgb[2];
            return bytes;
        };
        const SpanLight spanLight { spillRow,   panelRow,         spillPeak,     panelPeak,
                                    fillWeight, byByte (towards), byByte (light) };
        // Outside the panel's columns the coverage is nothing, and the cheaper spill-only loop does.
        const auto panelColumns = y >= mixerRows.getY() && y < mixerRows.getBottom() ? mixerRows
                                  : y >= ampRows.getY() && y < ampRows.getBottom()   ? ampRows
                                                                                     : juce::Rectangle<int>();
        const int panelStart = panelColumns.isEmpty() ? width : panelColumns.getX();
        const int panelEnd = panelColumns.isEmpty() ? width : panelColumns.getRight();
        const auto composeAround = [&] (int spanStart, int spanEnd)
        {
            const int left = std::min (spanEnd, panelStart), right = std::max (spanStart, panelEnd);
            if (spanStart < left)
                composeSpan (line, nullptr, spanStart, left, spanLight);
            if (std::max (spanStart, panelStart) < std::min (spanEnd, panelEnd))
                composeSpan (line, covered, std::max (spanStart, panelStart), std::min (spanEnd, panelEnd), spanLight);
            if (right < spanEnd)
                composeSpan (line, nullptr, right, spanEnd, spanLight);
        };

        // The row is composed around the parts opaque children hide.
        int from = start;
        for (const auto& hidden : hiddenPixels)
        {
            if (y < hidden.getY() || y >= hidden.getBottom() || hidden.getRight() <= from || hidden.getX() >= end)
                continue;
            composeAround (from, std::max (from, hidden.getX()));
            from = std::max (from, hidden.getRight());
        }
        composeAround (from, end);
    }
}

} // namespace orvalis
