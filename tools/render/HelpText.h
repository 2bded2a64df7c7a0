#pragma once

#include <juce_core/juce_core.h>

namespace orvalis::render
{

// The --help page. The parameter and preset lists are read from the tables
// the plug-in itself is built from, so they always match what the tool accepts.
juce::String helpText();

} // namespace orvalis::render
