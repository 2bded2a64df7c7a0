// The tube picture component: which layers it draws at which glow, where it
// puts the picture, the beam tubes' blue haze, click against drag, and the
// caption. Painting goes through a software renderer that also records
// every fill and picture draw, so a layer can be told apart from the others.

#include "style/Palette.h"
#include "visualisations/TubeVisualComponent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

namespace orvalis
{
namespace
{

// The size the window gives the picture.
constexpr int componentWidth = 190;
constexpr int componentHeight = 214;

class RecordingContext final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct PictureDraw
    {
        juce::Image image;
        juce::AffineTransform transform;
        float opacity;
        bool asMask;
        juce::Colour maskColour;
    };

    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        recordFill();
        LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        recordFill();
        LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        recordFill();
        LowLevelGraphicsSoftwareRenderer::fillRectList (list);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        recordFill();
        LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        pictures.push_back ({ image, t, stack->fillType.getOpacity(), false, {} });
        LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }

    // A picture drawn as a mask clips to its alpha and fills with the brush.
    void clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t) override
    {
        pictures.push_back ({ image, t, stack->fillType.getOpacity(), true, stack->fillType.colour });
        LowLevelGraphicsSoftwareRenderer::clipToImageAlpha (image, t);
    }

    std::vector<juce::FillType> fills;
    std::vector<PictureDraw> pictures;

private:
    void recordFill() { fills.push_back (stack->fillType); }
};

struct Painting
{
    juce::Image image;
    std::vector<juce::FillType> fills;
    std::vector<RecordingContext::PictureDraw> pictures;
};

Painting paint (TubeVisualComponent& tube)
{
    Painting result { juce::Image (juce::Image::ARGB, tube.getWidth(), tube.getHeight(), true), {}, {} };
    RecordingContext context (result.image);
    {
        juce::Graphics g (context);
        tube.drawFrame (g, tube.getGlowLevel(), tube.oddBalance);
    }
    result.fills = context.fills;
    result.pictures = context.pictures;
    return result;
}

int countDraws (const Painting& painting, const juce::Image& picture, bool asMask)
{
    int count = 0;
    for (const auto& draw : painting.pictures)
        count += (draw.image == picture && draw.asMask == asMask) ? 1 : 0;
    return count;
}

// Glow layers are the radial gradients; background, base band and the
// text, line and shadow fills are not.
int countRadialFills (const Painting& painting)
{
    int count = 0;
    for (const auto& fill : painting.fills)
        count += (fill.isGradient() && fill.gradient->isRadial) ? 1 : 0;
    return count;
}

// The backdrop's glows in the beam tubes' blue.
std::vector<GlowBackdrop::Glow> beamGlows (const TubeVisualComponent& tube)
{
    std::vector<GlowBackdrop::Glow> found;
    const auto backdrop = tube.getBackdrop (tube.getGlowLevel(), tube.oddBalance);
    for (int i = 0; i < backdrop.numGlows; ++i)
    {
        const auto& glow = backdrop.glows[static_cast<size_t> (i)];
        if ((glow.colour.getARGB() & 0x00FFFFFFu) == 0x004DA6FFu)
            found.push_back (glow);
    }
    return found;
}

class TubeVisualTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tube.setSize (componentWidth, componentHeight);
        tube.flickerPhase = 0.0f; // no flicker: the glow level is exactly `glow`
    }

    TubeVisualComponent tube;
};

TEST_F (TubeVisualTest, AllTwentyOneEmbeddedPicturesDecode)
{
    for (int index = 0; index < TubeVisualComponent::numTubes; ++index)
    {
        for (const auto which : { TubeVisualComponent::dark, TubeVisualComponent::lit, TubeVisualComponent::bloom })
        {
            const auto& picture = tube.getPicture (index, which);
            EXPECT_TRUE (picture.isValid()) << "tube " << index << " picture " << static_cast<int> (which);
            EXPECT_EQ (260, picture.getWidth());
            EXPECT_EQ (340, picture.getHeight());

            const auto& sharp = tube.getSharpPicture (index, which);
            EXPECT_TRUE (sharp.isValid()) << "tube " << index << " sharp picture " << static_cast<int> (which);
            EXPECT_EQ (520, sharp.getWidth());
            EXPECT_EQ (680, sharp.getHeight());
        }
    }
}

