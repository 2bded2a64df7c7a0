#include "ValueTexts.h"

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

juce::String percentText (float value) { return juce::String (roundedHundredths (value)) + "%"; }

juce::String hundredthsText (float value) { return juce::String (roundedHundredths (value)); }

juce::String decibelText (float value) { return juce::String (value, 1) + unitSuffix (ValueText::decibels); }

juce::String unitSuffix (ValueText form) { return form == ValueText::decibels ? " dB" : ""; }

} // namespace orvalis
