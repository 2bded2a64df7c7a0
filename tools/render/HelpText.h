#pragma once

#include <juce_core/juce_core.h>

namespace orvalis::render
{

// The --help page. The parameter and preset lists are read from the tables
// the plug-in itself is built from, so they always match what the tool accepts.
juce::String helpText();

// The --version text, in the form manual-page generators read: the tool's name
// and version on the first line, then the licence.
juce::String versionText();

} // namespace orvalis::render
