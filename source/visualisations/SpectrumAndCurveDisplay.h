#pragma once

#include "processor/OrvalisAudioProcessor.h"
#include "visualisations/HarmonicEstimate.h"
#include "visualisations/LayerCache.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace orvalis
{

// The analysis strip: the live output spectrum (normal or split into the
// fundamental and the 2nd..5th order components) with its THD badge on the
// left, the static transfer curve of the current settings on the right.
class SpectrumAndCurveDisplay : public juce::Component, public juce::TooltipClient
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2;
    static constexpr int numSlots = 6; // output, fundamental, 2nd..5th order
    static constexpr float floorDb = -90.0f;

    explicit SpectrumAndCurveDisplay (OrvalisAudioProcessor& processorToShow);
    ~SpectrumAndCurveDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Once per editor tick: drains the analysis stream, analyses the view
    // shown (or lets every spectrum sink while no audio flows) and repaints
    // the panels whose content changed. Returns whether it asked for any
    // repaint, so a caller can skip its own when nothing here moved.
    bool updateAnalysis();

    bool isSplitView() const;
    void setSplitView (bool split);

    // Smoothed level in dB of one bin of one ring slot.
    float spectrumLevel (int slot, int bin) const;

    // The THD badge's colour: grey while bypassed; red above 14 %, orange above 8 %, else amber.
    static std::uint32_t thdBadgeColour (const EngineParameters& p, const HarmonicLevels& levels);
    // The transfer curve's colour: amber moving to orange with the odd share of the four amounts.
    static std::uint32_t transferCurveColour (const EngineParameters& p);

    // The spectrum panel and the curve panel, in the component's coordinates.
    juce::Rectangle<float> getSpectrumPanelBounds() const;
    juce::Rectangle<float> getCurvePanelBounds() const;

    // Where the spectrum's axis labels are drawn: the level labels' column
    // left of the plot and the frequency labels' band below it.
    std::array<juce::Rectangle<float>, 2> getAxisLabelAreas() const;

    // The THD badge, in the component's coordinates.
    juce::Rectangle<float> getThdBadgeBounds() const;

    // The badge's figure is worked out from the settings, so its tooltip says
    // so: a user reading a red 10 % with no audio playing should not take it
    // for a measurement.
    static constexpr const char* thdBadgeTooltip =
        "Estimated distortion (THD, in %): what the current settings give a steady sine tone. "
        "Worked out from the settings, not measured from the audio playing.";

    // The tooltip for a point of the component: the badge's, elsewhere none.
    juce::String getTooltipAt (juce::Point<float> position) const;
    juce::String getTooltip() override;

    // The parts of the two panels every paint covers with opaque pixels.
    std::array<juce::Rectangle<float>, 2> getOpaqueAreas() const;

private:
    // Drains the stream and updates the spectra; returns whether they moved.
    bool readAndAnalyse();
    void discardWaitingFrames();
    // Analyses one ring slot into its spectrum; returns whether any level moved.
    bool analyseSlot (int slot);

    // Keys of what the two panels show apart from the live spectra; a panel
    // whose key is unchanged and whose spectra did not move needs no repaint.
    std::uint64_t spectrumPanelKey (const EngineParameters& p) const;
    static std::uint64_t curvePanelKey (const EngineParameters& p);

    void drawSpectrumBackdrop (juce::Graphics& g, juce::Rectangle<float> panel) const;
    void drawCurvePanel (juce::Graphics& g, juce::Rectangle<float> panel, const EngineParameters& p) const;

    void drawPanelFrame (juce::Graphics& g, juce::Rectangle<float> panel, const juce::String& title) const;
    void paintSpectrumPanel (juce::Graphics& g, juce::Rectangle<float> panel);
    void paintCurvePanel (juce::Graphics& g, juce::Rectangle<float> panel);

    // Builds the trace of one spectrum on a log-frequency axis across the plot
    // (and its closed fill when asked); returns the highest level met. The
    // line leaves out the stretches that lie on the floor, where it would
    // only draw over the plot's bottom edge.
    static float traceSpectrum (const std::array<float, numBins>& spectrum, juce::Rectangle<float> plot,
                                double binWidthHz, juce::Path& line, juce::Path* fill);

    OrvalisAudioProcessor& processor;
    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { static_cast<size_t> (fftSize),
                                                 juce::dsp::WindowingFunction<float>::hann, true };
    juce::ToggleButton splitButton { "Split" };
    std::array<std::array<float, fftSize>, numSlots> rings {};
    int ringWritePos = 0;
    std::array<float, 2 * fftSize> fftBuffer {};
    std::array<std::array<float, numBins>, numSlots> spectra {};

    // Frame and grid of the spectrum panel, and the whole curve panel.
    LayerCache spectrumBackdrop;
    LayerCache curvePanel;
    std::uint64_t paintedSpectrumKey = 0;
    std::uint64_t paintedCurveKey = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAndCurveDisplay)
};

} // namespace orvalis
