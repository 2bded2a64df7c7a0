#pragma once

#include "../engine/ParameterTable.h"

#include <juce_core/juce_core.h>

namespace orvalis
{

// The parameters' value texts, also used by the editor's read-outs.
juce::String percentText (float value);
juce::String hundredthsText (float value);
juce::String decibelText (float value);

// The unit a form writes after a plain value (" dB"), or nothing.
juce::String unitSuffix (ValueText form);

} // namespace orvalis
