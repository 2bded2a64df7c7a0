/*
 * Paints one tube component again and again, once per tube and glow row, into a single image and
 * saves that as a PNG. Sizes are given in window units; a scale on the Graphics and on the
 * component snapshots turns them into pixels at the same density. No result is returned: the
 * caller learns of success by whether the file exists.
 */
#include "TubeContactSheet.h"

#include "style/Palette.h"
#include "visualisations/TubeVisualComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvalis::snapshot
{

namespace
{

struct GlowRow
{
    const char* label;
    float glow;
    bool powerOff;
};

constexpr GlowRow glowRows[] { { "glow 0 (power off)", 0.0f, true },
                               { "glow 0.5", 0.5f, false },
                               { "glow 1.1", 1.1f, false } };

// The picture's place in the window is 190 x 214.
constexpr int cellWidth = 190;
constexpr int cellHeight = 214;
constexpr float density = 2.0f;
constexpr int gap = 12;
constexpr int labelWidth = 96;

} // namespace

void renderTubeContactSheet (const juce::File& outFile)
{
    constexpr int numRows = static_cast<int> (std::size (glowRows));
    // With seven tubes this is 96 + 7 * 202 + 12 = 1522 units wide, and 3 * 226 + 12 = 690 high,
    // so the image is 3044 x 1380 pixels.
    const int sheetWidth = labelWidth + TubeVisualComponent::numTubes * (cellWidth + gap) + gap;
    const int sheetHeight = numRows * (cellHeight + gap) + gap;

    juce::Image sheet (juce::Image::ARGB, juce::roundToInt (sheetWidth * density),
                       juce::roundToInt (sheetHeight * density), true);
    juce::Graphics g (sheet);
    g.addTransform (juce::AffineTransform::scale (density));
    g.fillAll (juce::Colour (palette::windowBackground));

    TubeVisualComponent tube;
    tube.setSize (cellWidth, cellHeight);

    for (int row = 0; row < numRows; ++row)
    {
        const auto& glowRow = glowRows[row];
        const int top = gap + row * (cellHeight + gap);

        g.setColour (juce::Colour (palette::textDim));
        g.setFont (palette::font (10.0f));
        g.drawFittedText (glowRow.label, juce::Rectangle<int> (6, top, labelWidth - 12, cellHeight),
                          juce::Justification::centredRight, 3);

        for (int index = 0; index < TubeVisualComponent::numTubes; ++index)
        {
            tube.tubeIndex = index;
            tube.glow = glowRow.glow;
            tube.powerOff = glowRow.powerOff;

            // The snapshot is 380 x 428 pixels and lands on as many in the sheet, so drawing does
            // not rescale it.
            const auto cell = tube.createComponentSnapshot (tube.getLocalBounds(), true, density);
            const int left = labelWidth + gap + index * (cellWidth + gap);
            g.drawImage (cell,
                         juce::Rectangle<float> (static_cast<float> (left), static_cast<float> (top),
                                                 static_cast<float> (cellWidth), static_cast<float> (cellHeight)));
        }
    }

    // FileOutputStream appends to an existing file, so an old sheet has to go first.
    outFile.deleteFile();
    juce::FileOutputStream out (outFile);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (sheet, out);
}

} // namespace orvalis::snapshot
