#pragma once

#include <juce_core/juce_core.h>

namespace orvalis::render
{

// A one-line progress bar on standard error. It draws only when standard
// error is a terminal, so logs and pipes never receive control characters.
class ProgressBar
{
public:
    ProgressBar (const juce::String& label, bool wanted);
    ~ProgressBar();

    void update (juce::int64 done, juce::int64 total);
    void finish();

    static bool standardErrorIsTerminal();

private:
    juce::String label;
    bool enabled = false;
    bool drawn = false;
    int lastPermille = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgressBar)
};

} // namespace orvalis::render
