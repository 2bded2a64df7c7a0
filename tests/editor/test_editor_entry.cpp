/*
 * Drives a real editor and processor through typed values, context menus and tooltips, and checks
 * the level meter and window sizing on their own. Mouse and key events are built by hand and
 * passed straight to the components, so no pointer or native menu is needed. Results are read back
 * from two sides: the parameter's plain value, and a listener that counts what a host would hear.
 * Such a listener is attached after a test has set its starting value, or that set-up would be
 * counted too.
 */
#include "EditorProbe.h"

#include "processor/ParameterIDs.h"
#include "processor/ValueTexts.h"
#include "style/Palette.h"
#include "style/TubeLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orvalis
{
namespace
{

// Counts the change gestures and value changes the host hears for one parameter.
struct HostRecorder final : juce::AudioProcessorListener
{
    // Callbacks report a parameter by index, so the ID is turned into an index once here. An ID
    // that matches nothing leaves -1 and the counts at zero, which a test expecting silence could
    // not tell from success.
    HostRecorder (juce::AudioProcessor& p, const char* id) : processor (p)
    {
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->getParameterID() == id)
                    index = ranged->getParameterIndex();
        processor.addListener (this);
    }
    // The processor holds only a pointer to its listeners, so the recorder must leave the list
    // before it dies and must not outlive the processor.
    ~HostRecorder() override { processor.removeListener (this); }

    // The comparison adds 1 for the watched parameter and 0 for others, so changes to other
    // parameters do not disturb the counts.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { changes += i == index; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { begins += i == index; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { ends += i == index; }

    juce::AudioProcessor& processor;
    int index = -1;
    int begins = 0, changes = 0, ends = 0;
};

// Builds an event at the target's centre with press and current position equal and the drag flag
// false, so it reads as a still click. The target must already have its size, because the centre
// comes from its bounds.
juce::MouseEvent mouseEvent (juce::Component& target, juce::ModifierKeys mods, int clicks = 1)
{
    const auto at = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, at, now, clicks, false);
}

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

class EditorEntry : public ::testing::Test
{
protected:
    // A click on a control's read-out, as its labelled control hears it.
    template <typename Control> void clickReadout (Control& control, int clicks = 1)
    {
        // The event belongs to the value label but is delivered to the enclosing control, which is
        // how a JUCE mouse listener receives its child's clicks.
        control.mouseDown (mouseEvent (control.getValue(), leftButton, clicks));
        control.mouseUp (mouseEvent (control.getValue(), leftButton, clicks));
    }

    // Types a text into an open value field and presses a key there.
    static void typeInto (ValueEntry& entry, const juce::String& text, int key = juce::KeyPress::returnKey)
    {
        entry.setText (text, false);
        entry.keyPressed (juce::KeyPress (key));
    }

    // Members are destroyed in reverse order, so the probe goes first, then the editor, and the
    // processor they work on goes last. Reordering these lines would leave the editor with a dead
    // processor.
    OrvalisAudioProcessor processor;
    EditorPtr editor = openEditor (processor);
    EditorProbe ui { *editor };
};

