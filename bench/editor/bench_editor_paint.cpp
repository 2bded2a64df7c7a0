// How long one full repaint of the plug-in window takes with the software
// renderer: the editor and all its children painted into an 860 x 568 image,
// in the state the snapshot tool shows (audio flowing, split view, tube lit).
// The window repaints every 33 ms tick; the mean time per frame is the
// benchmark's own time, and should stay well inside the tick (about 8 ms).

#include "WindowSnapshots.h"

#include <benchmark/benchmark.h>

namespace
{

void paintWholeWindow (benchmark::State& state, int scene)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    orvalis::snapshot::WindowRig rig;
    const auto& scenes = orvalis::snapshot::windowScenes();
    scenes[static_cast<size_t> (scene)].setUp (rig.getProcessor(), rig.getEditor());
    rig.run (60);

    auto& editor = rig.getEditor();
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (430, 284));
    }
    state.SetLabel (scenes[static_cast<size_t> (scene)].fileName);
}

} // namespace

BENCHMARK_CAPTURE (paintWholeWindow, defaultState, 0)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintWholeWindow, splitOff, 2)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintWholeWindow, highDriveOdd, 3)->Unit (benchmark::kMillisecond)->Iterations (100);

BENCHMARK_MAIN();