TEST_F (TubeVisualTest, SharpPicturesOnlyWhereTheStandardOnesRunOutOfPixels)
{
    // The picture is about 122 pixels wide in the window: the standard
    // 260-pixel pictures serve up to about twice that, the sharp ones beyond.
    struct Case
    {
        float pixelScale;
        bool sharp;
    };
    const Case cases[] { { 1.0f, false }, { 2.0f, false }, { 3.0f, true }, { 4.0f, true } };
    tube.glow = 0.8f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pixelScale);
        juce::Image image (juce::Image::ARGB, juce::roundToInt (componentWidth * c.pixelScale),
                           juce::roundToInt (componentHeight * c.pixelScale), true);
        RecordingContext context (image);
        {
            juce::Graphics g (context);
            g.addTransform (juce::AffineTransform::scale (c.pixelScale));
            tube.drawFrame (g, tube.getGlowLevel(), tube.oddBalance);
        }
        // All three layers come from one set; the bloom is also drawn
        // directly, as the shelf's reflection and the halo, and shows which.
        const auto& expected = c.sharp ? tube.getSharpPicture (0, TubeVisualComponent::bloom)
                                       : tube.getPicture (0, TubeVisualComponent::bloom);
        const auto& other = c.sharp ? tube.getPicture (0, TubeVisualComponent::bloom)
                                    : tube.getSharpPicture (0, TubeVisualComponent::bloom);
        int drawn = 0, otherDrawn = 0;
        for (const auto& draw : context.pictures)
        {
            drawn += draw.image == expected ? 1 : 0;
            otherDrawn += draw.image == other ? 1 : 0;
        }
        EXPECT_GT (drawn, 0);
        EXPECT_EQ (0, otherDrawn);
    }
}

TEST_F (TubeVisualTest, LayersFollowTheGlowLevel)
{
    // glow, ambient/core/socket glows, lit, bloom, bloom halo with hot core
    struct Case
    {
        float glow;
        bool glows, lit, bloom, halo;
    };
    const Case cases[] {
        { 0.0f, false, false, false, false }, { 0.015f, false, true, false, false },
        { 0.03f, true, true, false, false },  { 0.3f, true, true, true, false },
        { 0.6f, true, true, true, true },     { 1.1f, true, true, true, true },
    };

    tube.tubeIndex = 0; // a triode: no beam glow among the radial fills
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.glow);
        tube.glow = c.glow;
        const auto painting = paint (tube);
        const auto& bloom = tube.getPicture (0, TubeVisualComponent::bloom);

        // The tube's own layers are drawn from their resampled copies.
        EXPECT_EQ (1, countDraws (painting, tube.getScaledPicture (TubeVisualComponent::dark), false));
        EXPECT_EQ (c.lit ? 1 : 0, countDraws (painting, tube.getScaledPicture (TubeVisualComponent::lit), false));
        EXPECT_EQ (c.bloom ? 1 : 0, countDraws (painting, tube.getScaledPicture (TubeVisualComponent::bloom), false));
        // Glowing, the bloom picture itself is drawn as its reflection in the shelf.
        EXPECT_EQ (c.glows ? 1 : 0, countDraws (painting, bloom, false));
        // Driven hard, its scaled copy in the glow's colour is stretched into the halo.
        EXPECT_EQ (c.halo ? 1 : 0, countDraws (painting, tube.getHaloPicture(), false));
        // The ambient and core glows lie in the backdrop; the socket's glow
        // and the halo's hot core are filled over it.
        EXPECT_EQ (c.glows ? 2 : 0, tube.getBackdrop (tube.getGlowLevel(), tube.oddBalance).numGlows);
        EXPECT_EQ ((c.glows ? 1 : 0) + (c.halo ? 1 : 0), countRadialFills (painting));
    }
}

