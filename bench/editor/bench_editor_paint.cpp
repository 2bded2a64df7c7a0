// How long repainting the plug-in window takes with the software renderer,
// in the states the snapshot tool shows. Between two frames the test tone
// runs through the processor and the editor's timer ticks once (neither is
// timed), so every frame paints live content: caches meet a moving glow and
// a changing spectrum, as in a host.
//
// paintWholeWindow: the editor and all its children at 1x or 2x pixel scale.
// A full repaint should stay within 4 ms at 1x and 10 ms at 2x.
// paintStrip, paintTube: the analysis strip or the tube picture alone.
// drawTubeFrame: the tube drawn without its frame cache, the worst case.
// paintWindowLightMoving: the whole window when the tube's light on it has
// moved since the last frame, so its lit background is drawn anew (a host
// that repaints everything at such a moment).
// paintLightAndTube: a frame in which the light and the tube move together,
// painted as the window does: only the areas the editor and its children
// asked to have repainted since the last frame. The counters say in what
// share of the frames the light and the tube had moved.
// composeLight: the lit background alone composed for a new light.
// paintRegion: only one region of the window (the clip a repaint of that
// region gives), at 1x, to show what each part costs on its own.

#include "WindowSnapshots.h"
#include "processor/ParameterIDs.h"
#include "style/Palette.h"
#include "visualisations/SpectrumAndCurveDisplay.h"
#include "visualisations/TubeVisualComponent.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{

constexpr int warmUpTicks = 60;

std::string sceneLabel (int scene, float scale)
{
    const auto& scenes = orvalis::snapshot::windowScenes();
    return (juce::String (scenes[static_cast<size_t> (scene)].fileName) + " at " + juce::String (scale, 0) + "x")
        .toStdString();
}

template <typename ChildType> juce::Rectangle<int> childBounds (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (dynamic_cast<ChildType*> (child) != nullptr)
            return child->getBounds();
    return {};
}

enum class Region
{
    whole,
    spectrum, // the live spectrum panel, left part of the analysis strip
    curve,    // the transfer curve panel, right part of the strip
    tube,
    meters, // the input and output level meters at the bottom right
    lamp    // the glowing logo lamp at the top left
};

juce::Rectangle<int> regionBounds (orvalis::OrvalisAudioProcessorEditor& editor, Region region)
{
    const auto strip = childBounds<orvalis::SpectrumAndCurveDisplay> (editor);
    const int spectrumWidth = juce::jmin (strip.getWidth(), static_cast<int> (0.6 * (strip.getWidth() - 10)));
    switch (region)
    {
        case Region::whole: return editor.getLocalBounds();
        case Region::spectrum: return strip.withWidth (spectrumWidth);
        case Region::curve: return strip.withTrimmedLeft (spectrumWidth + 10);
        case Region::tube: return childBounds<orvalis::TubeVisualComponent> (editor);
        case Region::meters: return editor.getMeterArea();
        case Region::lamp: return editor.getLampArea();
    }
    return {};
}

// Between two frames: one tick of steady audio, or (lightMoving) the drive
// turned between two settings and three ticks, so the tube's light on the
// window has moved on before every frame.
void advance (orvalis::snapshot::WindowRig& rig, bool lightMoving, int frame)
{
    if (! lightMoving)
    {
        rig.run (1);
        return;
    }
    if (auto* drive = rig.getProcessor().parameters.getParameter (orvalis::ParameterIDs::drive))
        drive->setValueNotifyingHost (frame % 2 == 0 ? 0.2f : 0.8f);
    rig.run (3);
}

void paintFrames (benchmark::State& state, int scene, Region region, float scale, bool lightMoving = false)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    orvalis::snapshot::WindowRig rig;
    const auto& scenes = orvalis::snapshot::windowScenes();
    scenes[static_cast<size_t> (scene)].setUp (rig.getProcessor(), rig.getEditor());

    auto& editor = rig.getEditor();
    const auto area = regionBounds (editor, region);
    juce::Image frame (juce::Image::ARGB, juce::roundToInt (static_cast<float> (editor.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (editor.getHeight()) * scale), true);
    const auto paint = [&]
    {
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (area);
        editor.paintEntireComponent (g, true);
    };
    for (int tick = 0; tick < warmUpTicks; ++tick)
    {
        rig.run (1);
        paint();
    }
    int frames = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        advance (rig, lightMoving, frames++);
        state.ResumeTiming();

        paint();
        benchmark::DoNotOptimize (frame.getPixelAt (frame.getWidth() / 2, frame.getHeight() / 2));
    }
    state.SetLabel (sceneLabel (scene, scale) + (lightMoving ? ", light moving" : ""));
}

