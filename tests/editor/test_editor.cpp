/*
 * Drives a real editor over a real processor and checks what a user or a host would notice: layout
 * and scaling, controls and parameters following each other, presets, undo and compare slots,
 * saved presets and the idle rate. Edits go in through the controls or through setThroughHost; the
 * results are read back from the parameters and from the private parts that EditorProbe exposes.
 * The tests call the editor's timer callback themselves with tick(), so what depends on a tick is
 * checked after one. Button clicks made with triggerClick() arrive as messages, so the dispatch
 * loop has to run before their effect can be read.
 */
#include "EditorProbe.h"

#include "processor/ParameterIDs.h"
#include "processor/TubePresets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace orvalis
{
namespace
{

using juce::Rectangle;

// The members depend on their order: the processor is built first, then the editor on it, then the
// probe on the editor. They are destroyed in reverse, so the editor is gone before the processor
// it refers to. GoogleTest makes a new fixture for each test, so an edit in one is not seen by the
// next.
class Editor : public ::testing::Test
{
protected:
    OrvalisAudioProcessor processor;
    EditorPtr editor = openEditor (processor);
    EditorProbe ui { *editor };
};

// Works with one table of bounds in the unscaled 860 by 568 layout. At every window size the table
// itself has to stay true, and only the position on screen may change, by the factor width / 860.
TEST_F (Editor, EveryChildKeepsItsLayoutBoundsAndIsDrawnThroughTheWindowScale)
{
    std::map<juce::Component*, Rectangle<int>> layout {
        { &ui.powerButton(), { 280, 14, 86, 34 } },      { &ui.presetBox(), { 374, 16, 210, 30 } },
        { &ui.oversampleButton(), { 596, 16, 66, 30 } }, { &ui.tubeEqButton(), { 670, 16, 74, 30 } },
        { &ui.autoGainButton(), { 752, 16, 92, 30 } },   { &ui.display(), { 14, 62, 832, 148 } },
        { &ui.tube(), { 14, 220, 190, 214 } },           { &ui.antiImdButton(), { 748, 226, 84, 20 } },
        { &ui.evenOnlyButton(), { 728, 270, 104, 30 } }, { &ui.oddOnlyButton(), { 728, 307, 104, 30 } },
        { &ui.balancedButton(), { 728, 344, 104, 30 } }, { &ui.clearButton(), { 728, 381, 104, 30 } },
        { &ui.inMeter(), { 752, 472, 36, 76 } },         { &ui.outMeter(), { 796, 472, 36, 76 } },
        { &ui.editButtons(), { 136, 11, 102, 20 } },     { &ui.previousPresetButton(), { 242, 11, 14, 20 } },
        { &ui.nextPresetButton(), { 258, 11, 14, 20 } },
    };
    // The left edges of four columns, each as wide as its step: 122 for the harmonics (228 + 122 =
    // 350) and 177 for the knobs (28 + 177 = 205). Neighbouring columns touch without overlapping.
    const int harmonicX[] = { 228, 350, 472, 594 };
    const int knobX[] = { 28, 205, 382, 559 };
    for (size_t i = 0; i < 4; ++i)
    {
        layout[&ui.harmonicValue (i)] = { harmonicX[i], 250, 122, 18 };
        // The slider is inset by 8 on both sides of its 122 wide column, which leaves 106. The
        // three parts stack without a gap: value 250 to 268, slider 268 to 406, caption 406 to
        // 424.
        layout[&ui.harmonicSlider (i)] = { harmonicX[i] + 8, 268, 106, 138 };
        layout[&ui.harmonicCaption (i)] = { harmonicX[i], 406, 122, 18 };
        layout[&ui.knobCaption (i)] = { knobX[i], 472, 177, 15 };
        layout[&ui.knob (i)] = { knobX[i] + 10, 487, 157, 45 };
        layout[&ui.knobValue (i)] = { knobX[i], 532, 177, 16 };
    }

    struct Size
    {
        int width, height;
    };
    // The layout's own size, the smallest (602 / 860 = 0.7), one and a half times, the largest
    // (twice), and 1033 wide, whose scale of about 1.2012 puts edges between whole pixels.
    const Size sizes[] = { { 860, 568 }, { 602, 398 }, { 1290, 852 }, { 1720, 1136 }, { 1033, 682 } };
    for (const auto& size : sizes)
    {
        editor->setSize (size.width, size.height);
        const float scale = static_cast<float> (size.width) / 860.0f;
        EXPECT_FLOAT_EQ (editor->getLayoutScale(), scale);

        // A fresh copy for each size, since entries are erased as their controls are found. What
        // is left at the end is a control the editor no longer holds, and a child with no entry
        // stops the test.
        auto expected = layout;
        // A labelled control holds its slider and labels in an untransformed
        // area of its own; they are checked where they land in the layout.
        std::vector<juce::Component*> placed;
        for (auto* child : editor->getChildren())
        {
            // These two belong to the window and not to the layout, so the table has no entry for
            // them and the lookup below would fail.
            if (child == editor->getTooltipWindow() || child == editor->resizableCorner.get())
                continue;
            if (dynamic_cast<LabelledFader*> (child) != nullptr || dynamic_cast<LabelledKnob*> (child) != nullptr)
            {
                EXPECT_TRUE (child->isVisible());
                for (auto* grandchild : child->getChildren())
                {
                    if (! grandchild->isVisible())
                        continue; // the value entry field, placed when it opens
                    // Drawn whole, never clipped by the area it sits in.
                    EXPECT_TRUE (child->getLocalBounds().contains (grandchild->getBounds()));
                    EXPECT_TRUE (grandchild->getTransform().isIdentity());
                    placed.push_back (grandchild);
                }
            }
            else
            {
                placed.push_back (child);
            }
        }
        for (auto* child : placed)
        {
            const auto found = expected.find (child);
            // An assertion that ends the test, because the iterator is dereferenced from here on.
            ASSERT_NE (found, expected.end()) << "unexpected child " << child->getName();
            const auto bounds = ui.layoutBounds (*child);
            EXPECT_EQ (bounds, found->second) << "child at " << bounds.toString() << ", width " << size.width;
            // Where it lands in the window: its layout bounds times the scale.
            const auto onScreen = editor->getLocalArea (child, child->getLocalBounds().toFloat());
            const auto scaled = found->second.toFloat() * scale;
            // For example, the power button's left edge at 280 should land at 196 in the 602 wide
            // window, and its right edge at 366 should land at 256.2. The tolerance of one pixel
            // allows for such fractions.
            EXPECT_NEAR (onScreen.getX(), scaled.getX(), 1.0f) << found->second.toString() << ", width " << size.width;
            EXPECT_NEAR (onScreen.getY(), scaled.getY(), 1.0f) << found->second.toString() << ", width " << size.width;
            EXPECT_NEAR (onScreen.getRight(), scaled.getRight(), 1.0f)
                << found->second.toString() << ", width " << size.width;
            EXPECT_NEAR (onScreen.getBottom(), scaled.getBottom(), 1.0f)
                << found->second.toString() << ", width " << size.width;
            EXPECT_TRUE (child->isVisible());
            expected.erase (found);
        }
        EXPECT_TRUE (expected.empty()) << expected.size() << " controls are not children of the editor";

        // The painted panels are kept in layout coordinates too, so these numbers are the same at
        // every window size.
        EXPECT_EQ (ui.logoArea(), Rectangle<int> (14, 10, 38, 42));
        EXPECT_EQ (ui.mixerPanelArea(), Rectangle<int> (214, 220, 632, 214));
        EXPECT_EQ (ui.ampPanelArea(), Rectangle<int> (14, 444, 832, 114));
        EXPECT_EQ (ui.inMeterArea(), Rectangle<int> (752, 472, 36, 76));
        EXPECT_EQ (ui.outMeterArea(), Rectangle<int> (796, 472, 36, 76));
    }
}

// The limits are 0.7 and 2 times the opening width of 860, so 602 and 1720. The constrainer has to
// hold the ratio as well, since a host may ask for any rectangle.
TEST_F (Editor, ResizesFromSeventyToTwoHundredPercentKeepingTheAspect)
{
    EXPECT_EQ (editor->getWidth(), 860);
    EXPECT_EQ (editor->getHeight(), 568);
    EXPECT_TRUE (editor->isResizable());
    ASSERT_NE (editor->resizableCorner, nullptr);
    EXPECT_TRUE (editor->resizableCorner->isVisible());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 602);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1720);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 860.0 / 568.0, 1e-9);

    // What the host or the corner asks for is brought into range and onto the aspect.
    struct Case
    {
        Rectangle<int> asked;
        int width;
    };
    // One request below the range, one above it and one that already fits. The first two are also
    // off the aspect: 300 by 200 is 1.5, where the layout is about 1.514.
    const Case cases[] = { { { 0, 0, 300, 200 }, 602 }, { { 0, 0, 4000, 3000 }, 1720 }, { { 0, 0, 1290, 852 }, 1290 } };
    for (const auto& c : cases)
    {
        editor->setBoundsConstrained (c.asked);
        EXPECT_NEAR (editor->getWidth(), c.width, 1) << c.asked.toString();
        // Whole pixels cannot hit the ratio exactly: 602 by 398 gives 1.5126 against 1.5141, a
        // difference of 0.0015, which the tolerance of 0.004 lets through.
        EXPECT_NEAR (static_cast<double> (editor->getWidth()) / editor->getHeight(), 860.0 / 568.0, 0.004)
            << c.asked.toString();
    }
}