TEST_F (TubeVisualTest, AtGlowZeroNothingWarmIsDrawn)
{
    // With the power off and no glow, the picture must not depend on the
    // glow colour at all: render it with the two extreme odd balances.
    tube.glow = 0.0f;
    tube.powerOff = true;
    for (int index = 0; index < TubeVisualComponent::numTubes; ++index)
    {
        SCOPED_TRACE (index);
        tube.tubeIndex = index;
        tube.oddBalance = 0.0f;
        const auto amber = paint (tube).image;
        tube.oddBalance = 1.0f;
        const auto red = paint (tube).image;

        int differing = 0;
        for (int y = 0; y < componentHeight; ++y)
            for (int x = 0; x < componentWidth; ++x)
                differing += amber.getPixelAt (x, y) != red.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (0, differing);
    }

    // The same comparison does see the glow once there is some.
    tube.glow = 0.5f;
    tube.oddBalance = 0.0f;
    const auto amber = paint (tube).image;
    tube.oddBalance = 1.0f;
    EXPECT_NE (amber.getPixelAt (componentWidth / 2, componentHeight / 2),
               paint (tube).image.getPixelAt (componentWidth / 2, componentHeight / 2));
}

TEST_F (TubeVisualTest, BeamGlowOnlyForBeamTubesAboveAThird)
{
    const std::vector<bool> beamTubes { false, true, true, false, false, true, false }; // EL34, KT88, 6L6GC
    for (int index = 0; index < TubeVisualComponent::numTubes; ++index)
    {
        tube.tubeIndex = index;
        for (const float glow : { 0.1f, 0.31f, 0.34f, 0.8f, 1.1f })
        {
            SCOPED_TRACE (juce::String (TubeVisualComponent::tubeArtTable[static_cast<size_t> (index)].name) + " at "
                          + juce::String (glow));
            tube.glow = glow;
            const bool expected = beamTubes[static_cast<size_t> (index)] && glow > 0.32f;
            EXPECT_EQ (expected ? 1u : 0u, beamGlows (tube).size());
        }
    }
}

TEST_F (TubeVisualTest, BeamGlowStrengthensWithTheGlowAndStopsAtFull)
{
    tube.tubeIndex = 1;
    const auto beamAlpha = [this] (float glow)
    {
        tube.glow = glow;
        const auto glows = beamGlows (tube);
        return glows.empty() ? -1 : static_cast<int> (glows.front().colour.getAlpha());
    };
    EXPECT_LT (beamAlpha (0.5f), beamAlpha (0.9f));
    EXPECT_EQ (juce::roundToInt (0.24f * 255.0f), beamAlpha (1.0f));
    EXPECT_EQ (beamAlpha (1.0f), beamAlpha (1.15f));
}

TEST_F (TubeVisualTest, PictureKeepsItsAspectAboveTheShelf)
{
    // component size -> expected picture rectangle
    struct Case
    {
        int w, h;
        juce::Rectangle<float> picture;
    };
    const float k = 260.0f / 340.0f;
    const Case cases[] {
        { 190, 214, { 95.0f - 80.0f * k, 214.0f - 34.0f - 160.0f, 160.0f * k, 160.0f } },
        // narrow: as wide as the component allows, height from the aspect
        { 60, 300, { 5.0f, 300.0f - 34.0f - 50.0f / k, 50.0f, 50.0f / k } },
        // short and wide: the height budget never drops below 40
        { 400, 50, { 200.0f - 20.0f * k, 50.0f - 34.0f - 40.0f, 40.0f * k, 40.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        tube.setSize (c.w, c.h);
        const auto painting = paint (tube);
        const auto& layer = tube.getScaledPicture (TubeVisualComponent::dark);
        ASSERT_EQ (1, countDraws (painting, layer, false));
        for (const auto& draw : painting.pictures)
        {
            if (draw.image != layer)
                continue;
            // Resampled to the pixels the picture covers, drawn pixel on pixel.
            const auto drawn = layer.getBounds().toFloat().transformedBy (draw.transform);
            EXPECT_EQ (c.picture.getSmallestIntegerContainer(), drawn.getSmallestIntegerContainer());
            EXPECT_EQ (c.picture.getSmallestIntegerContainer().getWidth(), layer.getWidth());
        }
    }
}

juce::MouseEvent mouseUpEvent (TubeVisualComponent& tube, juce::Point<float> downAt, juce::Point<float> upAt,
                               bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), upAt, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &tube, &tube, now, downAt,
                             now - juce::RelativeTime::milliseconds (120), 1, dragged);
}