// One child of the window painted on its own, without the editor beneath.
template <typename ChildType> void paintChild (benchmark::State& state, int scene, float scale)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    orvalis::snapshot::WindowRig rig;
    const auto& scenes = orvalis::snapshot::windowScenes();
    scenes[static_cast<size_t> (scene)].setUp (rig.getProcessor(), rig.getEditor());

    juce::Component* child = nullptr;
    for (auto* c : rig.getEditor().getChildren())
        if (dynamic_cast<ChildType*> (c) != nullptr)
            child = c;
    if (child == nullptr)
    {
        state.SkipWithError ("child not found");
        return;
    }
    juce::Image frame (juce::Image::ARGB, juce::roundToInt (static_cast<float> (child->getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (child->getHeight()) * scale), true);
    const auto paint = [&]
    {
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
        child->paintEntireComponent (g, true);
    };
    for (int tick = 0; tick < warmUpTicks; ++tick)
    {
        rig.run (1);
        paint();
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.run (1);
        state.ResumeTiming();

        paint();
        benchmark::DoNotOptimize (frame.getPixelAt (frame.getWidth() / 2, frame.getHeight() / 2));
    }
    state.SetLabel (sceneLabel (scene, scale));
}

void paintStrip (benchmark::State& state, int scene, float scale)
{
    paintChild<orvalis::SpectrumAndCurveDisplay> (state, scene, scale);
}

void paintTube (benchmark::State& state, int scene, float scale)
{
    paintChild<orvalis::TubeVisualComponent> (state, scene, scale);
}

// The tube drawn afresh every frame: what a frame costs while the glow is
// still moving (after a knob turn) and no cached frame matches.
void drawTubeFrame (benchmark::State& state, int scene, float scale)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    orvalis::snapshot::WindowRig rig;
    const auto& scenes = orvalis::snapshot::windowScenes();
    scenes[static_cast<size_t> (scene)].setUp (rig.getProcessor(), rig.getEditor());
    rig.run (warmUpTicks);

    orvalis::TubeVisualComponent* tube = nullptr;
    for (auto* c : rig.getEditor().getChildren())
        if (auto* t = dynamic_cast<orvalis::TubeVisualComponent*> (c))
            tube = t;
    if (tube == nullptr)
    {
        state.SkipWithError ("tube not found");
        return;
    }
    juce::Image frame (juce::Image::ARGB, juce::roundToInt (static_cast<float> (tube->getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (tube->getHeight()) * scale), true);
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.run (1);
        state.ResumeTiming();

        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
        tube->drawFrame (g, tube->getGlowLevel(), tube->oddBalance);
        benchmark::DoNotOptimize (frame.getPixelAt (frame.getWidth() / 2, frame.getHeight() / 2));
    }
    state.SetLabel (sceneLabel (scene, scale));
}

// Stands in for the host's window and gathers every area the editor or one
// of its children asks to have repainted.
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (bounds);
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Rectangle<int> bounds;
    juce::RectangleList<int> areas;
};

void paintLightAndTube (benchmark::State& state, int scene, float scale)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    orvalis::snapshot::WindowRig rig;
    const auto& scenes = orvalis::snapshot::windowScenes();
    scenes[static_cast<size_t> (scene)].setUp (rig.getProcessor(), rig.getEditor());

    auto& editor = rig.getEditor();
    juce::Component window;
    window.setSize (editor.getWidth(), editor.getHeight());
    auto* recorder = new RepaintRecorder();
    recorder->bounds = window.getLocalBounds();
    window.setCachedComponentImage (recorder); // the window owns it from here
    window.addAndMakeVisible (editor);
    window.setVisible (true);

    orvalis::TubeVisualComponent* tube = nullptr;
    for (auto* c : editor.getChildren())
        if (auto* t = dynamic_cast<orvalis::TubeVisualComponent*> (c))
            tube = t;

    juce::Image frame (juce::Image::ARGB, juce::roundToInt (static_cast<float> (editor.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (editor.getHeight()) * scale), true);
    const auto paint = [&]
    {
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (recorder->areas);
        editor.paintEntireComponent (g, true);
        recorder->areas.clear();
    };
    for (int tick = 0; tick < warmUpTicks; ++tick)
    {
        rig.run (1);
        paint();
    }
    int frames = 0, lightFrames = 0, tubeFrames = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto lightBefore = editor.getLightArea();
        const bool tubeShown = tube != nullptr && ! tube->hasFrameChanged();
        advance (rig, true, frames++);
        // The light moved when the editor asked for its whole area; the tube when its frame is no longer the one shown.
        lightFrames += recorder->areas.containsRectangle (lightBefore.getUnion (editor.getLightArea())) ? 1 : 0;
        tubeFrames += tubeShown && tube->hasFrameChanged() ? 1 : 0;
        state.ResumeTiming();

        paint();
        benchmark::DoNotOptimize (frame.getPixelAt (frame.getWidth() / 2, frame.getHeight() / 2));
    }
    window.removeChildComponent (&editor);
    state.counters["lightMoved"] = static_cast<double> (lightFrames) / std::max (frames, 1);
    state.counters["tubeMoved"] = static_cast<double> (tubeFrames) / std::max (frames, 1);
    state.SetLabel (sceneLabel (scene, scale) + ", light and tube moving");
}

