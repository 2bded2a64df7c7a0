#include "ParameterLayout.h"

#include "OrvalisAudioProcessor.h"
#include "ParameterIDs.h"

namespace orvalis
{

namespace
{
    // The product is formed in single precision, then rounded in double with
    // halves going to the even neighbour, so 2.5 shows as 2.
    int roundedHundredths (float value)
    {
        const float scaled = value * 100.0f;
        return juce::roundToInt (static_cast<double> (scaled));
    }
} // namespace

juce::String percentText (float value)
{
    return juce::String (roundedHundredths (value)) + "%";
}

juce::String hundredthsText (float value)
{
    return juce::String (roundedHundredths (value));
}

juce::String decibelText (float value)
{
    return juce::String (value, 1) + " dB";
}

juce::AudioProcessorValueTreeState::ParameterLayout OrvalisAudioProcessor::createParameterLayout()
{
    using Attributes = juce::AudioParameterFloatAttributes;
    const auto percent = Attributes().withStringFromValueFunction ([] (float v, int) { return percentText (v); });
    const auto hundredths = Attributes().withStringFromValueFunction ([] (float v, int) { return hundredthsText (v); });
    const auto decibels = Attributes().withStringFromValueFunction ([] (float v, int) { return decibelText (v); });

    const juce::NormalisableRange<float> unit { 0.0f, 1.0f, 0.001f, 1.0f };
    const juce::NormalisableRange<float> trim { -12.0f, 12.0f, 0.1f, 1.0f };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto addFloat = [&layout] (const char* id, const char* name, juce::NormalisableRange<float> range,
                                     float defaultValue, const Attributes& attributes)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range,
                                                                 defaultValue, attributes));
    };

    addFloat (ParameterIDs::drive, "Drive", unit, 0.38f, percent);
    addFloat (ParameterIDs::h2, "2nd Harmonic (Even)", unit, 0.85f, hundredths);
    addFloat (ParameterIDs::h3, "3rd Harmonic (Odd)", unit, 0.06f, hundredths);
    addFloat (ParameterIDs::h4, "4th Harmonic (Even)", unit, 0.05f, hundredths);
    addFloat (ParameterIDs::h5, "5th Harmonic (Odd)", unit, 0.0f, hundredths);
    addFloat (ParameterIDs::mix, "Mix", unit, 1.0f, percent);
    addFloat (ParameterIDs::outputGain, "Output Trim", trim, 0.0f, decibels);
    addFloat (ParameterIDs::warmth, "Tube Warmth", unit, 0.35f, percent);

    const auto addSwitch = [&layout] (const char* id, const char* name)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, true));
    };

    addSwitch (ParameterIDs::tubeEq, "Tube EQ Voicing");
    addSwitch (ParameterIDs::autoGain, "Auto-Gain");
    addSwitch (ParameterIDs::oversample4x, "4x Oversampling");
    addSwitch (ParameterIDs::power, "Power");
    addSwitch (ParameterIDs::antiImd, "Anti-IMD");

    return layout;
}

} // namespace orvalis
