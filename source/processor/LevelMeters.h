#pragma once

namespace orvalis
{

// The largest magnitude among the finite samples; NaN and infinite samples
// count as 0, so a meter never shows a level the engine does not pass on.
// Returns 0 for an empty or absent range.
float peakOfFiniteSamples (const float* samples, int numSamples) noexcept;

} // namespace orvalis
