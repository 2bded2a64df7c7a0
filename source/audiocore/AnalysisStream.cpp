/*
 * Moves frames through a lock-free ring with one writer and one reader. The writer asks for room,
 * fills the slots through the series pointers and publishes them by advancing writeStart; the
 * reader copies them out and hands the slots back by advancing readStart. Apart from a reset, each
 * index is stored by one side only.
 */
#include "AnalysisStream.h"

#include <algorithm>

namespace orvalis
{

void AnalysisStream::reset() noexcept
{
    readStart.store (0);
    writeStart.store (0);
    std::fill (store.begin(), store.end(), 0.0f);
}

AnalysisStream::Room AnalysisStream::roomFor (int wanted) const noexcept
{
    // Acquire pairs with the release in pop, so the reader has finished copying a slot before the
    // writer reuses it.
    const int read = readStart.load (std::memory_order_acquire);
    const int write = writeStart.load (std::memory_order_relaxed);
    // One slot stays free, so that a full ring never looks empty.
    const int free = write >= read ? capacity - (write - read) : read - write;
    wanted = std::min (wanted, free - 1);

    Room room;
    if (wanted <= 0)
        return room;
    room.start1 = write;
    room.size1 = std::min (capacity - write, wanted);
    // The second region begins at slot 0, the default start2: with read 100, write 8190 and 50
    // wanted, size1 is 2 and size2 is 48.
    room.size2 = std::min (wanted - room.size1, read);
    return room;
}

void AnalysisStream::finishWrite (int count) noexcept
{
    int end = writeStart.load (std::memory_order_relaxed) + count;
    if (end >= capacity)
        end -= capacity;
    // Release makes the samples visible before the index that announces them.
    writeStart.store (end, std::memory_order_release);
}

int AnalysisStream::pop (AnalysisFrame* destination, int maxFrames) noexcept
{
    if (destination == nullptr || maxFrames <= 0)
        return 0;

    const int read = readStart.load (std::memory_order_relaxed);
    const int write = writeStart.load (std::memory_order_acquire);
    const int ready = write >= read ? write - read : capacity - (read - write);
    const int count = std::min (maxFrames, ready);
    if (count <= 0)
        return 0;

    const auto take = [this] (int slot, int length, AnalysisFrame* frames)
    {
        for (int i = 0; i < length; ++i)
        {
            auto& frame = frames[i];
            frame.output = *series (0, slot + i);
            frame.fundamental = *series (1, slot + i);
            frame.h2 = *series (2, slot + i);
            frame.h3 = *series (3, slot + i);
            frame.h4 = *series (4, slot + i);
            frame.h5 = *series (5, slot + i);
        }
    };

    const int first = std::min (capacity - read, count);
    take (read, first, destination);
    take (0, count - first, destination + first);

    int start = read + count;
    if (start >= capacity)
        start -= capacity;
    readStart.store (start, std::memory_order_release);
    return count;
}

} // namespace orvalis