TEST_F (TubeVisualTest, AClickSwapsADragDoesNot)
{
    int clicks = 0;
    tube.onClick = [&clicks] { ++clicks; };

    tube.mouseUp (mouseUpEvent (tube, { 40.0f, 60.0f }, { 140.0f, 90.0f }, true));
    EXPECT_EQ (0, clicks);

    tube.mouseUp (mouseUpEvent (tube, { 90.0f, 100.0f }, { 90.0f, 100.0f }, false));
    EXPECT_EQ (1, clicks);

    tube.onClick = nullptr;
    tube.mouseUp (mouseUpEvent (tube, { 90.0f, 100.0f }, { 90.0f, 100.0f }, false));
    EXPECT_EQ (1, clicks);
}

TEST_F (TubeVisualTest, OffersItselfAsAButtonWithATooltip)
{
    EXPECT_EQ (juce::String ("Click to swap vacuum tube presets"), tube.getTooltip());
    EXPECT_TRUE (tube.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
}

// Horizontal extent and colour of the ink in the caption strip at the top.
struct CaptionInk
{
    int left = -1, right = -1;
    float maxSaturation = 0.0f;
};

CaptionInk captionInk (const juce::Image& image)
{
    CaptionInk ink;
    for (int y = 6; y < 20; ++y)
    {
        for (int x = 6; x < image.getWidth() - 6; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getBrightness() < 0.2f)
                continue;
            ink.left = ink.left < 0 ? x : juce::jmin (ink.left, x);
            ink.right = juce::jmax (ink.right, x);
            ink.maxSaturation = juce::jmax (ink.maxSaturation, c.getSaturation());
        }
    }
    return ink;
}

TEST_F (TubeVisualTest, CaptionReadsPowerOffInGreyWhileThePowerIsOff)
{
    tube.glow = 0.0f;
    for (const bool off : { true, false })
    {
        SCOPED_TRACE (off ? "power off" : "power on");
        tube.powerOff = off;
        const juce::String expected = off ? "POWER OFF" : "VACUUM TUBE";
        EXPECT_EQ (expected, tube.getCaptionText());

        const auto ink = captionInk (paint (tube).image);
        ASSERT_GE (ink.left, 0) << "no caption drawn";
        const float textWidth = palette::font (9.5f).getStringWidthFloat (expected);
        EXPECT_NEAR (textWidth, static_cast<float> (ink.right - ink.left + 1), 3.0f);
        EXPECT_NEAR (componentWidth / 2.0f, (ink.left + ink.right + 1) / 2.0f, 2.0f);
        if (off)
            EXPECT_LT (ink.maxSaturation, 0.2f) << "the power-off caption is grey";
        else
            EXPECT_GT (ink.maxSaturation, 0.5f) << "the caption glows in the tube's colour";
    }
}