TEST_F (EditorEntry, ATypedValueIsReadAsTheReadoutShowsItClampedOrRefused)
{
    struct Case
    {
        size_t knob; // drive, warmth, mix, output
        const char* typed;
        bool accepted;
        // Read only for accepted rows. Refused rows carry 0 as a filler, since they are compared
        // with the value from before the typing.
        float expected;
    };
    // Knob 3 works in decibels and clamps to -12..12; knobs 0 and 2 take a percentage, so "150%"
    // becomes 1.5 and clamps to 1, and "0,5" reads as 0.5%, or 0.005. A unit of the other kind is
    // refused rather than converted. The last row is the Unicode minus sign and a 3, giving -3%
    // and so 0; its literal is split because the hex escape would otherwise swallow the 3 as
    // another digit.
    const Case cases[] = {
        { 3, "-3.5 dB", true, -3.5f },
        { 3, "-3", true, -3.0f },
        { 3, "0.5 dB", true, 0.5f },
        { 3, "+2.0 dB", true, 2.0f },
        { 3, "-3dB", true, -3.0f },
        { 3, " 4 DB ", true, 4.0f },
        { 3, "-40 dB", true, -12.0f },
        { 3, "99", true, 12.0f },
        { 3, "50%", false, 0.0f },
        { 3, "loud", false, 0.0f },
        { 3, "", false, 0.0f },
        { 3, "1e3", false, 0.0f },
        { 0, "50", true, 0.5f },
        { 0, "50%", true, 0.5f },
        { 0, "7.5 %", true, 0.075f },
        { 0, "150%", true, 1.0f },
        { 0, "-3", true, 0.0f },
        { 0, "0.5 dB", false, 0.0f },
        { 0, "12abc", false, 0.0f },
        { 0, "5-", false, 0.0f },
        { 0, "1.2.3", false, 0.0f },
        { 2, "0,5", true, 0.005f },
        { 2,
          "\xe2\x88\x92"
          "3",
          true, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto& control = ui.labelledKnob (c.knob);
        const char* id = control.getParameterId();
        auto* parameter = processor.parameters.getParameter (id);
        // Starts away from every expected value, so an accepted text shows as a move.
        setThroughHost (processor, id, parameter->convertFrom0to1 (0.37f));
        const float before = plain (processor, id);
        // Created inside the loop after the starting value is set, so the counts begin at zero for
        // each row and leave that first move out.
        HostRecorder host (processor, id);

        clickReadout (control);
        ASSERT_TRUE (control.getValueEntry().isOpen()) << c.typed;
        typeInto (control.getValueEntry(), juce::String::fromUTF8 (c.typed));
        EXPECT_FALSE (control.getValueEntry().isOpen()) << c.typed;

        if (c.accepted)
        {
            EXPECT_NEAR (plain (processor, id), c.expected, 1e-6f) << id << " \"" << c.typed << "\"";
            // A host records a gesture as one edit, so a typed value must arrive as a single
            // change between one begin and one end.
            EXPECT_EQ (host.begins, 1) << c.typed;
            EXPECT_EQ (host.changes, 1) << c.typed;
            EXPECT_EQ (host.ends, 1) << c.typed;
        }
        else
        {
            // An exact comparison is right here, because a refused text must not write at all, not
            // even the same value rounded. The zero counts below catch a write that happens to
            // restore the old value.
            EXPECT_EQ (plain (processor, id), before) << id << " \"" << c.typed << "\"";
            EXPECT_EQ (host.begins + host.changes + host.ends, 0) << c.typed;
        }
    }
}

TEST_F (EditorEntry, TheFieldOpensOnTheShownValueFromAClickOrEnterAndEscapeKeepsTheOldValue)
{
    auto& fader = ui.harmonicFader (0);
    clickReadout (fader);
    auto& entry = fader.getValueEntry();
    ASSERT_TRUE (entry.isOpen());
    EXPECT_EQ (entry.getText(), "85");
    // What the field opens on is accepted back unchanged.
    typeInto (entry, entry.getText());
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::h2), 0.85f);

    // The key goes to the slider, not to the label, so this covers opening the field from the
    // keyboard.
    fader.getSlider().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (entry.isOpen());
    // 20 would be a valid entry, giving 0.2, so only the escape key can explain the value staying
    // at 0.85.
    typeInto (entry, "20", juce::KeyPress::escapeKey);
    EXPECT_FALSE (entry.isOpen());
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::h2), 0.85f);

    // The second click of a double-click does not open it.
    clickReadout (fader, 2);
    EXPECT_FALSE (entry.isOpen());

    // The output read-out opens on its value with its unit, which reads back the same.
    auto& output = ui.labelledKnob (3);
    // A value with a fraction and a sign makes the round trip meaningful: "-3.5 dB" has to be
    // parsed with its unit and come back as -3.5.
    setThroughHost (processor, ParameterIDs::outputGain, -3.5f);
    clickReadout (output);
    EXPECT_EQ (output.getValueEntry().getText(), "-3.5 dB");
    typeInto (output.getValueEntry(), output.getValueEntry().getText());
    EXPECT_FLOAT_EQ (plain (processor, ParameterIDs::outputGain), -3.5f);
}

