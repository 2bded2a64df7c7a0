#include "AudioCore.h"

#include "LevelMeters.h"
#include "ScopedFlushDenormals.h"

#include <algorithm>

namespace orvalis
{

namespace
{
constexpr int minimumScratchSize = 4096;
} // namespace

void AudioCore::prepare (double sampleRate, int numChannels, int maximumBlockSize)
{
    numChannels = std::max (1, numChannels);
    engine.prepare (sampleRate, numChannels);

    const int scratchSize = std::max (minimumScratchSize, maximumBlockSize);
    for (auto& series : harmonicScratch)
        series.assign (static_cast<size_t> (scratchSize), 0.0f);
    hostBypass.prepare (numChannels, scratchSize, sampleRate);

    analysis.reset();
}

void AudioCore::reset()
{
    engine.reset();
    hostBypass.reset();
}

BlockLevels AudioCore::process (float* const* channels, int numChannels, int numSamples, bool monoInput,
                                bool monoOutput, bool bypassedByHost, int bypassDelay) noexcept
{
    const ScopedFlushDenormals flushDenormals;
    numChannels = std::clamp (numChannels, 0, maximumChannels);

    const auto peaks = [&] (float& left, float& right, bool mono)
    {
        left = numChannels > 0 ? peakOfFiniteSamples (channels[0], numSamples) : 0.0f;
        right = mono ? left : (numChannels > 1 ? peakOfFiniteSamples (channels[1], numSamples) : 0.0f);
    };

    BlockLevels levels;
    peaks (levels.inputLeft, levels.inputRight, monoInput);

    const auto analysisWrite = beginAnalysisWrite (numSamples);
    const bool analysisWanted = analysisWrite.room.total() > 0;

    // Blocks longer than prepared go in pieces the bypass can hold; before
    // any preparation there is nothing to blend, so the block stays whole.
    const int piece = hostBypass.capacity() > 0 ? hostBypass.capacity() : std::max (1, numSamples);
    float* pieceChannels[maximumChannels] {};
    for (int start = 0; start < numSamples; start += piece)
    {
        const int length = std::min (piece, numSamples - start);
        for (int c = 0; c < numChannels; ++c)
            pieceChannels[c] = channels[c] + start;

        hostBypass.capture (pieceChannels, numChannels, length);
        engine.process (pieceChannels, numChannels, length, analysisWanted ? analysisWrite.series : nullptr);
        hostBypass.render (pieceChannels, numChannels, length, bypassedByHost, bypassDelay);
    }

    peaks (levels.outputLeft, levels.outputRight, monoOutput);

    if (analysisWanted && numChannels > 0)
        pushAnalysisFrames (channels[0], channels[numChannels > 1 ? 1 : 0], analysisWrite);
    return levels;
}

// The analysis series cost the engine a good part of a block, so they are
// worked out only while the stream has room for some of them. With no window
// open nobody drains it: it fills once and then stays full, and the newest
// frames are dropped, as they are whenever the reader falls behind; frames
// already waiting stay as they are. The reader only ever frees room, so the
// room found here is still free when the block is pushed, and an opened
// window drains the stream so that the next block flows again.
AudioCore::AnalysisWrite AudioCore::beginAnalysisWrite (int numSamples) noexcept
{
    AnalysisWrite write;
    if (numSamples <= 0 || harmonicScratch[0].empty() || static_cast<size_t> (numSamples) > harmonicScratch[0].size())
        return write;

    write.room = analysis.roomFor (numSamples);
    if (write.room.total() <= 0)
        return write;

    // A block that fits in one piece goes straight into the stream; one that
    // wraps around or fits only in part goes through the scratch.
    write.intoStream = write.room.size1 == numSamples;
    for (int k = 0; k < 5; ++k)
        write.series[k] = write.intoStream ? analysis.series (k + 1, write.room.start1)
                                           : harmonicScratch[static_cast<size_t> (k)].data();
    return write;
}

void AudioCore::pushAnalysisFrames (const float* left, const float* right, const AnalysisWrite& write) noexcept
{
    const auto place = [&] (int slot, int first, int count)
    {
        float* const output = analysis.series (0, slot);
        for (int i = 0; i < count; ++i)
            output[i] = (left[first + i] + right[first + i]) * 0.5f;
        if (! write.intoStream)
            for (int k = 0; k < 5; ++k)
                std::copy_n (write.series[k] + first, count, analysis.series (k + 1, slot));
    };

    place (write.room.start1, 0, write.room.size1);
    place (write.room.start2, write.room.size1, write.room.size2);
    analysis.finishWrite (write.room.total());
}

} // namespace orvalis
