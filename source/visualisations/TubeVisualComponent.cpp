/*
 * Draws a glowing vacuum tube and keeps finished frames, so repainting a known state is a single
 * blit. advance moves the animation state, currentKey rounds it to steps, hasFrameChanged compares
 * that key with the last painted one, and paint fetches the matching frame through frameFor. A
 * frame not in the cache is built in two parts: the smooth backdrop, then the pictures, glows and
 * text over it. The const drawing methods fill mutable layers without any lock, so drawing has to
 * stay on one thread.
 */
#include "visualisations/TubeVisualComponent.h"

#include "OrvalisTubeArt.h"
#include "TubeAnimation.h"
#include "style/Palette.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{

// The file stems of the tubes' pictures, in table order.
constexpr const char* pictureStems[TubeVisualComponent::numTubes] { "300b", "el34",  "kt88", "12ax7",
                                                                    "2a3",  "6l6gc", "6sn7" };
// Indexed by the Picture enum, as the stems are by tube index, so a change of order there or in
// tubeArtTable has to be repeated here or the wrong file is loaded.
constexpr const char* pictureRoles[TubeVisualComponent::numPictures] { "dark", "lit", "bloom" };

// An embedded picture by its resource name, e.g. tube_kt88_lit_png;
// invalid when it is missing or fails to decode.
juce::Image embeddedPicture (int tube, int role, const char* suffix)
{
    const auto name = juce::String ("tube_") + pictureStems[tube] + "_" + pictureRoles[role] + suffix + "_png";
    int size = 0;
    if (const auto* data = OrvalisTubeArt::getNamedResource (name.toRawUTF8(), size))
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

// Width over height of every picture, and the width of the standard ones.
constexpr float pictureAspect = 260.0f / 340.0f;
constexpr float standardPictureWidth = 260.0f;

constexpr juce::uint32 backgroundTop = 0xFF0B0A0E;
constexpr juce::uint32 backgroundBottom = 0xFF050407;
constexpr juce::uint32 baseBandTop = 0xFF1B1822;
constexpr juce::uint32 coreWhite = 0xFFFFF2CC;
constexpr juce::uint32 beamBlue = 0xFF4DA6FF;
constexpr juce::uint32 contactShadow = 0xCC050407;
constexpr juce::uint32 contactRim = 0x33FFFFFF;

// Shared by the backdrop's coverage, the clip over it, the border and the opaque area; these only
// line up while they use the same radius.
constexpr float cornerRadius = 10.0f;

// The gradient's radius is the distance from the centre to the edge point, not the offset along
// one axis: an edge point 10 across and 10 down gives a radius of 14.1.
juce::ColourGradient radial (juce::Colour inner, float x, float y, juce::Colour outer, float edgeX, float edgeY)
{
    return juce::ColourGradient (inner, x, y, outer, edgeX, edgeY, true);
}

// Fills a glow in physical pixels: under a scaling transform the renderer
// would use its transformed radial gradient, which costs far more per pixel
// than the plain one it uses when the transform only moves things.
void fillGlow (juce::Graphics& g, juce::ColourGradient gradient, juce::Rectangle<float> area, bool ellipse)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Graphics::ScopedSaveState saved (g);
    // Adding the inverse scale leaves a transform without scaling, so the gradient's points and
    // the area have to grow by the same factor: at scale 2 a centre at 50 becomes 100 and lands on
    // the same pixel. The gradient comes by value, so the caller's copy is not touched.
    if (scale != 1.0f)
    {
        g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        gradient.point1 *= scale;
        gradient.point2 *= scale;
        area = area * scale;
    }
    g.setGradientFill (gradient);
    if (ellipse)
        g.fillEllipse (area);
    else
        g.fillRect (area);
}

juce::Rectangle<float> circle (float centreX, float centreY, float radius)
{
    return { centreX - radius, centreY - radius, 2.0f * radius, 2.0f * radius };
}

} // namespace