TEST_F (EditorEntry, TheWarmthFieldIsClosedWhileTheKnobIsInactive)
{
    setThroughHost (processor, ParameterIDs::tubeEq, 0.0f);
    // The parameter changes from the host's side, so the editor gets a tick to take up the new
    // state before the click arrives.
    ui.tick();
    auto& warmth = ui.labelledKnob (1);
    clickReadout (warmth);
    EXPECT_FALSE (warmth.getValueEntry().isOpen());
}

//==============================================================================
struct FakeHostMenu final : juce::HostProvidedContextMenu
{
    explicit FakeHostMenu (int& c) : chosen (c) {}
    juce::PopupMenu getEquivalentPopupMenu() const override
    {
        juce::PopupMenu menu;
        // Captures the counter itself, not this object. The items are copied out and run after the
        // temporary menu object may be gone, so the action may depend only on the context that
        // owns the counter.
        menu.addItem ("Show automation", [&counter = chosen] { ++counter; });
        return menu;
    }
    void showNativeMenu (juce::Point<int>) const override {}
    int& chosen;
};

struct FakeHostContext final : juce::AudioProcessorEditorHostContext
{
    std::unique_ptr<juce::HostProvidedContextMenu>
    getContextMenuForParameter (const juce::AudioProcessorParameter* parameter) const override
    {
        // The interface makes this method const, so the log and the counter are mutable. The log
        // proves that a menu asked about its own parameter and not a neighbour's.
        askedFor.push_back (parameter);
        return std::make_unique<FakeHostMenu> (chosen);
    }
    mutable std::vector<const juce::AudioProcessorParameter*> askedFor;
    mutable int chosen = 0;
};

// Copies the top-level items so that their actions can be called directly, without showing a menu
// or waiting for a choice.
std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

// Returns a pointer into the caller's vector, valid while that vector lives and is not resized, or
// null when no text matches.
const juce::PopupMenu::Item* findItem (const std::vector<juce::PopupMenu::Item>& items, const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;
    return nullptr;
}

TEST_F (EditorEntry, EveryControlsMenuResetsEntersAndCarriesTheHostsItems)
{
    FakeHostContext host;
    // The context has to be set before any createMenu call below, since the host's items are
    // gathered while a menu is built. It is a local object and the editor outlives this test body,
    // so it is taken away again before the end.
    editor->setHostContext (&host);

    struct Control
    {
        const char* id;
        std::shared_ptr<ControlMenu> menu;
        // Null marks a switch, which has no number to type, and the checks below use that to
        // decide what its menu should hold.
        ValueEntry* entry;
    };
    std::vector<Control> controls;
    for (size_t i = 0; i < 4; ++i)
    {
        auto& fader = ui.harmonicFader (i);
        controls.push_back ({ fader.getParameterId(), fader.createMenu(), &fader.getValueEntry() });
        auto& knob = ui.labelledKnob (i);
        controls.push_back ({ knob.getParameterId(), knob.createMenu(), &knob.getValueEntry() });
    }
    const std::pair<const char*, juce::ToggleButton*> switches[] = {
        { ParameterIDs::power, &ui.powerButton() },     { ParameterIDs::oversample4x, &ui.oversampleButton() },
        { ParameterIDs::tubeEq, &ui.tubeEqButton() },   { ParameterIDs::autoGain, &ui.autoGainButton() },
        { ParameterIDs::antiImd, &ui.antiImdButton() },
    };
    for (const auto& [id, button] : switches)
    {
        // The probe hands out plain toggle buttons, so the cast also checks that each of these
        // five is the kind that can build a menu.
        auto* controlSwitch = dynamic_cast<ControlSwitch*> (button);
        ASSERT_NE (controlSwitch, nullptr) << id;
        controls.push_back ({ id, controlSwitch->createMenu(), nullptr });
    }

    for (const auto& control : controls)
    {
        ASSERT_NE (control.menu, nullptr) << control.id;
        auto* parameter = processor.parameters.getParameter (control.id);
        EXPECT_NE (std::find (host.askedFor.begin(), host.askedFor.end(), parameter), host.askedFor.end())
            << control.id;

        const auto items = itemsOf (control.menu->menu);
        ASSERT_FALSE (items.empty());
        EXPECT_EQ (items.front().text, ControlMenu::resetText) << control.id;
        // Compares two yes-or-no answers: the item must be there for a control with an entry field
        // and must be missing for a switch.
        EXPECT_EQ (findItem (items, juce::String::fromUTF8 (ControlMenu::enterValueText)) != nullptr,
                   control.entry != nullptr)
            << control.id;
        ASSERT_NE (findItem (items, "Show automation"), nullptr) << control.id;

        // Away from the default, then back by the menu in one gesture.
        const float defaultPlain = parameter->convertFrom0to1 (parameter->getDefaultValue());
        // Picks the end of the range farther from the default, so the reset has a visible distance
        // to cover. A normalised default of 0.85 goes to 0, and one of 0.5 goes to 1.
        setThroughHost (processor, control.id,
                        parameter->convertFrom0to1 (parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f));
        ASSERT_NE (plain (processor, control.id), defaultPlain) << control.id;
        HostRecorder recorder (processor, control.id);
        // The first item was checked above to be the reset, so its action can be run by position.
        items.front().action();
        EXPECT_FLOAT_EQ (plain (processor, control.id), defaultPlain) << control.id;
        EXPECT_EQ (recorder.begins, 1) << control.id;
        EXPECT_EQ (recorder.ends, 1) << control.id;

        if (control.entry != nullptr)
        {
            findItem (items, juce::String::fromUTF8 (ControlMenu::enterValueText))->action();
            EXPECT_TRUE (control.entry->isOpen()) << control.id;
            // Closes the field without a change, so it is not left open while the next control is
            // tested.
            control.entry->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }

        // The counter is shared by the menus of all the controls and keeps growing, so only the
        // difference of one matters.
        const int chosenBefore = host.chosen;
        findItem (items, "Show automation")->action();
        EXPECT_EQ (host.chosen, chosenBefore + 1) << control.id;
    }

    // A host that offers nothing leaves our own items only.
    editor->setHostContext (nullptr);
    const auto plainItems = itemsOf (ui.labelledKnob (0).createMenu()->menu);
    // Exactly two items also means that no separator is left dangling where the host's items would
    // have been.
    ASSERT_EQ (plainItems.size(), 2u);
    EXPECT_EQ (plainItems[1].text, juce::String::fromUTF8 ("Enter value\xe2\x80\xa6"));
}

