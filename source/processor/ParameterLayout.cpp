/*
 * Builds the plug-in's parameter set from parameterTable, so a row there is all it takes to define
 * a parameter. Each row becomes either a bool or a float parameter, and the float ones get a text
 * function chosen by the row's ValueText.
 */
#include "OrvalisAudioProcessor.h"
#include "ValueTexts.h"

namespace orvalis
{

namespace
{
// Only the value-to-text function differs from the default attributes;
// text typed into a host's field is read in plain units by the default.
juce::AudioParameterFloatAttributes attributesFor (ValueText form)
{
    using Attributes = juce::AudioParameterFloatAttributes;
    // With no default label, a compiler can warn when a new ValueText has no case here.
    switch (form)
    {
        case ValueText::percent:
            return Attributes().withStringFromValueFunction ([] (float v, int) { return percentText (v); });
        case ValueText::hundredths:
            return Attributes().withStringFromValueFunction ([] (float v, int) { return hundredthsText (v); });
        case ValueText::decibels:
            return Attributes().withStringFromValueFunction ([] (float v, int) { return decibelText (v); });
        case ValueText::onOff: break;
    }
    return Attributes();
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout OrvalisAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& info : parameterTable)
    {
        // The 1 is JUCE's version hint, which Audio Unit builds use to keep parameter order stable
        // across releases.
        const juce::ParameterID id { info.id, 1 };
        if (info.isSwitch())
        {
            layout.add (std::make_unique<juce::AudioParameterBool> (id, info.name, info.defaultValue >= 0.5f));
            continue;
        }

        const auto& r = info.range;
        // The default is passed in plain units, not as a 0 to 1 position.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            id, info.name, juce::NormalisableRange<float> { r.start, r.end, r.interval, r.skew }, info.defaultValue,
            attributesFor (info.text)));
    }

    return layout;
}

} // namespace orvalis
