/*
 * Keeps the window's own copy of the plug-in's parameters, levels, program and analysis frames,
 * fed by port values and notification atoms. Port values are clamped, scaled to plain units and
 * set on the parameters of a silent processor, and read back from them the other way round.
 * Notifications fill the level readings and a ring of frames, which stay here until they are read.
 * A program choice goes out through the sender, and statuses naming another program are held back
 * for a while. These methods take no lock around the shared levels, ring and choice, so their
 * calls must not overlap.
 */
#include "PortAtomConnection.h"
#include "../../processor/OrvalisAudioProcessor.h"
#include "../../processor/ParameterGesture.h"
#include "../../processor/TubePresets.h"
#include "../Lv2Notifications.h"

#include <algorithm>
#include <cstring>

namespace orvalis::lv2
{

namespace
{
// As many frames as the processor's own stream holds.
constexpr size_t analysisCapacity = OrvalisAudioProcessor::analysisFifoCapacity;

// A sent program the plug-in never tells back (a host that connects no
// choice port) stops holding back its statuses after this long.
constexpr juce::uint32 sentProgramPatienceMilliseconds = 1000;

const juce::String pluginUri { ORVALIS_LV2_URI };

// The highest is taken per channel, so the result can mix channels of both readings.
LevelReadings highestOf (const LevelReadings& a, const LevelReadings& b) noexcept
{
    return { std::max (a.inputLeft, b.inputLeft), std::max (a.inputRight, b.inputRight),
             std::max (a.outputLeft, b.outputLeft), std::max (a.outputRight, b.outputRight) };
}
} // namespace

// The framework's editor is the editor of a processor: this one holds the
// parameters of the product's layout and runs no audio, which the plug-in
// does in its own module.
class PortAtomConnection::ParameterHolder final : public juce::AudioProcessor
{
public:
    // No buses, as no audio passes. The tree has no undo manager and registers its parameters with
    // this processor, whose own indices they then carry.
    ParameterHolder()
        : juce::AudioProcessor (BusesProperties()),
          tree (*this, nullptr, juce::Identifier ("OrvalisState"), OrvalisAudioProcessor::createParameterLayout())
    {
    }

