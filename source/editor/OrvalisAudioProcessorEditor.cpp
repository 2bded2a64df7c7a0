#include "OrvalisAudioProcessorEditor.h"

#include "EditorDynamics.h"
#include "ReadoutText.h"
#include "processor/ParameterGesture.h"
#include "processor/TubePresets.h"

#include <algorithm>

namespace orvalis
{

namespace
{
constexpr int lastTubeIndex = numTubePresets - 1;
// Below -60 dB a meter lights nothing.
constexpr float meterAtRest = 0.001f;

void keepClicksFromTakingFocus (juce::Component& component)
{
    component.setMouseClickGrabsKeyboardFocus (false);
    for (auto* child : component.getChildren())
        keepClicksFromTakingFocus (*child);
}
} // namespace

OrvalisAudioProcessorEditor::OrvalisAudioProcessorEditor (EditorConnection& c)
    : juce::AudioProcessorEditor (c.getEditedProcessor()), connection (c), display (c)
{
    // The editor paints every pixel of its area, so the window behind it need not.
    setOpaque (true);
    setLookAndFeel (&tubeLookAndFeel);

    lastPresetIndex = connection.getChosenPreset();
    presetBox.showChosen (shownPresetId(), presetIsModified());
    presetMenu.onPresetLoaded = [this] { showLoadedPreset(); };
    presetBox.onChange = [this] { presetChosen(); };
    presetBox.onReselect = [this] { presetChosen(); };
    presetBox.setTooltip (tooltips::presetBox);
    addAndMakeVisible (presetBox);

    previousPresetButton.setTooltip ("Previous preset");
    nextPresetButton.setTooltip ("Next preset");
    previousPresetButton.setTitle ("Previous preset");
    nextPresetButton.setTitle ("Next preset");
    previousPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (1); };
    addAndMakeVisible (previousPresetButton);
    addAndMakeVisible (nextPresetButton);

    editButtons.undoButton.onClick = [this] { undo(); };
    editButtons.redoButton.onClick = [this] { redo(); };
    editButtons.compareButton.onClick = [this] { switchCompareSlot(); };
    editButtons.copyButton.onClick = [this] { copyCompareSlot(); };
    addAndMakeVisible (editButtons);
    keyboardEntry.onShortcut = [this] (const juce::KeyPress& key) { return handleShortcut (key); };

    powerButton.setComponentID (TubeLookAndFeel::powerSwitchId);
    powerButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (powerButton);
    addAndMakeVisible (oversampleButton);
    addAndMakeVisible (tubeEqButton);
    addAndMakeVisible (autoGainButton);
    addAndMakeVisible (display);

    setTubeIndex (lastPresetIndex);
    tubeVisual.onClick = [this] { tubeClicked(); };
    addAndMakeVisible (tubeVisual);

    antiImdButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (antiImdButton);

    for (auto& fader : harmonicFaders)
        addAndMakeVisible (fader);

    evenOnlyButton.onClick = [this] { setHarmonicMix (0.95f, 0.0f, 0.2f, 0.0f); };
    oddOnlyButton.onClick = [this] { setHarmonicMix (0.0f, 0.9f, 0.0f, 0.25f); };
    balancedButton.onClick = [this] { setHarmonicMix (0.6f, 0.45f, 0.15f, 0.1f); };
    clearButton.onClick = [this] { setHarmonicMix (0.0f, 0.0f, 0.0f, 0.0f); };
    for (auto* button : { &evenOnlyButton, &oddOnlyButton, &balancedButton, &clearButton })
    {
        button->setColour (juce::TextButton::textColourOffId, palette::colour (palette::textBright));
        addAndMakeVisible (*button);
    }
    evenOnlyButton.setTooltip (tooltips::evenOnly);
    oddOnlyButton.setTooltip (tooltips::oddOnly);
    balancedButton.setTooltip (tooltips::balanced);
    clearButton.setTooltip (tooltips::clear);
    evenOnlyButton.setTitle ("Even harmonics only");
    oddOnlyButton.setTitle ("Odd harmonics only");
    balancedButton.setTitle ("Balanced harmonics");
    clearButton.setTitle ("Clear harmonics");

    for (auto* knob : ampKnobs())
        addAndMakeVisible (*knob);

    inMeter.setTooltip (tooltips::levelMeter ("Input"));
    outMeter.setTooltip (tooltips::levelMeter ("Output"));
    addAndMakeVisible (inMeter);
    addAndMakeVisible (outMeter);