TEST_F (Editor, ShowsTheFactoryPresetsAndTheCurrentOne)
{
    const auto& presets = getTubePresets();
    // At least as many, not equal, because the menu's commands, and any presets the user has
    // saved, are listed after the factory ones.
    ASSERT_GE (ui.presetBox().getNumItems(), static_cast<int> (presets.size()));
    for (int i = 0; i < static_cast<int> (presets.size()); ++i)
    {
        // An item's id is its preset index plus one, as a ComboBox keeps id 0 for "nothing
        // selected". The tests below depend on this shift: program 3 is id 4.
        EXPECT_EQ (ui.presetBox().getItemId (i), i + 1);
        EXPECT_EQ (ui.presetBox().getItemText (i), juce::String (presets[static_cast<size_t> (i)].name));
    }
    // The menu's commands close the list.
    const int last = ui.presetBox().getNumItems() - 1;
    // Counted from the end, since the number of entries above the commands varies with the user's
    // saved presets.
    EXPECT_EQ (ui.presetBox().getItemText (last - 3), juce::String::fromUTF8 ("Save preset\xe2\x80\xa6"));
    EXPECT_EQ (ui.presetBox().getItemText (last), "Show folder");
    EXPECT_EQ (ui.presetBox().getSelectedId(), 1);
    EXPECT_EQ (ui.tube().tubeIndex, 0);
}