TEST_F (EditorEntry, ARightClickOpensTheMenuAndMovesNothing)
{
    auto& slider = ui.harmonicSlider (1);
    int menus = 0;
    // Replaces the slider's own handler with a counter, so the right click is noticed without a
    // real menu opening during the test.
    static_cast<ControlSlider&> (slider).onContextMenu = [&menus] { ++menus; };
    HostRecorder recorder (processor, ParameterIDs::h3);
    const float before = plain (processor, ParameterIDs::h3);

    const auto at = juce::Point<float> (static_cast<float> (slider.getWidth()) / 2.0f, 20.0f);
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::Point<float> p)
    {
        // The last argument is the drag flag: false for the press at the starting point, true for
        // the drag and the release 60 pixels lower. An ordinary left drag of that length would be
        // expected to move the fader.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, rightButton, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &slider, &slider, now, at, now, 1, p != at);
    };
    slider.mouseDown (event (at));
    slider.mouseDrag (event (at.translated (0.0f, 60.0f)));
    slider.mouseUp (event (at.translated (0.0f, 60.0f)));

    // Three events make up one click, so the menu must open once and not again on the drag or the
    // release.
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (plain (processor, ParameterIDs::h3), before);
    EXPECT_EQ (recorder.begins + recorder.changes + recorder.ends, 0);

    // A switch clicked with the menu button stays as it is.
    auto& power = dynamic_cast<ControlSwitch&> (ui.powerButton());
    power.onContextMenu = [&menus] { ++menus; };
    power.mouseDown (mouseEvent (power, rightButton));
    power.mouseUp (mouseEvent (power, rightButton));
    // The counter is shared with the slider above: one from there and one from the switch.
    EXPECT_EQ (menus, 2);
    EXPECT_EQ (plain (processor, ParameterIDs::power), 1.0f);
}

