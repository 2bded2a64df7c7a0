/*
 * Spreads numbered jobs over worker threads and reports them from the calling thread. Workers draw
 * indices from an atomic counter, then store each result and queue its index under one mutex. The
 * calling thread waits on the condition variable, drains the queue through the callbacks, and
 * joins the workers once the running count reaches zero.
 */
#include "Jobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>

namespace orvalis::render
{

namespace
{
constexpr auto tickInterval = std::chrono::milliseconds (100);

// Turns exceptions into failures, because one that escaped a std::thread would terminate the whole
// process.
juce::Result runOne (const JobWork& work, int index)
{
    try
    {
        return work (index);
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (juce::String ("internal error: ") + e.what());
    }
    catch (...)
    {
        return juce::Result::fail ("internal error");
    }
}
} // namespace

int availableCores()
{
    cpu_set_t cores;
    CPU_ZERO (&cores);
    if (::sched_getaffinity (0, sizeof (cores), &cores) == 0)
        return std::max (1, CPU_COUNT (&cores));
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound.
    return std::max (1, static_cast<int> (std::thread::hardware_concurrency()));
}

int jobCountFor (int requested) { return requested > 0 ? requested : availableCores(); }

std::vector<juce::Result> runJobs (int count, int numJobs, const JobWork& work, const JobFinished& finished,
                                   const JobTick& tick)
{
    std::vector<juce::Result> results (static_cast<size_t> (std::max (0, count)), juce::Result::ok());
    if (count <= 0)
        return results;

    std::atomic<int> next { 0 };
    std::mutex lock;
    std::condition_variable changed;
    std::deque<int> completed;
    int running = 0;

    const auto worker = [&]
    {
        // fetch_add gives each index to one worker. With three jobs and two workers the counter
        // ends at 5, as each worker overshoots once before leaving.
        for (int index = next.fetch_add (1); index < count; index = next.fetch_add (1))
        {
            auto result = runOne (work, index);
            const std::lock_guard<std::mutex> guard (lock);
            results[static_cast<size_t> (index)] = std::move (result);
            completed.push_back (index);
            changed.notify_one();
        }
        const std::lock_guard<std::mutex> guard (lock);
        --running;
        changed.notify_one();
    };

    const int threadCount = std::clamp (numJobs, 1, count);
    std::vector<std::thread> threads;
    threads.reserve (static_cast<size_t> (threadCount));
    {
        // Set before any thread starts, so that a worker finishing early cannot bring the count to
        // zero too soon.
        const std::lock_guard<std::mutex> guard (lock);
        running = threadCount;
    }
    try
    {
        for (int i = 0; i < threadCount; ++i)
            threads.emplace_back (worker);
    }
    catch (const std::system_error&)
    {
        // Fewer threads than asked for still do every job.
        const std::lock_guard<std::mutex> adjust (lock);
        // Takes off the threads that never started: with 8 wanted and 5 running, 3 are subtracted.
        running -= threadCount - static_cast<int> (threads.size());
    }
    if (threads.empty())
    {
        {
            const std::lock_guard<std::mutex> adjust (lock);
            ++running;
        }
        // With no thread at all, the caller does the jobs itself, and the callbacks follow
        // afterwards from the loop below.
        worker();
    }

    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        changed.wait_for (guard, tickInterval, [&] { return ! completed.empty() || running == 0; });

        while (! completed.empty())
        {
            const int index = completed.front();
            completed.pop_front();
            const auto result = results[static_cast<size_t> (index)];
            // Released during the callback so that workers can record results meanwhile.
            guard.unlock();
            if (finished)
                finished (index, result);
            guard.lock();
        }

        // Workers queue their last index before lowering the count, and the queue was found empty
        // under this same lock, so no completion is missed.
        if (running == 0)
            break;

        guard.unlock();
        if (tick)
            tick();
        guard.lock();
    }
    guard.unlock();

    for (auto& thread : threads)
        thread.join();
    return results;
}

} // namespace orvalis::render