TEST_F (Editor, ControlsFollowParameterChangesMadeThroughTheHost)
{
    struct SliderCase
    {
        const char* id;
        juce::Slider* slider;
        float value;
    };
    const SliderCase sliders[] = {
        { ParameterIDs::h2, &ui.harmonicSlider (0), 0.25f }, { ParameterIDs::h3, &ui.harmonicSlider (1), 0.5f },
        { ParameterIDs::h4, &ui.harmonicSlider (2), 0.75f }, { ParameterIDs::h5, &ui.harmonicSlider (3), 1.0f },
        { ParameterIDs::drive, &ui.knob (0), 0.9f },         { ParameterIDs::warmth, &ui.knob (1), 0.1f },
        { ParameterIDs::mix, &ui.knob (2), 0.4f },           { ParameterIDs::outputGain, &ui.knob (3), -7.5f },
    };
    for (const auto& c : sliders)
    {
        // This runs on the message thread, so setThroughHost refreshes the open editor itself and
        // the slider can be read without a tick. Values are in plain units, as the gain of -7.5
        // shows.
        setThroughHost (processor, c.id, c.value);
        EXPECT_NEAR (c.slider->getValue(), c.value, 1e-4) << c.id;
    }

    struct ButtonCase
    {
        const char* id;
        juce::Button* button;
    };
    const ButtonCase buttons[] = {
        { ParameterIDs::power, &ui.powerButton() },     { ParameterIDs::oversample4x, &ui.oversampleButton() },
        { ParameterIDs::tubeEq, &ui.tubeEqButton() },   { ParameterIDs::autoGain, &ui.autoGainButton() },
        { ParameterIDs::antiImd, &ui.antiImdButton() },
    };
    for (const auto& c : buttons)
    {
        // All five switches start on, so setting each to zero is a real change that the button has
        // to follow.
        EXPECT_TRUE (c.button->getToggleState()) << c.id;
        setThroughHost (processor, c.id, 0.0f);
        EXPECT_FALSE (c.button->getToggleState()) << c.id;
    }

    // Automation from another thread reaches the control at the window's next tick.
    std::thread automation ([this] { setThroughHost (processor, ParameterIDs::h3, 0.125f); });
    // Joined before anything is read, so the parameter is known to have changed. Off the message
    // thread setThroughHost leaves the editor alone, and the slider still shows the 0.5 set by the
    // table above.
    automation.join();
    EXPECT_NE (ui.harmonicSlider (1).getValue(), 0.125);
    ui.tick();
    EXPECT_NEAR (ui.harmonicSlider (1).getValue(), 0.125, 1e-4);

    ui.tick();
    // An amount of 0.125 is 12.5 on the readout's scale and is shown as 12, not 13. The knob
    // readout in the next but one test does the same with its percentage.
    EXPECT_EQ (ui.harmonicValue (1).getText(), "12");
}

TEST_F (Editor, MovingAControlChangesItsParameter)
{
    // A synchronous notification calls the listeners before setValue returns, so the parameter can
    // be read on the next line without running the message loop.
    ui.harmonicSlider (0).setValue (0.3, juce::sendNotificationSync);
    EXPECT_NEAR (plain (processor, ParameterIDs::h2), 0.3f, 1e-4f);
    ui.knob (3).setValue (4.0, juce::sendNotificationSync);
    EXPECT_NEAR (plain (processor, ParameterIDs::outputGain), 4.0f, 1e-4f);
    ui.autoGainButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (plain (processor, ParameterIDs::autoGain), 0.0f);
}

TEST_F (Editor, ReadoutsShowTheCurrentValuesAfterATick)
{
    // The readouts are only checked after a tick. The three values cover a signed gain with one
    // decimal, a half that is not rounded up (12.5 gives 12%) and a plain number without a unit.
    setThroughHost (processor, ParameterIDs::outputGain, 0.1f);
    setThroughHost (processor, ParameterIDs::drive, 0.125f);
    setThroughHost (processor, ParameterIDs::h5, 0.33f);
    ui.tick();
    EXPECT_EQ (ui.knobValue (3).getText(), "+0.1 dB");
    EXPECT_EQ (ui.knobValue (0).getText(), "12%");
    EXPECT_EQ (ui.harmonicValue (3).getText(), "33");
    // The mix was not touched, so this is its default. It also shows that setting the other
    // parameters did not disturb it.
    EXPECT_EQ (ui.knobValue (2).getText(), "100%");

    setThroughHost (processor, ParameterIDs::outputGain, -12.0f);
    ui.tick();
    EXPECT_EQ (ui.knobValue (3).getText(), "-12.0 dB");
}

TEST_F (Editor, TubeEqOffDisablesAndDimsTheWarmthKnob)
{
    // Knob 1 is the warmth knob. Its state with the tube EQ on is checked first, so that the
    // disabled state, the 0.4 alpha and the "OFF" text below are known to come from the switch.
    ui.tick();
    EXPECT_TRUE (ui.knob (1).isEnabled());
    EXPECT_EQ (ui.knob (1).getAlpha(), 1.0f);
    EXPECT_EQ (ui.knobValue (1).getText(), "35%");

    setThroughHost (processor, ParameterIDs::tubeEq, 0.0f);
    ui.tick();
    EXPECT_FALSE (ui.knob (1).isEnabled());
    EXPECT_NEAR (ui.knob (1).getAlpha(), 0.4f, 1e-6f);
    EXPECT_EQ (ui.knobValue (1).getText(), "OFF");

    // Automation still moves the parameter and the (disabled) knob.
    setThroughHost (processor, ParameterIDs::warmth, 0.8f);
    // Read without a tick, since the change was made on the message thread and setThroughHost
    // refreshed the controls. Being disabled stops the user's input, not the display of the
    // parameter.
    EXPECT_NEAR (ui.knob (1).getValue(), 0.8, 1e-4);
}

