/*
 * Turns parameter values into the short texts shown beside the controls.
 */
#include "ReadoutText.h"

#include "processor/ValueTexts.h"

namespace orvalis
{

juce::String harmonicReadout (float amount) { return hundredthsText (amount); }

juce::String percentReadout (float value) { return percentText (value); }

juce::String warmthReadout (const EngineParameters& p)
{
    // Warmth only acts through the tube EQ.
    return p.tubeEq ? percentText (p.warmth) : juce::String ("OFF");
}

juce::String outputGainReadout (float decibels)
{
    // The plus sign waits until one decimal can show it: 0.04 reads "0.0 dB", 0.06 reads "+0.1
    // dB".
    return juce::String (decibels > 0.05f ? "+" : "") + juce::String (decibels, 1) + " dB";
}

} // namespace orvalis
