#pragma once

#include <juce_core/juce_core.h>

namespace orvalis::render
{

// A file written under a temporary name in the target's folder and renamed
// over the target only when complete, so an interrupted or failed run never
// leaves a truncated file under the final name. The temporary is removed
// when the object goes away uncommitted, and by the interrupt handler.
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);
    ~PendingFile();

    juce::Result create();
    juce::Result commit();
    void discard();

    const juce::File& getTarget() const noexcept { return target; }
    const juce::File& getTemporary() const noexcept { return temporary; }

private:
    juce::File target;
    juce::File temporary;

    JUCE_DECLARE_NON_COPYABLE (PendingFile)
};

juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data);

// Makes SIGINT, SIGTERM and SIGHUP remove every temporary still pending,
// whichever thread writes it, before the process ends as the signal
// intends. Call it before any other thread is started: the signals are
// blocked in the calling thread and in every thread it starts later, and
// taken by a thread of their own.
void removePendingFilesOnInterrupt();

} // namespace orvalis::render