TEST_F (TubeVisualTest, GlowLevelFlickersAroundTheGlowWithinItsRange)
{
    tube.glow = 0.5f;
    float lowest = 2.0f, highest = 0.0f;
    for (int step = 0; step < 200; ++step)
    {
        tube.flickerPhase = juce::MathConstants<float>::twoPi * step / 200.0f;
        lowest = juce::jmin (lowest, tube.getGlowLevel());
        highest = juce::jmax (highest, tube.getGlowLevel());
    }
    EXPECT_LT (lowest, 0.5f);
    EXPECT_GT (highest, 0.5f);
    EXPECT_NEAR (0.5f, lowest, 0.5f * 0.035f);
    EXPECT_NEAR (0.5f, highest, 0.5f * 0.035f);

    tube.glow = 1.15f;
    tube.flickerPhase = juce::MathConstants<float>::halfPi / 2.6f; // both sines up
    EXPECT_FLOAT_EQ (1.15f, tube.getGlowLevel());
    tube.glow = 0.0f;
    EXPECT_FLOAT_EQ (0.0f, tube.getGlowLevel());
}

juce::Image renderAtScale (TubeVisualComponent& tube, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (tube.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (tube.getHeight()) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    tube.paintEntireComponent (g, true);
    return image;
}

int largestChannelStep (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

TEST_F (TubeVisualTest, GlowsFadeWithoutRingsAlongEveryRadius)
{
    // Walking outwards from the glow centre one pixel at a time, over the
    // parts the picture leaves transparent, no neighbouring pixels may differ
    // by more than a few levels: a glow that stops at an edge shows as a step.
    tube.glow = 1.1f;
    for (const int index : { 0, 2 })
    {
        tube.tubeIndex = index;
        for (const float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (index) + " at " + juce::String (scale) + "x");
            const auto image = renderAtScale (tube, scale);
            const auto& dark = tube.getPicture (index, TubeVisualComponent::dark);
            const auto& art = TubeVisualComponent::tubeArtTable[static_cast<size_t> (index)];
            const float k = 260.0f / 340.0f;
            const juce::Rectangle<float> picture (95.0f - 80.0f * k, 214.0f - 34.0f - 160.0f, 160.0f * k, 160.0f);
            const juce::Point<float> centre (picture.getX() + picture.getWidth() * art.glowX,
                                             picture.getY() + picture.getHeight() * art.glowY);

            // Clear of the caption, the border, the base band and the glass.
            const auto measurable = [&] (juce::Point<float> p)
            {
                if (p.x < 4.0f || p.x > componentWidth - 4.0f || p.y < 22.0f || p.y > componentHeight - 42.0f)
                    return false;
                if (! picture.expanded (10.0f).contains (p))
                    return true;
                const int px = static_cast<int> ((p.x - picture.getX()) / picture.getWidth() * 260.0f);
                const int py = static_cast<int> ((p.y - picture.getY()) / picture.getHeight() * 340.0f);
                for (int dy = -12; dy <= 12; ++dy)
                    for (int dx = -12; dx <= 12; ++dx)
                        if (dark.getPixelAt (px + dx, py + dy).getAlpha() > 0)
                            return false;
                return true;
            };

            int largest = 0, pairs = 0;
            for (int angle = 0; angle < 360; angle += 5)
            {
                const float radians = juce::degreesToRadians (static_cast<float> (angle));
                const juce::Point<float> direction (std::cos (radians), std::sin (radians));
                juce::Colour previous;
                bool hasPrevious = false;
                for (float r = 0.0f; r < 300.0f; r += 1.0f / scale)
                {
                    const auto p = centre + direction * r;
                    if (! measurable (p))
                    {
                        hasPrevious = false;
                        continue;
                    }
                    const auto c = image.getPixelAt (static_cast<int> (p.x * scale), static_cast<int> (p.y * scale));
                    if (hasPrevious)
                    {
                        largest = std::max (largest, largestChannelStep (c, previous));
                        ++pairs;
                    }
                    previous = c;
                    hasPrevious = true;
                }
            }
            EXPECT_GT (pairs, 1000) << "too little of the glow measured";
            EXPECT_LE (largest, 4);
        }
    }
}

TEST_F (TubeVisualTest, CachedFramesFollowEveryChangeOfState)
{
    // paint composes cached frames; after each change it must show what a
    // fresh drawing of the new state shows.
    struct Step
    {
        const char* what;
        std::function<void (TubeVisualComponent&)> change;
    };
    const Step steps[] {
        { "first paint", [] (TubeVisualComponent&) {} },
        { "glow rises", [] (TubeVisualComponent& t) { t.glow = 0.9f; } },
        { "flicker", [] (TubeVisualComponent& t) { t.flickerPhase = 1.3f; } },
        { "odd balance", [] (TubeVisualComponent& t) { t.oddBalance = 0.8f; } },
        { "other tube", [] (TubeVisualComponent& t) { t.tubeIndex = 4; } },
        { "power off", [] (TubeVisualComponent& t)
          {
        t.powerOff = true;
        t.glow = 0.0f;
         } },
        { "power on again", [] (TubeVisualComponent& t)
          {
        t.powerOff = false;
        t.glow = 0.9f;
         } },
        { "resized", [] (TubeVisualComponent& t) { t.setSize (150, 260); } },
        };

    tube.glow = 0.5f;
    for (const auto& step : steps)
    {
        step.change (tube);
        EXPECT_TRUE (tube.hasFrameChanged()) << step.what;
        for (const float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (step.what) + " at " + juce::String (scale) + "x");
            const auto cached = renderAtScale (tube, scale);

            juce::Image fresh (juce::Image::ARGB, cached.getWidth(), cached.getHeight(), true);
            {
                juce::Graphics g (fresh);
                g.addTransform (juce::AffineTransform::scale (scale));
                tube.drawFrame (g, tube.getGlowLevel(), tube.oddBalance);
            }
            int largest = 0;
            juce::Point<int> worst;
            for (int y = 0; y < fresh.getHeight(); ++y)
                for (int x = 0; x < fresh.getWidth(); ++x)
                    if (const int d = largestChannelStep (cached.getPixelAt (x, y), fresh.getPixelAt (x, y));
                        d > largest)
                    {
                        largest = d;
                        worst = { x, y };
                    }
            EXPECT_FALSE (tube.hasFrameChanged());
            // Frames are shared by glow levels a hundredth apart. That moves
            // most pixels by a level or two and the socket pool's sharp rim
            // by a few more; the flicker itself moves them by twenty.
            EXPECT_LE (largest, 8) << "at " << worst.toString();
        }
    }
}

