#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace orvalis::render
{

// The number of cores this process may run on (its CPU affinity, so a
// container's or taskset's limit is respected), at least 1.
int availableCores();

// The job count to use: the requested one, or one per core for 0.
int jobCountFor (int requested);

using JobWork = std::function<juce::Result (int index)>;
using JobFinished = std::function<void (int index, const juce::Result& result)>;
using JobTick = std::function<void()>;

// Runs work (0) ... work (count - 1), each exactly once, on up to numJobs
// threads of its own; work must not touch anything another index uses.
// On the calling thread, finished is called for every index as it
// completes (in the order they complete) and tick about ten times a second
// while jobs run, so only the calling thread ever writes to the console.
// An exception thrown by work becomes that index's failure. Returns the
// results by index once every job has ended.
std::vector<juce::Result> runJobs (int count, int numJobs, const JobWork& work, const JobFinished& finished = {},
                                   const JobTick& tick = {});

} // namespace orvalis::render
