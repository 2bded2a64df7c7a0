/*
 * Interposes locking, waiting, writing and polling functions of the C library and counts the calls
 * made by a thread marked as the audio thread. Each wrapper updates a shared atomic total and then
 * calls the real function, looked up once by name. Locks are checked against a table of allowed
 * mutexes, which is filled while learning is on. Allocations come from the CountedScope inside
 * AudioThreadScope and join the totals when that scope ends.
 */
#include "AudioThreadCalls.h"

#include <atomic>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVALIS_COUNT_AUDIO_THREAD_CALLS 0
#else
#define ORVALIS_COUNT_AUDIO_THREAD_CALLS 1
#endif

#if ORVALIS_COUNT_AUDIO_THREAD_CALLS
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/select.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace
{
thread_local bool onAudioThread = false;
std::atomic<long> allocations { 0 }, locks { 0 }, writes { 0 }, polls { 0 }, waits { 0 };

// A fixed table, so that learning and looking up never allocate or lock.
constexpr int maxAllowedMutexes = 512;
std::atomic<const void*> allowedMutexes[maxAllowedMutexes] {};
std::atomic<int> numAllowed { 0 };
std::atomic<bool> learning { false };

bool isAllowed (const void* mutex) noexcept
{
    // The acquire pairs with the release in countLock, so every slot below n is seen filled in.
    const int n = numAllowed.load (std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (allowedMutexes[i].load (std::memory_order_relaxed) == mutex)
            return true;
    return false;
}

[[maybe_unused]] void countLock (const void* mutex) noexcept
{
    if (! onAudioThread)
        return;
    // Outside learning, a lock of a mutex missing from the table adds to the total; while
    // learning, no lock is counted.
    if (! learning.load (std::memory_order_relaxed))
    {
        if (! isAllowed (mutex))
            locks.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    // Only the audio thread learns, so one writer adds to the table.
    const int n = numAllowed.load (std::memory_order_relaxed);
    // A mutex already in the table is not added twice. Once all 512 slots are taken, further ones
    // are dropped, and their locks count after learning ends.
    if (! isAllowed (mutex) && n < maxAllowedMutexes)
    {
        // The slot is written before the count is raised; the other way round, a reader could look
        // at a slot not yet filled.
        allowedMutexes[n].store (mutex, std::memory_order_relaxed);
        numAllowed.store (n + 1, std::memory_order_release);
    }
}

[[maybe_unused]] void countIn (std::atomic<long>& counter) noexcept
{
    if (onAudioThread)
        counter.fetch_add (1, std::memory_order_relaxed);
}

#if ORVALIS_COUNT_AUDIO_THREAD_CALLS
// The next definition after this executable's, found once; no static guard,
// which could itself lock.
void* next (std::atomic<void*>& cached, const char* name) noexcept
{
    // Two threads may both find null here and both look the name up; they store the same address,
    // so the race does no harm.
    void* f = cached.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT skips this executable's own wrapper, which would otherwise find and call
        // itself.
        f = dlsym (RTLD_NEXT, name);
        cached.store (f, std::memory_order_release);
    }
    return f;
}
#endif
} // namespace

#if ORVALIS_COUNT_AUDIO_THREAD_CALLS
// Each use sits in a function of its own, so each wrapper gets its own cached pointer. The pointer
// is constant-initialised and needs no guard. Counting comes before the call, so a call that
// blocks or fails is counted too.
#define ORVALIS_FORWARD(name, counting, ...)                                                                           \
    static std::atomic<void*> real { nullptr };                                                                        \
    counting;                                                                                                          \
    return reinterpret_cast<decltype (&::name)> (next (real, #name)) (__VA_ARGS__)

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* m) { ORVALIS_FORWARD (pthread_mutex_lock, countLock (m), m); }
    // A try-lock counts whether or not it gets the mutex.
    int pthread_mutex_trylock (pthread_mutex_t* m) { ORVALIS_FORWARD (pthread_mutex_trylock, countLock (m), m); }
    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        // Adds to the waits only; the mutex handed in is not checked against the allowed table.
        ORVALIS_FORWARD (pthread_cond_wait, countIn (waits), c, m);
    }
    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
    {
        ORVALIS_FORWARD (pthread_cond_timedwait, countIn (waits), c, m, t);
    }
    int pthread_cond_clockwait (pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const struct timespec* t)
    {
        ORVALIS_FORWARD (pthread_cond_clockwait, countIn (waits), c, m, clock, t);
    }
    int sem_wait (sem_t* s) { ORVALIS_FORWARD (sem_wait, countIn (waits), s); }
    int sem_timedwait (sem_t* s, const struct timespec* t) { ORVALIS_FORWARD (sem_timedwait, countIn (waits), s, t); }
    ssize_t write (int fd, const void* data, size_t size) { ORVALIS_FORWARD (write, countIn (writes), fd, data, size); }
    ssize_t writev (int fd, const struct iovec* v, int n) { ORVALIS_FORWARD (writev, countIn (writes), fd, v, n); }
    // A poll with a zero timeout, which cannot block, counts like any other.
    int poll (struct pollfd* fds, nfds_t n, int timeout) { ORVALIS_FORWARD (poll, countIn (polls), fds, n, timeout); }
    int select (int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* t)
    {
        ORVALIS_FORWARD (select, countIn (polls), n, r, w, e, t);
    }
}
#endif

namespace orvalis::test
{

std::string AudioThreadCalls::describe() const
{
    // Five longs of at most 20 characters and 45 of fixed text fit well within 200.
    char text[200];
    std::snprintf (text, sizeof (text), "%ld allocations, %ld locks, %ld writes, %ld polls, %ld waits", allocations,
                   locks, writes, polls, waits);
    return text;
}

bool audioThreadCallsAreCounted() { return ORVALIS_COUNT_AUDIO_THREAD_CALLS != 0; }

AudioThreadScope::AudioThreadScope() { onAudioThread = true; }

AudioThreadScope::~AudioThreadScope()
{
    onAudioThread = false;
    // The counted member is destroyed only after this body, so its count can still be read here.
    // Until then the scope's allocations are absent from the totals.
    allocations.fetch_add (counted.allocations());
}

void resetAudioThreadCalls()
{
    for (auto* counter : { &allocations, &locks, &writes, &polls, &waits })
        counter->store (0);
}

AudioThreadCalls audioThreadCalls()
{
    return { allocations.load(), locks.load(), writes.load(), polls.load(), waits.load() };
}

// Only the count goes back to 0; old entries lie beyond it, out of reach of a lookup, until
// overwritten.
void forgetAllowedMutexes() { numAllowed.store (0); }
void setLearningAllowedMutexes (bool learn) { learning.store (learn); }
int numAllowedMutexes() { return numAllowed.load(); }

} // namespace orvalis::test