TEST_F (Editor, HostPresetChangeReachesBoxAndTubeWithinOneTickWithoutReapplying)
{
    ui.tick();
    // A program change by the host does not touch the editor by itself: the box still shows id 1
    // on the next line, and only the tick brings it to id 4 for program 3.
    processor.setCurrentProgram (3);
    EXPECT_EQ (ui.presetBox().getSelectedId(), 1);

    // A later edit must survive the tick: the editor only follows, it does not apply again.
    setThroughHost (processor, ParameterIDs::drive, 0.9f);
    ui.tick();
    EXPECT_EQ (ui.presetBox().getSelectedId(), 4);
    EXPECT_EQ (ui.tube().tubeIndex, 3);
    EXPECT_EQ (processor.currentPreset.load(), 3);
    EXPECT_NEAR (plain (processor, ParameterIDs::drive), 0.9f, 1e-6f);
}

TEST_F (Editor, ChoosingAPresetInTheBoxAppliesIt)
{
    // Id 5 is preset 4. This preset has the tube EQ off while the switch starts on, so the last
    // check shows that choosing a preset sets switches as well as amounts.
    ui.presetBox().setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (processor.currentPreset.load(), 4);
    EXPECT_EQ (ui.tube().tubeIndex, 4);
    EXPECT_NEAR (plain (processor, ParameterIDs::drive), getTubePresets()[4].values.drive, 1e-6f);
    EXPECT_EQ (plain (processor, ParameterIDs::tubeEq), 0.0f);
}

TEST_F (Editor, TubeClickStepsThroughThePresetsAndWrapsAfterTheLast)
{
    // Starts two clicks before the wrap: the first click goes from 5 to 6, the last preset, and
    // the second from 6 back to 0.
    processor.applyPreset (5);
    ui.tick();
    // Stops the test here if the editor has not set the callback, rather than calling an empty
    // one.
    ASSERT_TRUE (ui.tube().onClick != nullptr);

    ui.tube().onClick();
    EXPECT_EQ (processor.currentPreset.load(), 6);
    EXPECT_EQ (ui.presetBox().getSelectedId(), 7);
    EXPECT_EQ (ui.tube().tubeIndex, 6);

    ui.tube().onClick();
    EXPECT_EQ (processor.currentPreset.load(), 0);
    EXPECT_EQ (ui.presetBox().getSelectedId(), 1);
    EXPECT_EQ (ui.tube().tubeIndex, 0);
    EXPECT_NEAR (plain (processor, ParameterIDs::drive), getTubePresets()[0].values.drive, 1e-6f);
    EXPECT_NEAR (plain (processor, ParameterIDs::h2), getTubePresets()[0].values.h2, 1e-6f);
}

// Counts the change gestures a host would see, per parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    // Indexing a map makes a missing entry with the value zero, so the first gesture of a
    // parameter counts from nothing, and the map's size is the number of parameters it has been
    // asked about.
    void parameterGestureChanged (int index, bool starting) override { (starting ? begins : ends)[index]++; }
    std::map<int, int> begins, ends;
};

TEST_F (Editor, ShapeButtonsSetTheFourAmountsExactlyInOneGestureEach)
{
    struct Case
    {
        juce::Button* button;
        float h2, h3, h4, h5;
    };
    // From one case to the next all four amounts change, so no button is checked on a value that
    // was already there.
    const Case cases[] = {
        { &ui.oddOnlyButton(), 0.0f, 0.9f, 0.0f, 0.25f },
        { &ui.evenOnlyButton(), 0.95f, 0.0f, 0.2f, 0.0f },
        { &ui.balancedButton(), 0.6f, 0.45f, 0.15f, 0.1f },
        { &ui.clearButton(), 0.0f, 0.0f, 0.0f, 0.0f },
    };

    setThroughHost (processor, ParameterIDs::drive, 0.7f);
    setThroughHost (processor, ParameterIDs::mix, 0.6f);
    processor.applyPreset (2);
    // Set a second time because the preset applied just before carries its own drive. The 0.7
    // checked after each button then shows that the buttons leave drive alone.
    setThroughHost (processor, ParameterIDs::drive, 0.7f);

    const char* const harmonics[] = { ParameterIDs::h2, ParameterIDs::h3, ParameterIDs::h4, ParameterIDs::h5 };
    for (const auto& c : cases)
    {
        // A new counter for each case, added after the setup so that only the button's gestures
        // are counted. It is removed again before it goes out of scope, or the parameters would
        // keep a pointer to a dead listener.
        GestureCounter counter;
        for (auto* parameter : processor.getParameters())
            parameter->addListener (&counter);

        // triggerClick only posts a message; the click happens while the dispatch loop runs on the
        // next line.
        c.button->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        for (auto* parameter : processor.getParameters())
            parameter->removeListener (&counter);

        const float expected[] = { c.h2, c.h3, c.h4, c.h5 };
        for (size_t i = 0; i < 4; ++i)
        {
            // Zero and 0.25 sit exactly on the parameters' 0.001 grid; other values land on its nearest float.
            if (expected[i] == 0.0f || expected[i] == 0.25f)
                EXPECT_EQ (plain (processor, harmonics[i]), expected[i])
                    << c.button->getButtonText() << " " << harmonics[i];
            else
                EXPECT_FLOAT_EQ (plain (processor, harmonics[i]), expected[i])
                    << c.button->getButtonText() << " " << harmonics[i];
            const int index = processor.parameters.getParameter (harmonics[i])->getParameterIndex();
            EXPECT_EQ (counter.begins[index], 1);
            EXPECT_EQ (counter.ends[index], 1);
        }
        // The checks above have already asked for the four harmonics, so these have entries either
        // way. A fifth entry can only come from a gesture on some other parameter.
        EXPECT_EQ (counter.begins.size(), 4u) << "only the four amounts change";
        EXPECT_NEAR (plain (processor, ParameterIDs::drive), 0.7f, 1e-6f);
        EXPECT_EQ (processor.currentPreset.load(), 2);
    }
}

