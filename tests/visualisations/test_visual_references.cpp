// The tube picture and the analysis strip painted in fixed states, compared
// pixel by pixel with reference pictures kept beside this file. Caching and
// faster drawing must not change what a user sees: only the regions listed
// per scene, where the look was deliberately changed, are left out.
//
// ORVALIS_WRITE_REFERENCES=1 writes the references instead of comparing
// (each scene then reports itself skipped).

#include "helpers/juce/ProcessorDriver.h"
#include "processor/ParameterIDs.h"
#include "visualisations/SpectrumAndCurveDisplay.h"
#include "visualisations/TubeVisualComponent.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <vector>

namespace orvalis
{
namespace
{

juce::File referenceFolder()
{
    return juce::File (ORVALIS_SOURCE_ROOT).getChildFile ("tests/visualisations/references");
}

bool writingReferences()
{
    const auto* flag = std::getenv ("ORVALIS_WRITE_REFERENCES");
    return flag != nullptr && juce::String (flag) == "1";
}

juce::Image render (juce::Component& component, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (component.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (component.getHeight()) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

// Regions, in the component's own coordinates, whose pixels may differ.
struct Exclusions
{
    std::vector<juce::Rectangle<float>> rectangles;
    struct Ring
    {
        juce::Point<float> centre;
        float inner, outer;
    };
    std::vector<Ring> rings;

    bool contains (juce::Point<float> p) const
    {
        for (const auto& r : rectangles)
            if (r.contains (p))
                return true;
        for (const auto& ring : rings)
        {
            const float d = ring.centre.getDistanceFrom (p);
            if (d >= ring.inner && d <= ring.outer)
                return true;
        }
        return false;
    }
};

struct Difference
{
    int compared = 0;
    int beyondSmall = 0; // pixels off by more than a rounding step
    int largest = 0;
    juce::Point<int> worstAt;
};

Difference compare (const juce::Image& actual, const juce::Image& reference, float scale, const Exclusions& exclusions)
{
    constexpr int roundingStep = 3;
    Difference result;
    for (int y = 0; y < reference.getHeight(); ++y)
    {
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            const juce::Point<float> at ((static_cast<float> (x) + 0.5f) / scale,
                                         (static_cast<float> (y) + 0.5f) / scale);
            if (exclusions.contains (at))
                continue;
            const auto a = actual.getPixelAt (x, y);
            const auto r = reference.getPixelAt (x, y);
            const int d = std::max ({ std::abs (a.getRed() - r.getRed()), std::abs (a.getGreen() - r.getGreen()),
                                      std::abs (a.getBlue() - r.getBlue()), std::abs (a.getAlpha() - r.getAlpha()) });
            ++result.compared;
            result.beyondSmall += d > roundingStep ? 1 : 0;
            if (d > result.largest)
            {
                result.largest = d;
                result.worstAt = { x, y };
            }
        }
    }
    return result;
}

void checkAgainstReference (const juce::Image& image, const juce::String& name, float scale,
                            const Exclusions& exclusions)
{
    const auto folder = referenceFolder();
    ASSERT_TRUE (folder.isDirectory()) << "reference folder not found";
    const auto file = folder.getChildFile (name + ".png");

    if (writingReferences())
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (image, out));
        GTEST_SKIP() << "wrote " << file.getFullPathName();
    }

    const auto reference = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (reference.isValid()) << "missing reference " << file.getFullPathName();
    ASSERT_EQ (reference.getBounds(), image.getBounds());

    const auto difference = compare (image, reference, scale, exclusions);
    if (difference.beyondSmall > 0)
    {
        // Kept for a look at what changed.
        const auto actualFile =
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + "-actual.png");
        actualFile.deleteFile();
        juce::FileOutputStream out (actualFile);
        juce::PNGImageFormat png;
        if (out.openedOk() && png.writeImageToStream (image, out))
            std::cout << "actual picture: " << actualFile.getFullPathName() << "\n";
    }
    ASSERT_GT (difference.compared, reference.getWidth() * reference.getHeight() / 4) << "too little left to compare";
    // Sub-pixel placement of cached layers may move an edge pixel a little;
    // anything more than a sprinkle of those is a changed picture.
    EXPECT_LE (difference.beyondSmall, difference.compared / 500)
        << name << ": worst " << difference.largest << " levels at " << difference.worstAt.toString();
    EXPECT_LE (difference.largest, 24) << name << " at " << difference.worstAt.toString();
}

//==============================================================================
struct TubeScene
{
    const char* name;
    int tubeIndex;
    float glow;
    float oddBalance;
    bool powerOff;
};

constexpr TubeScene tubeScenes[] {
    { "tube-300b-off", 0, 0.0f, 0.15f, true },   { "tube-el34-low", 1, 0.3f, 0.1f, false },
    { "tube-kt88-half", 2, 0.55f, 0.4f, false }, { "tube-12ax7-full", 3, 1.0f, 0.0f, false },
    { "tube-6l6gc-hot", 5, 1.15f, 0.9f, false },
};