//==============================================================================
TEST_F (EditorEntry, EveryControlHasATooltipWithItsFiguresKeptWithTheirUnits)
{
    std::vector<std::pair<juce::String, juce::String>> tips;
    const auto add = [&tips] (const juce::String& name, const juce::String& tip) { tips.emplace_back (name, tip); };
    for (size_t i = 0; i < 4; ++i)
    {
        for (auto* control : { static_cast<juce::Component*> (&ui.harmonicFader (i)),
                               static_cast<juce::Component*> (&ui.labelledKnob (i)) })
            for (auto* child : control->getChildren())
                if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (child);
                    client != nullptr && child->isVisible())
                    add (child->getTitle() + " " + child->getName(), client->getTooltip());
    }
    add ("power", ui.powerButton().getTooltip());
    add ("4x OS", ui.oversampleButton().getTooltip());
    add ("Tube EQ", ui.tubeEqButton().getTooltip());
    add ("Auto-Gain", ui.autoGainButton().getTooltip());
    add ("Anti-IMD", ui.antiImdButton().getTooltip());
    add ("Even Only", ui.evenOnlyButton().getTooltip());
    add ("Odd Only", ui.oddOnlyButton().getTooltip());
    add ("Balanced", ui.balancedButton().getTooltip());
    add ("Clear", ui.clearButton().getTooltip());
    add ("preset box", ui.presetBox().getTooltip());
    add ("in meter", ui.inMeter().getTooltip());
    add ("out meter", ui.outMeter().getTooltip());
    // Eight controls with three visible tooltip children apiece make 24, and the named buttons,
    // preset box and meters add 12. The exact total catches a control that has lost its tooltip
    // client, which the loops above would pass over silently. Adding a control means updating this
    // sum.
    ASSERT_EQ (tips.size(), 24u + 12u);

    for (const auto& [name, tip] : tips)
    {
        ASSERT_TRUE (tip.isNotEmpty()) << name;
        // Uses the look and feel's own layout, so the line breaks tested are the ones that
        // function produces and not an estimate.
        const auto layout = TubeLookAndFeel::layOutTooltip (tip);
        for (int i = 1; i < layout.getNumLines(); ++i)
        {
            const auto line = tip.substring (layout.getLine (i).stringRange.getStart()).trimStart();
            for (const char* unit : { "dB", "%", "Hz", "kHz", "samples" })
                EXPECT_FALSE (line.startsWith (unit)) << name << ", line " << i << ": " << line;
        }
    }

    // Plain words: none of the signal path's jargon.
    for (const char* jargon : { "LR4", "sidechain", "Miller", "silk", "Chebyshev", "IMD:" })
        EXPECT_FALSE (ui.antiImdButton().getTooltip().fromFirstOccurrenceOf (":", false, false).contains (jargon))
            << jargon;
}

TEST_F (EditorEntry, TipsNeverHideTheFadersOrKnobsValues)
{
    // The pointer enters the editor before the tooltip window is asked for, and the assertion
    // below relies on the window existing by then.
    editor->mouseEnter (mouseEvent (*editor, {}));
    auto* window = editor->getTooltipWindow();
    ASSERT_NE (window, nullptr);

    // The pointer over each control with a tip, at two window sizes.
    for (const int width : { 860, 1290 })
    {
        editor->setSize (width, windowSize::heightForWidth (width));
        // Collected afresh for each width, because resizing moves the labels. They are converted
        // to the editor's coordinates, the same space the tip is placed in.
        std::vector<juce::Rectangle<int>> readouts;
        std::vector<juce::Component*> controls { &ui.antiImdButton(), &ui.evenOnlyButton(), &ui.clearButton(),
                                                 &ui.powerButton() };
        for (size_t i = 0; i < 4; ++i)
        {
            for (auto* label : { &ui.harmonicValue (i), &ui.knobValue (i) })
                readouts.push_back (editor->getLocalArea (label, label->getLocalBounds()));
            controls.push_back (&ui.harmonicSlider (i));
        }

        for (auto* control : controls)
        {
            const auto tip = dynamic_cast<juce::TooltipClient*> (control)->getTooltip();
            const auto pointer = editor->getLocalArea (control, control->getLocalBounds()).getCentre();
            // Asks only where the tip would go, so nothing has to appear on screen and no hover
            // delay is involved.
            const auto placed = window->placeTip (tip, pointer, editor->getLocalBounds());
            EXPECT_TRUE (editor->getLocalBounds().contains (placed)) << control->getTitle();
            // A tip is tested against all eight value labels, not just the one beside its own
            // control, since a long tip can reach a neighbour.
            for (const auto& readout : readouts)
                EXPECT_FALSE (placed.intersects (readout)) << control->getTitle() << " at " << width << ": "
                                                           << placed.toString() << " over " << readout.toString();
        }
    }
}

