#include "OrvalisAudioProcessor.h"

#include "ParameterIDs.h"
#include "StateFormat.h"

#include <vector>

namespace orvalis
{

void OrvalisAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The values as the parameter tree holds them, so the numbers are written
    // in the tree's own text form.
    const auto live = parameters.copyState();
    PresetSettings settings;
    settings.program = currentPreset.load (std::memory_order_relaxed);
    for (std::size_t i = 0; i < settings.values.size(); ++i)
    {
        const auto entry = live.getChildWithProperty ("id", ParameterIDs::all[i]);
        settings.values[i] = entry.isValid() ? static_cast<float> (entry.getProperty ("value"))
                                             : rawValues[i]->load (std::memory_order_relaxed);
    }

    destData.reset();
    if (const auto xml = createStateTree (settings, parameters.state.getType()).createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvalisAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    StateContents contents;
    if (sizeInBytes <= 0 || readStateBlock (data, static_cast<std::size_t> (sizeInBytes), contents).failed())
        return;

    // The tree is rebuilt with one complete PARAM per parameter and nothing
    // else, so unknown, duplicated or oversized entries of a foreign, damaged
    // or newer block are not carried into every later save. A program that
    // names no factory preset restores as the first, so hosts never see a
    // current program outside the program list.
    auto& settings = contents.settings;
    settings.program = std::max (settings.program, 0);

    std::vector<std::pair<juce::RangedAudioParameter*, float>> restored;
    for (std::size_t i = 0; i < settings.values.size(); ++i)
        if (auto* parameter = parameters.getParameter (ParameterIDs::all[i]))
            restored.emplace_back (parameter, parameter->convertTo0to1 (settings.values[i]));

    const juce::SpinLock::ScopedLockType restoring (stateRestoreLock);
    currentPreset.store (settings.program, std::memory_order_relaxed);
    parameters.replaceState (createStateTree (settings, parameters.state.getType()));

    // The tree updates a parameter only when its plain value changed, and a
    // host may have left a raw value behind that means the same plain value
    // (0.52 is "on" as much as 1 is), so every parameter is also put exactly
    // where the restored state says, as the host reads it.
    for (const auto& [parameter, value] : restored)
        if (parameter->getValue() != value)
            parameter->setValueNotifyingHost (value);

    core.setParameters (getParameterSnapshot());
    valuesToAnnounce.store (true, std::memory_order_release);
}

} // namespace orvalis