TEST_F (Editor, DoubleClickAfterClearRestoresTheDefaultAmount)
{
    // Clear brings the amount to zero first, so the default of 0.85 found at the end must have
    // come from the double click.
    ui.clearButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    ASSERT_EQ (plain (processor, ParameterIDs::h2), 0.0f);

    auto& fader = ui.harmonicSlider (0);
    const auto now = juce::Time::getCurrentTime();
    // Built by hand with a click count of 2 and handed straight to the slider, so the test does
    // not depend on the desktop's double click timing. Both positions are the fader's centre in
    // its own coordinates.
    const juce::MouseEvent doubleClick (
        juce::Desktop::getInstance().getMainMouseSource(), fader.getLocalBounds().getCentre().toFloat(), {}, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, &fader, &fader, now, fader.getLocalBounds().getCentre().toFloat(), now, 2, false);
    fader.mouseDoubleClick (doubleClick);
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::h2), 0.85f);
}

TEST_F (Editor, PowerOffBringsTheLogoLampToExactlyZeroAndKeepsItThere)
{
    setThroughHost (processor, ParameterIDs::power, 0.0f);
    EXPECT_FALSE (ui.powerButton().getToggleState());

    // The lamp fades over exactly 22 ticks: after 21 it is still above zero, and the next one
    // brings it to zero itself, not merely close. A change to the fade or to the tick rate has to
    // change this count.
    for (int t = 0; t < 21; ++t)
        ui.tick();
    EXPECT_GT (ui.lampLevel(), 0.0f);
    ui.tick();
    EXPECT_EQ (ui.lampLevel(), 0.0f);
    // Forty more ticks show that nothing, such as a flicker, lifts the lamp or the tube's glow off
    // zero while the power is off.
    for (int t = 0; t < 40; ++t)
        ui.tick();
    EXPECT_EQ (ui.lampLevel(), 0.0f);
    EXPECT_EQ (ui.tube().glow, 0.0f);
    EXPECT_TRUE (ui.tube().powerOff);

    setThroughHost (processor, ParameterIDs::power, 1.0f);
    ui.tick();
    EXPECT_GT (ui.lampLevel(), 0.0f);
    EXPECT_FALSE (ui.tube().powerOff);
}