TubeVisualComponent::TubeVisualComponent()
{
    // Only the standard pictures are loaded up front; getSharpPicture fetches the larger ones when
    // a drawing first asks for them.
    for (int tube = 0; tube < numTubes; ++tube)
        for (int role = 0; role < numPictures; ++role)
            tubeImages[static_cast<size_t> (tube)][static_cast<size_t> (role)] = embeddedPicture (tube, role, "");

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Click to swap vacuum tube presets");
}

TubeVisualComponent::~TubeVisualComponent() = default;

void TubeVisualComponent::mouseUp (const juce::MouseEvent& event)
{
    // Acts on release, and a press that turned into a drag does not count. The null test matters
    // because calling an empty std::function throws.
    if (! event.mouseWasDraggedSinceMouseDown() && onClick != nullptr)
        onClick();
}

float TubeVisualComponent::getGlowLevel() const
{
    // The two sines together move the glow by at most 3.4 %, so a glow of 1.0 stays within 0.966
    // to 1.034. As a factor, the flicker leaves a glow of exactly zero dark.
    const float flicker = 1.0f + 0.022f * std::sin (flickerPhase) + 0.012f * std::sin (2.6f * flickerPhase);
    return juce::jlimit (0.0f, 1.15f, flicker * glow);
}

juce::String TubeVisualComponent::getCaptionText() const { return powerOff ? "POWER OFF" : "VACUUM TUBE"; }

const juce::Image& TubeVisualComponent::getPicture (int tube, Picture which) const
{
    // An index outside the table is pulled to its nearest end. The picture is not checked, so it
    // has to be below numPictures.
    return tubeImages[static_cast<size_t> (juce::jlimit (0, numTubes - 1, tube))][static_cast<size_t> (which)];
}

const juce::Image& TubeVisualComponent::getSharpPicture (int tube, Picture which) const
{
    // Decoded on first use: most windows never need them, and each set is
    // four times the memory of the standard one.
    const auto t = static_cast<size_t> (juce::jlimit (0, numTubes - 1, tube));
    // The set is mutable so that a const drawing method can fill it. A picture that failed to
    // decode stays invalid and is looked up again on the next call.
    auto& picture = sharpTubeImages[t][static_cast<size_t> (which)];
    if (! picture.isValid())
        picture = embeddedPicture (static_cast<int> (t), static_cast<int> (which), "_2x");
    return picture;
}

// The component's size counts as well as the pixel size, because the layout uses fixed distances
// in component units: 300 wide at scale 2 and 600 wide at scale 1 both cover 600 pixels but look
// different.
bool TubeVisualComponent::FrameKey::operator== (const FrameKey& other) const
{
    return tube == other.tube && glowSteps == other.glowSteps && oddSteps == other.oddSteps
           && powerOff == other.powerOff && width == other.width && height == other.height
           && pixelWidth == other.pixelWidth && pixelHeight == other.pixelHeight;
}

TubeVisualComponent::FrameKey TubeVisualComponent::currentKey (float pixelScale) const
{
    FrameKey key;
    key.tube = juce::jlimit (0, numTubes - 1, tubeIndex);
    // Rounded to the nearest step, so a level of 0.734 becomes 73 and is drawn as 0.73, and an odd
    // balance of 0.15 becomes 38 of 256. Without the steps the flicker would need a new frame on
    // nearly every tick.
    key.glowSteps = juce::roundToInt (getGlowLevel() / glowStep);
    key.oddSteps = juce::roundToInt (juce::jlimit (0.0f, 1.0f, oddBalance) / oddBalanceStep);
    key.powerOff = powerOff;
    key.width = getWidth();
    key.height = getHeight();
    key.pixelWidth = juce::roundToInt (static_cast<float> (getWidth()) * pixelScale);
    key.pixelHeight = juce::roundToInt (static_cast<float> (getHeight()) * pixelScale);
    return key;
}

