#include "OrvalisAudioProcessor.h"

#include "ParameterIDs.h"
#include "TubePresets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvalis
{

namespace
{
const juce::Identifier selectedPresetId { "selectedPreset" };
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier idId { "id" };
const juce::Identifier valueId { "value" };

// The framework's XML parser is lenient where a state must not be, and
// fragile where hostile bytes reach it: it takes a document cut off inside
// the root's start tag for an empty root (which would reset every
// parameter), it recurses once per nesting level (a deeply nested document
// overflows the stack), and it never returns from a processing instruction
// followed by text inside an element. A saved state is one complete
// document of a dozen and a half tags whose only processing instruction is
// the XML declaration at its start, so other text is refused unparsed.
constexpr int maximumTags = 256;

bool isPlausibleStateText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return true; // too short to carry a document at all

    juce::uint32 length = 0;
    std::memcpy (&length, static_cast<const char*> (data) + 4, 4);
    const auto* start = static_cast<const char*> (data) + 8;
    const auto* end = start + std::min (static_cast<juce::uint32> (sizeInBytes - 8), length);
    end = std::find (start, end, '\0');

    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (start < end && isSpace (*start))
        ++start;
    while (end > start && isSpace (end[-1]))
        --end;
    if (start == end)
        return true; // the parser refuses empty text itself

    if (end[-1] != '>')
        return false;

    int tags = 0;
    for (const auto* c = start; c < end; ++c)
    {
        if (*c != '<')
            continue;
        if (++tags > maximumTags || (c != start && c + 1 < end && c[1] == '?'))
            return false;
    }
    return true;
}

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

// The value a stored entry gives a parameter: the last PARAM with its id
// that carries a finite number, brought into the parameter's range; the
// default when there is none.
float restoredValue (const juce::ValueTree& stored, juce::RangedAudioParameter& parameter)
{
    float value = parameter.convertFrom0to1 (parameter.getDefaultValue());
    for (const auto& child : stored)
        if (child.hasType (parameterType) && child.getProperty (idId).toString() == parameter.paramID
            && child.hasProperty (valueId) && isFiniteNumber (child.getProperty (valueId)))
            value = parameter.convertFrom0to1 (
                parameter.convertTo0to1 (static_cast<float> (child.getProperty (valueId))));
    return value;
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
    if (! isPlausibleStateText (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return;

    const auto stored = juce::ValueTree::fromXml (*xml);
    if (! stored.isValid())
        return;

    // The tree is rebuilt with one complete PARAM per parameter and nothing
    // else, so unknown, duplicated or oversized entries of a foreign or damaged
    // block are not carried into every later save. The entries keep the order
    // of the block, so a saved block reads back identical; the root is
    // accepted in any letter case but always kept under its own name.
    std::vector<juce::RangedAudioParameter*> order;
    const auto addInOrder = [&order] (juce::RangedAudioParameter* parameter)
    {
        if (parameter != nullptr && std::find (order.begin(), order.end(), parameter) == order.end())
            order.push_back (parameter);
    };
    for (const auto& child : stored)
        if (child.hasType (parameterType))
            addInOrder (parameters.getParameter (child.getProperty (idId).toString()));
    for (const auto* id : ParameterIDs::all)
        addInOrder (parameters.getParameter (id));

    const int preset = stored.hasProperty (selectedPresetId)
                           ? restoredPresetIndex (stored.getProperty (selectedPresetId))
                           : 0;
    juce::ValueTree tree (parameters.state.getType());
    tree.setProperty (selectedPresetId, preset, nullptr);
    std::vector<std::pair<juce::RangedAudioParameter*, float>> restored;
    for (auto* parameter : order)
    {
        const float value = restoredValue (stored, *parameter);
        juce::ValueTree entry (parameterType);
        entry.setProperty (idId, parameter->paramID, nullptr);
        entry.setProperty (valueId, value, nullptr);
        tree.appendChild (entry, nullptr);
        restored.emplace_back (parameter, parameter->convertTo0to1 (value));
    }

    const juce::SpinLock::ScopedLockType restoring (stateRestoreLock);
    currentPreset.store (preset, std::memory_order_relaxed);
    parameters.replaceState (tree);

    // The tree updates a parameter only when its plain value changed, and a
    // host may have left a raw value behind that means the same plain value
    // (0.52 is "on" as much as 1 is), so every parameter is also put exactly
    // where the restored state says, as the host reads it. The values come
    // from the list made above: the tree is now the live state, which the
    // message thread writes to.
    for (const auto& [parameter, value] : restored)
        if (parameter->getValue() != value)
            parameter->setValueNotifyingHost (value);

    engine.setParameters (getParameterSnapshot());
    valuesToAnnounce.store (true, std::memory_order_release);
}

} // namespace orvalis