TEST_F (Editor, TooltipsAndCursorsOnTheClickableParts)
{
    EXPECT_TRUE (ui.powerButton().getTooltip().startsWith ("Power:"));
    EXPECT_TRUE (ui.antiImdButton().getTooltip().startsWith ("Anti-IMD:"));
    EXPECT_EQ (ui.powerButton().getComponentID(), "powerSwitch");
    EXPECT_EQ (ui.powerButton().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (ui.antiImdButton().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // Compares addresses: the knob has to draw with the very object the editor uses, which a
    // component inherits from its parents unless it is given one of its own.
    EXPECT_EQ (&ui.knob (0).getLookAndFeel(), &editor->getLookAndFeel());
}

// One thread processes audio without pause while the message thread opens, ticks and deletes an
// editor 25 times, so that the two overlap at many different moments.
TEST (EditorLifetime, OpeningAndClosingWhileAudioRunsIsSafe)
{
    OrvalisAudioProcessor processor;
    // Called before the audio thread starts, so that no block is processed by an unprepared
    // processor.
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (running.load())
        {
            // The buffer is processed in place, so it is filled again for each block. The phase
            // runs on from block to block, which keeps the sine unbroken: 0.0575 radians a sample
            // at 48000 Hz is about 439 Hz.
            for (int i = 0; i < 256; ++i, phase += 0.0575)
                buffer.setSample (0, i, static_cast<float> (0.5 * std::sin (phase)));
            buffer.copyFrom (1, 0, buffer, 0, 0, 256);
            processor.processBlock (buffer, midi);
            ++blocks;
            // A block of 256 samples lasts about 5.3 ms at 48000 Hz, so a pause of half a
            // millisecond runs the audio faster than real time while still giving up the
            // processor.
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    for (int round = 0; round < 25; ++round)
    {
        // Made through the processor, as a host does it, and not with openEditor: the processor
        // then records it as its active editor, which the checks here read. It also means that
        // this test has to delete the editor itself.
        auto* editor = dynamic_cast<OrvalisAudioProcessorEditor*> (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor);

        EditorProbe ui (*editor);
        for (int t = 0; t < 3; ++t)
        {
            ui.tick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        // In rounds 0, 5, 10, 15 and 20 a click on the tube changes the preset while blocks are
        // being processed.
        if (round % 5 == 0)
            ui.tube().onClick();

        // The processor is told first, while the pointer is still valid, so that it forgets its
        // active editor before the object goes.
        processor.editorBeingDeleted (editor);
        delete editor;
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        // A timer of the deleted editor firing now would crash here.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
    }

    running = false;
    // The thread is joined before the resources are released, so no block can still be running
    // when they go.
    audio.join();
    processor.releaseResources();
    // Shows that the audio thread really ran alongside: more than one block for each round on
    // average.
    EXPECT_GT (blocks.load(), 25);
}

} // namespace
} // namespace orvalis

namespace orvalis
{
namespace
{

// A mouse event on a component, as the framework would deliver it.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    // The component is both the receiver and the origin of the event, so the positions are in its
    // own coordinates. The click count is 1, and the press and the event share one time.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downAt, now, 1, dragged);
}

// A fader dragged upwards in many small moves, one mouse press.
void dragUp (juce::Slider& slider, float pixels)
{
    // The press position stays the same for all the moves, as in a real drag. The y axis points
    // down, so moving up subtracts: 40 pixels become ten moves of 4 pixels each.
    const auto start = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouseAt (slider, start, start, false));
    for (int i = 1; i <= 10; ++i)
        slider.mouseDrag (
            mouseAt (slider, start.translated (0.0f, -pixels * static_cast<float> (i) / 10.0f), start, true));
    slider.mouseUp (mouseAt (slider, start.translated (0.0f, -pixels), start, true));
}

// A click as the framework delivers it, after the message loop has run.
void click (juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// The same members in the same order as the fixture above, with a snapshot of all the parameters
// added, so that a test can compare the whole state before and after an undo.
class EditorHistory : public ::testing::Test
{
protected:
    OrvalisAudioProcessor processor;
    EditorPtr editor = openEditor (processor);
    EditorProbe ui { *editor };

    std::vector<float> values() const
    {
        std::vector<float> v;
        // These are the host's normalised values from 0 to 1, and the tests compare them exactly:
        // an undo has to restore the same floats, not close ones.
        for (auto* parameter : processor.getParameters())
            v.push_back (parameter->getValue());
        return v;
    }
};

// Every kind of edit in the window is one step: undone it puts back the
// values and the preset before it, redone the ones after it.
TEST_F (EditorHistory, EveryEditInTheWindowIsOneStepUndoneAndRedone)
{
    const std::pair<const char*, std::function<void()>> edits[] = {
        { "a fader drag", [this] { dragUp (ui.harmonicSlider (1), 40.0f); } },
        { "a knob's arrow key", [this] { ui.knob (0).keyPressed (juce::KeyPress (juce::KeyPress::upKey)); } },
        { "a switch", [this] { ui.tubeEqButton().triggerClick(); } },
        { "a shape button", [this] { ui.oddOnlyButton().triggerClick(); } },
        { "a click on the tube", [this] { ui.tube().onClick(); } },
        { "the preset box's Down arrow",
          [this] { ui.presetBox().keyPressed (juce::KeyPress (juce::KeyPress::downKey)); } },
        { "the next preset button", [this] { ui.nextPresetButton().triggerClick(); } },
        { "the previous preset button", [this] { ui.previousPresetButton().triggerClick(); } },
    };
    // Edited first, so that a preset choice changes every value.
    setThroughHost (processor, ParameterIDs::h4, 0.33f);
    setThroughHost (processor, ParameterIDs::drive, 0.71f);
    for (const auto& [name, edit] : edits)
    {
        // Taken anew for each edit, because the edits run one after another in the same window and
        // each starts from where the one before was redone to.
        const auto before = values();
        const int presetBefore = processor.getChosenPreset();
        edit();
        // Delivers the clicks that some of the edits only post. Edits that act at once are not
        // affected by the wait.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ui.tick();
        const auto after = values();
        const int presetAfter = processor.getChosenPreset();
        // An edit that changed nothing would make the undo checks below pass without proving
        // anything, so the test stops here.
        ASSERT_NE (after, before) << name;

        ASSERT_TRUE (ui.shortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0))) << name;
        EXPECT_EQ (values(), before) << name;
        EXPECT_EQ (processor.getChosenPreset(), presetBefore) << name;
        // The history was emptied after the edit before, so if one undo leaves nothing more to
        // undo, the edit was a single step.
        EXPECT_FALSE (ui.canUndo()) << name << " is more than one step";

        ui.shortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
        EXPECT_EQ (values(), after) << name;
        EXPECT_EQ (processor.getChosenPreset(), presetAfter) << name;
        // The edit has just been redone with Ctrl+Shift+Z, so it is undone once more to give
        // Ctrl+Y something to redo.
        ui.shortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
        ui.shortcut (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0));
        EXPECT_EQ (values(), after) << name << " (Ctrl+Y)";

        // The next edit starts from a history without this one.
        processor.getEditorMemory().history.clearUndoHistory();
    }
}

TEST_F (EditorHistory, HostAutomationAndProgramChangesAreNotSteps)
{
    setThroughHost (processor, ParameterIDs::drive, 0.2f);
    processor.setCurrentProgram (3);
    ui.tick();
    EXPECT_FALSE (ui.canUndo());

    // Undoing an edit puts back only what the edit moved, not what the host moved since.
    click (ui.clearButton());
    setThroughHost (processor, ParameterIDs::drive, 0.9f);
    ASSERT_TRUE (ui.canUndo());
    // The undo button's state is checked after a tick. It has to be enabled, since a click
    // triggered on a disabled button does nothing.
    ui.tick();
    ASSERT_TRUE (ui.editButtons().undoButton.isEnabled());
    click (ui.editButtons().undoButton);
    // The amount returns to that of program 3, which was in force before the clear. Drive keeps
    // the host's later 0.9, although it moved between the edit and its undo.
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::h2), getTubePresets()[3].values.h2);
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::drive), 0.9f);
}

TEST_F (EditorHistory, KeepsAHundredAndFiftyStepsForTheLifeOfTheInstance)
{
    auto& fader = ui.harmonicSlider (2);
    setThroughHost (processor, ParameterIDs::h4, 0.0f);
    // The history is emptied before the reference values are taken, so that undoing everything
    // leads back to exactly these.
    processor.getEditorMemory().history.clearUndoHistory();
    const auto zero = values();
    // Each round makes two steps, a key press on the fader and a click on the switch, so 75 rounds
    // make 150. Each key press adds 0.01, which gives the 0.75 checked below.
    for (int i = 0; i < 75; ++i)
    {
        fader.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
        click (ui.tubeEqButton());
    }
    EXPECT_NEAR (plain (processor, ParameterIDs::h4), 0.75f, 1e-5f);

    // Closed and opened again, the window still has every step.
    editor.reset();
    // The history is held by the processor's editor memory and not by the window, so a new editor
    // finds it again.
    editor = openEditor (processor);
    // The fixture's own probe still refers to the editor that was closed, so a new one is needed
    // from here on.
    EditorProbe reopened (*editor);
    int undone = 0;
    // The limit of 1000 ends the loop should undoing never empty the history; the count below then
    // fails instead of the test hanging.
    while (reopened.canUndo() && undone < 1000)
    {
        reopened.shortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
        ++undone;
    }
    EXPECT_EQ (undone, 150);
    EXPECT_EQ (values(), zero);
}

