/*
 * Runs the tool as a child process and collects its output, exit code and ending signal. The
 * constructor forks and executes it, finish drains both output streams and then waits for the
 * process, and the destructor kills a child that was never waited for. The reaped flag, shared by
 * all of these but the constructor, records that waitpid has already collected the status, which
 * can happen only once per child.
 */
#include "ToolProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace orvalis::test
{

namespace
{
// Does one read of up to 4096 bytes, so call it only after poll has reported the descriptor, or it
// may block. Setting fd to -1 through the reference is how finish learns that the stream has
// ended. After EINTR the descriptor stays open for another try.
void appendAvailable (int& fd, std::string& destination)
{
    char chunk[4096];
    const auto count = ::read (fd, chunk, sizeof (chunk));
    if (count > 0)
        destination.append (chunk, static_cast<size_t> (count));
    else if (count == 0 || errno != EINTR)
    {
        // End of file, or EIO once a terminal's other side has closed.
        ::close (fd);
        fd = -1;
    }
}
} // namespace

ToolProcess::ToolProcess (const std::vector<std::string>& arguments, const std::string& workingDirectory,
                          bool standardErrorIsTerminal)
{
    int outPipe[2];
    if (::pipe (outPipe) != 0)
        throw std::runtime_error ("pipe failed");

    int errRead = -1;
    int errWrite = -1;
    // A pseudo-terminal makes the tool's standard error look interactive, which a pipe cannot do.
    if (standardErrorIsTerminal)
    {
        if (::openpty (&errRead, &errWrite, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error ("openpty failed");
    }
    else
    {
        int errPipe[2];
        if (::pipe (errPipe) != 0)
            throw std::runtime_error ("pipe failed");
        errRead = errPipe[0];
        errWrite = errPipe[1];
    }

    std::vector<std::string> argv { ORVALIS_RENDER_TOOL };
    argv.insert (argv.end(), arguments.begin(), arguments.end());
    // Filled only once argv is complete, because growing argv would move the strings that these
    // pointers refer to. execv needs the closing null pointer.
    std::vector<char*> pointers;
    for (auto& argument : argv)
        pointers.push_back (argument.data());
    pointers.push_back (nullptr);

    pid = ::fork();
    if (pid < 0)
        throw std::runtime_error ("fork failed");

    // In the child, the pipe ends replace standard output and error before the originals are
    // closed. A failed chdir or execv shows up as exit code 127; _exit avoids running the exit
    // handlers copied from the test process.
    if (pid == 0)
    {
        ::dup2 (outPipe[1], STDOUT_FILENO);
        ::dup2 (errWrite, STDERR_FILENO);
        ::close (outPipe[0]);
        ::close (outPipe[1]);
        ::close (errRead);
        ::close (errWrite);
        if (::chdir (workingDirectory.c_str()) != 0)
            ::_exit (127);
        ::execv (pointers[0], pointers.data());
        ::_exit (127);
    }

    ::close (outPipe[1]);
    ::close (errWrite);
    // The parent has just closed its own write ends. While it held them, reading would never reach
    // end of file, even after the tool had ended.
    outFd = outPipe[0];
    errFd = errRead;
}

ToolProcess::~ToolProcess()
{
    // Reached with a live child when a test leaves early, for example through a failed ASSERT.
    // Waiting after the kill avoids a zombie.
    if (! reaped && pid > 0)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }
    if (outFd >= 0)
        ::close (outFd);
    if (errFd >= 0)
        ::close (errFd);
}

void ToolProcess::sendSignal (int signalNumber)
{
    // Once the child is reaped, its number may belong to another process.
    if (! reaped)
        ::kill (pid, signalNumber);
}

bool ToolProcess::hasExited()
{
    // WNOHANG returns 0 while the child runs. The status is kept in the member for finish to
    // decode.
    if (! reaped && ::waitpid (pid, &status, WNOHANG) == pid)
        reaped = true;
    return reaped;
}

// Watches both streams together: draining one to its end first could deadlock with a tool blocked
// on the other, full pipe.
ToolResult ToolProcess::finish()
{
    ToolResult result;
    const auto deadline = std::chrono::steady_clock::now() + finishLimit;
    while (outFd >= 0 || errFd >= 0)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline
                                                                                 - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            // A tool that hangs fails its test, and says so, rather than
            // holding the test until the runner's limit.
            result.err += "\n[the tool did not finish within its time limit and was killed]\n";
            ::kill (pid, SIGKILL);
            break;
        }

        pollfd fds[2] {};
        int count = 0;
        if (outFd >= 0)
            fds[count++] = { outFd, POLLIN, 0 };
        if (errFd >= 0)
            fds[count++] = { errFd, POLLIN, 0 };
        // The timeout is the time left, so poll wakes at the deadline at the latest and the next
        // round handles it. After EINTR the revents are still zero, and both entries are skipped.
        if (::poll (fds, static_cast<nfds_t> (count), static_cast<int> (left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < count; ++i)
        {
            // POLLHUP counts too, because a closed stream may be reported without POLLIN, and only
            // a read then closes it here.
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            if (fds[i].fd == outFd)
                appendAvailable (outFd, result.out);
            else
                appendAvailable (errFd, result.err);
        }
    }

    // hasExited may have collected the status already. Output written before the exit is still
    // read above, as the pipe keeps it.
    if (! reaped)
    {
        ::waitpid (pid, &status, 0);
        reaped = true;
    }
    // Only one of the two applies; the other field keeps its default, -1 or 0.
    if (WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);
    if (WIFSIGNALED (status))
        result.signal = WTERMSIG (status);
    return result;
}

ToolResult runTool (const std::vector<std::string>& arguments, const std::string& workingDirectory,
                    bool standardErrorIsTerminal)
{
    ToolProcess process (arguments, workingDirectory, standardErrorIsTerminal);
    return process.finish();
}

} // namespace orvalis::test
