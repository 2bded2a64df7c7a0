#include "OutputFile.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis::render
{

namespace
{
    // The interrupt handler may only touch plain memory, so the pending
    // names live in fixed slots; a run has at most two files pending.
    constexpr int numSlots = 4;
    constexpr size_t maxPathBytes = 4096;

    struct Slot
    {
        volatile std::sig_atomic_t inUse = 0;
        char path[maxPathBytes] {};
    };

    std::array<Slot, numSlots> pendingSlots;

    int claimSlot (const juce::String& path)
    {
        const auto utf8 = path.toStdString();
        if (utf8.size() >= maxPathBytes)
            return -1;
        for (int i = 0; i < numSlots; ++i)
        {
            auto& slot = pendingSlots[static_cast<size_t> (i)];
            if (slot.inUse == 0)
            {
                std::memcpy (slot.path, utf8.c_str(), utf8.size() + 1);
                slot.inUse = 1;
                return i;
            }
        }
        return -1;
    }

    void releaseSlot (int index)
    {
        if (index >= 0)
            pendingSlots[static_cast<size_t> (index)].inUse = 0;
    }

    void removePendingAndReraise (int signalNumber)
    {
        for (auto& slot : pendingSlots)
            if (slot.inUse != 0)
                ::unlink (slot.path);
        std::signal (signalNumber, SIG_DFL);
        std::raise (signalNumber);
    }

    mode_t creationMode()
    {
        const mode_t mask = ::umask (0);
        ::umask (mask);
        return static_cast<mode_t> (0666 & ~mask);
    }

    juce::Result errnoFailure (const juce::String& what)
    {
        return juce::Result::fail (what + ": " + juce::String (std::strerror (errno)));
    }
} // namespace

PendingFile::PendingFile (const juce::File& targetFile) : target (targetFile) {}

PendingFile::~PendingFile()
{
    discard();
}

juce::Result PendingFile::create()
{
    discard();

    const auto folder = target.getParentDirectory();
    auto pattern = folder.getChildFile ("." + target.getFileName() + ".partial-XXXXXX").getFullPathName().toStdString();

    const int descriptor = ::mkstemp (pattern.data());
    if (descriptor < 0)
        return errnoFailure ("cannot create a file in " + folder.getFullPathName());

    // mkstemp makes the file private; the finished file gets the usual mode.
    ::fchmod (descriptor, creationMode());
    ::close (descriptor);

    temporary = juce::File (juce::String::fromUTF8 (pattern.c_str()));
    slot = claimSlot (temporary.getFullPathName());
    return juce::Result::ok();
}

juce::Result PendingFile::commit()
{
    if (temporary == juce::File())
        return juce::Result::fail ("nothing was written for " + target.getFullPathName());

    const auto temporaryPath = temporary.getFullPathName().toStdString();

    // The data is on disk before the name points at it, so a crash right
    // after the rename cannot leave an empty file under the final name.
    const int descriptor = ::open (temporaryPath.c_str(), O_RDONLY);
    if (descriptor < 0 || ::fsync (descriptor) != 0)
    {
        const auto failure = errnoFailure ("cannot write " + target.getFullPathName());
        if (descriptor >= 0)
            ::close (descriptor);
        discard();
        return failure;
    }
    ::close (descriptor);

    if (::rename (temporaryPath.c_str(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const auto failure = errnoFailure ("cannot write " + target.getFullPathName());
        discard();
        return failure;
    }

    releaseSlot (slot);
    slot = -1;
    temporary = juce::File();
    return juce::Result::ok();
}

void PendingFile::discard()
{
    if (temporary != juce::File())
        temporary.deleteFile();
    releaseSlot (slot);
    slot = -1;
    temporary = juce::File();
}

juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    PendingFile pending (target);
    if (auto result = pending.create(); result.failed())
        return result;

    {
        juce::FileOutputStream stream (pending.getTemporary());
        if (stream.failedToOpen() || ! stream.write (data.getData(), data.getSize()))
            return juce::Result::fail ("cannot write " + target.getFullPathName());
        stream.flush();
        if (stream.getStatus().failed())
            return juce::Result::fail ("cannot write " + target.getFullPathName() + ": "
                                       + stream.getStatus().getErrorMessage());
    }
    return pending.commit();
}

void removePendingFilesOnInterrupt()
{
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        std::signal (signalNumber, removePendingAndReraise);
}

} // namespace orvalis::render