TEST_F (EditorHistory, CompareSlotsKeepTheirSettingsAndTheModifiedMarkFollowsThePreset)
{
    auto& presetBox = ui.presetBox();
    ui.tick();
    EXPECT_FALSE (presetBox.getText().endsWith (PresetBox::modifiedMark)) << presetBox.getText();

    // A: drive at 0.2. B starts as a copy of A, then gets drive 0.8.
    ui.knob (0).setValue (0.2, juce::sendNotificationSync);
    ui.tick();
    EXPECT_TRUE (presetBox.getText().endsWith (PresetBox::modifiedMark)) << presetBox.getText();
    // The first click moves to slot B, which takes over A's settings: drive is still 0.2 after it,
    // and only the knob move that follows makes the two differ.
    click (ui.editButtons().compareButton);
    EXPECT_EQ (ui.editButtons().compareButton.getButtonText(), "B");
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::drive), 0.2f);
    ui.knob (0).setValue (0.8, juce::sendNotificationSync);

    click (ui.editButtons().compareButton);
    EXPECT_EQ (ui.editButtons().compareButton.getButtonText(), "A");
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::drive), 0.2f);
    // The knob is read without a tick, so switching slots has to refresh the controls itself.
    EXPECT_FLOAT_EQ (static_cast<float> (ui.knob (0).getValue()), 0.2f);
    click (ui.editButtons().compareButton);
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::drive), 0.8f);

    // A switch is one step: undone, B's settings are shown again.
    ASSERT_TRUE (ui.shortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    // The last switch went from A to B, so undoing it brings back A, with drive at 0.2 and the
    // button's text back to "A"; the redo returns to B.
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::drive), 0.2f);
    EXPECT_EQ (ui.editButtons().compareButton.getButtonText(), "A");
    ui.shortcut (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (ui.editButtons().compareButton.getButtonText(), "B");

    // Copy B to A: both hold drive 0.8.
    EXPECT_EQ (ui.editButtons().copyButton.getButtonText(), "B>A");
    // Copies the slot being shown into the other one, in the direction the button's text gives.
    // The click after it switches to A, where drive is now 0.8 and no longer 0.2.
    click (ui.editButtons().copyButton);
    click (ui.editButtons().compareButton);
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::drive), 0.8f);

    // The preset chosen again clears the mark.
    presetBox.onReselect();
    ui.tick();
    EXPECT_EQ (presetBox.getText(), juce::String (getTubePresets()[0].name));
}

} // namespace
} // namespace orvalis

namespace orvalis
{
namespace
{

// The user's data folder for one test: a temporary one, named to the window
// through XDG_DATA_HOME, and the old setting put back afterwards.
struct TemporaryDataHome
{
    // Both members are initialised before this body runs, so the old setting has been read by the
    // time it is replaced here.
    TemporaryDataHome() { ::setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1); }
    ~TemporaryDataHome()
    {
        // An unset variable is read as an empty string, so empty is taken to mean that there was
        // none, and the variable is removed again.
        if (before.isNotEmpty())
            ::setenv ("XDG_DATA_HOME", before.toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_DATA_HOME");
        folder.deleteRecursively();
    }
    const juce::String before = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // Only a name that is not in use yet: createTempFile does not create anything on disk.
    const juce::File folder = juce::File::createTempFile ("orvalis-data-home");
};

TEST (EditorUserPresets, ListedUnderTheFactoryPresetsChosenAsOneStepAndMarkedWhenModified)
{
    // Declared first, so that the preset storage and the editor find the temporary folder, and
    // destroyed last, after the editor that reads from it.
    const TemporaryDataHome dataHome;
    const UserPresets storage;
    PresetSettings mine;
    // Starts from every parameter's default, in the order of the parameter table, so that only the
    // drive changed below sets this preset apart from the defaults.
    for (size_t i = 0; i < mine.values.size(); ++i)
        mine.values[i] = parameterTable[i].defaultValue;
    mine.values[0] = 0.77f; // drive
    mine.program = 4;
    ASSERT_TRUE (storage.save ("My Warm Bus", mine).wasOk());
    // Its XML breaks off inside the first tag. A file that cannot be read must still be listed,
    // but disabled, so that it cannot be chosen.
    ASSERT_TRUE (storage.getFolder().getChildFile ("Broken.orvalispreset").replaceWithText ("<OrvalisPreset"));

    OrvalisAudioProcessor processor;
    auto editor = openEditor (processor);
    EditorProbe ui (*editor);
    auto& box = ui.presetBox();
    // The readable preset gets the first id for user presets, even with the broken file in the
    // same folder.
    const int mineId = PresetBox::firstUserPresetId;
    ASSERT_EQ (box.getItemText (box.indexOfItemId (mineId)), "My Warm Bus");
    EXPECT_GT (box.indexOfItemId (mineId), box.indexOfItemId (numTubePresets));
    // Starts as false, so the check fails both when the broken file is missing from the list and
    // when it is listed but can be chosen.
    bool listedAsUnreadable = false;
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i).startsWith ("Broken"))
            listedAsUnreadable = ! box.isItemEnabled (box.getItemId (i));
    EXPECT_TRUE (listedAsUnreadable);