    // Each control is bound to the parameter of its ID, and screen readers
    // name it after that parameter. A parameter missing from the tree leaves
    // its control unbound.
    const std::pair<const char*, ControlSwitch*> buttonBindings[] = {
        { ParameterIDs::power, &powerButton },     { ParameterIDs::oversample4x, &oversampleButton },
        { ParameterIDs::tubeEq, &tubeEqButton },   { ParameterIDs::autoGain, &autoGainButton },
        { ParameterIDs::antiImd, &antiImdButton },
    };
    for (auto& fader : harmonicFaders)
    {
        fader.bindTo (connection);
        if (auto* binding = fader.getBinding())
            binding->setEditListener (&history);
    }
    for (auto* knob : ampKnobs())
    {
        knob->bindTo (connection);
        if (auto* binding = knob->getBinding())
            binding->setEditListener (&history);
    }
    for (const auto& [id, button] : buttonBindings)
        if (auto* parameter = connection.findParameter (id))
        {
            switchBindings.push_back (std::make_unique<ButtonBinding> (*parameter, *button));
            switchBindings.back()->setEditListener (&history);
            button->setTitle (parameter->getName (64));
            button->setTooltip (tooltips::forParameter (id));
            button->setMenuParameter (parameter);
        }

    // The read-outs show the values the window opens on, not only from the first tick.
    updateReadouts (connection.getParameterSnapshot());

    // Any size from 70 % to 200 % of the layout that fits on the display, by the corner or by the host.
    setConstrainer (&onScreenConstrainer);
    setResizable (true, true);

    // Focus moves only with the keyboard, so the focus ring marks where Tab
    // went: no click anywhere in the window takes it, and a click clears it.
    keepClicksFromTakingFocus (*this);
    addMouseListener (this, true);

    shownLight = currentLight();
    const int width = sizeStore.loadWidth();
    setSize (width, windowSize::heightForWidth (width));
    onScreenConstrainer.openedAt (width);
    constructed = true;

    startTimer (tickMilliseconds);
}

OrvalisAudioProcessorEditor::~OrvalisAudioProcessorEditor()
{
    stopTimer();
    // The children must drop their reference to the look-and-feel before it goes.
    setLookAndFeel (nullptr);
}

//==============================================================================
void OrvalisAudioProcessorEditor::resized()
{
    // Every child keeps its bounds in the layout's own coordinates and is drawn
    // through the window's one scale.
    layoutTransform = juce::AffineTransform::scale (getLayoutScale());

    auto area = juce::Rectangle<int> (windowWidth, windowHeight).reduced (14, 10);

    auto header = area.removeFromTop (42);
    logoArea = header.removeFromLeft (38);
    // The title is painted here; the small edit and preset step buttons sit
    // in the row beside its name, above the subtitle.
    auto title = header.removeFromLeft (228);
    auto tools = juce::Rectangle<int> (title.getX() + 84, title.getY() + 1, 136, 20);
    place (editButtons, tools.removeFromLeft (102));
    tools.removeFromLeft (4);
    place (previousPresetButton, tools.removeFromLeft (14));
    tools.removeFromLeft (2);
    place (nextPresetButton, tools.removeFromLeft (14));

    auto switches = header.removeFromRight (252);
    place (oversampleButton, switches.removeFromLeft (70).reduced (2, 6));
    switches.removeFromLeft (4);
    place (tubeEqButton, switches.removeFromLeft (78).reduced (2, 6));
    switches.removeFromLeft (4);
    place (autoGainButton, switches.removeFromLeft (96).reduced (2, 6));

    header.removeFromRight (10);
    place (powerButton, header.removeFromLeft (86).reduced (0, 4));
    header.removeFromLeft (8);
    place (presetBox, header.reduced (0, 6));

    area.removeFromTop (10);
    place (display, area.removeFromTop (148));

    area.removeFromTop (10);
    auto middle = area.removeFromTop (214);
    place (tubeVisual, middle.removeFromLeft (190));
    middle.removeFromLeft (10);
    mixerPanelArea = middle;

    place (antiImdButton, { mixerPanelArea.getRight() - 98, mixerPanelArea.getY() + 6, 84, 20 });

    auto mixer = mixerPanelArea.reduced (14, 10);
    mixer.removeFromTop (20); // panel title row
    auto shapes = mixer.removeFromRight (104);
    shapes.removeFromTop (20);
    for (auto* button : { &evenOnlyButton, &oddOnlyButton, &balancedButton, &clearButton })
    {
        place (*button, shapes.removeFromTop (30));
        shapes.removeFromTop (7);
    }

    mixer.removeFromRight (12);
    const int harmonicColumnWidth = mixer.getWidth() / 4;
    for (auto& fader : harmonicFaders)
        place (fader, mixer.removeFromLeft (harmonicColumnWidth));

    area.removeFromTop (10);
    ampPanelArea = area;

    auto amp = ampPanelArea.reduced (14, 10);
    amp.removeFromTop (18); // panel title row
    outMeterArea = amp.removeFromRight (36);
    amp.removeFromRight (8);
    inMeterArea = amp.removeFromRight (36);
    place (inMeter, inMeterArea);
    place (outMeter, outMeterArea);
    amp.removeFromRight (14);
    const int knobColumnWidth = amp.getWidth() / 4;
    for (auto* knob : ampKnobs())
        place (*knob, amp.removeFromLeft (knobColumnWidth));

    // Only a window placed in a host or on the desktop remembers its size;
    // an editor rendered on its own (snapshots, tests) leaves the user's choice alone.
    if (constructed && (getParentComponent() != nullptr || isOnDesktop()))
        sizeStore.saveWidth (getWidth());
}