TEST_F (TubeVisualTest, EveryTubePaintsAcrossItsGlowAtTheWindowsScales)
{
    // The glows are clipped to the frame's rounded outline, and the
    // rasteriser meets different edge counts at different radii, so the glow
    // is swept in twentieths for every tube (the sanitizer builds check the
    // memory of each painting), plus 0.82, where the fifth tube's core glow
    // fills the rasteriser's line at the window's size; the picture's middle
    // is never left empty.
    std::vector<float> glows { 0.82f };
    for (int step = 0; step <= 23; ++step)
        glows.push_back (static_cast<float> (step) * 0.05f);
    for (const auto& [width, height, scale] :
         { std::tuple { 190, 214, 1.0f }, std::tuple { 190, 214, 2.0f }, std::tuple { 133, 150, 1.5f } })
    {
        tube.setSize (width, height);
        for (int index = 0; index < TubeVisualComponent::numTubes; ++index)
        {
            tube.tubeIndex = index;
            for (const float glow : glows)
            {
                juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (width) * scale),
                                   juce::roundToInt (static_cast<float> (height) * scale), true);
                {
                    juce::Graphics g (image);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    tube.drawFrame (g, glow, 0.5f);
                }
                ASSERT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 255)
                    << width << "x" << height << " at " << scale << ", tube " << index << ", glow " << glow;
            }
        }
    }
}

} // namespace
} // namespace orvalis
