#pragma once

#include "AllocationCounter.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace orvalis::test
{

// What a thread marked as the audio thread called that a real-time thread
// must not: heap allocations, mutex locks and try-locks, writes to files or
// sockets (a posted message wakes the message loop with one), polls, and
// waits on condition variables or semaphores (futex-backed). Counted by
// interposing the C functions in the test executable, so only calls made in
// this process are seen. Not counted under a sanitizer, which interposes the
// same functions itself.
struct AudioThreadCalls
{
    long allocations = 0;
    long locks = 0; // outside the allowed mutexes
    long writes = 0;
    long polls = 0;
    long waits = 0;

    long total() const { return allocations + locks + writes + polls + waits; }
    std::string describe() const;
};

bool audioThreadCallsAreCounted();

// Marks the calling thread as the audio thread while alive and adds what it
// calls to the running totals.
class AudioThreadScope
{
public:
    AudioThreadScope();
    ~AudioThreadScope();

    AudioThreadScope (const AudioThreadScope&) = delete;
    AudioThreadScope& operator= (const AudioThreadScope&) = delete;

private:
    CountedScope counted;
};

// Runs the work on a thread of its own marked as the audio thread, while the
// calling (message) thread keeps its loop going, as a host's would, through
// pumpUntil (isDone).
template <typename PumpUntil> void runOnAudioThread (const std::function<void()>& work, PumpUntil&& pumpUntil)
{
    std::atomic<bool> done { false };
    std::thread audio (
        [&]
        {
        {
            const AudioThreadScope audioThread;
            work();
        }
        done = true;
    });
    pumpUntil ([&] { return done.load(); });
    audio.join();
}

// Totals since the last reset. Call while no audio thread scope is alive.
void resetAudioThreadCalls();
AudioThreadCalls audioThreadCalls();

// Mutexes a real-time thread may take (the framework's short parameter-listener
// locks): while learning, every mutex the audio thread locks is added to the
// allowed ones; otherwise only locks of other mutexes are counted.
void forgetAllowedMutexes();
void setLearningAllowedMutexes (bool learning);
int numAllowedMutexes();

} // namespace orvalis::test