void TubeVisualComponent::advance (const EngineParameters& p, float outputPeak)
{
    // The braces fill the fields by position, so their order has to follow TubeAnimation's
    // declaration; the first three are all floats, and swapping them would still compile. The
    // results are copied back below because the state is a separate object.
    TubeAnimation state { glow, oddBalance, flickerPhase, powerOff };
    advanceTubeAnimation (state, p, juce::jlimit (0.0f, 1.0f, outputPeak));
    glow = state.glow;
    oddBalance = state.oddBalance;
    flickerPhase = state.flickerPhase;
    powerOff = state.powerOff;
}

// Taking the full corner radius off every side leaves out the curved corners, where the frame is
// partly transparent. A component of 200 by 300 reports 180 by 280.
juce::Rectangle<float> TubeVisualComponent::getOpaqueArea() const
{
    // The frame is filled inside its rounded outline.
    return getLocalBounds().toFloat().reduced (cornerRadius);
}

// No graphics context is at hand here, so the scale of the last paint stands in for the current
// one. Before the first paint the stored key has tube -1, which a clamped index never equals, so
// the answer is true.
bool TubeVisualComponent::hasFrameChanged() const { return ! (currentKey (paintedPixelScale) == paintedKey); }

void TubeVisualComponent::paint (juce::Graphics& g)
{
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto key = currentKey (pixelScale);
    // Stored before the early return, so a component without pixels counts as painted and does not
    // keep asking for repaints.
    paintedKey = key;
    paintedPixelScale = pixelScale;
    if (key.pixelWidth <= 0 || key.pixelHeight <= 0)
        return;

    // Drawn back at the component's size, the frame maps pixel to pixel.
    const auto& frame = frameFor (key);
    g.setOpacity (1.0f);
    // Each axis has its own factor because the pixel size was rounded: 101 wide at scale 1.25
    // gives 126 pixels, so the factor is 101 / 126 = 0.8016 and not 0.8.
    const float sx = static_cast<float> (getWidth()) / static_cast<float> (key.pixelWidth);
    const float sy = static_cast<float> (getHeight()) / static_cast<float> (key.pixelHeight);
    g.drawImageTransformed (frame, juce::AffineTransform::scale (sx, sy));
}

const juce::Image& TubeVisualComponent::frameFor (const FrameKey& key)
{
    // The counter is raised before it is used, so a used frame holds at least 1 while an unused
    // slot still holds 0. The search for the smallest value below therefore fills empty slots
    // before it replaces the frame that was used longest ago.
    ++frameClock;
    for (auto& frame : frames)
    {
        if (frame.image.isValid() && frame.key == key)
        {
            frame.lastUse = frameClock;
            return frame.image;
        }
    }

    auto& oldest = *std::min_element (frames.begin(), frames.end(),
                                      [] (const CachedFrame& a, const CachedFrame& b)
                                      { return a.lastUse < b.lastUse; });
    // A replaced slot keeps its pixel buffer when the size still fits. The buffer is not cleared
    // here, so whichever branch runs below has to deal with the old pixels.
    if (! oldest.image.isValid() || oldest.image.getWidth() != key.pixelWidth
        || oldest.image.getHeight() != key.pixelHeight)
        oldest.image = juce::Image (juce::Image::ARGB, key.pixelWidth, key.pixelHeight, false);

    {
        juce::Graphics g (oldest.image);
        g.addTransform (
            juce::AffineTransform::scale (static_cast<float> (key.pixelWidth) / static_cast<float> (getWidth()),
                                          static_cast<float> (key.pixelHeight) / static_cast<float> (getHeight())));
        // Drawn at the step's own level, so every state sharing the frame
        // sees exactly what that level looks like.
        const float glowLevel = static_cast<float> (key.glowSteps) * glowStep;
        const float oddShare = static_cast<float> (key.oddSteps) * oddBalanceStep;
        // Where the backdrop's pixels are the frame's one to one, it is
        // rendered straight into the frame: laid over a cleared frame, its
        // layer would be copied there unchanged.
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // The cross product tests in whole numbers that both axes have the same scale, as render
        // takes only one. For 200 by 300 drawn at 300 by 450 both sides are 90000; for 101 by 300
        // at 126 by 375 they are 37800 and 37875, and the frame goes through drawFrame instead.
        if (key.pixelWidth * getHeight() == key.pixelHeight * getWidth()
            && backdropBox (scale) == oldest.image.getBounds())
        {
            getBackdrop (glowLevel, oddShare).render (oldest.image, scale, backdropShapeFor (scale));
            drawOverBackdrop (g, glowLevel, oddShare);
        }
        else
        {
            oldest.image.clear (oldest.image.getBounds());
            drawFrame (g, glowLevel, oddShare);
        }
    }
    // The key is what later lookups match, so it has to describe the pixels just drawn. The
    // reference returned points into the cache and its content lasts only until this slot is
    // reused.
    oldest.key = key;
    oldest.lastUse = frameClock;
    return oldest.image;
}

