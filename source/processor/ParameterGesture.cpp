/*
 * Puts one plain value through the parameter's own range and reports it to the host as a single
 * closed gesture.
 */
#include "ParameterGesture.h"

namespace orvalis
{

void changeParameterInGesture (juce::RangedAudioParameter& parameter, float plainValue)
{
    const auto& range = parameter.getNormalisableRange();
    parameter.beginChangeGesture();
    // Snapped first, so that the conversion gets a legal plain value; the host is told the
    // normalised one, 0 to 1.
    parameter.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    parameter.endChangeGesture();
}

} // namespace orvalis
