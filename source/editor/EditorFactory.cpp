#include "OrvalisAudioProcessorEditor.h"
#include "processor/OrvalisAudioProcessor.h"

namespace orvalis
{

// Defined beside the editor, so that the processor's own code never names the
// window it is shown in.
juce::AudioProcessorEditor* OrvalisAudioProcessor::createEditor() { return createEditorFor (*this); }

juce::AudioProcessorEditor* createEditorFor (EditorConnection& connection)
{
    return new OrvalisAudioProcessorEditor (connection);
}

} // namespace orvalis
