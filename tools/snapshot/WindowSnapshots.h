#pragma once

#include "editor/OrvalisAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace orvalis::snapshot
{

// One state of the window worth looking at: how to get there from a freshly
// opened editor on a default processor.
struct Scene
{
    const char* fileName;
    const char* description;
    std::function<void (OrvalisAudioProcessor&, OrvalisAudioProcessorEditor&)> setUp;
};

const std::vector<Scene>& windowScenes();

// A processor and its editor (at the layout's own size) with audio flowing: a test tone runs through the
// processor in 33 ms chunks, each followed by one tick of the editor's timer.
class WindowRig
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    WindowRig();
    ~WindowRig();

    OrvalisAudioProcessor& getProcessor() { return processor; }
    OrvalisAudioProcessorEditor& getEditor() { return *editor; }

    void run (int ticks);

    // The window as it is on screen, at a pixel scale (2 for a high-density display).
    juce::Image snapshot (float pixelScale = 1.0f);

private:
    OrvalisAudioProcessor processor;
    std::unique_ptr<OrvalisAudioProcessorEditor> editor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    double phase = 0.0;

    JUCE_DECLARE_NON_COPYABLE (WindowRig)
};

// How each scene is written: at the window's own size or resized by the
// host to a share of it, at one or two physical pixels per pixel.
struct Variant
{
    const char* suffix; // appended to the scene's file name
    float windowSize;   // fraction of the window's own 860 x 568
    float pixelScale;
};

const std::vector<Variant>& snapshotVariants();

// Renders every scene in every variant into the folder; returns the files written.
juce::Array<juce::File> writeWindowSnapshots (const juce::File& folder, int ticksPerScene);

} // namespace orvalis::snapshot
