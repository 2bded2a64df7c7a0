// The committed tube pictures, checked the way the tube component relies on
// them: size and format, one silhouette for dark and lit, a bloom that is a
// translucent glow, and the glow sitting where the component centres it.

#include "visualisations/TubeVisualComponent.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstring>
#include <vector>

namespace orvalis
{
namespace
{

// All the pictures share this size, and the pixel loops below use it as their bounds, so new
// artwork of another size needs these constants changed too.
constexpr int pictureWidth = 260;
constexpr int pictureHeight = 340;

// File stems in the order of the tube table.
constexpr std::array<const char*, TubeVisualComponent::numTubes> stems { "300b", "el34",  "kt88", "12ax7",
                                                                         "2a3",  "6l6gc", "6sn7" };
// These strings are the last part of the file names, as in tube_el34_lit.png.
constexpr std::array<const char*, 3> roles { "dark", "lit", "bloom" };

// The pictures are read from the source tree through a path fixed at build time, so the result
// does not depend on the directory the tests are started from.
juce::File pictureFolder() { return juce::File (ORVALIS_SOURCE_ROOT).getChildFile ("resources/tubes"); }

juce::File pictureFile (const char* stem, const char* role)
{
    return pictureFolder().getChildFile (juce::String ("tube_") + stem + "_" + role + ".png");
}

// A file that is missing or cannot be decoded gives an invalid image, so callers check isValid
// before they look at pixels.
juce::Image loadPicture (const char* stem, const char* role)
{
    return juce::ImageFileFormat::loadFrom (pictureFile (stem, role));
}

int alphaAt (const juce::Image::BitmapData& data, int x, int y) { return data.getPixelColour (x, y).getAlpha(); }

// Luminance that lighting the heaters adds to each pixel, weighted by the
// pixel's coverage.
std::vector<float> glowDifference (const juce::Image& dark, const juce::Image& lit)
{
    // Both pictures must have the same size: the loops take their bounds from the dark one and
    // read the lit one at the same coordinates.
    const juce::Image::BitmapData darkData (dark, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData litData (lit, juce::Image::BitmapData::readOnly);
    std::vector<float> difference (static_cast<size_t> (dark.getWidth() * dark.getHeight()));
    for (int y = 0; y < dark.getHeight(); ++y)
    {
        for (int x = 0; x < dark.getWidth(); ++x)
        {
            const auto d = darkData.getPixelColour (x, y);
            const auto l = litData.getPixelColour (x, y);
            const float coverage = d.getFloatAlpha();
            // Only brightening counts. A channel that gets darker is held at zero so that it
            // cannot cancel a gain in another channel.
            const float r = juce::jmax (0.0f, l.getFloatRed() - d.getFloatRed());
            const float g = juce::jmax (0.0f, l.getFloatGreen() - d.getFloatGreen());
            const float b = juce::jmax (0.0f, l.getFloatBlue() - d.getFloatBlue());
            // The weights are the usual Rec. 709 luminance factors and add up to 1, so each entry
            // stays between 0 and 1. Fully transparent pixels contribute nothing, whatever colour
            // they store.
            difference[static_cast<size_t> (y * dark.getWidth() + x)] = coverage
                                                                        * (0.2126f * r + 0.7152f * g + 0.0722f * b);
        }
    }
    return difference;
}

// The brightest region of a map: box-blur it over 25 x 25 pixels and take
// the centroid, as fractions of width and height, of the part that reaches
// half the blurred peak.
juce::Point<float> brightestRegion (const std::vector<float>& map, int width, int height)
{
    constexpr int radius = 12;
    // A summed-area table: entry (x, y) holds the sum of all map pixels left of x and above y. The
    // extra row and column of zeros let the sums below start at the picture's edge without a
    // special case.
    std::vector<double> summed (static_cast<size_t> ((width + 1) * (height + 1)), 0.0);
    const auto at = [&] (int x, int y) -> double& { return summed[static_cast<size_t> (y * (width + 1) + x)]; };
    // Each entry adds its own pixel to the sums to the left and above, then takes away the corner
    // that both of them include. This relies on going row by row, left to right.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            at (x + 1, y + 1) = map[static_cast<size_t> (y * width + x)] + at (x, y + 1) + at (x + 1, y) - at (x, y);

    std::vector<double> blurred (map.size());
    double peak = 0.0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The window is clipped to the picture and its far ends are exclusive. At x = 100 it
            // covers columns 88 to 112, all 25 of them; at x = 0 only columns 0 to 12.
            const int x0 = juce::jmax (0, x - radius), x1 = juce::jmin (width, x + radius + 1);
            const int y0 = juce::jmax (0, y - radius), y1 = juce::jmin (height, y + radius + 1);
            // Four corner lookups give the window's sum at a cost that does not depend on the
            // radius. The sum is not divided by the window's area, which leaves the comparison
            // with the peak unaffected inside the picture but makes clipped windows at the border
            // count for less.
            const double value = at (x1, y1) - at (x0, y1) - at (x1, y0) + at (x0, y0);
            blurred[static_cast<size_t> (y * width + x)] = value;
            peak = juce::jmax (peak, value);
        }
    }

