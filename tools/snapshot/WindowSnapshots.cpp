/*
 * Photographs the plug-in window with audio running, once for each pair of scene and variant. For
 * each picture writeWindowSnapshots builds a WindowRig, sizes its editor, lets the scene change
 * parameters or view, and has run feed a test tone and tick the editor before the image is taken.
 * A picture that fails is left out of the returned list and the rest go on, so the caller can
 * compare the count with scenes times variants.
 */
#include "WindowSnapshots.h"

#include "processor/ParameterGesture.h"
#include "processor/ParameterIDs.h"
#include "visualisations/SpectrumAndCurveDisplay.h"

#include <cmath>

namespace orvalis::snapshot
{

namespace
{
// A low tone with a quieter upper partial, loud enough to light the meters.
constexpr double toneHz = 220.0;
constexpr double partialHz = 1870.0;
// The two peaks add up to at most 0.53, so the input stays below full scale.
constexpr float toneLevel = 0.45f;
constexpr float partialLevel = 0.08f;

void setParameter (OrvalisAudioProcessor& processor, const char* id, float plainValue)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        changeParameterInGesture (*parameter, plainValue);
}

SpectrumAndCurveDisplay* findDisplay (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* display = dynamic_cast<SpectrumAndCurveDisplay*> (child))
            return display;
    return nullptr;
}
} // namespace

const std::vector<Scene>& windowScenes()
{
    static const std::vector<Scene> scenes {
        { "window-default.png", "default state, split view",
          [] (OrvalisAudioProcessor&, OrvalisAudioProcessorEditor&) {} },
        { "window-power-off.png", "power switched off",
          [] (OrvalisAudioProcessor& p, OrvalisAudioProcessorEditor&)
          { setParameter (p, ParameterIDs::power, 0.0f); } },
        { "window-split-off.png", "normal spectrum view with harmonic meters",
          [] (OrvalisAudioProcessor&, OrvalisAudioProcessorEditor& e)
          {
        if (auto* display = findDisplay (e))
            display->setSplitView (false);
         } },
        { "window-high-drive-odd.png", "6L6GC preset pushed to high drive with added 5th",
          [] (OrvalisAudioProcessor& p, OrvalisAudioProcessorEditor&)
          {
        // The preset goes first, so that drive and the fifth are set on top of it.
        p.applyPreset (5);
        setParameter (p, ParameterIDs::drive, 0.9f);
        setParameter (p, ParameterIDs::h5, 0.5f);
         } },
        };
    return scenes;
}

WindowRig::WindowRig()
{
    processor.prepareToPlay (sampleRate, blockSize);
    editor = std::make_unique<OrvalisAudioProcessorEditor> (processor);
    // At the layout's own size whatever size this user last chose, so every run paints the same window.
    editor->setSize (OrvalisAudioProcessorEditor::windowWidth, OrvalisAudioProcessorEditor::windowHeight);
}

WindowRig::~WindowRig()
{
    // The processor is told first that its editor is going, and the editor is destroyed while the
    // processor it refers to still exists.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    processor.releaseResources();
}

void WindowRig::run (int ticks)
{
    // Three blocks of 512 at 48 kHz are 32 ms, about one timer period.
    juce::MidiBuffer midi;
    // Steps are radians per sample; phase counts samples and carries on between calls, so the
    // tones have no jump at a block's edge.
    const double toneStep = juce::MathConstants<double>::twoPi * toneHz / sampleRate;
    const double partialStep = juce::MathConstants<double>::twoPi * partialHz / sampleRate;
    for (int t = 0; t < ticks; ++t)
    {
        for (int b = 0; b < 3; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const double s = toneLevel * std::sin (phase * toneStep)
                                 + partialLevel * std::sin (phase * partialStep);
                phase += 1.0;
                buffer.setSample (0, i, static_cast<float> (s));
                buffer.setSample (1, i, static_cast<float> (s));
            }
            processor.processBlock (buffer, midi);
        }
        // Called by hand, so the drawing keeps step with the audio and not with the clock: 90
        // ticks are 2.88 s of sound.
        editor->timerCallback();
    }
}

juce::Image WindowRig::snapshot (float pixelScale)
{
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, pixelScale);
}

const std::vector<Variant>& snapshotVariants()
{
    // Window size lays the editor out anew, pixel scale only adds pixels: "-2x" paints the 860 x
    // 568 layout at 1720 x 1136, "-150pct" lays it out at 1290 x 852.
    static const std::vector<Variant> variants {
        { "", 1.0f, 1.0f },
        { "-2x", 1.0f, 2.0f },
        { "-70pct", 0.7f, 1.0f },
        { "-150pct", 1.5f, 1.0f },
    };
    return variants;
}

juce::Array<juce::File> writeWindowSnapshots (const juce::File& folder, int ticksPerScene)
{
    constexpr int windowWidth = 860, windowHeight = 568;
    juce::Array<juce::File> written;
    for (const auto& scene : windowScenes())
    {
        for (const auto& variant : snapshotVariants())
        {
            // A new rig per picture keeps one scene's settings and meter levels out of the next.
            WindowRig rig;
            // A host resizes the window with the layout's aspect kept.
            rig.getEditor().setSize (juce::roundToInt (windowWidth * variant.windowSize),
                                     juce::roundToInt (windowHeight * variant.windowSize));
            scene.setUp (rig.getProcessor(), rig.getEditor());
            rig.run (ticksPerScene);

            // The suffix goes in before the extension: "window-default.png" with "-70pct" becomes
            // "window-default-70pct.png".
            const auto file = folder.getChildFile (juce::File::createLegalFileName (scene.fileName))
                                  .withFileExtension ("")
                                  .getFullPathName()
                              + variant.suffix + ".png";
            const juce::File out (file);
            out.deleteFile();
            juce::FileOutputStream stream (out);
            juce::PNGImageFormat png;
            if (stream.openedOk() && png.writeImageToStream (rig.snapshot (variant.pixelScale), stream))
                written.add (out);
        }
    }
    return written;
}

} // namespace orvalis::snapshot
