#pragma once

#include <juce_core/juce_core.h>

namespace orvalis::render
{

// Runs the whole tool for the arguments (without the program name) and
// returns the exit status. Interrupt handling must already be installed
// (removePendingFilesOnInterrupt), before any thread was started.
int runTool (const juce::StringArray& arguments);

} // namespace orvalis::render
