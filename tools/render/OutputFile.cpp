#include "OutputFile.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvalis::render
{

namespace
{
// Every temporary still pending, by path. Files are created, renamed and
// deleted under the lock together with their entry, so the interrupt
// thread, which takes the lock too, never sees a file without its entry
// or an entry whose file was already renamed. It is never destroyed: the
// interrupt thread may use it until the very end of the process.
struct PendingRegistry
{
    std::mutex lock;
    std::vector<std::string> paths;
};

PendingRegistry& registry()
{
    static auto* const instance = new PendingRegistry();
    return *instance;
}

void forget (const std::string& path)
{
    auto& paths = registry().paths;
    paths.erase (std::remove (paths.begin(), paths.end(), path), paths.end());
}

const std::array<int, 3> interruptSignals { SIGINT, SIGTERM, SIGHUP };

// Runs on a thread of its own, so it may take locks and call anything:
// the signals are blocked in every other thread and received here.
void removePendingAndReraise (sigset_t signals)
{
    int signalNumber = 0;
    while (::sigwait (&signals, &signalNumber) != 0)
    {
    }

    // Held until the process ends: no job can create or rename a file
    // any more once the pending ones are gone.
    registry().lock.lock();
    for (const auto& path : registry().paths)
        ::unlink (path.c_str());

    std::signal (signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signalNumber);
    ::pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    std::raise (signalNumber);
}

// umask can only be read by setting it, which changes it for every
// thread for a moment, so it is read once, before the jobs start.
mode_t creationMode()
{
    static const mode_t mode = []
    {
        const mode_t mask = ::umask (0);
        ::umask (mask);
        return static_cast<mode_t> (0666 & ~mask);
    }();
    return mode;
}

juce::Result errnoFailure (const juce::String& what)
{
    return juce::Result::fail (what + ": " + juce::String (std::strerror (errno)));
}
} // namespace

PendingFile::PendingFile (const juce::File& targetFile) : target (targetFile) {}

PendingFile::~PendingFile() { discard(); }

juce::Result PendingFile::create()
{
    discard();

    const auto folder = target.getParentDirectory();
    auto pattern = folder.getChildFile ("." + target.getFileName() + ".partial-XXXXXX").getFullPathName().toStdString();

    int descriptor = -1;
    {
        const std::lock_guard<std::mutex> guard (registry().lock);
        descriptor = ::mkstemp (pattern.data());
        if (descriptor < 0)
            return errnoFailure ("cannot create a file in " + folder.getFullPathName());
        registry().paths.push_back (pattern);
    }

    // mkstemp makes the file private; the finished file gets the usual mode.
    ::fchmod (descriptor, creationMode());
    ::close (descriptor);

    temporary = juce::File (juce::String::fromUTF8 (pattern.c_str()));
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

    {
        const std::lock_guard<std::mutex> guard (registry().lock);
        if (::rename (temporaryPath.c_str(), target.getFullPathName().toRawUTF8()) == 0)
        {
            forget (temporaryPath);
            temporary = juce::File();
            return juce::Result::ok();
        }
    }

    const auto failure = errnoFailure ("cannot write " + target.getFullPathName());
    discard();
    return failure;
}

void PendingFile::discard()
{
    if (temporary == juce::File())
        return;

    const auto temporaryPath = temporary.getFullPathName().toStdString();
    const std::lock_guard<std::mutex> guard (registry().lock);
    ::unlink (temporaryPath.c_str());
    forget (temporaryPath);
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
    static std::once_flag installed;
    std::call_once (installed,
                    []
                    {
        creationMode();

        // A signal the parent ignores (nohup, a background job) stays
        // ignored: blocked, it would be received here all the same.
        sigset_t signals;
        sigemptyset (&signals);
        bool anyHandled = false;
        for (const int signalNumber : interruptSignals)
        {
            struct sigaction current
            {
            };
            if (::sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            {
                sigaddset (&signals, signalNumber);
                anyHandled = true;
            }
        }
        if (! anyHandled)
            return;

        // Threads inherit the mask, so every thread started from here on
        // leaves these signals to the interrupt thread.
        ::pthread_sigmask (SIG_BLOCK, &signals, nullptr);
        std::thread (removePendingAndReraise, signals).detach();
    });
}

} // namespace orvalis::render
