#pragma once

#include "../engine/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace orvalis
{

// The parameters' value texts, also used by the editor's read-outs.
juce::String percentText (float value);
juce::String hundredthsText (float value);
juce::String decibelText (float value);

// The unit a form writes after a plain value (" dB"), or nothing.
juce::String unitSuffix (ValueText form);

// The plain value a typed text stands for, read the way the parameter's own
// text shows it: "38%" and "38" are 0.38 of a percent or hundredths amount,
// "-3.5 dB" and "-3.5" are -3.5 of a level. Values past the ends come back
// at the nearest end; a text that is not a number in the parameter's unit
// (or a switch's text) gives nothing.
std::optional<float> plainValueFromText (const ParameterInfo& info, const juce::String& text);

} // namespace orvalis
