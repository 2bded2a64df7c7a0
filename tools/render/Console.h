#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace orvalis::render
{

inline constexpr int exitFailure = 1; // a file or a render failed
inline constexpr int exitUsage = 2;   // the command line is wrong

// Writes one line and flushes it, so lines from the tool keep their order
// with whatever else writes to the same terminal.
void printLine (std::FILE* stream, const juce::String& text);

// "orvalis-render: error: <message>" on standard error; returns status.
int reportError (const juce::Result& result, int status);

} // namespace orvalis::render
