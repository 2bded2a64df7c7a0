#include "Progress.h"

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

ProgressBar::~ProgressBar()
{
    finish();
}

bool ProgressBar::standardErrorIsTerminal()
{
    return ::isatty (STDERR_FILENO) == 1;
}

void ProgressBar::update (juce::int64 done, juce::int64 total)
{
    if (! enabled || total <= 0)
        return;

    const auto permille = static_cast<int> (juce::jlimit<juce::int64> (0, 1000, done * 1000 / total));
    if (permille == lastPermille)
        return;
    lastPermille = permille;

    const int filled = permille * barWidth / 1000;
    juce::String bar;
    bar << "\r" << label << " [" << juce::String::repeatedString ("#", filled)
        << juce::String::repeatedString ("-", barWidth - filled) << "] "
        << juce::String (permille / 10.0, 1) << "%";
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
}

} // namespace orvalis::render
