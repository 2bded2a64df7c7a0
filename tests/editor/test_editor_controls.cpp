/*
 * Drives the plugin editor's controls with synthetic mouse events and key presses and checks the
 * parameter values, drawing, hit areas and focus settings that result. Each fixture test gets a
 * processor of its own with an editor opened on it; input goes in through Pointer or keyPressed,
 * and values are read back from the processor with plain. Host-side changes go in through
 * setThroughHost or applyPreset, followed by a tick where the editor has to have caught up before
 * the next check. The tooltip test at the end needs neither processor nor editor.
 */
#include "EditorProbe.h"

#include "processor/ParameterIDs.h"
#include "processor/TubePresets.h"
#include "style/Palette.h"
#include "style/TubeLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace orvalis
{
namespace
{

// Feeds a control the mouse events a press, a drag and a release would give it.
struct Pointer
{
    explicit Pointer (juce::Component& c) : target (c) {}

    // Builds an event whose drag start is the last press, so the control can work out its offset
    // from there. It counts as dragged as soon as the position differs from that press; both time
    // stamps are equal, so no holding time is seen.
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &target, &target, now, downAt, now, 1, at != downAt);
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        // Has to be stored before the event is built: event() reads it both as the mouse-down
        // position and to decide that a press is not a drag.
        downAt = at;
        target.mouseDown (event (at, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
    }

    void drag (juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        // withFlags adds the left button to the given modifiers, so a shift drag still carries
        // shift.
        target.mouseDrag (event (to, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
    }

    void release (juce::Point<float> at, juce::ModifierKeys mods = {}) { target.mouseUp (event (at, mods)); }

    juce::Component& target;
    juce::Point<float> downAt;
};

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

class EditorControls : public ::testing::Test
{
protected:
    // Order matters: the editor is opened on the processor and the probe refers to the editor.
    // Members are destroyed in reverse, so the editor goes before its processor.
    OrvalisAudioProcessor processor;
    EditorPtr editor = openEditor (processor);
    EditorProbe ui { *editor };
};

// In a fader's own coordinates the thumb travels from y 8 (full) to y 130 (zero).
constexpr float travelTop = 8.0f;
// A value v sits at y = 8 + (1 - v) * 122, so 0.25 is at 99.5.
constexpr float travelLength = 122.0f;

TEST_F (EditorControls, AFaderDraggedPastItsEndsGivesExactlyZeroAndFull)
{
    auto& fader = ui.harmonicSlider (1);
    const float x = static_cast<float> (fader.getWidth()) / 2.0f;
    Pointer pointer (fader);

    // One gesture covers the whole test. The drags far beyond both ends must leave no offset
    // behind, or the positions tried afterwards would come out shifted.
    pointer.press ({ x, travelTop + 60.0f });
    pointer.drag ({ x, 400.0f });
    EXPECT_EQ (plain (processor, ParameterIDs::h3), 0.0f);
    pointer.drag ({ x, -300.0f });
    EXPECT_EQ (plain (processor, ParameterIDs::h3), 1.0f);

    // Every point of the travel in between, the thumb under the pointer.
    for (const float value : { 0.02f, 0.25f, 0.5f, 0.93f, 0.98f })
    {
        pointer.drag ({ x, travelTop + (1.0f - value) * travelLength });
        EXPECT_NEAR (plain (processor, ParameterIDs::h3), value, 0.0011f);
    }
    pointer.release ({ x, 0.0f });
}

// The row of a fader's grip line: the only full-accent pixels beside its column.
float gripRow (const juce::Image& picture, juce::Colour accent)
{
    // One column, 6 pixels left of the centre, is enough to find the line.
    const int x = picture.getWidth() / 2 - 6;
    float sum = 0.0f;
    int rows = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
    {
        const auto p = picture.getPixelAt (x, y);
        // The margin of 12 per channel allows for slight colour rounding, while the alpha limit
        // drops half-transparent edge pixels.
        if (std::abs (p.getRed() - accent.getRed()) < 12 && std::abs (p.getGreen() - accent.getGreen()) < 12
            && std::abs (p.getBlue() - accent.getBlue()) < 12 && p.getAlpha() > 240)
        {
            sum += static_cast<float> (y);
            ++rows;
        }
    }
    // Averages the matching rows and adds half a pixel to get from row index to pixel centre: rows
    // 68 and 69 give 69.0, the edge between them. Without a match the result is -1, which fails
    // the caller's check because the thumb is expected at 8 or lower down.
    return rows > 0 ? sum / static_cast<float> (rows) + 0.5f : -1.0f;
}

TEST_F (EditorControls, TheThumbIsDrawnWhereItsValueIsOverTheWholeRange)
{
    auto& fader = ui.harmonicSlider (0);
    const auto accent = palette::colour (palette::evenAmber);
    // The values run downwards, so each row must lie below the one before; -1 lets the first row
    // pass.
    float previous = -1.0f;
    for (const float value : { 1.0f, 0.95f, 0.94f, 0.5f, 0.1f, 0.06f, 0.05f, 0.0f })
    {
        fader.setValue (value, juce::sendNotificationSync);
        const float row = gripRow (fader.createComponentSnapshot (fader.getLocalBounds()), accent);
        EXPECT_NEAR (row, travelTop + (1.0f - value) * travelLength, 1.0f) << "value " << value;
        // Needed beside the one pixel tolerance: 0.95 belongs at 14.1 and 0.94 at 15.32, so a
        // thumb stuck at 14.7 would satisfy both position checks.
        EXPECT_GT (row, previous + 0.5f) << "value " << value << " looks like the one above it";
        previous = row;
    }
}

TEST_F (EditorControls, OnlyTheDrawnControlTakesTheMouse)
{
    struct Case
    {
        juce::Point<int> at; // in layout coordinates
        // The editor itself is expected where no child should claim the point, such as 40 pixels
        // to either side of the groove or the knob's centre.
        juce::Component* expected;
    };
    // The 3rd-harmonic fader's groove is at x 411; the drive knob's centre at (116.5, 509.5).
    const Case cases[] = {
        { { 411, 300 }, &ui.harmonicSlider (1) },
        { { 424, 390 }, &ui.harmonicSlider (1) },
        { { 371, 300 }, editor.get() },
        { { 451, 300 }, editor.get() },
        { { 116, 509 }, &ui.knob (0) },
        { { 116, 492 }, &ui.knob (0) },
        { { 76, 509 }, editor.get() },
        { { 156, 509 }, editor.get() },
        { { 45, 509 }, editor.get() },
    };
    // getComponentAt returns null for a component that is not visible, so this must come before
    // the lookups.
    editor->setVisible (true);
    for (const float scale : { 1.0f, 1.5f, 0.7f })
    {
        const int width = juce::roundToInt (860.0f * scale);
        // Keeps the 860 to 568 proportion: scale 0.7 gives 602 by 398 after rounding.
        editor->setSize (width, juce::roundToInt (static_cast<float> (width) * 568.0f / 860.0f));
        for (const auto& c : cases)
        {
            // The lookup works in the editor's real pixels, so the layout point is scaled by the
            // editor's current factor after the resize.
            const auto inWindow = (c.at.toFloat() * editor->getLayoutScale()).roundToInt();
            EXPECT_EQ (editor->getComponentAt (inWindow), c.expected) << c.at.toString() << " at scale " << scale;
        }
    }
}

TEST_F (EditorControls, ArrowAndPageKeysStepTheFocusedControl)
{
    struct Case
    {
        juce::KeyPress key;
        // Values accumulate, since the keys go to one fader in sequence. From 0.5, up, right and
        // down lead to 0.51, shift-up adds 0.001 and page up 0.1. Inserting or reordering a row
        // changes the expectations after it.
        float h4After;
    };
    setThroughHost (processor, ParameterIDs::h4, 0.5f);
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::upKey), 0.51f },
        { juce::KeyPress (juce::KeyPress::rightKey), 0.52f },
        { juce::KeyPress (juce::KeyPress::downKey), 0.51f },
        { juce::KeyPress (juce::KeyPress::upKey, shift, 0), 0.511f },
        { juce::KeyPress (juce::KeyPress::pageUpKey), 0.611f },
        { juce::KeyPress (juce::KeyPress::pageDownKey), 0.511f },
        { juce::KeyPress (juce::KeyPress::endKey), 1.0f },
        { juce::KeyPress (juce::KeyPress::upKey), 1.0f },
        { juce::KeyPress (juce::KeyPress::homeKey), 0.0f },
        { juce::KeyPress (juce::KeyPress::leftKey), 0.0f },
    };
    auto& fader = ui.harmonicSlider (2);
    for (const auto& c : cases)
    {
        // The key must be reported as used even when the value is already at its end, as with up
        // at 1.0 and left at 0.0.
        EXPECT_TRUE (fader.keyPressed (c.key)) << c.key.getTextDescription();
        EXPECT_NEAR (plain (processor, ParameterIDs::h4), c.h4After, 1e-6f) << c.key.getTextDescription();
    }

    // Keys with the host's own modifiers pass through; a dimmed knob ignores them.
    EXPECT_FALSE (fader.keyPressed (juce::KeyPress (juce::KeyPress::upKey, ctrl, 0)));
    EXPECT_FALSE (fader.keyPressed (juce::KeyPress ('a')));
    setThroughHost (processor, ParameterIDs::tubeEq, 0.0f);
    // The switch was changed on the host's side, so the editor gets a tick before the knob is
    // expected to be dimmed.
    ui.tick();
    const float warmth = plain (processor, ParameterIDs::warmth);
    EXPECT_FALSE (ui.knob (1).keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (plain (processor, ParameterIDs::warmth), warmth);

    // The output knob steps by one hundredth of its 24 dB range.
    setThroughHost (processor, ParameterIDs::outputGain, 0.0f);
    EXPECT_TRUE (ui.knob (3).keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    // The tolerance leaves room for rounding to a tenth of a decibel: 0.2 is 0.04 away and passes,
    // while an unmoved 0.0 misses by 0.24.
    EXPECT_NEAR (plain (processor, ParameterIDs::outputGain), 0.24f, 0.051f);
}

TEST_F (EditorControls, EveryControlCanTakeTheKeyboardFocusButNotFromAClick)
{
    std::vector<juce::Component*> controls { &ui.presetBox(),      &ui.powerButton(),    &ui.oversampleButton(),
                                             &ui.tubeEqButton(),   &ui.autoGainButton(), &ui.antiImdButton(),
                                             &ui.evenOnlyButton(), &ui.oddOnlyButton(),  &ui.balancedButton(),
                                             &ui.clearButton() };
    for (size_t i = 0; i < 4; ++i)
    {
        controls.push_back (&ui.harmonicSlider (i));
        controls.push_back (&ui.knob (i));
    }
    for (auto* control : controls)
    {
        EXPECT_TRUE (control->getWantsKeyboardFocus()) << control->getTitle();
        // Focus must stay where it is on a mouse click, although the control accepts it by other
        // means.
        EXPECT_FALSE (control->getMouseClickGrabsKeyboardFocus()) << control->getTitle();
        EXPECT_FALSE (control->getTitle().isEmpty());
    }

    // Screen readers hear the parameter's own name.
    const std::pair<juce::Component*, const char*> named[] = {
        { &ui.harmonicSlider (0), ParameterIDs::h2 },
        { &ui.knob (3), ParameterIDs::outputGain },
        { &ui.powerButton(), ParameterIDs::power },
        { &ui.antiImdButton(), ParameterIDs::antiImd },
    };
    for (const auto& [control, id] : named)
        EXPECT_EQ (control->getTitle(), processor.parameters.getParameter (id)->getName (64)) << id;
}

// Counts the change gestures a host would see, per parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Registers for the lifetime of the object and unregisters in the destructor, so the parameter
    // must outlive the counter.
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // Begins and ends are counted apart, so a gesture left open or closed twice shows up.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0;
};

TEST_F (EditorControls, ShiftOrCtrlDragMovesTenTimesFinerInOneGesture)
{
    struct Case
    {
        const char* id;
        juce::Slider* slider;
        juce::ModifierKeys mods;
        // Pixels moved upwards; a negative distance drags down and lowers the value.
        float distance;
        // Knob: 50 / 250 = 0.2, or 0.02 when fine. Fader: 61 / 122 = 0.5, so 0.05 when fine.
        float expectedChange;
    };
    // A knob sweeps its range over 250 pixels, a fader over its 122 pixel travel.
    const Case cases[] = {
        { ParameterIDs::mix, &ui.knob (2), {}, 50.0f, 0.2f },
        { ParameterIDs::mix, &ui.knob (2), shift, 50.0f, 0.02f },
        { ParameterIDs::mix, &ui.knob (2), ctrl, 50.0f, 0.02f },
        { ParameterIDs::h2, &ui.harmonicSlider (0), shift, 61.0f, 0.05f },
        { ParameterIDs::h2, &ui.harmonicSlider (0), ctrl, -61.0f, -0.05f },
    };
    for (const auto& c : cases)
    {
        setThroughHost (processor, c.id, 0.5f);
        auto* parameter = processor.parameters.getParameter (c.id);
        // Created after the value is set, so nothing that call does is counted, and anew for each
        // case, so the counts start at zero.
        GestureCounter gestures (*parameter);

        // Pressed well away from the fader's thumb: a fine drag never jumps.
        const auto start = juce::Point<float> (static_cast<float> (c.slider->getWidth()) / 2.0f, 20.0f);
        Pointer pointer (*c.slider);
        pointer.press (start, c.mods);
        if (! c.mods.isAnyModifierKeyDown())
            pointer.drag (start, c.mods); // a knob starts from where it is pressed
        // With a modifier the press must leave the value alone. Without one the tolerance of 0.5
        // accepts anything from 0 to 1, and the reading below becomes the baseline.
        EXPECT_NEAR (plain (processor, c.id), 0.5f, c.mods.isAnyModifierKeyDown() ? 1e-6f : 0.5f);
        const float before = plain (processor, c.id);

        // In small moves, which must add up although each is below the parameter's step.
        for (int i = 1; i <= 20; ++i)
            pointer.drag (start.translated (0.0f, -c.distance * static_cast<float> (i) / 20.0f), c.mods);
        // Releases at the point of the last drag, so the release adds no movement of its own.
        pointer.release (start.translated (0.0f, -c.distance), c.mods);

        EXPECT_NEAR (plain (processor, c.id) - before, c.expectedChange, 0.0021f) << c.id;
        EXPECT_EQ (gestures.begins, 1) << c.id;
        EXPECT_EQ (gestures.ends, 1) << c.id;
    }
}

TEST_F (EditorControls, ReleasingShiftMidDragContinuesFromWhereTheFineDragLeftTheKnob)
{
    setThroughHost (processor, ParameterIDs::drive, 0.5f);
    auto& knob = ui.knob (0);
    Pointer pointer (knob);
    const juce::Point<float> start (78.0f, 22.0f);
    pointer.press (start, shift);
    pointer.drag (start.translated (0.0f, -100.0f), shift);
    // 100 pixels at a tenth of the normal rate: 100 / 2500 = 0.04 above the start.
    EXPECT_NEAR (plain (processor, ParameterIDs::drive), 0.54f, 0.0011f);
    pointer.drag (start.translated (0.0f, -110.0f));
    pointer.drag (start.translated (0.0f, -135.0f));
    // The move to 110 is the first without shift, and coarse movement counts from there: 25 / 250
    // = 0.1 on top of 0.54. Counting all 35 pixels since the fine drag as coarse would give 0.68
    // and fail.
    EXPECT_NEAR (plain (processor, ParameterIDs::drive), 0.64f, 0.0051f);
    pointer.release (start.translated (0.0f, -135.0f));
}

TEST_F (EditorControls, ChoosingTheShownPresetAgainReloadsIt)
{
    processor.applyPreset (2);
    ui.tick();
    const float presetDrive = getTubePresets()[2].values.drive;
    // Moves drive away from the preset, so that a reload can be told from no action at all.
    setThroughHost (processor, ParameterIDs::drive, 0.05f);

    auto& box = ui.presetBox();
    box.armReselection();
    std::map<int, std::function<void()>> actions;
    // The actions are copied out of the menu items, so the box is armed before this walk; true
    // makes the iterator enter submenus as well.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
        actions[it.getItem().itemID] = it.getItem().action;
    // Looking up a missing id in the map would create an empty function, and calling that throws.
    ASSERT_GE (actions.size(), getTubePresets().size());

    // Another item's action leaves the choice to the box's normal change message.
    actions[5]();
    EXPECT_NEAR (plain (processor, ParameterIDs::drive), 0.05f, 1e-6f);
    EXPECT_EQ (processor.currentPreset.load(), 2);

    // Item ids start at 1 and presets at 0, so id 3 is preset 2, the one already shown.
    actions[3]();
    EXPECT_NEAR (plain (processor, ParameterIDs::drive), presetDrive, 1e-6f);
    EXPECT_EQ (processor.currentPreset.load(), 2);
    EXPECT_EQ (box.getSelectedId(), 3);
}

TEST_F (EditorControls, PresetNamesFitTheBoxInTheProductFace)
{
    auto& lf = dynamic_cast<TubeLookAndFeel&> (editor->getLookAndFeel());
    const auto font = lf.getComboBoxFont (ui.presetBox());
    EXPECT_TRUE (font.isBold());
    EXPECT_TRUE (lf.getTextButtonFont (ui.clearButton(), 30).isBold());
    EXPECT_TRUE (lf.getPopupMenuFont().isBold());

    // The box shows its text in a label of its own.
    juce::Label* label = nullptr;
    for (auto* child : ui.presetBox().getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    // Stops the test here if there is no label, since the lines below dereference it.
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getFont(), font);
    const auto border = label->getBorderSize();
    // The label's border takes part of its width; the text has to fit in what remains.
    const float room = static_cast<float> (label->getWidth() - border.getLeftAndRight());
    for (const auto& preset : getTubePresets())
        EXPECT_LE (font.getStringWidthFloat (preset.name), room) << preset.name;
}

TEST (EditorTooltip, FiguresStayWithTheirUnitsAcrossLineBreaks)
{
    const juce::String text = "Anti-IMD: 3-band LR4 harmonic sidechain (<180 Hz, 180-800 Hz, 800 Hz-2.8 kHz) "
                              "+ 4.2 kHz Miller silk filter (dry audio stays 100% untouched)";
    const auto layout = TubeLookAndFeel::layOutTooltip (text);
    // With a single line the loop below would check nothing, so the text must be long enough to
    // wrap.
    ASSERT_GT (layout.getNumLines(), 1);
    EXPECT_LE (layout.getWidth(), TubeLookAndFeel::tooltipMaxWidth);

    // Starts at the second line because each check looks at the break in front of a line.
    for (int i = 1; i < layout.getNumLines(); ++i)
    {
        const auto range = layout.getLine (i).stringRange;
        const auto before = text.substring (0, range.getStart()).trimEnd();
        const auto line = text.substring (range.getStart()).trimStart();
        EXPECT_FALSE (line.startsWith ("Hz") || line.startsWith ("kHz")) << "line " << i << ": " << line;
        // Catches the break from the other side: splitting "800 Hz" leaves a digit at the end of
        // the text before it.
        EXPECT_FALSE (juce::CharacterFunctions::isDigit (before.getLastCharacter())) << "line " << i << ": " << line;
    }
}

} // namespace
} // namespace orvalis
