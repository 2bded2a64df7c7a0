#include "StateFormat.h"

#include <charconv>
#include <cmath>

namespace orvalis
{

namespace
{
// A value on the parameter's steps, with as many decimals as a step has: read
// back, it snaps to the same step.
juce::String textToItsSteps (const ParameterInfo& info, float value)
{
    int decimals = 0;
    for (double step = info.range.interval; decimals < 6 && std::abs (step - std::round (step)) > 1.0e-4; step *= 10.0)
        ++decimals;
    // Whatever the user's locale, the decimal separator is a point.
    char text[64] {};
    const auto written = std::to_chars (std::begin (text), std::end (text), static_cast<double> (value),
                                        std::chars_format::fixed, decimals);
    return juce::String (text, static_cast<size_t> (written.ptr - text));
}

} // namespace

juce::ValueTree createStateTree (const PresetSettings& settings, const juce::Identifier& rootType, NumberText numbers)
{
    juce::ValueTree tree (rootType);
    tree.setProperty (stateNames::formatVersion, stateFormatVersion, nullptr);
    if (settings.program >= 0)
        tree.setProperty (stateNames::selectedPreset, settings.program, nullptr);
    for (std::size_t i = 0; i < settings.values.size(); ++i)
    {
        juce::ValueTree entry (stateNames::parameter);
        entry.setProperty (stateNames::id, parameterTable[i].id, nullptr);
        if (numbers == NumberText::toItsSteps)
            entry.setProperty (stateNames::value, textToItsSteps (parameterTable[i], settings.values[i]), nullptr);
        else
            entry.setProperty (stateNames::value, settings.values[i], nullptr);
        tree.appendChild (entry, nullptr);
    }
    return tree;
}

} // namespace orvalis
