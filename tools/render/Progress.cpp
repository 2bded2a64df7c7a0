/*
 * Draws a progress line on standard error by rewriting it in place, and sums several jobs into
 * that one line. Worker threads store sample counts through setDone; the drawing thread marks jobs
 * ended and calls draw, which turns the counts into a label and a done/total pair for the bar. The
 * bar redraws only when the label or the tenth of a percent changes, so frequent calls write
 * little.
 */
#include "Progress.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace orvalis::render
{

namespace
{
constexpr int barWidth = 30;
}

ProgressBar::ProgressBar (const juce::String& labelText, bool wanted)
    : label (labelText), enabled (wanted && standardErrorIsTerminal())
{
}

ProgressBar::~ProgressBar() { finish(); }

bool ProgressBar::standardErrorIsTerminal() { return ::isatty (STDERR_FILENO) == 1; }

void ProgressBar::setLabel (const juce::String& newLabel)
{
    if (newLabel == label)
        return;
    label = newLabel;
    // Forgetting the last value makes the next update draw even at the same percentage.
    lastPermille = -1;
}

void ProgressBar::update (juce::int64 done, juce::int64 total)
{
    if (! enabled || total <= 0)
        return;

    const auto permille = static_cast<int> (juce::jlimit<juce::int64> (0, 1000, done * 1000 / total));
    if (permille == lastPermille)
        return;
    lastPermille = permille;

    // A third done gives 333 permille: 333 * 30 / 1000 leaves 9 marks, shown as 33.3%.
    const int filled = permille * barWidth / 1000;
    juce::String bar;
    bar << "\r" << label << " [" << juce::String::repeatedString ("#", filled)
        << juce::String::repeatedString ("-", barWidth - filled) << "] " << juce::String (permille / 10.0, 1) << "%";
    std::fputs (bar.toRawUTF8(), stderr);
    std::fflush (stderr);
    drawn = true;
}

void ProgressBar::finish()
{
    if (drawn)
    {
        // Carriage return and erase-line leave the terminal as it was.
        std::fputs ("\r\033[K", stderr);
        std::fflush (stderr);
    }
    drawn = false;
    lastPermille = -1;
}

JobsProgress::JobsProgress (ProgressBar& barToDraw, const juce::String& labelText, std::vector<juce::int64> jobLengths)
    : bar (barToDraw), label (labelText), lengths (std::move (jobLengths)), done (lengths.size()),
      ended (lengths.size(), false)
{
}

void JobsProgress::setDone (size_t index, juce::int64 samplesDone) noexcept
{
    done[index].store (samplesDone, std::memory_order_relaxed);
}

void JobsProgress::markEnded (size_t index)
{
    if (! ended[index])
    {
        ended[index] = true;
        ++numEnded;
    }
}

void JobsProgress::draw()
{
    if (! bar.isShown())
        return;

    juce::int64 total = 0;
    juce::int64 finished = 0;
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        total += lengths[i];
        // An ended job counts in full even if it stopped early; a running one is capped at its
        // length.
        finished += ended[i] ? lengths[i] : std::min (lengths[i], done[i].load (std::memory_order_relaxed));
    }

    const auto count = static_cast<juce::int64> (lengths.size());
    bar.setLabel (label + " " + juce::String (numEnded) + "/" + juce::String (count));
    // With no lengths to weigh, 3 ended jobs of 16 show as 18.7%.
    if (total > 0)
        bar.update (finished, total);
    else
        bar.update (static_cast<juce::int64> (numEnded), count);
}

} // namespace orvalis::render
