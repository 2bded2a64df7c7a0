#pragma once

#include "../engine/AnalysisFrame.h"
#include "../engine/EngineParameters.h"
#include "EditorMemory.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvalis
{

// The peak levels at the plug-in's input and output, per side, since the
// previous reading.
struct LevelReadings
{
    float inputLeft = 0.0f, inputRight = 0.0f;
    float outputLeft = 0.0f, outputRight = 0.0f;
};

// Everything the window needs from the sound it shows, and nothing more: the
// parameters, the levels, the analysis stream, the chosen preset and the
// sample rate. The processor provides it in-process; a window in a process of
// its own provides it from what the plug-in sends it, with parameter objects
// of the same layout that forward their values and gestures.
// Message thread only, apart from what the processor's side documents.
class EditorConnection
{
public:
    virtual ~EditorConnection() = default;

    // What the window is the editor of, for the framework's editor base and the host's context.
    virtual juce::AudioProcessor& getEditedProcessor() = 0;

    // The parameter of an ID, or null when the layout has none of that ID.
    virtual juce::RangedAudioParameter* findParameter (const juce::String& id) = 0;

    // Every parameter's plain value now.
    virtual EngineParameters getParameterSnapshot() const = 0;

    // The highest peaks since the previous call, which starts them over: a
    // short peak between two ticks still reaches the meters and clip lights.
    // With nothing new since, the latest peaks again. There is one caller,
    // which a second would take peaks from: the window's tick, or in an LV2
    // instance (whose window runs apart) the notifications it sends.
    virtual LevelReadings getLevels() = 0;

    // Takes up to maxFrames of the analysis stream; never blocks.
    virtual int popAnalysisFrames (AnalysisFrame* destination, int maxFrames) = 0;

    // The sample rate the analysis stream runs at.
    virtual double getAnalysisSampleRate() const = 0;

    // The factory preset the values were last chosen from.
    virtual int getChosenPreset() const = 0;
    // Applies a factory preset as a user's edit would; an index outside the table is ignored.
    virtual void applyPreset (int index) = 0;
    // Marks which preset the current values come from without changing any
    // value (an undone preset choice, a preset file that names its program).
    virtual void markChosenPreset (int index) = 0;

    // What the window keeps while the instance lives (edit history, compare slots).
    virtual EditorMemory& getEditorMemory() = 0;
};

// The product's window over a connection (defined beside the editor).
juce::AudioProcessorEditor* createEditorFor (EditorConnection& connection);

} // namespace orvalis