const juce::Image& TubeVisualComponent::getScaledPicture (Picture which) const
{
    return scaledPictures[static_cast<size_t> (which)].image;
}

void TubeVisualComponent::drawScaledPicture (juce::Graphics& g, const juce::Image& source, Picture which,
                                             juce::Rectangle<float> picture, float opacity) const
{
    // The picture is resampled once into the physical pixels it covers; the
    // layer keeps the picture's sub-pixel position, so blitting it at whole
    // pixels gives what drawing the picture there directly would.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto physical = picture * scale;
    const auto box = physical.getSmallestIntegerContainer();
    if (box.isEmpty())
        return;

    auto& layer = scaledPictures[static_cast<size_t> (which)];
    // The area is compared exactly, so any move, resize or change of scale resamples the picture,
    // while a change of glow only alters the opacity at the end. Images compare by the pixel data
    // they share, so switching between the standard and the sharp set is noticed too.
    if (! layer.image.isValid() || ! (layer.source == source) || layer.area != physical)
    {
        // This has to be a new image even when the size is unchanged: drawHalo finds out that the
        // bloom was resampled by seeing a different image from the one it tinted.
        layer.image = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics layerGraphics (layer.image);
        layerGraphics.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // A picture starting at 10.3 and 20 wide needs the pixels from 10 to 31, so the layer is
        // 21 wide and the picture is drawn into it at 0.3.
        layerGraphics.drawImage (
            source, physical.translated (static_cast<float> (-box.getX()), static_cast<float> (-box.getY())));
        layer.source = source;
        layer.area = physical;
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.setOpacity (opacity);
    g.drawImageAt (layer.image, box.getX(), box.getY());
}

void TubeVisualComponent::drawHalo (juce::Graphics& g, juce::Rectangle<float> picture, juce::Rectangle<float> halo,
                                    juce::Colour tint, float opacity) const
{
    // Relies on drawScaledPicture having just drawn the bloom at the same picture rectangle and
    // scale, since the layer's offset is worked out again from them below.
    const auto& layer = scaledPictures[static_cast<size_t> (bloom)];
    if (! layer.image.isValid() || halo.isEmpty() || picture.isEmpty())
        return;

    // The bloom's alpha in the tint, premultiplied: the stretched halo is then
    // one resampled blit instead of a mask built from the picture and filled.
    const auto colour = tint.withAlpha (static_cast<juce::uint8> (255));
    // The tint is kept at full alpha and the strength goes into the opacity, so a changing glow
    // reuses this image; a new colour or a resampled bloom rebuilds it.
    if (! (tintedHalo.source == layer.image) || tintedHalo.colour != colour.getARGB())
    {
        const int width = layer.image.getWidth(), height = layer.image.getHeight();
        if (! tintedHalo.image.isValid() || tintedHalo.image.getWidth() != width
            || tintedHalo.image.getHeight() != height)
            tintedHalo.image = juce::Image (juce::Image::ARGB, width, height, false);
        const juce::Image::BitmapData from (layer.image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (tintedHalo.image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Both images were created as ARGB, which the casts depend on. The bloom's own
                // colour is dropped and its alpha scales all four channels: an alpha of 128 turns
                // a channel of 255 into 128.
                auto pixel = colour.getPixelARGB();
                pixel.multiplyAlpha (
                    reinterpret_cast<const juce::PixelARGB*> (from.getPixelPointer (x, y))->getAlpha());
                *reinterpret_cast<juce::PixelARGB*> (to.getPixelPointer (x, y)) = pixel;
            }
        tintedHalo.source = layer.image;
        tintedHalo.colour = colour.getARGB();
    }

    // The layer holds the picture at its sub-pixel place in physical pixels; it is stretched from there onto the halo.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto physical = picture * scale;
    const auto box = physical.getSmallestIntegerContainer();
    const auto target = halo * scale;
    // Moves the layer so that the picture's corner is the origin, stretches it, places it on the
    // halo and returns to component units. With the picture at 10.3 and 200 wide and the halo at
    // 8.3 and 204 wide, layer position 0.3 goes to 0 and then 8.3, and 200.3 goes to 200, 204 and
    // then 212.3.
    const auto stretch = juce::AffineTransform::translation (static_cast<float> (box.getX()) - physical.getX(),
                                                             static_cast<float> (box.getY()) - physical.getY())
                             .scaled (target.getWidth() / physical.getWidth(),
                                      target.getHeight() / physical.getHeight())
                             .translated (target.getX(), target.getY())
                             .scaled (1.0f / scale);
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (opacity);
    g.drawImageTransformed (tintedHalo.image, stretch);
}

TubeVisualComponent::Geometry TubeVisualComponent::geometry() const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto& art = tubeArtTable[static_cast<size_t> (juce::jlimit (0, numTubes - 1, tubeIndex))];

    // The picture keeps its aspect and a minimum height, standing 34 pixels
    // above the bottom so the base sits on the shelf.
    Geometry result;
    result.titleHeight = juce::jmin (juce::jmax (h - 12.0f, 0.0f), 14.0f);
    // For 200 by 300 the title takes 14 and leaves 246, so the picture is 188 wide and its top is
    // at 20, right under the caption. At a width of 150 the width decides: 140 by 183, with the
    // base still at 266.
    const float heightBudget = juce::jmax (h - 40.0f - result.titleHeight, 40.0f);
    const bool widthLimited = heightBudget * pictureAspect > w - 10.0f;
    const float iw = widthLimited ? w - 10.0f : heightBudget * pictureAspect;
    const float ih = widthLimited ? (w - 10.0f) / pictureAspect : heightBudget;
    result.picture = { w * 0.5f - iw * 0.5f, h - 34.0f - ih, iw, ih };
    result.glowCentre = { result.picture.getX() + iw * art.glowX, result.picture.getY() + ih * art.glowY };
    return result;
}

GlowBackdrop TubeVisualComponent::getBackdrop (float glowLevel, float oddShare) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // raw may exceed 1 and is used only for the threshold; level stops at 1, so the backdrop does
    // not brighten further when the tube is overdriven.
    const float raw = juce::jlimit (0.0f, 1.15f, glowLevel);
    const float level = juce::jlimit (0.0f, 1.0f, raw);
    const auto& art = tubeArtTable[static_cast<size_t> (juce::jlimit (0, numTubes - 1, tubeIndex))];
    const auto glowColour = palette::glowColour (oddShare);
    const auto coreColour = glowColour.interpolatedWith (juce::Colour (coreWhite), 0.55f);
    const auto [picture, centre, titleHeight] = geometry();
    const float iw = picture.getWidth();

    GlowBackdrop backdrop;
    backdrop.background = { 0.0f, h, juce::Colour (backgroundTop), juce::Colour (backgroundBottom) };
    if (raw > 0.02f)
    {
        // The ambient glow reaches its end towards the lower right, so it spreads over the whole frame.
        const float ambientRadius = juce::jmax (w, h) * (0.58f + 0.36f * level);
        backdrop.addGlow ({ centre, ambientRadius * std::hypot (1.0f, 0.85f), glowColour.withAlpha (0.46f * level) });
        backdrop.addGlow ({ centre, iw * (0.48f + 0.25f * level) * juce::MathConstants<float>::sqrt2,
                            coreColour.withAlpha (0.38f * level) });
        // The haze starts from zero at the threshold, so it does not pop in: a level of 0.66 gives
        // an alpha of 0.12 and full level gives 0.24.
        if (art.beamGlow && level > 0.32f)
            backdrop.addGlow ({ picture.getCentre(), 0.65f * iw,
                                juce::Colour (beamBlue).withAlpha (0.24f * (level - 0.32f) / 0.68f) });
    }
    // drawOverBackdrop repeats these distances from the bottom for the shelf line, the socket glow
    // and the reflection, so they have to change together.
    backdrop.bandTop = h - 40.0f;
    backdrop.band = { h - 38.0f, h, juce::Colour (baseBandTop), juce::Colour (backgroundTop) };
    return backdrop;
}

