#include "EditorProbe.h"

#include "processor/ParameterIDs.h"

#include <gtest/gtest.h>

namespace orvalis
{
namespace
{

// Stands in for the host's window and records every area the editor (or one
// of its children) asks to have repainted.
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        everything = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    void clear()
    {
        areas.clear();
        everything = false;
    }

    juce::RectangleList<int> areas;
    bool everything = false;
};

class EditorRepaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setSize (editor->getWidth(), editor->getHeight());
        window.setCachedComponentImage (recorder); // the window owns it from here
        window.addAndMakeVisible (*editor);
        window.setVisible (true);
        // Long enough for every smoothed value to settle.
        ticks (400);
        recorder->clear();
    }

    void TearDown() override { window.removeChildComponent (editor.get()); }

    void ticks (int count)
    {
        for (int t = 0; t < count; ++t)
            ui.tick();
    }

    // The areas that children repaint for themselves: the tube's flicker and the display's own analysis.
    juce::RectangleList<int> childrenOwnAreas() const
    {
        juce::RectangleList<int> own;
        own.add (ui.tube().getBoundsInParent());
        own.add (ui.display().getBoundsInParent());
        return own;
    }

    // An area of the layout in the window's coordinates.
    juce::Rectangle<int> inWindow (juce::Rectangle<int> layoutArea) const
    {
        return (layoutArea.toFloat() * editor->getLayoutScale()).getSmallestIntegerContainer();
    }

    OrvalisAudioProcessor processor;
    EditorPtr editor = openEditor (processor);
    EditorProbe ui { *editor };
    juce::Component window;
    RepaintRecorder* recorder = new RepaintRecorder;
};

TEST_F (EditorRepaint, AnIdleWindowRepaintsNothingOfItsOwn)
{
    ticks (60);
    EXPECT_FALSE (recorder->everything);
    juce::RectangleList<int> outside (recorder->areas);
    outside.subtract (childrenOwnAreas());
    EXPECT_TRUE (outside.isEmpty()) << "repainted " << outside.getBounds().toString();
}

TEST_F (EditorRepaint, WithThePowerOffNothingInTheWindowRepaints)
{
    // Nothing glows, flickers or moves: neither the window nor any child asks for a repaint.
    processor.parameters.getParameter (ParameterIDs::power)->setValueNotifyingHost (0.0f);
    ticks (400);
    editor->createComponentSnapshot (editor->getLocalBounds()); // what is on screen now
    recorder->clear();
    ticks (60);
    EXPECT_FALSE (recorder->everything);
    EXPECT_TRUE (recorder->areas.isEmpty()) << "repainted " << recorder->areas.getBounds().toString();
}

TEST_F (EditorRepaint, AMovingMeterRepaintsOnlyItsOwnArea)
{
    for (const float scale : { 1.0f, 1.5f })
    {
        editor->setSize (juce::roundToInt (860.0f * scale), juce::roundToInt (568.0f * scale));
        window.setSize (editor->getWidth(), editor->getHeight());
        ticks (2);
        recorder->clear();

        // The input level moves nothing but the input meter.
        processor.inputLevelLeft.store (0.5f);
        ticks (1);
        processor.inputLevelLeft.store (0.0f);

        const auto meter = inWindow (ui.inMeterArea());
        EXPECT_FALSE (recorder->everything);
        EXPECT_TRUE (recorder->areas.intersects (meter)) << "scale " << scale;

        juce::RectangleList<int> outside (recorder->areas);
        outside.subtract (childrenOwnAreas());
        outside.subtract (meter.expanded (3));
        EXPECT_TRUE (outside.isEmpty()) << "repainted " << outside.getBounds().toString() << " at scale " << scale;
        ticks (80);
    }
}

TEST_F (EditorRepaint, AChangeInTheTubesLightRepaintsAllItReaches)
{
    // More drive brightens the tube, whose light reaches over most of the window.
    auto* drive = processor.parameters.getParameter (ParameterIDs::drive);
    drive->setValueNotifyingHost (1.0f);
    ticks (1);
    const auto lit = editor->getLightArea();
    EXPECT_TRUE (recorder->areas.containsRectangle (lit));
    // From the window's left edge past the tube into the mixer panel, top to bottom.
    EXPECT_EQ (lit.getX(), 0);
    EXPECT_EQ (lit.getY(), 0);
    EXPECT_EQ (lit.getBottom(), editor->getHeight());
    EXPECT_GT (lit.getRight(), inWindow ({ 214, 220, 200, 10 }).getRight());

    // Once it has settled, nothing of the window's own repaints again.
    ticks (400);
    recorder->clear();
    ticks (30);
    juce::RectangleList<int> outside (recorder->areas);
    outside.subtract (childrenOwnAreas());
    EXPECT_TRUE (outside.isEmpty()) << "repainted " << outside.getBounds().toString();
}

TEST_F (EditorRepaint, AMovingLightRedrawsWhatItReachesAtMostEveryThirdTick)
{
    // Drive swinging each tick keeps the tube's glow (and with it the light) moving.
    auto* drive = processor.parameters.getParameter (ParameterIDs::drive);
    // The shape buttons at the mixer's far right lie beyond any light.
    const auto farRight = inWindow ({ 728, 270, 104, 141 });
    int lightTicks = 0;
    for (int t = 0; t < 12; ++t)
    {
        drive->setValueNotifyingHost (t % 2 == 0 ? 1.0f : 0.0f);
        recorder->clear();
        ticks (1);
        lightTicks += recorder->areas.containsRectangle (editor->getLightArea()) ? 1 : 0;
        EXPECT_FALSE (recorder->everything);
        EXPECT_FALSE (recorder->areas.intersects (farRight)) << "tick " << t;
    }
    EXPECT_EQ (lightTicks, 4);

    // Once the light comes to rest, the window shows where it came to rest.
    drive->setValueNotifyingHost (0.5f);
    ticks (400);
    const auto before = editor->createComponentSnapshot ({ 0, 0, 860, 568 });
    drive->setValueNotifyingHost (1.0f);
    ticks (400);
    const auto settled = editor->createComponentSnapshot ({ 0, 0, 860, 568 });
    // Between the tube and the mixer panel only the light shows.
    EXPECT_GT (settled.getPixelAt (209, 327).getRed(), before.getPixelAt (209, 327).getRed());
}

TEST_F (EditorRepaint, AWindowWhoseLightMovedOftenLooksAsIfPaintedAfresh)
{
    // Each snapshot paints the window: the light's layer is composed anew
    // only where the light moved, frame after frame.
    auto* drive = processor.parameters.getParameter (ParameterIDs::drive);
    const juce::Rectangle<int> whole (0, 0, 860, 568);
    for (int t = 0; t < 30; ++t)
    {
        drive->setValueNotifyingHost (t % 10 < 5 ? 1.0f : 0.1f);
        ticks (1);
        editor->createComponentSnapshot (whole);
    }
    const auto updated = editor->createComponentSnapshot (whole);

    // A paint at another pixel scale, then back, composes the whole layer afresh.
    editor->createComponentSnapshot (whole, true, 2.0f);
    const auto afresh = editor->createComponentSnapshot (whole);

    int differing = 0;
    for (int y = 0; y < whole.getHeight(); ++y)
        for (int x = 0; x < whole.getWidth(); ++x)
            differing += updated.getPixelAt (x, y) != afresh.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

} // namespace
} // namespace orvalis
