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

void keepClicksFromTakingFocus (juce::Component& component)
{
    component.setMouseClickGrabsKeyboardFocus (false);
    for (auto* child : component.getChildren())
        keepClicksFromTakingFocus (*child);
}
} // namespace

OrvalisAudioProcessorEditor::OrvalisAudioProcessorEditor (OrvalisAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), audioProcessor (owner), display (owner)
{
    // The editor paints every pixel of its area, so the window behind it need not.
    setOpaque (true);
    setLookAndFeel (&tubeLookAndFeel);

    const auto& presets = getTubePresets();
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name != nullptr && presets[i].name[0] != '\0')
            presetBox.addItem (presets[i].name, static_cast<int> (i) + 1);

    lastPresetIndex = audioProcessor.currentPreset.load (std::memory_order_relaxed);
    presetBox.setSelectedId (lastPresetIndex + 1, juce::dontSendNotification);
    presetBox.onChange = [this] { presetChosen(); };
    presetBox.onReselect = [this] { presetChosen(); };
    presetBox.setTooltip (tooltips::presetBox);
    addAndMakeVisible (presetBox);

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
    auto& tree = audioProcessor.parameters;
    const std::pair<const char*, ControlSwitch*> buttonBindings[] = {
        { ParameterIDs::power, &powerButton },     { ParameterIDs::oversample4x, &oversampleButton },
        { ParameterIDs::tubeEq, &tubeEqButton },   { ParameterIDs::autoGain, &autoGainButton },
        { ParameterIDs::antiImd, &antiImdButton },
    };
    for (auto& fader : harmonicFaders)
        fader.bindTo (tree);
    for (auto* knob : ampKnobs())
        knob->bindTo (tree);
    for (const auto& [id, button] : buttonBindings)
        if (auto* parameter = tree.getParameter (id))
        {
            buttonAttachments.push_back (std::make_unique<ButtonAttachment> (tree, id, *button));
            button->setTitle (parameter->getName (64));
            button->setTooltip (tooltips::forParameter (id));
            button->setMenuParameter (parameter);
        }

    // Tips never hide the figures of the faders and knobs.
    for (auto& fader : harmonicFaders)
        tooltipWindow.keepClearOf (fader.getValue());
    for (auto* knob : ampKnobs())
        tooltipWindow.keepClearOf (knob->getValue());

    // The read-outs show the values the window opens on, not only from the first tick.
    updateReadouts (audioProcessor.getParameterSnapshot());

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
    header.removeFromLeft (228); // the title is painted here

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
    // Heard for clicks on every child too: a click takes the keyboard focus
    // (and its ring) away from the controls, but not from a text field clicked into.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (isParentOf (focused) && e.eventComponent != focused)
            focused->giveAwayKeyboardFocus();
}

//==============================================================================
void OrvalisAudioProcessorEditor::timerCallback()
{
    const auto p = audioProcessor.getParameterSnapshot();

    const int preset = audioProcessor.currentPreset.load (std::memory_order_relaxed);
    if (preset != lastPresetIndex)
        showPreset (preset);

    updateReadouts (p);

    inMeter.follow (audioProcessor.inputLevelLeft.load (std::memory_order_relaxed),
                    audioProcessor.inputLevelRight.load (std::memory_order_relaxed));
    outMeter.follow (audioProcessor.outputLevelLeft.load (std::memory_order_relaxed),
                     audioProcessor.outputLevelRight.load (std::memory_order_relaxed));
    const float outputPeak = std::max (outMeter.getLeft(), outMeter.getRight());

    lampLevel = nextLampLevel (lampLevel, p, outputPeak);

    tubeVisual.advance (p, outputPeak);

    display.updateAnalysis();
    repaintWhatChanged();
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
    for (size_t i = 0; i < harmonicFaders.size(); ++i)
        if (auto* parameter = audioProcessor.parameters.getParameter (harmonicFaders[i].getParameterId()))
            changeParameterInGesture (*parameter, values[i]);
}

void OrvalisAudioProcessorEditor::showPreset (int index)
{
    lastPresetIndex = index;
    presetBox.setSelectedId (index + 1, juce::dontSendNotification);
    setTubeIndex (index);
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
    const int index = presetBox.getSelectedId() - 1;
    if (index < 0)
        return;

    lastPresetIndex = index;
    audioProcessor.applyPreset (index);
    setTubeIndex (index);
}

void OrvalisAudioProcessorEditor::tubeClicked()
{
    const int count = static_cast<int> (getTubePresets().size());
    if (count <= 0)
        return;

    const int index = (audioProcessor.currentPreset.load (std::memory_order_relaxed) + 1) % count;
    lastPresetIndex = index;
    presetBox.setSelectedId (index + 1, juce::dontSendNotification);
    audioProcessor.applyPreset (index);
    setTubeIndex (index);
}

} // namespace orvalis