    // This needs a second pass because the threshold depends on the final peak, known only once
    // every pixel has been blurred.
    double total = 0.0, sumX = 0.0, sumY = 0.0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const double value = blurred[static_cast<size_t> (y * width + x)];
            if (peak > 0.0 && value >= 0.5 * peak)
            {
                total += value;
                // The half pixel measures from pixel centres, so a region symmetrical about the
                // middle comes out at exactly 0.5 of the width.
                sumX += value * (x + 0.5);
                sumY += value * (y + 0.5);
            }
        }
    }
    // A map without any glow has no centroid. The result lies outside the 0 to 1 range, so it
    // cannot pass for a position in the picture, and the division by zero is avoided.
    if (total <= 0.0)
        return { -1.0f, -1.0f };
    return { static_cast<float> (sumX / total / width), static_cast<float> (sumY / total / height) };
}

TEST (TubePictures, EveryPictureIsA260By340EightBitRgbaPng)
{
    for (const auto* stem : stems)
    {
        for (const auto* role : roles)
        {
            SCOPED_TRACE (pictureFile (stem, role).getFileName());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (pictureFile (stem, role).loadFileAsData (bytes));
            // 33 bytes are the 8-byte signature plus the whole IHDR chunk: 4 for its length, 4 for
            // its type, 13 of data and 4 of checksum. The fixed offsets below depend on this
            // check.
            ASSERT_GT (bytes.getSize(), 33u);

            // The header: signature, then the IHDR chunk with width, height,
            // bit depth 8 and colour type 6 (RGB with alpha).
            const auto* data = static_cast<const juce::uint8*> (bytes.getData());
            EXPECT_EQ (0, std::memcmp (data, "\x89PNG\r\n\x1a\n", 8));
            EXPECT_EQ (0, std::memcmp (data + 12, "IHDR", 4));
            // PNG stores its numbers big-endian. The width starts at 16, after the signature,
            // chunk length and chunk type, and the height follows at 20.
            EXPECT_EQ (pictureWidth, static_cast<int> (juce::ByteOrder::bigEndianInt (data + 16)));
            EXPECT_EQ (pictureHeight, static_cast<int> (juce::ByteOrder::bigEndianInt (data + 20)));
            EXPECT_EQ (8, data[24]);
            EXPECT_EQ (6, data[25]);

            // Decoding the same bytes also catches a file whose header is right but whose image
            // data is damaged.
            const auto image = juce::ImageFileFormat::loadFrom (data, bytes.getSize());
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (pictureWidth, image.getWidth());
            EXPECT_EQ (pictureHeight, image.getHeight());
            EXPECT_TRUE (image.hasAlphaChannel());
        }
    }
}