juce::Rectangle<int> TubeVisualComponent::backdropBox (float scale) const
{
    // Rounds outwards where currentKey rounds to the nearest pixel: a width of 101 at scale 1.25
    // gives 127 here and 126 there, so frameFor has to check that the two agree.
    return (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
}

const juce::Image& TubeVisualComponent::backdropShapeFor (float scale) const
{
    // The rounded outline's coverage of each pixel, as a clip to it would give.
    const auto box = backdropBox (scale);
    // Only size and scale shape the coverage, so it survives changes of glow, colour and tube. The
    // new image starts cleared because the fill leaves the pixels outside the corners untouched.
    if (! backdropShape.image.isValid() || backdropShape.image.getBounds() != box || backdropShape.scale != scale)
    {
        backdropShape.image = juce::Image (juce::Image::SingleChannel, box.getWidth(), box.getHeight(), true);
        backdropShape.scale = scale;
        juce::Graphics shape (backdropShape.image);
        shape.addTransform (juce::AffineTransform::scale (scale));
        shape.setColour (juce::Colours::white);
        shape.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);
    }
    return backdropShape.image;
}

void TubeVisualComponent::drawBackdrop (juce::Graphics& g, const GlowBackdrop& backdrop) const
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto box = backdropBox (scale);
    if (box.isEmpty())
        return;

    const auto& shape = backdropShapeFor (scale);
    if (! backdropLayer.isValid() || backdropLayer.getBounds() != box)
        backdropLayer = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), false);
    backdrop.render (backdropLayer, scale, shape);

    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.setOpacity (1.0f);
    // The box starts at the origin because the local bounds do, so the layer needs no offset once
    // the scale is cancelled.
    g.drawImageAt (backdropLayer, 0, 0);
}