void OrvalisAudioProcessorEditor::place (juce::Component& child, juce::Rectangle<int> layoutBounds)
{
    child.setTransform (layoutTransform);
    child.setBounds (layoutBounds);
}

float OrvalisAudioProcessorEditor::getLayoutScale() const noexcept
{
    return static_cast<float> (getWidth()) / static_cast<float> (windowWidth);
}

juce::Rectangle<int> OrvalisAudioProcessorEditor::getMeterArea() const
{
    return toWindowArea (inMeterArea.getUnion (outMeterArea));
}

juce::Rectangle<int> OrvalisAudioProcessorEditor::getLampArea() const { return toWindowArea (logoArea); }

juce::Rectangle<int> OrvalisAudioProcessorEditor::toWindowArea (juce::Rectangle<int> layoutArea) const
{
    return layoutArea.toFloat().transformedBy (layoutTransform).getSmallestIntegerContainer();
}

void OrvalisAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    wake();
    // Heard for clicks on every child too: a click takes the keyboard focus
    // (and its ring) away from the controls, but not from a text field clicked into.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (isParentOf (focused) && e.eventComponent != focused)
            focused->giveAwayKeyboardFocus();
}

//==============================================================================
bool OrvalisAudioProcessorEditor::refreshControls()
{
    bool moved = false;
    for (auto& binding : switchBindings)
        moved = binding->refresh() || moved;
    for (auto& fader : harmonicFaders)
        if (auto* binding = fader.getBinding())
            moved = binding->refresh() || moved;
    for (auto* knob : ampKnobs())
        if (auto* binding = knob->getBinding())
            moved = binding->refresh() || moved;
    return moved;
}

void OrvalisAudioProcessorEditor::wake()
{
    quietTicks = 0;
    if (getTimerInterval() != tickMilliseconds)
        startTimer (tickMilliseconds);
}

void OrvalisAudioProcessorEditor::mouseMove (const juce::MouseEvent&)
{
    wake();
    showTooltips();
}

void OrvalisAudioProcessorEditor::mouseEnter (const juce::MouseEvent&)
{
    wake();
    showTooltips();
}

void OrvalisAudioProcessorEditor::mouseExit (const juce::MouseEvent& e)
{
    // Heard for every child too: only a pointer that left the whole window ends the tips.
    if (! getLocalBounds().contains (getLocalPoint (nullptr, e.getScreenPosition())))
        tooltipWindow.reset();
}

void OrvalisAudioProcessorEditor::showTooltips()
{
    if (tooltipWindow != nullptr)
        return;
    tooltipWindow = std::make_unique<ControlTooltipWindow> (*this);
    // Tips never hide the figures of the faders and knobs.
    for (auto& fader : harmonicFaders)
        tooltipWindow->keepClearOf (fader.getValue());
    for (auto* knob : ampKnobs())
        tooltipWindow->keepClearOf (knob->getValue());
}
void OrvalisAudioProcessorEditor::mouseDrag (const juce::MouseEvent&) { wake(); }
void OrvalisAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) { wake(); }

