#pragma once

#include "TubeLookAndFeel.h"
#include "processor/OrvalisAudioProcessor.h"
#include "visualisations/SpectrumAndCurveDisplay.h"
#include "visualisations/TubeVisualComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace orvalis
{

// The plug-in window: a fixed 860 x 568 panel with the header switches and
// preset box, the analysis strip, the tube, the harmonic order mixer and the
// amplifier stage. Every control is bound to its parameter; a 33 ms timer
// polls the processor and drives the read-outs, meters and animation.
class OrvalisAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                          public juce::Timer
{
public:
    static constexpr int windowWidth = 860;
    static constexpr int windowHeight = 568;
    static constexpr int tickMilliseconds = 33;

    explicit OrvalisAudioProcessorEditor (OrvalisAudioProcessor& owner);
    ~OrvalisAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Sets the four harmonic amounts through the host, one gesture each.
    void setHarmonicMix (float h2, float h3, float h4, float h5);

private:
    friend struct EditorProbe;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void showPreset (int index);
    void setTubeIndex (int index);
    void presetChosen();
    void tubeClicked();
    void updateReadouts (const EngineParameters& p);

    void drawBackground (juce::Graphics& g);
    void drawLogo (juce::Graphics& g, juce::Rectangle<float> area) const;
    void drawMeter (juce::Graphics& g, juce::Rectangle<float> area, float left, float right, const juce::String& caption) const;

    OrvalisAudioProcessor& audioProcessor;
    TubeLookAndFeel tubeLookAndFeel;

    juce::ComboBox presetBox;
    juce::ToggleButton powerButton { "POWER" };
    juce::ToggleButton oversampleButton { "4x OS" };
    juce::ToggleButton tubeEqButton { "Tube EQ" };
    juce::ToggleButton autoGainButton { "Auto-Gain" };

    SpectrumAndCurveDisplay display;
    TubeVisualComponent tubeVisual;
    int lastPresetIndex = -1;

    juce::ToggleButton antiImdButton { "Anti-IMD" };
    std::array<juce::Slider, 4> harmonicSliders;
    std::array<juce::Label, 8> harmonicLabels; // per order: caption, then value
    juce::TextButton evenOnlyButton { "Even Only" };
    juce::TextButton oddOnlyButton { "Odd Only" };
    juce::TextButton balancedButton { "Balanced" };
    juce::TextButton clearButton { "Clear" };

    std::array<juce::Slider, 4> ampKnobs; // drive, warmth, mix, output
    std::array<juce::Label, 8> ampLabels; // per knob: caption, then value

    // Declared after every control so they are released before the controls they bind.
    std::array<std::unique_ptr<SliderAttachment>, 8> sliderAttachments;
    std::array<std::unique_ptr<ButtonAttachment>, 5> buttonAttachments;

    float meterInLeft = 0.0f;
    float meterInRight = 0.0f;
    float meterOutLeft = 0.0f;
    float meterOutRight = 0.0f;
    float lampLevel = 0.35f;

    juce::Rectangle<int> logoArea, mixerPanelArea, ampPanelArea, inMeterArea, outMeterArea;

    // The window's vertical gradient never changes, so it is rendered once per
    // size and pixel scale and then copied: a third of the cost of a repaint.
    juce::Image backgroundCache;
    float backgroundCacheScale = 0.0f;

    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvalisAudioProcessorEditor)
};

} // namespace orvalis