// The backdrop goes first because everything else blends over it. frameFor takes the same two
// steps itself when it can render the backdrop straight into a frame.
void TubeVisualComponent::drawFrame (juce::Graphics& g, float glowLevel, float oddShare) const
{
    drawBackdrop (g, getBackdrop (glowLevel, oddShare));
    drawOverBackdrop (g, glowLevel, oddShare);
}

void TubeVisualComponent::drawOverBackdrop (juce::Graphics& g, float glowLevel, float oddShare) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const float raw = juce::jlimit (0.0f, 1.15f, glowLevel);
    const float level = juce::jlimit (0.0f, 1.0f, raw);

    const auto tube = static_cast<size_t> (juce::jlimit (0, numTubes - 1, tubeIndex));
    const auto& art = tubeArtTable[tube];

    const auto glowColour = palette::glowColour (oddShare);
    const auto coreColour = glowColour.interpolatedWith (juce::Colour (coreWhite), 0.55f);
    const auto clear = glowColour.withAlpha (0.0f);

    const auto [picture, glowCentre, titleHeight] = geometry();
    const float iw = picture.getWidth(), ih = picture.getHeight();
    const float gx = glowCentre.x, gy = glowCentre.y;

    // The sharp pictures once the picture covers more physical pixels than
    // the standard ones have (a large window on a high-density display),
    // when all three decoded.
    const bool sharp = iw * g.getInternalContext().getPhysicalPixelScaleFactor() > standardPictureWidth
                       && getSharpPicture (static_cast<int> (tube), dark).isValid()
                       && getSharpPicture (static_cast<int> (tube), lit).isValid()
                       && getSharpPicture (static_cast<int> (tube), bloom).isValid();
    // The three pictures come from one set so that they match. The width is tested first, so the
    // sharp ones are not decoded until needed: a picture 188 wide stays standard at scale 1 and
    // turns sharp at scale 2, where it covers 376 pixels.
    const auto& images = sharp ? sharpTubeImages[tube] : tubeImages[tube];

    // The backdrop comes clipped to the rounded outline already; everything over it is clipped to the outline.
    g.saveState();
    juce::Path rounded;
    rounded.addRoundedRectangle (0.0f, 0.0f, w, h, cornerRadius);
    g.reduceClipRegion (rounded);
    const bool glowing = raw > 0.02f;

    g.setColour (juce::Colour (palette::outline).interpolatedWith (glowColour, 0.55f * level).withAlpha (0.65f));
    // Skipped when the component is 8 wide or less, as the line's right end would not lie beyond
    // its left.
    if (w - 4.0f > 4.0f)
        g.drawHorizontalLine (juce::roundToInt (h - 38.0f), 4.0f, w - 4.0f);

    const auto& bloomPicture = images[bloom];
    if (glowing)
    {
        const float socketWidth = w * (0.62f + 0.32f * level);
        const float socketHeight = 26.0f + 12.0f * level;
        // A round gradient seen through a flat ellipse: at full level and a width of 200 the
        // ellipse is 188 by 38 while the gradient's radius is about 100.
        fillGlow (g,
                  radial (glowColour.withAlpha (0.42f * level), w * 0.5f, h - 34.0f, clear,
                          w * 0.5f + socketWidth * 0.5f, h - 38.0f + socketHeight),
                  { w * 0.5f - socketWidth * 0.5f, h - 40.0f, socketWidth, socketHeight }, true);

        // The glow mirrored in the polished shelf: flipped about the shelf
        // line, squashed and dropped a little.
        if (bloomPicture.isValid())
        {
            g.saveState();
            g.reduceClipRegion (juce::Rectangle<int> (0, juce::roundToInt (h - 40.0f), juce::roundToInt (w), 40));
            // Maps y to -0.42 y + 1.42 (h - 38) + 2. With h at 300 the shelf line at 262 lands on
            // 264, and a point 100 above it lands on 306, 42 further down. The saved state is
            // restored afterwards so that the rest is drawn upright.
            g.addTransform (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -0.42f, 1.42f * (h - 38.0f) + 2.0f));
            g.setOpacity (0.45f * level);
            g.drawImage (bloomPicture, picture);
            g.restoreState();
        }
    }

    // The shadow and its rim are drawn before the pictures, so the tube's base covers them where
    // it stands.
    const juce::Rectangle<float> contact (w * 0.5f - 0.34f * iw, h - 41.5f, 0.68f * iw, 9.0f);
    g.setColour (juce::Colour (contactShadow));
    g.fillEllipse (contact);
    g.setColour (juce::Colour (contactRim).interpolatedWith (glowColour, 0.35f * level));
    outlines.drawEllipse (g, contact, 0.9f);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (images[dark].isValid())
        drawScaledPicture (g, images[dark], dark, picture, 1.0f);

    // The lit picture fades in over the dark one, which stays at full opacity beneath it. Half
    // level gives an opacity of about 0.65, and full opacity is reached near a level of 0.87.
    if (images[lit].isValid() && raw > 0.01f)
        drawScaledPicture (g, images[lit], lit, picture, juce::jlimit (0.0f, 1.0f, 1.12f * std::pow (level, 0.78f)));

    if (bloomPicture.isValid() && raw > 0.04f)
    {
        // Uses raw, so the bloom still grows above full level: 0.92 at 1.0, reaching 1 before
        // 1.15. It also prepares the layer that drawHalo needs, so it has to come before the halo.
        drawScaledPicture (g, bloomPicture, bloom, picture, juce::jlimit (0.0f, 1.0f, 0.92f * std::pow (raw, 1.05f)));
        g.setOpacity (1.0f);

        // Driven hard, the glow spills past the glass as a coloured halo
        // with a hot core; it stops growing near full glow.
        if (raw > 0.35f)
        {
            // Starts at zero at the threshold, is 0.5 at a raw level of 0.75 and stops at 0.95
            // from 1.11 on. The halo's size and opacity and the hot core all follow it.
            const float spill = juce::jlimit (0.0f, 0.95f, 1.25f * (raw - 0.35f));
            const auto halo = picture.expanded (0.045f * iw * spill, 0.035f * ih * spill);
            drawHalo (g, picture, halo, glowColour, 0.75f * spill);

            // The edge point lies this far away on both axes, so the gradient's radius is larger
            // by the square root of two, and the circle is given the same radius to end where the
            // glow has faded out. A width of 188 and a spill of 0.5 give 60 and 85.
            const float hotRadius = iw * (0.24f + 0.16f * spill);
            fillGlow (g, radial (coreColour.withAlpha (0.32f * spill), gx, gy, clear, gx + hotRadius, gy + hotRadius),
                      circle (gx, gy, hotRadius * juce::MathConstants<float>::sqrt2), true);
        }
    }

    g.setOpacity (1.0f);

    // Follows the power state and not the glow, so the caption changes at once while the tube is
    // still fading; powerOff is therefore part of the frame's key.
    g.setColour (powerOff ? juce::Colour (palette::textDim).withAlpha (0.55f) : glowColour.withAlpha (0.85f));
    g.setFont (palette::font (palette::smallestTextHeight));
    g.drawText (getCaptionText(), juce::Rectangle<float> (6.0f, 6.0f, juce::jmax (w - 12.0f, 0.0f), titleHeight),
                juce::Justification::centred, false);

    g.setColour (juce::Colour (palette::textBright));
    g.setFont (palette::font (12.5f));
    g.drawText (art.name, juce::Rectangle<float> (8.0f, h - 36.0f, juce::jmax (w - 16.0f, 0.0f), 16.0f),
                juce::Justification::centred, false);

    g.setColour (juce::Colour (palette::textDim).interpolatedWith (glowColour, 0.28f * level));
    g.setFont (palette::font (palette::smallestTextHeight));
    g.drawText (art.caption, juce::Rectangle<float> (8.0f, h - 20.0f, juce::jmax (w - 16.0f, 0.0f), 16.0f),
                juce::Justification::centred, false);

    g.restoreState();

    // Drawn after the clip is lifted, so the border's soft outer edge is not cut a second time.
    // The inset of 0.6 puts the 1.3 wide stroke's outer side almost exactly on the component's
    // edge.
    g.setColour (juce::Colour (palette::outline).interpolatedWith (glowColour, 0.45f * level));
    outlines.drawRoundedRectangle (g, { 0.6f, 0.6f, juce::jmax (w - 1.2f, 0.0f), juce::jmax (h - 1.2f, 0.0f) },
                                   cornerRadius, 1.3f);
}

} // namespace orvalis
