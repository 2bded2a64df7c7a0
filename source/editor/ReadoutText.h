#pragma once

#include "engine/EngineParameters.h"

#include <juce_core/juce_core.h>

namespace orvalis
{

// The value read-outs under the faders and knobs.
juce::String harmonicReadout (float amount);
juce::String percentReadout (float value);
juce::String warmthReadout (const EngineParameters& p);
juce::String outputGainReadout (float decibels);

} // namespace orvalis
