#include "Commands.h"
#include "OutputFile.h"

#include <juce_events/juce_events.h>

int main (int argc, char* argv[])
{
    // First of all, so that every thread, the framework's included, leaves
    // the interrupt signals to the thread that removes unfinished outputs.
    orvalis::render::removePendingFilesOnInterrupt();

    // The processor's parameter tree and latency hand-off use the message
    // manager, which a host always provides.
    const juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return orvalis::render::runTool (arguments);
}
