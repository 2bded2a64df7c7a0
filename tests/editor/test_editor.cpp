#include "EditorProbe.h"

#include "processor/ParameterIDs.h"
#include "processor/TubePresets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace orvalis
{
namespace
{

using juce::Rectangle;

class Editor : public ::testing::Test
{
protected:
    OrvalisAudioProcessor processor;
    EditorPtr editor = openEditor (processor);
    EditorProbe ui { *editor };
};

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
    };
    const int harmonicX[] = { 228, 350, 472, 594 };
    const int knobX[] = { 28, 205, 382, 559 };
    for (size_t i = 0; i < 4; ++i)
    {
        layout[&ui.harmonicValue (i)] = { harmonicX[i], 250, 122, 18 };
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
    const Size sizes[] = { { 860, 568 }, { 602, 398 }, { 1290, 852 }, { 1720, 1136 }, { 1033, 682 } };
    for (const auto& size : sizes)
    {
        editor->setSize (size.width, size.height);
        const float scale = static_cast<float> (size.width) / 860.0f;
        EXPECT_FLOAT_EQ (editor->getLayoutScale(), scale);

        auto expected = layout;
        // A labelled control holds its slider and labels in an untransformed
        // area of its own; they are checked where they land in the layout.
        std::vector<juce::Component*> placed;
        for (auto* child : editor->getChildren())
        {
            if (child == &ui.tooltipWindow() || child == editor->resizableCorner.get())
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
            ASSERT_NE (found, expected.end()) << "unexpected child " << child->getName();
            const auto bounds = ui.layoutBounds (*child);
            EXPECT_EQ (bounds, found->second) << "child at " << bounds.toString() << ", width " << size.width;
            // Where it lands in the window: its layout bounds times the scale.
            const auto onScreen = editor->getLocalArea (child, child->getLocalBounds().toFloat());
            const auto scaled = found->second.toFloat() * scale;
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

        EXPECT_EQ (ui.logoArea(), Rectangle<int> (14, 10, 38, 42));
        EXPECT_EQ (ui.mixerPanelArea(), Rectangle<int> (214, 220, 632, 214));
        EXPECT_EQ (ui.ampPanelArea(), Rectangle<int> (14, 444, 832, 114));
        EXPECT_EQ (ui.inMeterArea(), Rectangle<int> (752, 472, 36, 76));
        EXPECT_EQ (ui.outMeterArea(), Rectangle<int> (796, 472, 36, 76));
    }
}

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
    const Case cases[] = { { { 0, 0, 300, 200 }, 602 }, { { 0, 0, 4000, 3000 }, 1720 }, { { 0, 0, 1290, 852 }, 1290 } };
    for (const auto& c : cases)
    {
        editor->setBoundsConstrained (c.asked);
        EXPECT_NEAR (editor->getWidth(), c.width, 1) << c.asked.toString();
        EXPECT_NEAR (static_cast<double> (editor->getWidth()) / editor->getHeight(), 860.0 / 568.0, 0.004)
            << c.asked.toString();
    }
}

TEST_F (Editor, ShowsTheFactoryPresetsAndTheCurrentOne)
{
    const auto& presets = getTubePresets();
    ASSERT_EQ (ui.presetBox().getNumItems(), static_cast<int> (presets.size()));
    for (int i = 0; i < ui.presetBox().getNumItems(); ++i)
    {
        EXPECT_EQ (ui.presetBox().getItemId (i), i + 1);
        EXPECT_EQ (ui.presetBox().getItemText (i), juce::String (presets[static_cast<size_t> (i)].name));
    }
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
        EXPECT_TRUE (c.button->getToggleState()) << c.id;
        setThroughHost (processor, c.id, 0.0f);
        EXPECT_FALSE (c.button->getToggleState()) << c.id;
    }

    // Automation from another thread reaches the control once the message loop runs.
    std::thread automation ([this] { setThroughHost (processor, ParameterIDs::h3, 0.125f); });
    automation.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_NEAR (ui.harmonicSlider (1).getValue(), 0.125, 1e-4);

    ui.tick();
    EXPECT_EQ (ui.harmonicValue (1).getText(), "12");
}

TEST_F (Editor, MovingAControlChangesItsParameter)
{
    ui.harmonicSlider (0).setValue (0.3, juce::sendNotificationSync);
    EXPECT_NEAR (plain (processor, ParameterIDs::h2), 0.3f, 1e-4f);
    ui.knob (3).setValue (4.0, juce::sendNotificationSync);
    EXPECT_NEAR (plain (processor, ParameterIDs::outputGain), 4.0f, 1e-4f);
    ui.autoGainButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (plain (processor, ParameterIDs::autoGain), 0.0f);
}

