#pragma once

#include "editor/OrvalisAudioProcessorEditor.h"
#include "processor/OrvalisAudioProcessor.h"
#include "processor/ParameterGesture.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace orvalis
{

inline float plain (OrvalisAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// The editors the tests have open, so that a host's move can be shown in them.
inline std::vector<OrvalisAudioProcessorEditor*>& openEditors()
{
    static std::vector<OrvalisAudioProcessorEditor*> editors;
    return editors;
}

void showParameterValues (OrvalisAudioProcessorEditor& editor);

// A host's automation move of one parameter, in plain units. Made on the
// message thread, it is shown at once in the open editors of that processor,
// as their next tick would show it.
inline void setThroughHost (OrvalisAudioProcessor& processor, const char* id, float value)
{
    changeParameterInGesture (*processor.parameters.getParameter (id), value);
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        for (auto* editor : openEditors())
            if (&editor->processor == &processor)
                showParameterValues (*editor);
}

// The tests' view of the editor's private parts.
struct EditorProbe
{
    explicit EditorProbe (OrvalisAudioProcessorEditor& e) : editor (e) {}

    PresetBox& presetBox() const { return editor.presetBox; }
    EditButtons& editButtons() const { return editor.editButtons; }
    juce::Button& previousPresetButton() const { return editor.previousPresetButton; }
    juce::Button& nextPresetButton() const { return editor.nextPresetButton; }
    juce::ToggleButton& powerButton() const { return editor.powerButton; }
    juce::ToggleButton& oversampleButton() const { return editor.oversampleButton; }
    juce::ToggleButton& tubeEqButton() const { return editor.tubeEqButton; }
    juce::ToggleButton& autoGainButton() const { return editor.autoGainButton; }
    juce::ToggleButton& antiImdButton() const { return editor.antiImdButton; }
    SpectrumAndCurveDisplay& display() const { return editor.display; }
    TubeVisualComponent& tube() const { return editor.tubeVisual; }
    LevelMeter& inMeter() const { return editor.inMeter; }
    LevelMeter& outMeter() const { return editor.outMeter; }
    LabelledFader& harmonicFader (size_t i) const { return editor.harmonicFaders[i]; }
    juce::Slider& harmonicSlider (size_t i) const { return harmonicFader (i).getSlider(); }
    juce::Label& harmonicCaption (size_t i) const { return harmonicFader (i).getCaption(); }
    juce::Label& harmonicValue (size_t i) const { return harmonicFader (i).getValue(); }
    LabelledKnob& labelledKnob (size_t i) const { return *editor.ampKnobs()[i]; }
    juce::Slider& knob (size_t i) const { return labelledKnob (i).getSlider(); }
    juce::Label& knobCaption (size_t i) const { return labelledKnob (i).getCaption(); }
    juce::Label& knobValue (size_t i) const { return labelledKnob (i).getValue(); }
    juce::TextButton& evenOnlyButton() const { return editor.evenOnlyButton; }
    juce::TextButton& oddOnlyButton() const { return editor.oddOnlyButton; }
    juce::TextButton& balancedButton() const { return editor.balancedButton; }
    juce::TextButton& clearButton() const { return editor.clearButton; }

    juce::Rectangle<int> logoArea() const { return editor.logoArea; }
    juce::Rectangle<int> mixerPanelArea() const { return editor.mixerPanelArea; }
    juce::Rectangle<int> ampPanelArea() const { return editor.ampPanelArea; }
    juce::Rectangle<int> inMeterArea() const { return editor.inMeterArea; }
    juce::Rectangle<int> outMeterArea() const { return editor.outMeterArea; }
    float lampLevel() const { return editor.lampLevel; }
    void setLampLevel (float lamp) const { editor.lampLevel = lamp; }
    // A component's bounds in the layout's coordinates: those of a child of the
    // editor, or of a grandchild offset by the untransformed part it sits in.
    juce::Rectangle<int> layoutBounds (const juce::Component& c) const
    {
        auto bounds = c.getBounds();
        for (auto* parent = c.getParentComponent(); parent != nullptr && parent != &editor;
             parent = parent->getParentComponent())
            bounds += parent->getPosition();
        return bounds;
    }

    float meterOutLeft() const { return editor.outMeter.getLeft(); }

    void tick() const { editor.timerCallback(); }
    bool shortcut (const juce::KeyPress& key) const { return editor.handleShortcut (key); }
    bool canUndo() const { return editor.history.canUndo(); }
    bool canRedo() const { return editor.history.canRedo(); }
    void refreshControls() const { editor.refreshControls(); }

    OrvalisAudioProcessorEditor& editor;
};

// Editors are owned by their host; a test stands in for it.
struct EditorDeleter
{
    void operator() (OrvalisAudioProcessorEditor* editor) const
    {
        auto& open = openEditors();
        open.erase (std::remove (open.begin(), open.end(), editor), open.end());
        editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
};

using EditorPtr = std::unique_ptr<OrvalisAudioProcessorEditor, EditorDeleter>;

inline EditorPtr openEditor (OrvalisAudioProcessor& processor)
{
    EditorPtr editor (new OrvalisAudioProcessorEditor (processor));
    openEditors().push_back (editor.get());
    return editor;
}

inline void showParameterValues (OrvalisAudioProcessorEditor& editor) { EditorProbe (editor).refreshControls(); }

} // namespace orvalis
