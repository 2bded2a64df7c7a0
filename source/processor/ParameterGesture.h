#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvalis
{

// Moves a parameter to a plain value as a user's edit would: snapped to the
// parameter's steps and range, and told to the host inside a change gesture
// of its own, so that automation records it as one move.
void changeParameterInGesture (juce::RangedAudioParameter& parameter, float plainValue);

} // namespace orvalis
