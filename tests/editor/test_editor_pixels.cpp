#include "EditorProbe.h"

#include "processor/ParameterIDs.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvalis
{
namespace
{

// The window is compared pixel by pixel with pictures rendered before its
// painting was restructured. Parts whose drawing was deliberately changed
// (or that another component owns) are left out of the comparison.
juce::File referenceFolder() { return juce::File (ORVALIS_SOURCE_ROOT).getChildFile ("tests/editor/reference"); }

struct Scene
{
    const char* fileName;
    bool powerOn;
    float inLeft, inRight, outLeft, outRight;
};

const Scene scenes[] = {
    { "window-lit.png", true, 0.3f, 0.6f, 0.5f, 0.95f },
    { "window-power-off.png", false, 0.0f, 0.0f, 0.02f, 0.0f },
};

juce::Image renderScene (const Scene& scene)
{
    OrvalisAudioProcessor processor;
    processor.parameters.getParameter (ParameterIDs::power)->setValueNotifyingHost (scene.powerOn ? 1.0f : 0.0f);
    processor.inputLevelLeft.store (scene.inLeft);
    processor.inputLevelRight.store (scene.inRight);
    processor.outputLevelLeft.store (scene.outLeft);
    processor.outputLevelRight.store (scene.outRight);

    auto editor = openEditor (processor);
    EditorProbe ui (*editor);
    for (int t = 0; t < 40; ++t)
        ui.tick();
    return editor->createComponentSnapshot ({ 0, 0, 860, 568 }, true, 1.0f);
}

// Areas excluded from the comparison, in window coordinates.
const juce::Rectangle<int> changedAreas[] = {
    { 8, 4, 50, 54 },      // logo, whose halo now fades out completely
    { 374, 16, 210, 30 },  // preset box, now in the product face
    { 14, 62, 832, 148 },  // spectrum and curve display
    { 14, 220, 190, 214 }, // tube picture
    { 236, 268, 106, 138 }, { 358, 268, 106, 138 }, { 480, 268, 106, 138 }, { 602, 268, 106, 138 }, // faders
    { 728, 270, 104, 141 }, // shape buttons, now in the product face
    { 836, 548, 24, 20 },   // corner resizer
    { 752, 472, 80, 76 },   // level meters, now with a scale, peak hold and clip lights
};

bool excluded (int x, int y)
{
    for (const auto& area : changedAreas)
        if (area.contains (x, y))
            return true;
    return false;
}

TEST (EditorPixels, UnchangedPartsOfTheWindowMatchTheirReferencePictures)
{
    const auto folder = referenceFolder();
    const bool update = std::getenv ("ORVALIS_UPDATE_EDITOR_REFERENCE") != nullptr;

    for (const auto& scene : scenes)
    {
        const auto picture = renderScene (scene);
        const auto file = folder.getChildFile (scene.fileName);
        if (update)
        {
            folder.createDirectory();
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
            continue;
        }

        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        const auto reference = juce::ImageFileFormat::loadFrom (file);
        ASSERT_EQ (reference.getBounds(), picture.getBounds());

        // The window light may differ by the rounding of one alpha step.
        constexpr int tolerance = 2;
        int different = 0;
        juce::String first;
        juce::Rectangle<int> spread;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                if (excluded (x, y))
                    continue;
                const auto a = picture.getPixelAt (x, y);
                const auto b = reference.getPixelAt (x, y);
                if (std::abs (a.getRed() - b.getRed()) > tolerance || std::abs (a.getGreen() - b.getGreen()) > tolerance
                    || std::abs (a.getBlue() - b.getBlue()) > tolerance)
                {
                    if (different++ == 0)
                    {
                        first << x << "," << y << ": " << a.toDisplayString (false) << " instead of "
                              << b.toDisplayString (false);
                        spread = { x, y, 1, 1 };
                    }
                    spread = spread.getUnion ({ x, y, 1, 1 });
                }
            }
        EXPECT_EQ (different, 0) << scene.fileName << ", first at " << first << ", all within " << spread.toString();
    }
}

} // namespace
} // namespace orvalis
