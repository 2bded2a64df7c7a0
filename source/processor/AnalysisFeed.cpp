#include "OrvalisAudioProcessor.h"

#include <algorithm>

namespace orvalis
{

// The analysis series cost the engine a good part of a block, so they are
// worked out only while the stream has room for some of them. With no window
// open nobody drains it: it fills once and then stays full, and the newest
// frames are dropped, as they are whenever the reader falls behind; frames
// already waiting stay as they are. The reader only ever frees room, so the
// regions found here are still free when the block is pushed, and an opened
// window drains the stream so that the next block flows again.
OrvalisAudioProcessor::AnalysisWrite OrvalisAudioProcessor::beginAnalysisWrite (int numSamples)
{
    AnalysisWrite write;
    if (numSamples <= 0 || harmonicScratch[0].empty() || static_cast<size_t> (numSamples) > harmonicScratch[0].size())
        return write;

    analysisFifo.prepareToWrite (numSamples, write.start1, write.size1, write.start2, write.size2);
    if (write.size1 + write.size2 <= 0)
        return write;

    // A block that fits in one piece goes straight into the stream; one that
    // wraps around or fits only in part goes through the scratch.
    write.intoStream = write.size1 == numSamples;
    for (int k = 0; k < 5; ++k)
        write.series[k] = write.intoStream ? analysisSeries (k + 1) + write.start1
                                           : harmonicScratch[static_cast<size_t> (k)].data();
    return write;
}

void OrvalisAudioProcessor::pushAnalysisFrames (const juce::AudioBuffer<float>& buffer, const AnalysisWrite& write)
{
    if (buffer.getNumChannels() < 1)
        return;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);
    float* const output = analysisSeries (0);

    const auto place = [&] (int slot, int first, int count)
    {
        for (int i = 0; i < count; ++i)
            output[slot + i] = (left[first + i] + right[first + i]) * 0.5f;
        if (! write.intoStream)
            for (int k = 0; k < 5; ++k)
                std::copy_n (write.series[k] + first, count, analysisSeries (k + 1) + slot);
    };

    place (write.start1, 0, write.size1);
    place (write.start2, write.size1, write.size2);
    analysisFifo.finishedWrite (write.size1 + write.size2);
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

    const auto take = [this] (int slot, int length, AnalysisFrame* frames)
    {
        const float* const series[6] = { analysisSeries (0) + slot, analysisSeries (1) + slot,
                                         analysisSeries (2) + slot, analysisSeries (3) + slot,
                                         analysisSeries (4) + slot, analysisSeries (5) + slot };
        for (int i = 0; i < length; ++i)
        {
            auto& frame = frames[i];
            frame.output = series[0][i];
            frame.fundamental = series[1][i];
            frame.h2 = series[2][i];
            frame.h3 = series[3][i];
            frame.h4 = series[4][i];
            frame.h5 = series[5][i];
        }
    };

    take (start1, size1, destination);
    take (start2, size2, destination + size1);
    analysisFifo.finishedRead (count);
    return count;
}

} // namespace orvalis