    box.setSelectedId (mineId, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::drive), 0.77f);
    // A user preset carries a factory program with it, here the 4 saved above, and this becomes
    // the processor's chosen preset although the box shows the user's own name.
    EXPECT_EQ (processor.getChosenPreset(), 4);
    ui.tick();
    EXPECT_EQ (box.getText(), "My Warm Bus");
    ui.knob (0).setValue (0.3, juce::sendNotificationSync);
    ui.tick();
    EXPECT_EQ (box.getText(), juce::String ("My Warm Bus") + PresetBox::modifiedMark);

    // Undone twice: the knob, then the choice of the preset.
    ui.shortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    ui.tick();
    EXPECT_EQ (box.getText(), "My Warm Bus");
    ui.shortcut (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    ui.tick();
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::drive), getTubePresets()[0].values.drive);
    // The second undo takes back the choice itself, so the box returns to the factory preset's
    // name as well as to its drive.
    EXPECT_EQ (box.getText(), juce::String (getTubePresets()[0].name));
}

} // namespace
} // namespace orvalis

namespace orvalis
{
namespace
{

// With nothing moving the window ticks at its idle rate; a value the host
// moves, a level arriving or the pointer in the window brings the full rate back.
TEST (EditorIdle, SlowsDownWhenNothingMovesAndWakesForAnyChange)
{
    OrvalisAudioProcessor processor;
    auto editor = openEditor (processor);
    EditorProbe ui (*editor);
    // Each tick painted, as on screen, so the tube knows which frame it shows.
    juce::Image canvas (juce::Image::RGB, 860, 568, true);
    // Ticks until the editor reports that it is idle, which takes a number of ticks that the test
    // does not fix. The limit of 400 keeps an editor that never settles from hanging the test; the
    // assertion after the call then fails.
    const auto settle = [&]
    {
        for (int t = 0; t < 400 && ! editor->isIdle(); ++t)
        {
            ui.tick();
            juce::Graphics g (canvas);
            editor->paintEntireComponent (g, false);
        }
    };
    settle();
    ASSERT_TRUE (editor->isIdle());

    // The first change is made directly and not with setThroughHost, which would refresh the
    // controls on this thread. Here the tick has to notice the moved value by itself.
    const std::pair<const char*, std::function<void()>> wakers[] = {
        { "a host's automation",
          [&] { changeParameterInGesture (*processor.parameters.getParameter (ParameterIDs::h3), 0.4f); } },
        { "a level", [&] { processor.outputLevelLeft.store (0.5f); } },
        { "the pointer", [&] { editor->mouseMove (mouseAt (*editor, { 10.0f, 10.0f }, { 10.0f, 10.0f }, false)); } },
    };
    for (const auto& [name, wake] : wakers)
    {
        wake();
        ui.tick();
        EXPECT_FALSE (editor->isIdle()) << name;
        // The level is put back to silence, or the meter would have something to show and the
        // window might not settle. After the other two changes it is zero already.
        processor.outputLevelLeft.store (0.0f);
        settle();
        EXPECT_TRUE (editor->isIdle()) << name;
    }
}

// Tips are looked for (the tooltip window polls the pointer several times a
// second) only while the pointer is over the window.
TEST (EditorIdle, LooksForTipsOnlyWhileThePointerIsOverTheWindow)
{
    OrvalisAudioProcessor processor;
    auto editor = openEditor (processor);
    EditorProbe ui (*editor);
    EXPECT_EQ (editor->getTooltipWindow(), nullptr);

    auto& fader = ui.harmonicSlider (0);
    const auto inFader = fader.getLocalBounds().getCentre().toFloat();
    // The editor receives an event whose positions are in the fader's coordinates, as happens when
    // the pointer enters over a control. It has to convert them before it can tell whether the
    // pointer is inside the window.
    editor->mouseEnter (mouseAt (fader, inFader, inFader, false));
    auto* window = editor->getTooltipWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getParentComponent(), editor.get());

    // From one control to another the pointer stays over the window.
    editor->mouseExit (mouseAt (fader, inFader, inFader, false));
    // The same window as before, not a new one: leaving a control at a point still inside the
    // editor must not remove the tooltip window and make it again.
    EXPECT_EQ (editor->getTooltipWindow(), window);
    editor->mouseMove (mouseAt (*editor, { 10.0f, 10.0f }, { 10.0f, 10.0f }, false));
    EXPECT_EQ (editor->getTooltipWindow(), window);

    // Past the window's edge, seen from a control or from the window itself.
    const auto outsideFromFader = fader.getLocalPoint (editor.get(), juce::Point<float> (-5.0f, 20.0f));
    // The point is 5 pixels left of the editor's edge, converted to the fader's coordinates, so
    // this exit looks like the earlier one and differs only in where the pointer is.
    editor->mouseExit (mouseAt (fader, outsideFromFader, outsideFromFader, false));
    EXPECT_EQ (editor->getTooltipWindow(), nullptr);

    editor->mouseEnter (mouseAt (*editor, { 10.0f, 10.0f }, { 10.0f, 10.0f }, false));
    ASSERT_NE (editor->getTooltipWindow(), nullptr);
    // Three pixels below the bottom edge, at 571 for the opening height of 568. This time the exit
    // comes from the editor itself, so no conversion between components is involved.
    const juce::Point<float> below (20.0f, static_cast<float> (editor->getHeight()) + 3.0f);
    editor->mouseExit (mouseAt (*editor, below, below, false));
    EXPECT_EQ (editor->getTooltipWindow(), nullptr);
}

} // namespace
} // namespace orvalis