// The glows used to stop at a hard edge inside their gradient; they now fade
// out, so the ring between the old edge and the gradient's end may differ.
Exclusions tubeExclusions (const TubeVisualComponent& tube)
{
    Exclusions exclusions;
    const float w = static_cast<float> (tube.getWidth());
    const float h = static_cast<float> (tube.getHeight());
    const float titleHeight = juce::jmin (juce::jmax (h - 12.0f, 0.0f), 14.0f);
    const float ih = juce::jmax (h - 40.0f - titleHeight, 40.0f);
    const float iw = ih * 260.0f / 340.0f;
    const juce::Rectangle<float> picture (w * 0.5f - iw * 0.5f, h - 34.0f - ih, iw, ih);
    const auto& art = TubeVisualComponent::tubeArtTable[static_cast<size_t> (tube.tubeIndex)];
    const juce::Point<float> glowCentre (picture.getX() + iw * art.glowX, picture.getY() + ih * art.glowY);

    const float raw = tube.getGlowLevel();
    const float level = juce::jlimit (0.0f, 1.0f, raw);
    const float root2 = std::sqrt (2.0f);
    if (raw > 0.02f)
    {
        const float core = iw * (0.48f + 0.25f * level);
        exclusions.rings.push_back ({ glowCentre, core - 1.5f, core * root2 + 1.5f });
    }
    if (raw > 0.35f)
    {
        const float spill = juce::jlimit (0.0f, 0.95f, 1.25f * (raw - 0.35f));
        const float hot = iw * (0.24f + 0.16f * spill);
        exclusions.rings.push_back ({ glowCentre, hot - 1.5f, hot * root2 + 1.5f });
    }
    return exclusions;
}

TEST (VisualReferences, TubePictureLooksAsBefore)
{
    TubeVisualComponent tube;
    tube.setSize (190, 214);
    for (const auto& scene : tubeScenes)
    {
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto name = juce::String (scene.name) + (scale > 1.5f ? "-2x" : "-1x");
            SCOPED_TRACE (name);
            tube.tubeIndex = scene.tubeIndex;
            tube.glow = scene.glow;
            tube.oddBalance = scene.oddBalance;
            tube.powerOff = scene.powerOff;
            tube.flickerPhase = 0.0f;
            checkAgainstReference (render (tube, scale), name, scale, tubeExclusions (tube));
        }
    }
}

//==============================================================================
struct DisplayScene
{
    const char* name;
    bool split;
    std::function<void (test::ProcessorDriver&)> setUp;
};

// The display inside the window is 832 x 148; its plot rectangle follows.
constexpr int displayWidth = 832;
constexpr int displayHeight = 148;
constexpr float plotLeft = 38.0f;
constexpr float plotTop = 28.0f;
constexpr float plotWidth = 445.2f;
constexpr float plotBottom = 124.0f;

Exclusions displayExclusions()
{
    Exclusions exclusions;
    // The meters and the legend were redrawn as a strip along the plot's top.
    exclusions.rectangles.push_back ({ plotLeft, plotTop, plotWidth, 26.0f });
    // Lines are no longer drawn along the floor where they show nothing.
    exclusions.rectangles.push_back ({ plotLeft - 4.0f, plotBottom - 6.0f, plotWidth + 8.0f, 9.0f });
    return exclusions;
}

TEST (VisualReferences, AnalysisStripLooksAsBefore)
{
    const DisplayScene scenes[] {
        { "strip-split-default", true, [] (test::ProcessorDriver&) {} },
        { "strip-normal-default", false, [] (test::ProcessorDriver&) {} },
        { "strip-split-driven", true,
          [] (test::ProcessorDriver& d)
          {
        d.processor.applyPreset (5);
        d.setPlain (ParameterIDs::drive, 0.9f);
        d.setPlain (ParameterIDs::h5, 0.5f);
         } },
        { "strip-normal-power-off", false, [] (test::ProcessorDriver& d) { d.setPlain (ParameterIDs::power, 0.0f); } },
        };

    for (const auto& scene : scenes)
    {
        test::ProcessorDriver driver;
        scene.setUp (driver);
        SpectrumAndCurveDisplay display (driver.processor);
        display.setSize (displayWidth, displayHeight);
        display.setSplitView (scene.split);
        // About a second of a low tone, one analysis tick per 32 ms.
        for (int tick = 0; tick < 30; ++tick)
        {
            for (int block = 0; block < 3; ++block)
                driver.processSine (512, 220.0, 0.45f);
            display.updateAnalysis();
        }

        for (const float scale : { 1.0f, 2.0f })
        {
            const auto name = juce::String (scene.name) + (scale > 1.5f ? "-2x" : "-1x");
            SCOPED_TRACE (name);
            checkAgainstReference (render (display, scale), name, scale, displayExclusions());
        }
    }
}

} // namespace
} // namespace orvalis