    const juce::String getName() const override { return JucePlugin_Name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterHolder)
};

// The URIs are mapped once here, so that each notification needs only integer comparisons. The
// ring gets its full size now, since its wrapping relies on analysis.size() being the capacity. A
// table ID the layout lacks leaves a null parameter, which the methods below check for.
PortAtomConnection::PortAtomConnection (const LV2_URID_Map& map, ProgramSender sender)
    : holder (std::make_unique<ParameterHolder>()),
      statusType (map.map (map.handle, (pluginUri + statusSuffix).toRawUTF8())),
      analysisType (map.map (map.handle, (pluginUri + analysisSuffix).toRawUTF8())), sendProgram (std::move (sender)),
      analysis (analysisCapacity)
{
    for (int i = 0; i < numParameters; ++i)
        parameters[(size_t)i] = holder->tree.getParameter (parameterTable[i].id);
}

// Defined here because destroying the holder needs the complete ParameterHolder type.
PortAtomConnection::~PortAtomConnection() = default;

juce::AudioProcessor& PortAtomConnection::getEditedProcessor() { return *holder; }

juce::RangedAudioParameter* PortAtomConnection::findParameter (const juce::String& id)
{
    return holder->tree.getParameter (id);
}

// Maps a processor's parameter index to the row in parameterTable, or -1 when no row has it.
int PortAtomConnection::rowOfProcessorIndex (int processorIndex) const noexcept
{
    for (int i = 0; i < numParameters; ++i)
        if (parameters[(size_t)i] != nullptr && parameters[(size_t)i]->getParameterIndex() == processorIndex)
            return i;
    return -1;
}

// A percentage port at 38 becomes 0.38 plain, then the parameter's 0 to 1 value. NaN leaves the
// parameter as it was. The index is not checked and must be a row of parameterTable.
void PortAtomConnection::takePortValue (int index, float port)
{
    float clamped = 0.0f;
    auto* parameter = parameters[(size_t)index];
    if (parameter == nullptr || ! clampedPortValue (parameterTable[index], port, clamped))
        return;
    // This notifies the parameter's listeners too, so a listener that writes to ports must tell
    // these changes from the user's.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValueOfPort (parameterTable[index], clamped)));
}

float PortAtomConnection::portValueOf (int index) const
{
    const auto* parameter = parameters[(size_t)index];
    return parameter != nullptr ? portValue (parameterTable[index], parameter->convertFrom0to1 (parameter->getValue()))
                                : portDefault (parameterTable[index]);
}

// A row without a parameter keeps the value EngineParameters starts with.
EngineParameters PortAtomConnection::getParameterSnapshot() const
{
    EngineParameters p;
    for (int i = 0; i < numParameters; ++i)
        if (const auto* parameter = parameters[(size_t)i])
            setPlainValue (p, parameterTable[i], parameter->convertFrom0to1 (parameter->getValue()));
    return p;
}

void PortAtomConnection::takeNotification (const LV2_Atom& atom)
{
    const auto* body = reinterpret_cast<const std::uint8_t*> (&atom + 1);
    // A status of any other size is ignored whole. The body is copied out rather than read in
    // place, so its alignment does not matter.
    if (atom.type == statusType && atom.size == sizeof (StatusBody))
    {
        StatusBody status;
        std::memcpy (&status, body, sizeof status);
        latestLevels = { status.inputLeft, status.inputRight, status.outputLeft, status.outputRight };
        highestLevels = highestOf (highestLevels, latestLevels);
        if (status.sampleRate > 0.0)
            sampleRate = status.sampleRate;

        // Statuses written before the plug-in took the choice still name the old program and would
        // flip the window back. With 5 sent at 2000 ms, a status naming 3 is held back at 2400 but
        // accepted at 3000. The unsigned difference stays right when the counter wraps. Levels and
        // sample rate are already taken by this point.
        const bool waitingForSent = sentPreset >= 0 && status.program != sentPreset
                                    && juce::Time::getMillisecondCounter() - sentAtMilliseconds
                                           < sentProgramPatienceMilliseconds;
        if (waitingForSent)
            return;
        sentPreset = -1;
        if (status.program >= 0 && status.program < numTubePresets)
            chosenPreset = status.program;
    }
    else if (atom.type == analysisType)
    {
        // Integer division drops an incomplete frame at the end.
        const auto count = atom.size / sizeof (AnalysisFrame);
        for (size_t i = 0; i < count; ++i)
        {
            // A full ring gives up its oldest frame. With four slots, start 3 and count 4, start
            // becomes 0 and count 3, so the new frame lands in slot 3, the one just freed.
            if (analysisCount == analysis.size())
            {
                analysisStart = (analysisStart + 1) % analysis.size();
                --analysisCount;
            }
            std::memcpy (&analysis[(analysisStart + analysisCount) % analysis.size()],
                         body + i * sizeof (AnalysisFrame), sizeof (AnalysisFrame));
            ++analysisCount;
        }
    }
}

LevelReadings PortAtomConnection::getLevels()
{
    // With no status since the last read the latest comes again, as the
    // processor's own reading does.
    const auto levels = highestOf (highestLevels, latestLevels);
    highestLevels = {};
    return levels;
}

// Hands over the oldest frames first and returns how many; frames beyond maxFrames stay for the
// next call.
int PortAtomConnection::popAnalysisFrames (AnalysisFrame* destination, int maxFrames)
{
    if (destination == nullptr || maxFrames <= 0)
        return 0;
    const auto count = std::min (analysisCount, (size_t)maxFrames);
    for (size_t i = 0; i < count; ++i)
        destination[i] = analysis[(analysisStart + i) % analysis.size()];
    analysisStart = (analysisStart + count) % analysis.size();
    analysisCount -= count;
    return (int)count;
}

// Records and sends the choice without touching any parameter. The wait is set up before the
// sender runs, so a status that answers at once is already judged against it.
void PortAtomConnection::markChosenPreset (int index)
{
    if (index < 0 || index >= numTubePresets)
        return;
    chosenPreset = index;
    sentPreset = index;
    sentAtMilliseconds = juce::Time::getMillisecondCounter();
    if (sendProgram)
        sendProgram (index);
}

// Parameters not marked setByPresets keep their values.
void PortAtomConnection::applyPreset (int index)
{
    if (index < 0 || index >= numTubePresets)
        return;
    markChosenPreset (index);
    const auto& values = getTubePresets()[(size_t)index].values;
    for (const auto& info : parameterTable)
        if (info.setByPresets)
            if (auto* parameter = findParameter (info.id))
                changeParameterInGesture (*parameter, plainValue (values, info));
}

} // namespace orvalis::lv2
