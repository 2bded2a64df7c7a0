#include "OrvalisAudioProcessor.h"

#include "TubePresets.h"

#include <cmath>

namespace orvalis
{

namespace
{
    const juce::Identifier selectedPresetId { "selectedPreset" };
    const juce::Identifier valueId { "value" };

    // A stored value that is not a finite number is dropped, so the parameter
    // falls back to its default (as for a missing entry) instead of carrying a
    // NaN into the signal path.
    bool isFiniteNumber (const juce::var& value)
    {
        if (value.isString())
        {
            const auto text = value.toString().trim();
            if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
                return false;
            return std::isfinite (text.getDoubleValue());
        }
        if (value.isInt() || value.isInt64() || value.isBool())
            return true;
        return value.isDouble() && std::isfinite (static_cast<double> (value));
    }

    // The stored preset index is kept only when it names a preset, so hosts
    // never see a current program outside the program list.
    int restoredPresetIndex (const juce::var& stored)
    {
        if (! isFiniteNumber (stored))
            return 0;
        const double value = stored;
        const bool isIndex = value >= 0.0 && value < static_cast<double> (numTubePresets) && value == std::floor (value);
        return isIndex ? static_cast<int> (value) : 0;
    }
} // namespace

void OrvalisAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty (selectedPresetId, currentPreset.load (std::memory_order_relaxed), nullptr);

    destData.reset();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvalisAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    const auto stored = juce::ValueTree::fromXml (*xml);
    if (! stored.isValid())
        return;

    // The root is accepted in any letter case but always kept under its own
    // name, so the next save writes the usual document.
    juce::ValueTree tree (parameters.state.getType());
    tree.copyPropertiesAndChildrenFrom (stored, nullptr);

    for (auto child : tree)
        if (child.hasProperty (valueId) && ! isFiniteNumber (child.getProperty (valueId)))
            child.removeProperty (valueId, nullptr);

    currentPreset.store (tree.hasProperty (selectedPresetId) ? restoredPresetIndex (tree.getProperty (selectedPresetId)) : 0,
                         std::memory_order_relaxed);
    parameters.replaceState (tree);
    engine.setParameters (getParameterSnapshot());
}

} // namespace orvalis
