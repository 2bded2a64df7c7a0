#pragma once

#include "../../processor/EditorConnection.h"
#include "../Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace orvalis::lv2
{

// The window's connection to a plug-in it reaches only through the host's
// ports: parameters of the processor's layout holding what the control ports
// say, the levels, analysis frames, program and sample rate the plug-in sends
// on its notify port, and the program the window chooses sent back on the
// choice port. The host's UI thread only.
class PortAtomConnection final : public EditorConnection
{
public:
    // Hands a chosen program to the host for the choice port.
    using ProgramSender = std::function<void (std::int32_t program)>;

    PortAtomConnection (const LV2_URID_Map& map, ProgramSender sendProgram);
    ~PortAtomConnection() override;

    // What the host's control port of a parameter holds, in port units.
    void takePortValue (int index, float portValue);
    // What the parameter holds now, in port units.
    float portValueOf (int index) const;
    // The parameter's row in the table for its index in the processor, or -1.
    int rowOfProcessorIndex (int processorIndex) const noexcept;

    // One atom the plug-in sent on notify.
    void takeNotification (const LV2_Atom& atom);

    juce::AudioProcessor& getEditedProcessor() override;
    juce::RangedAudioParameter* findParameter (const juce::String& id) override;
    EngineParameters getParameterSnapshot() const override;
    LevelReadings getLevels() override;
    int popAnalysisFrames (AnalysisFrame* destination, int maxFrames) override;
    double getAnalysisSampleRate() const override { return sampleRate; }
    int getChosenPreset() const override { return chosenPreset; }
    void applyPreset (int index) override;
    void markChosenPreset (int index) override;
    EditorMemory& getEditorMemory() override { return memory; }

private:
    class ParameterHolder;
    std::unique_ptr<ParameterHolder> holder;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};

    const LV2_URID statusType, analysisType;
    const ProgramSender sendProgram;

    // The levels of the latest status, and the highest of every status since
    // the window's last read: the plug-in sends a status every block, with the
    // peaks since its previous one, and the window ticks once in several.
    LevelReadings latestLevels, highestLevels;
    double sampleRate = 48000.0;
    int chosenPreset = 0;
    // A program the window sent, until the plug-in tells it back: the
    // statuses of blocks run before the choice arrived are not taken.
    int sentPreset = -1;
    juce::uint32 sentAtMilliseconds = 0;

    // The frames not yet drawn; the oldest go when the window falls behind.
    std::vector<AnalysisFrame> analysis;
    size_t analysisStart = 0, analysisCount = 0;

    EditorMemory memory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PortAtomConnection)
};

} // namespace orvalis::lv2
