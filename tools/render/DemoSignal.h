#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvalis::render
{

inline constexpr double demoSampleRate = 48000.0;

// A few seconds of music to hear the presets on without a file of one's own:
// a strummed, plucked-string chord progression (Am, F, C, G) over a bass
// line, in stereo, peaking at -6 dBFS. The same every time.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);

} // namespace orvalis::render