TEST_F (Editor, ReadoutsShowTheCurrentValuesAfterATick)
{
    setThroughHost (processor, ParameterIDs::outputGain, 0.1f);
    setThroughHost (processor, ParameterIDs::drive, 0.125f);
    setThroughHost (processor, ParameterIDs::h5, 0.33f);
    ui.tick();
    EXPECT_EQ (ui.knobValue (3).getText(), "+0.1 dB");
    EXPECT_EQ (ui.knobValue (0).getText(), "12%");
    EXPECT_EQ (ui.harmonicValue (3).getText(), "33");
    EXPECT_EQ (ui.knobValue (2).getText(), "100%");

    setThroughHost (processor, ParameterIDs::outputGain, -12.0f);
    ui.tick();
    EXPECT_EQ (ui.knobValue (3).getText(), "-12.0 dB");
}

TEST_F (Editor, TubeEqOffDisablesAndDimsTheWarmthKnob)
{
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
    EXPECT_NEAR (ui.knob (1).getValue(), 0.8, 1e-4);
}

TEST_F (Editor, HostPresetChangeReachesBoxAndTubeWithinOneTickWithoutReapplying)
{
    ui.tick();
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
    ui.presetBox().setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (processor.currentPreset.load(), 4);
    EXPECT_EQ (ui.tube().tubeIndex, 4);
    EXPECT_NEAR (plain (processor, ParameterIDs::drive), getTubePresets()[4].values.drive, 1e-6f);
    EXPECT_EQ (plain (processor, ParameterIDs::tubeEq), 0.0f);
}

TEST_F (Editor, TubeClickStepsThroughThePresetsAndWrapsAfterTheLast)
{
    processor.applyPreset (5);
    ui.tick();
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
    const Case cases[] = {
        { &ui.oddOnlyButton(), 0.0f, 0.9f, 0.0f, 0.25f },
        { &ui.evenOnlyButton(), 0.95f, 0.0f, 0.2f, 0.0f },
        { &ui.balancedButton(), 0.6f, 0.45f, 0.15f, 0.1f },
        { &ui.clearButton(), 0.0f, 0.0f, 0.0f, 0.0f },
    };

    setThroughHost (processor, ParameterIDs::drive, 0.7f);
    setThroughHost (processor, ParameterIDs::mix, 0.6f);
    processor.applyPreset (2);
    setThroughHost (processor, ParameterIDs::drive, 0.7f);

    const char* const harmonics[] = { ParameterIDs::h2, ParameterIDs::h3, ParameterIDs::h4, ParameterIDs::h5 };
    for (const auto& c : cases)
    {
        GestureCounter counter;
        for (auto* parameter : processor.getParameters())
            parameter->addListener (&counter);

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
        EXPECT_EQ (counter.begins.size(), 4u) << "only the four amounts change";
        EXPECT_NEAR (plain (processor, ParameterIDs::drive), 0.7f, 1e-6f);
        EXPECT_EQ (processor.currentPreset.load(), 2);
    }
}

TEST_F (Editor, DoubleClickAfterClearRestoresTheDefaultAmount)
{
    ui.clearButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    ASSERT_EQ (plain (processor, ParameterIDs::h2), 0.0f);

    auto& fader = ui.harmonicSlider (0);
    const auto now = juce::Time::getCurrentTime();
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

    for (int t = 0; t < 21; ++t)
        ui.tick();
    EXPECT_GT (ui.lampLevel(), 0.0f);
    ui.tick();
    EXPECT_EQ (ui.lampLevel(), 0.0f);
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
    EXPECT_EQ (&ui.knob (0).getLookAndFeel(), &editor->getLookAndFeel());
}

TEST (EditorLifetime, OpeningAndClosingWhileAudioRunsIsSafe)
{
    OrvalisAudioProcessor processor;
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
            for (int i = 0; i < 256; ++i, phase += 0.0575)
                buffer.setSample (0, i, static_cast<float> (0.5 * std::sin (phase)));
            buffer.copyFrom (1, 0, buffer, 0, 0, 256);
            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    for (int round = 0; round < 25; ++round)
    {
        auto* editor = dynamic_cast<OrvalisAudioProcessorEditor*> (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor);

        EditorProbe ui (*editor);
        for (int t = 0; t < 3; ++t)
        {
            ui.tick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        if (round % 5 == 0)
            ui.tube().onClick();

        processor.editorBeingDeleted (editor);
        delete editor;
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        // A timer of the deleted editor firing now would crash here.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
    }

    running = false;
    audio.join();
    processor.releaseResources();
    EXPECT_GT (blocks.load(), 25);
}

} // namespace
} // namespace orvalis