void OrvalisAudioProcessorEditor::timerCallback()
{
    // The window ticks at its full rate while anything on it moves (a value,
    // a level, the spectrum, the light, the lamp) and slows to its idle rate
    // after a second in which nothing did; the first change seen wakes it.
    somethingMoved = refreshControls();
    const auto p = connection.getParameterSnapshot();

    // A program the host chose replaces whatever user preset was shown.
    const int preset = connection.getChosenPreset();
    if (preset != lastPresetIndex)
    {
        connection.getEditorMemory().choices.chosenUserPreset.clear();
        showPreset (preset);
    }
    showEditState();

    updateReadouts (p);

    const auto levels = connection.getLevels();
    inMeter.follow (levels.inputLeft, levels.inputRight);
    outMeter.follow (levels.outputLeft, levels.outputRight);
    const float outputPeak = std::max (outMeter.getLeft(), outMeter.getRight());
    // A meter falling back towards silence moves until it shows nothing.
    if (std::max ({ inMeter.getLeft(), inMeter.getRight(), outputPeak }) > meterAtRest)
        somethingMoved = true;

    lampLevel = nextLampLevel (lampLevel, p, outputPeak);

    // The tube's glow breathes with a slow flicker of its own; that alone
    // keeps no window awake, so an idle window shows it steady.
    if (! isIdle())
        tubeVisual.advance (p, outputPeak);

    if (display.updateAnalysis())
        somethingMoved = true;
    repaintWhatChanged();

    if (somethingMoved)
        wake();
    else if (++quietTicks == quietTicksBeforeIdle)
        startTimer (idleTickMilliseconds);
}

void OrvalisAudioProcessorEditor::repaintWhatChanged()
{
    // The tube knows whether the frame it would draw now differs from the one on screen.
    if (tubeVisual.hasFrameChanged())
        tubeVisual.repaint();

    const auto light = currentLight();
    const auto lamp = lampKey (lampLevel);

    // The light reaches over much of the window, and drawing it anew is the
    // dearest part of a frame; it glides, so it moves on at most every third
    // tick, repainting what the old or the new light reaches. The lamp has its
    // own small area; the meters repaint themselves.
    ticksSinceLightMoved = std::min (ticksSinceLightMoved + 1, lightTicks);
    if (light != shownLight)
        somethingMoved = true;
    if (light != shownLight && ticksSinceLightMoved >= lightTicks)
    {
        repaintLayoutArea (
            lightLayoutArea (shownLight).getUnion (lightLayoutArea (light)).getSmallestIntegerContainer());
        shownLight = light;
        ticksSinceLightMoved = 0;
    }
    if (lamp != shownLamp)
    {
        repaintLayoutArea (logoArea.expanded (6));
    }
    if (lamp != shownLamp)
        somethingMoved = true;
    shownLamp = lamp;
}

void OrvalisAudioProcessorEditor::repaintLayoutArea (juce::Rectangle<int> layoutArea)
{
    repaint (toWindowArea (layoutArea).expanded (1));
}

void OrvalisAudioProcessorEditor::updateReadouts (const EngineParameters& p)
{
    const float amounts[] = { p.h2, p.h3, p.h4, p.h5 };
    for (size_t i = 0; i < harmonicFaders.size(); ++i)
        harmonicFaders[i].setReadout (harmonicReadout (amounts[i]));

    driveKnob.setReadout (percentReadout (p.drive));
    warmthKnob.setReadout (warmthReadout (p));
    // Warmth acts only through the tube EQ, so its knob is dimmed without it.
    warmthKnob.setActive (p.tubeEq);
    mixKnob.setReadout (percentReadout (p.mix));
    outputKnob.setReadout (outputGainReadout (p.outputGainDb));
}

std::array<LabelledKnob*, 4> OrvalisAudioProcessorEditor::ampKnobs() noexcept
{
    return { &driveKnob, &warmthKnob, &mixKnob, &outputKnob };
}

//==============================================================================
void OrvalisAudioProcessorEditor::setHarmonicMix (float h2, float h3, float h4, float h5)
{
    const float values[] = { h2, h3, h4, h5 };
    history.record (
        [&]
        {
        for (size_t i = 0; i < harmonicFaders.size(); ++i)
            if (auto* parameter = connection.findParameter (harmonicFaders[i].getParameterId()))
                changeParameterInGesture (*parameter, values[i]);
    });
    refreshControls();
}

void OrvalisAudioProcessorEditor::showPreset (int index)
{
    lastPresetIndex = index;
    presetBox.showChosen (shownPresetId(), presetIsModified());
    setTubeIndex (index);
}

void OrvalisAudioProcessorEditor::showLoadedPreset()
{
    refreshControls();
    showPreset (connection.getChosenPreset());
    showEditState();
}

int OrvalisAudioProcessorEditor::shownPresetId() const
{
    const int user = presetMenu.chosenUserPresetId();
    return user != 0 ? user : lastPresetIndex + 1;
}