void paintWholeWindow (benchmark::State& state, int scene, float scale)
{
    paintFrames (state, scene, Region::whole, scale);
}

void paintWindowLightMoving (benchmark::State& state, int scene, float scale)
{
    paintFrames (state, scene, Region::whole, scale, true);
}

// The window's background composed for a new light, on its own: what a
// moving light adds to a frame.
void composeLight (benchmark::State& state, float scale)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    orvalis::snapshot::WindowRig rig;
    auto& editor = rig.getEditor();
    orvalis::LitBackground background;
    background.prepare (editor.getBackgroundLayout(), juce::AffineTransform::scale (scale),
                        juce::roundToInt (static_cast<float> (editor.getWidth()) * scale),
                        juce::roundToInt (static_cast<float> (editor.getHeight()) * scale));
    const auto glow = juce::Colour (orvalis::palette::glowColour (0.2f));
    int frames = 0;
    for (auto _ : state)
    {
        auto image = background.compose (frames++ % 2 == 0 ? 0.55f : 0.6f, glow);
        benchmark::DoNotOptimize (image.getPixelAt (image.getWidth() / 4, image.getHeight() / 2));
    }
}

void paintRegion (benchmark::State& state, int scene, Region region) { paintFrames (state, scene, region, 1.0f); }

} // namespace

BENCHMARK_CAPTURE (paintWholeWindow, defaultState1x, 0, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintWholeWindow, powerOff1x, 1, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintWholeWindow, splitOff1x, 2, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintWholeWindow, highDriveOdd1x, 3, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintWholeWindow, defaultState2x, 0, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (50);
BENCHMARK_CAPTURE (paintWholeWindow, powerOff2x, 1, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (50);
BENCHMARK_CAPTURE (paintWholeWindow, splitOff2x, 2, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (50);
BENCHMARK_CAPTURE (paintWholeWindow, highDriveOdd2x, 3, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (50);

BENCHMARK_CAPTURE (paintWindowLightMoving, defaultState1x, 0, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK_CAPTURE (paintWindowLightMoving, highDriveOdd1x, 3, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK_CAPTURE (paintWindowLightMoving, defaultState2x, 0, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (30);
BENCHMARK_CAPTURE (paintWindowLightMoving, highDriveOdd2x, 3, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (30);

BENCHMARK_CAPTURE (paintLightAndTube, defaultState1x, 0, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK_CAPTURE (paintLightAndTube, highDriveOdd1x, 3, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK_CAPTURE (paintLightAndTube, defaultState2x, 0, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (30);
BENCHMARK_CAPTURE (paintLightAndTube, highDriveOdd2x, 3, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (30);

BENCHMARK_CAPTURE (composeLight, at1x, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (composeLight, at2x, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (50);

BENCHMARK_CAPTURE (paintRegion, spectrumSplit, 0, Region::spectrum)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintRegion, spectrumNormal, 2, Region::spectrum)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintRegion, curve, 0, Region::curve)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintRegion, tube, 0, Region::tube)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintRegion, tubeHighDrive, 3, Region::tube)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintRegion, meters, 0, Region::meters)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintRegion, lamp, 0, Region::lamp)->Unit (benchmark::kMillisecond)->Iterations (100);

BENCHMARK_CAPTURE (paintStrip, split1x, 0, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintStrip, normal1x, 2, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintStrip, split2x, 0, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (50);
BENCHMARK_CAPTURE (paintStrip, normal2x, 2, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (50);
BENCHMARK_CAPTURE (paintTube, default1x, 0, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintTube, highDrive1x, 3, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (100);
BENCHMARK_CAPTURE (paintTube, default2x, 0, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (50);
BENCHMARK_CAPTURE (paintTube, highDrive2x, 3, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (50);
BENCHMARK_CAPTURE (drawTubeFrame, highDrive1x, 3, 1.0f)->Unit (benchmark::kMillisecond)->Iterations (50);
BENCHMARK_CAPTURE (drawTubeFrame, highDrive2x, 3, 2.0f)->Unit (benchmark::kMillisecond)->Iterations (30);

BENCHMARK_MAIN();
