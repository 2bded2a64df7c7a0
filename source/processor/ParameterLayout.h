#pragma once

#include <juce_core/juce_core.h>

namespace orvalis
{

// Value texts of the parameters, also used by the editor's read-outs.
juce::String percentText (float value);
juce::String hundredthsText (float value);
juce::String decibelText (float value);

} // namespace orvalis