TEST (TubePictures, DarkAndLitShareOneCutOutSilhouette)
{
    for (const auto* stem : stems)
    {
        SCOPED_TRACE (stem);
        const auto dark = loadPicture (stem, "dark");
        const auto lit = loadPicture (stem, "lit");
        ASSERT_TRUE (dark.isValid() && lit.isValid());

        const juce::Image::BitmapData darkData (dark, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData litData (lit, juce::Image::BitmapData::readOnly);
        // Differences are counted and checked once after the loops, so a bad picture gives one
        // message with a total and not up to 88,400 of them.
        int mismatches = 0, clear = 0, litDiffers = 0;
        for (int y = 0; y < pictureHeight; ++y)
        {
            for (int x = 0; x < pictureWidth; ++x)
            {
                const int alpha = alphaAt (darkData, x, y);
                mismatches += alpha != alphaAt (litData, x, y) ? 1 : 0;
                clear += alpha == 0 ? 1 : 0;
                litDiffers += darkData.getPixelColour (x, y) != litData.getPixelColour (x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ (0, mismatches);
        EXPECT_GT (litDiffers, 0) << "the lit picture shows no glow";

        // A tube cut out of its background: roughly two thirds stay clear.
        const double clearShare = clear / double (pictureWidth * pictureHeight);
        // Of 88,400 pixels, more than 44,200 and fewer than 70,720 must be clear. A background
        // left in place breaks the lower limit, and a tube mostly cut away breaks the upper one.
        EXPECT_GT (clearShare, 0.5);
        EXPECT_LT (clearShare, 0.8);

        // The base stands near the bottom edge: the lowest covered row.
        int lowestRow = -1;
        // The scan runs upwards from the bottom and both loops stop at the first hit. Alpha must
        // exceed 128, so a faint soft edge does not count as the base. If nothing is covered, the
        // row stays at -1 and the check below fails.
        for (int y = pictureHeight - 1; y >= 0 && lowestRow < 0; --y)
            for (int x = 0; x < pictureWidth && lowestRow < 0; ++x)
                if (alphaAt (darkData, x, y) > 128)
                    lowestRow = y;
        // 0.93 of 340 is 316.2, so the base has to reach row 317 or lower.
        EXPECT_GT (lowestRow, pictureHeight * 0.93);
    }
}

TEST (TubePictures, BloomIsATranslucentGlowOnAClearPicture)
{
    for (const auto* stem : stems)
    {
        SCOPED_TRACE (stem);
        const auto bloom = loadPicture (stem, "bloom");
        ASSERT_TRUE (bloom.isValid());
        const juce::Image::BitmapData data (bloom, juce::Image::BitmapData::readOnly);
        int opaque = 0, clear = 0;
        for (int y = 0; y < pictureHeight; ++y)
        {
            for (int x = 0; x < pictureWidth; ++x)
            {
                const int alpha = alphaAt (data, x, y);
                opaque += alpha == 255 ? 1 : 0;
                clear += alpha == 0 ? 1 : 0;
            }
        }
        const double clearShare = clear / double (pictureWidth * pictureHeight);
        EXPECT_EQ (0, opaque);
        // At least 79,560 pixels must be clear, while more than 884 must carry some glow.
        EXPECT_GE (clearShare, 0.90);
        EXPECT_LT (clearShare, 0.99) << "the bloom is (nearly) empty";
    }
}

TEST (TubePictures, BrightestRegionMeasureFindsAPlacedGlow)
{
    // A grey silhouette whose lit copy gains a warm spot at (0.3, 0.7).
    juce::Image dark (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    juce::Image lit (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    // Both pictures start from the same grey, which cancels out in the difference and leaves only
    // what is drawn on the lit one.
    juce::Graphics (dark).fillAll (juce::Colours::grey);
    {
        juce::Graphics g (lit);
        g.fillAll (juce::Colours::grey);
        g.setColour (juce::Colours::orange);
        // The spot is a circle of radius 10 around pixel (78, 238).
        g.fillEllipse (0.3f * pictureWidth - 10.0f, 0.7f * pictureHeight - 10.0f, 20.0f, 20.0f);
        g.setColour (juce::Colours::orange.withAlpha (0.3f));
        // A small, faint second patch near the top right acts as a distraction. Its blurred sum
        // stays far below half the peak, so the threshold must drop it; a centroid over the whole
        // map would be drawn towards it.
        g.fillRect (0.8f * pictureWidth, 0.1f * pictureHeight, 6.0f, 6.0f);
    }
    const auto found = brightestRegion (glowDifference (dark, lit), pictureWidth, pictureHeight);
    EXPECT_NEAR (0.3f, found.x, 0.01f);
    EXPECT_NEAR (0.7f, found.y, 0.01f);
}

TEST (TubePictures, BrightestGlowLiesAtTheComponentsGlowCentre)
{
    // One index picks both the file stem and the art table entry, so the two lists must keep the
    // same order, or a picture is compared with another tube's glow centre.
    for (size_t tube = 0; tube < stems.size(); ++tube)
    {
        SCOPED_TRACE (stems[tube]);
        const auto dark = loadPicture (stems[tube], "dark");
        const auto lit = loadPicture (stems[tube], "lit");
        ASSERT_TRUE (dark.isValid() && lit.isValid());

        const auto found = brightestRegion (glowDifference (dark, lit), pictureWidth, pictureHeight);
        const auto& art = TubeVisualComponent::tubeArtTable[tube];
        // The tolerance of 0.08 allows about 21 pixels across and 27 down, since the glow's
        // measured centroid need not match the chosen centre exactly.
        EXPECT_NEAR (art.glowX, found.x, 0.08f);
        EXPECT_NEAR (art.glowY, found.y, 0.08f);
    }
}

} // namespace
} // namespace orvalis
