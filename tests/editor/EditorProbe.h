#pragma once

#include "editor/OrvalisAudioProcessorEditor.h"

#include <memory>

namespace orvalis
{

// The tests' view of the editor's private parts.
struct EditorProbe
{
    explicit EditorProbe (OrvalisAudioProcessorEditor& e) : editor (e) {}

    PresetBox& presetBox() const { return editor.presetBox; }
    juce::ToggleButton& powerButton() const { return editor.powerButton; }
    juce::ToggleButton& oversampleButton() const { return editor.oversampleButton; }
    juce::ToggleButton& tubeEqButton() const { return editor.tubeEqButton; }
    juce::ToggleButton& autoGainButton() const { return editor.autoGainButton; }
    juce::ToggleButton& antiImdButton() const { return editor.antiImdButton; }
    SpectrumAndCurveDisplay& display() const { return editor.display; }
    TubeVisualComponent& tube() const { return editor.tubeVisual; }
    LevelMeter& inMeter() const { return editor.inMeter; }
    LevelMeter& outMeter() const { return editor.outMeter; }
    juce::Slider& harmonicSlider (size_t i) const { return editor.harmonicSliders[i]; }
    juce::Label& harmonicCaption (size_t i) const { return editor.harmonicLabels[i].caption; }
    juce::Label& harmonicValue (size_t i) const { return editor.harmonicLabels[i].value; }
    juce::Slider& knob (size_t i) const { return editor.ampKnobs[i]; }
    juce::Label& knobCaption (size_t i) const { return editor.ampLabels[i].caption; }
    juce::Label& knobValue (size_t i) const { return editor.ampLabels[i].value; }
    juce::TextButton& evenOnlyButton() const { return editor.evenOnlyButton; }
    juce::TextButton& oddOnlyButton() const { return editor.oddOnlyButton; }
    juce::TextButton& balancedButton() const { return editor.balancedButton; }
    juce::TextButton& clearButton() const { return editor.clearButton; }
    juce::TooltipWindow& tooltipWindow() const { return editor.tooltipWindow; }

    juce::Rectangle<int> logoArea() const { return editor.logoArea; }
    juce::Rectangle<int> mixerPanelArea() const { return editor.mixerPanelArea; }
    juce::Rectangle<int> ampPanelArea() const { return editor.ampPanelArea; }
    juce::Rectangle<int> inMeterArea() const { return editor.inMeterArea; }
    juce::Rectangle<int> outMeterArea() const { return editor.outMeterArea; }
    float lampLevel() const { return editor.lampLevel; }
    void setLampLevel (float lamp) const { editor.lampLevel = lamp; }
    float meterOutLeft() const { return editor.outMeter.getLeft(); }

    void tick() const { editor.timerCallback(); }

    OrvalisAudioProcessorEditor& editor;
};

// Editors are owned by their host; a test stands in for it.
struct EditorDeleter
{
    void operator() (OrvalisAudioProcessorEditor* editor) const
    {
        editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
};

using EditorPtr = std::unique_ptr<OrvalisAudioProcessorEditor, EditorDeleter>;

inline EditorPtr openEditor (OrvalisAudioProcessor& processor)
{
    return EditorPtr (new OrvalisAudioProcessorEditor (processor));
}

} // namespace orvalis
