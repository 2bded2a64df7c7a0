#pragma once

#include "ControlMenu.h"
#include "ControlTooltips.h"
#include "EditButtons.h"
#include "EditHistory.h"
#include "KeyboardEntry.h"
#include "LabelledControls.h"
#include "LevelMeter.h"
#include "LitBackground.h"
#include "PresetBox.h"
#include "UserPresetMenu.h"
#include "WindowSize.h"
#include "processor/EditorConnection.h"
#include "processor/ParameterIDs.h"
#include "style/Palette.h"
#include "style/StrokeCache.h"
#include "style/TubeLookAndFeel.h"
#include "visualisations/SpectrumAndCurveDisplay.h"
#include "visualisations/TubeVisualComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace orvalis
{

// The plug-in window: one 860 x 568 layout with the header switches and
// preset box, the analysis strip, the tube, the harmonic order mixer and the
// amplifier stage, drawn through a single scale at any size from 70 % to
// 200 %. Every control is bound to its parameter; a 33 ms timer polls the
// parameters and the processor (nothing the audio thread does calls into the
// window), drives the read-outs, meters and animation, and repaints only
// what changed.
class OrvalisAudioProcessorEditor final : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    static constexpr int windowWidth = windowSize::layoutWidth;
    static constexpr int windowHeight = windowSize::layoutHeight;
    static constexpr int tickMilliseconds = 33;
    // With nothing moving for quietTicksBeforeIdle ticks the window looks
    // only this often, until something moves or the pointer is in it.
    static constexpr int idleTickMilliseconds = 250;
    static constexpr int quietTicksBeforeIdle = 30;

    explicit OrvalisAudioProcessorEditor (EditorConnection& connection);
    ~OrvalisAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Sets the four harmonic amounts through the host, one gesture each.
    void setHarmonicMix (float h2, float h3, float h4, float h5);

    // The factor from the layout's 860 x 568 coordinates to the window's.
    float getLayoutScale() const noexcept;

    // Where the two level meters and the logo's lamp are drawn, in the window's coordinates.
    juce::Rectangle<int> getMeterArea() const;
    juce::Rectangle<int> getLampArea() const;

    // Where the lit background's parts are, in the layout's coordinates.
    LitBackground::Layout getBackgroundLayout() const;

    // What the window's light shown now changes, in the window's coordinates:
    // a new light repaints the union of its area and the old one's.
    juce::Rectangle<int> getLightArea() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // The tooltip window, only while the pointer is over the window: all it
    // does is poll the pointer, and outside there is nothing to show.
    ControlTooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

    // Whether the tick runs at its idle rate now.
    bool isIdle() const noexcept { return getTimerInterval() == idleTickMilliseconds; }

    // The window's edits, each one step of the instance's history.
    void undo();
    void redo();
    // Shows the other compare slot's settings.
    void switchCompareSlot();
    // Copies the settings shown into the other compare slot.
    void copyCompareSlot();
    // Chooses the preset before (-1) or after (+1) the one shown.
    void stepPreset (int step);

private:
    friend struct EditorProbe;

    void showPreset (int index);
    bool presetIsModified() const;
    // The box id of the preset shown: a user preset's, or the factory preset's.
    int shownPresetId() const;
    void showLoadedPreset();
    void showEditState();
    // Shows what an undone or redone step (or a compare switch) put back.
    void showHistoryMove();
    bool handleShortcut (const juce::KeyPress& key);
    void setTubeIndex (int index);
    void presetChosen();
    void tubeClicked();
    void updateReadouts (const EngineParameters& p);
    std::array<LabelledKnob*, 4> ampKnobs() noexcept;
    void place (juce::Component& child, juce::Rectangle<int> layoutBounds);
    juce::Rectangle<int> toWindowArea (juce::Rectangle<int> layoutArea) const;
    void repaintLayoutArea (juce::Rectangle<int> layoutArea);
    void repaintWhatChanged();
    // Shows on every control the value its parameter holds now; returns whether any moved.
    bool refreshControls();
    // Back to the full tick rate after being idle.
    void wake();
    void showTooltips();

    // What the window light is drawn from: the tube's steady glow in steps
    // finer than one alpha step of the brightest glow, and its colour.
    struct Light
    {
        int glowStep = -1;
        juce::uint32 colour = 0;
        float level() const noexcept;
        bool operator== (const Light& other) const noexcept
        {
            return glowStep == other.glowStep && colour == other.colour;
        }
        bool operator!= (const Light& other) const noexcept { return ! operator== (other); }
    };
    Light currentLight() const;
    juce::Rectangle<float> lightLayoutArea (const Light& light) const;

    // The colour bytes the logo's lamp is drawn with; equal keys draw identical logos.
    static juce::uint32 lampKey (float lamp) noexcept;

    // The texts, rules and panel outlines drawn over the lit background.
    void paintLitDetails (juce::Graphics& g, const Light& light) const;
    void drawLogo (juce::Graphics& g, juce::Rectangle<float> area) const;

    EditorConnection& connection;
    EditHistory history { connection };
    TubeLookAndFeel tubeLookAndFeel;

    PresetBox presetBox;
    UserPresetMenu presetMenu { presetBox, connection, history };
    HeaderButton previousPresetButton { "Previous preset", HeaderButton::Symbol::previous };
    HeaderButton nextPresetButton { "Next preset", HeaderButton::Symbol::next };
    EditButtons editButtons;
    ControlSwitch powerButton { "POWER" };
    ControlSwitch oversampleButton { "4x OS" };
    ControlSwitch tubeEqButton { "Tube EQ" };
    ControlSwitch autoGainButton { "Auto-Gain" };

    SpectrumAndCurveDisplay display;
    TubeVisualComponent tubeVisual;
    int lastPresetIndex = -1;

    ControlSwitch antiImdButton { "Anti-IMD" };
    std::array<LabelledFader, 4> harmonicFaders { {
        { ParameterIDs::h2, "2ND  EVEN", palette::evenAmber },
        { ParameterIDs::h3, "3RD  ODD", palette::oddOrange },
        { ParameterIDs::h4, "4TH  EVEN", palette::evenAmber },
        { ParameterIDs::h5, "5TH  ODD", palette::oddOrange },
    } };
    juce::TextButton evenOnlyButton { "Even Only" };
    juce::TextButton oddOnlyButton { "Odd Only" };
    juce::TextButton balancedButton { "Balanced" };
    juce::TextButton clearButton { "Clear" };

    LabelledKnob driveKnob { ParameterIDs::drive, "DRIVE", palette::oddOrange };
    LabelledKnob warmthKnob { ParameterIDs::warmth, "WARMTH", palette::evenAmber };
    LabelledKnob mixKnob { ParameterIDs::mix, "MIX", palette::evenAmber };
    LabelledKnob outputKnob { ParameterIDs::outputGain, "OUTPUT", palette::textBright };

    // Declared after every button so they are released before the buttons they bind.
    std::vector<std::unique_ptr<ButtonBinding>> switchBindings;

    LevelMeter inMeter { "IN" };
    LevelMeter outMeter { "OUT" };
    float lampLevel = 0.35f;

    juce::Rectangle<int> logoArea, mixerPanelArea, ampPanelArea, inMeterArea, outMeterArea;

    juce::AffineTransform layoutTransform;
    WindowSizeStore sizeStore;
    OnScreenConstrainer onScreenConstrainer { *this };
    bool constructed = false;

    // Everything painted below the logo and the meters (background, the tube's
    // light, the header, both panels) changes only with the light shown: the
    // background is composed for each new light, the details drawn over it,
    // and the result copied until the light moves again.
    LitBackground litBackground;
    juce::Image litLayer;
    Light litLayerLight;
    // The panel and lamp outlines drawn over it, stroked once for every light.
    mutable StrokeCache litOutlines;

    // What the window showed after the last tick, to repaint only what moved.
    static constexpr int lightTicks = 3;
    int ticksSinceLightMoved = lightTicks;
    Light shownLight;
    juce::uint32 shownLamp = 0;
    int quietTicks = 0;
    // What moved since the last tick, gathered while it runs.
    bool somethingMoved = false;

    std::unique_ptr<ControlTooltipWindow> tooltipWindow;
    KeyboardEntry keyboardEntry { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvalisAudioProcessorEditor)
};

} // namespace orvalis
