#include "OrvalisAudioProcessorEditor.h"

namespace orvalis
{

OrvalisAudioProcessorEditor::OrvalisAudioProcessorEditor (OrvalisAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), audioProcessor (owner)
{
    setSize (860, 568);
}

OrvalisAudioProcessorEditor::~OrvalisAudioProcessorEditor() = default;

void OrvalisAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF121116));
}

void OrvalisAudioProcessorEditor::resized() {}

} // namespace orvalis
