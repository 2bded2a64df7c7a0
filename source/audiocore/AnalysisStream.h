#pragma once

#include "../engine/AnalysisFrame.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace orvalis
{

// The analysis frames on their way from the audio thread (the one writer) to
// the window (the one reader), held series by series (output, fundamental,
// h2 to h5) so the engine can write its series into the stream itself. A
// ring of `capacity` slots that holds at most capacity - 1 frames; neither
// side ever waits: the writer takes what room there is and the newest frames
// are dropped when the reader falls behind.
class AnalysisStream
{
public:
    static constexpr int capacity = 8192;
    static constexpr int numSeries = 6;

    AnalysisStream() : store (static_cast<std::size_t> (numSeries * capacity), 0.0f) {}

    // Empties the stream; neither side may run meanwhile.
    void reset() noexcept;

    // The free room for up to `wanted` frames: one or two regions of slots.
    struct Room
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        int total() const noexcept { return size1 + size2; }
    };
    Room roomFor (int wanted) const noexcept;
    // Makes the frames written into the room's slots readable.
    void finishWrite (int count) noexcept;

    float* series (int index, int slot) noexcept { return store.data() + index * capacity + slot; }

    // Takes up to maxFrames frames, oldest first.
    int pop (AnalysisFrame* destination, int maxFrames) noexcept;

private:
    std::vector<float> store;
    // The first readable slot and the first free one; equal when empty.
    std::atomic<int> readStart { 0 }, writeStart { 0 };
};

} // namespace orvalis