bool OrvalisAudioProcessorEditor::presetIsModified() const
{
    if (presetMenu.chosenUserPresetId() != 0)
        return readParameterValues (connection) != connection.getEditorMemory().choices.userPresetValues;

    const auto& presets = getTubePresets();
    const int index = connection.getChosenPreset();
    if (index < 0 || index >= static_cast<int> (presets.size()))
        return false;

    // Compared as the parameters hold them, on their steps.
    const auto& values = presets[static_cast<size_t> (index)].values;
    for (const auto& info : parameterTable)
        if (info.setByPresets)
            if (auto* parameter = connection.findParameter (info.id))
            {
                const auto& range = parameter->getNormalisableRange();
                if (parameter->getValue() != range.convertTo0to1 (range.snapToLegalValue (plainValue (values, info))))
                    return true;
            }
    return false;
}

void OrvalisAudioProcessorEditor::showEditState()
{
    // A choice the box has not reported yet (its notice comes asynchronously) is left alone.
    if (presetBox.getSelectedId() == shownPresetId())
        presetBox.showChosen (shownPresetId(), presetIsModified());
    editButtons.show (history.canUndo(), history.canRedo(), connection.getEditorMemory().choices.shownSlot);
}

bool OrvalisAudioProcessorEditor::handleShortcut (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;
    wake();
    const auto letter = juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode()));
    if (letter == 'z')
        mods.isShiftDown() ? redo() : undo();
    else if (letter == 'y' && ! mods.isShiftDown())
        redo();
    else
        return false;
    return true;
}

void OrvalisAudioProcessorEditor::undo()
{
    if (history.undo())
        showHistoryMove();
}

void OrvalisAudioProcessorEditor::redo()
{
    if (history.redo())
        showHistoryMove();
}

void OrvalisAudioProcessorEditor::showHistoryMove()
{
    refreshControls();
    showPreset (connection.getChosenPreset());
    showEditState();
}

void OrvalisAudioProcessorEditor::switchCompareSlot()
{
    history.record (
        [this]
        {
        auto& choices = connection.getEditorMemory().choices;
        const auto shown = static_cast<size_t> (choices.shownSlot);
        const auto other = 1 - shown;
        choices.slots[shown] = readParameterValues (connection);
        choices.slotFilled[shown] = true;
        if (! choices.slotFilled[other])
        {
            choices.slots[other] = choices.slots[shown];
            choices.slotFilled[other] = true;
        }
        choices.shownSlot = static_cast<int> (other);
        applyParameterValues (connection, choices.slots[other]);
    });
    showHistoryMove();
}

void OrvalisAudioProcessorEditor::copyCompareSlot()
{
    history.record (
        [this]
        {
        auto& choices = connection.getEditorMemory().choices;
        const auto other = static_cast<size_t> (1 - choices.shownSlot);
        choices.slots[other] = readParameterValues (connection);
        choices.slotFilled[other] = true;
    });
    showEditState();
}

void OrvalisAudioProcessorEditor::stepPreset (int step)
{
    const int id = presetBox.presetIdAfter (presetBox.getSelectedId(), step);
    if (id > 0)
    {
        presetBox.showChosen (id, false);
        presetChosen();
    }
}

void OrvalisAudioProcessorEditor::setTubeIndex (int index)
{
    const int clamped = juce::jlimit (0, lastTubeIndex, index);
    if (tubeVisual.tubeIndex != clamped)
    {
        tubeVisual.tubeIndex = clamped;
        tubeVisual.repaint();
    }
}

void OrvalisAudioProcessorEditor::presetChosen()
{
    const int id = presetBox.getSelectedId();
    if (id >= PresetBox::firstUserPresetId)
    {
        // A command or a user preset: the box goes back to what is shown until it has acted.
        presetBox.showChosen (shownPresetId(), presetIsModified());
        presetMenu.handleChoice (id);
        return;
    }
    const int index = id - 1;
    if (index < 0)
        return;

    lastPresetIndex = index;
    history.record (
        [&]
        {
        connection.applyPreset (index);
        connection.getEditorMemory().choices.chosenUserPreset.clear();
    });
    setTubeIndex (index);
    refreshControls();
}

void OrvalisAudioProcessorEditor::tubeClicked()
{
    const int count = static_cast<int> (getTubePresets().size());
    if (count <= 0)
        return;

    const int index = (connection.getChosenPreset() + 1) % count;
    lastPresetIndex = index;
    presetBox.showChosen (index + 1, false);
    history.record (
        [&]
        {
        connection.applyPreset (index);
        connection.getEditorMemory().choices.chosenUserPreset.clear();
    });
    setTubeIndex (index);
    refreshControls();
}

} // namespace orvalis
