#pragma once

#include "processor/OrvalisAudioProcessor.h"

namespace orvalis::render
{

// The --help page. The parameter and preset lists are read from the
// processor itself, so they always match what the tool accepts.
juce::String helpText (OrvalisAudioProcessor& processor);

} // namespace orvalis::render
