#pragma once

#include "../processor/OrvalisAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvalis
{

class OrvalisAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit OrvalisAudioProcessorEditor (OrvalisAudioProcessor& owner);
    ~OrvalisAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    OrvalisAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvalisAudioProcessorEditor)
};

} // namespace orvalis
