#include "OrvalisAudioProcessor.h"

#include <algorithm>

namespace orvalis
{

void OrvalisAudioProcessor::pushAnalysisFrames (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    // When the reader falls behind the newest samples are dropped; frames
    // already waiting stay as they are.
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    analysisFifo.prepareToWrite (numSamples, start1, size1, start2, size2);
    if (size1 + size2 <= 0)
        return;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);

    const auto write = [&] (int slot, int sample)
    {
        auto& frame = analysisFrames[static_cast<size_t> (slot)];
        const auto i = static_cast<size_t> (sample);
        frame.output = (left[sample] + right[sample]) * 0.5f;
        frame.fundamental = harmonicScratch[0][i];
        frame.h2 = harmonicScratch[1][i];
        frame.h3 = harmonicScratch[2][i];
        frame.h4 = harmonicScratch[3][i];
        frame.h5 = harmonicScratch[4][i];
    };

    for (int i = 0; i < size1; ++i)
        write (start1 + i, i);
    for (int i = 0; i < size2; ++i)
        write (start2 + i, size1 + i);

    analysisFifo.finishedWrite (size1 + size2);
}

int OrvalisAudioProcessor::popAnalysisFrames (AnalysisFrame* destination, int maxFrames)
{
    if (destination == nullptr || maxFrames <= 0)
        return 0;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    analysisFifo.prepareToRead (maxFrames, start1, size1, start2, size2);
    const int count = size1 + size2;
    if (count <= 0)
        return 0;

    std::copy_n (analysisFrames.begin() + start1, size1, destination);
    std::copy_n (analysisFrames.begin() + start2, size2, destination + size1);
    analysisFifo.finishedRead (count);
    return count;
}

} // namespace orvalis