//==============================================================================
TEST (LevelMeterHold, ThePeakLineHoldsForAboutASecondAndAHalfThenFallsBack)
{
    LevelMeter meter ("OUT");
    // Time is passed in as milliseconds, so the hold is tested without waiting. At 33 ms a tick,
    // the first loop stops 1419 ms after the peak, still inside the hold, and the second at 1617
    // ms, just past it.
    double now = 1000.0;
    const double tick = 33.0;
    meter.follow (0.5f, 0.25f, now);
    // The held line takes the full level on the very first call, with no smoothing on the way up.
    EXPECT_EQ (meter.getHeldLeft(), 0.5f);
    EXPECT_EQ (meter.getHeldRight(), 0.25f);

    // Quieter from here: the lines stay while the bars fall.
    while (now < 1000.0 + 1400.0)
    {
        now += tick;
        meter.follow (0.05f, 0.05f, now);
    }
    EXPECT_EQ (meter.getHeldLeft(), 0.5f);
    EXPECT_LT (meter.getLeft(), 0.1f);

    // Past 1.5 s they fall back to the bars.
    while (now < 1000.0 + 1600.0)
    {
        now += tick;
        meter.follow (0.05f, 0.05f, now);
    }
    EXPECT_LT (meter.getHeldLeft(), 0.1f);
    EXPECT_LT (meter.getHeldRight(), 0.1f);

    // A new, higher peak is held again at once.
    meter.follow (0.7f, 0.05f, now + tick);
    EXPECT_EQ (meter.getHeldLeft(), 0.7f);
}

TEST (LevelMeterClip, TheLightOfTheSideThatWentOverZeroStaysOnUntilClicked)
{
    LevelMeter meter ("OUT");
    meter.setSize (36, 76);
    // Samples one pixel in each clip light, at x 3 and x 32, which mirror each other across the
    // 36-pixel width. Both depend on the size set above.
    const auto clipPixel = [&meter] (bool left)
    { return meter.createComponentSnapshot (meter.getLocalBounds()).getPixelAt (left ? 3 : 32, 69); };
    const auto red = juce::Colour (palette::meterRed);

    double now = 0.0;
    meter.follow (1.0f, 0.9f, now);
    EXPECT_FALSE (meter.isClippedLeft()) << "exactly 0 dBFS is not over it";
    EXPECT_NE (clipPixel (true), red);

    // A single reading over 1.0 sets the light. The 200 quiet ticks that follow span 6.6 seconds,
    // well past the 1.5-second peak hold, so this shows that the light does not time out with the
    // line.
    meter.follow (1.05f, 0.9f, now += 33.0);
    for (int i = 0; i < 200; ++i)
        meter.follow (0.1f, 0.1f, now += 33.0);
    EXPECT_TRUE (meter.isClippedLeft());
    EXPECT_FALSE (meter.isClippedRight());
    EXPECT_EQ (clipPixel (true), red);
    EXPECT_NE (clipPixel (false), red);

    // The click is the only thing that happens between the two states, and both the flag and the
    // painted pixel must clear.
    meter.mouseDown (mouseEvent (meter, leftButton));
    EXPECT_FALSE (meter.isClippedLeft());
    EXPECT_NE (clipPixel (true), red);
}

