#pragma once

#include <juce_core/juce_core.h>

namespace orvalis::snapshot
{

// Writes one PNG showing the tube picture of every tube (columns) at the
// glow levels worth judging (rows): dark with the power off, half glow and
// driven hard. Cells are the size the window gives the picture, drawn at
// twice the pixel density.
void renderTubeContactSheet (const juce::File& outFile);

} // namespace orvalis::snapshot
