#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace orvalis::render
{

// A one-line progress bar on standard error. It draws only when standard
// error is a terminal, so logs and pipes never receive control characters.
// It belongs to one thread: the one that draws it.
class ProgressBar
{
public:
    ProgressBar (const juce::String& label, bool wanted);
    ~ProgressBar();

    bool isShown() const noexcept { return enabled; }

    void setLabel (const juce::String& newLabel);
    void update (juce::int64 done, juce::int64 total);

    // Erases the bar, so a line can be printed; the next update draws it again.
    void finish();

    static bool standardErrorIsTerminal();

private:
    juce::String label;
    bool enabled = false;
    bool drawn = false;
    int lastPermille = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgressBar)
};

// The progress of several jobs shown as one bar: "<label> 3/16 [###---] 40.0%",
// with the number of jobs that have ended. Jobs report from their own
// threads; only the bar's thread marks ends and draws.
class JobsProgress
{
public:
    // The length of each job's work, in samples; all zero weighs jobs alike.
    JobsProgress (ProgressBar& bar, const juce::String& label, std::vector<juce::int64> lengths);

    // Any thread: job index has done this many samples of its work.
    void setDone (size_t index, juce::int64 done) noexcept;

    void markEnded (size_t index);
    void draw();

private:
    ProgressBar& bar;
    juce::String label;
    std::vector<juce::int64> lengths;
    std::vector<std::atomic<juce::int64>> done;
    std::vector<bool> ended;
    size_t numEnded = 0;

    JUCE_DECLARE_NON_COPYABLE (JobsProgress)
};

} // namespace orvalis::render