//==============================================================================
TEST (WindowSizeFit, TheLargestFittingWidthFitsWithItsFrameAndOnePixelMoreWouldNot)
{
    // JUCE orders a border as top, left, bottom, right, so the frame adds 8 pixels to the width
    // and 34 to the height.
    const juce::BorderSize<int> frame { 30, 4, 4, 4 };
    const int smallest = windowSize::widthForScale (windowSize::minScale);
    const int largest = windowSize::widthForScale (windowSize::maxScale);
    const juce::Rectangle<int> areas[] = { { 0, 0, 1920, 1080 }, { 0, 0, 1366, 768 },  { 100, 50, 1280, 800 },
                                           { 0, 0, 1080, 1920 }, { 0, 0, 3840, 2160 }, { 0, 0, 600, 400 } };
    for (const auto& area : areas)
    {
        const int width = windowSize::largestFittingWidth (area, frame);
        // Restates the rule independently of the code under test. In a 1920 x 1080 area the editor
        // may be at most 1912 wide and 1046 high, and its height follows from its width.
        const auto fits = [&] (int w)
        {
            return w + frame.getLeftAndRight() <= area.getWidth()
                   && windowSize::heightForWidth (w) + frame.getTopAndBottom() <= area.getHeight();
        };
        EXPECT_GE (width, smallest) << area.toString();
        EXPECT_LE (width, largest) << area.toString();
        // At the smallest width there is nothing to assert, since that width is returned as a
        // floor even for an area too small to hold it.
        if (width > smallest)
        {
            EXPECT_TRUE (fits (width)) << area.toString();
        }
        // The next width up must fail, which proves the result is the largest and not merely one
        // that fits. This is skipped at the upper limit, where the scale and not the area stops
        // the growth.
        if (width < largest && fits (smallest))
        {
            EXPECT_FALSE (fits (width + 1)) << area.toString();
        }
    }
    EXPECT_EQ (windowSize::largestFittingWidth ({ 0, 0, 3840, 2160 }, frame), largest);
    EXPECT_EQ (windowSize::largestFittingWidth ({ 0, 0, 600, 400 }, frame), smallest);
}

TEST (WindowSizeFit, AWindowGrowsOnlyAsFarAsTheDisplaysEdgeFromItsFixedCorner)
{
    const juce::Rectangle<int> user { 0, 0, 1920, 1040 }; // a 1920 x 1080 display less a 40-pixel panel
    struct Case
    {
        juce::Point<int> editorAt;
        // These say which edges move. Growing upwards keeps the bottom edge still, and growing
        // leftwards keeps the right edge still.
        bool upwards, leftwards;
    };
    const Case cases[] = {
        { { 300, 200 }, false, false }, { { 1000, 600 }, false, false }, { { 4, 30 }, false, false },
        { { 1000, 400 }, true, true },  { { 200, 450 }, true, false },   { { 1000, 40 }, false, true },
    };
    for (const auto& c : cases)
    {
        // Each window starts whole on the display. The standalone's frame: a 26-pixel title bar and a 4-pixel border.
        const auto editorArea = juce::Rectangle<int> (c.editorAt.x, c.editorAt.y, 860, 568);
        const auto windowArea = juce::BorderSize<int> (30, 4, 4, 4).addedTo (editorArea);
        // For the editor at (1000, 400) growing up and left, the fixed corner is (1860, 968). Less
        // the frame, that leaves 1856 pixels of width and 938 of height, and the tighter of the
        // two sets the answer.
        const int width = OnScreenConstrainer::largestWidthFor (editorArea, windowArea, user, c.upwards, c.leftwards);
        const int height = windowSize::heightForWidth (width);

        // The grown window, anchored at the corner that does not move.
        auto grown = juce::Rectangle<int> (c.leftwards ? editorArea.getRight() - width : editorArea.getX(),
                                           c.upwards ? editorArea.getBottom() - height : editorArea.getY(), width,
                                           height);
        // The size returned is the editor's own, so the frame goes back on before comparing with
        // the display.
        grown = juce::BorderSize<int> (30, 4, 4, 4).addedTo (grown);
        const auto where = c.editorAt.toString() + (c.upwards ? " up" : "") + (c.leftwards ? " left" : "");
        if (width > windowSize::widthForScale (windowSize::minScale))
        {
            EXPECT_TRUE (user.contains (grown)) << where << ": " << grown.toString();
        }
        // One size step more would reach past an edge, unless it is already the largest.
        if (width < windowSize::widthForScale (windowSize::maxScale))
        {
            // Keeping the centre spreads the two extra pixels as one on each side, so this asks
            // whether some side of the window lies against the display's edge.
            auto larger = grown.withSizeKeepingCentre (grown.getWidth() + 2, grown.getHeight() + 2);
            EXPECT_FALSE (user.contains (larger)) << where;
        }
    }
}

} // namespace
} // namespace orvalis
