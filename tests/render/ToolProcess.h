#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvalis::test
{

struct ToolResult
{
    int exitCode = -1; // the exit status, or -1 when a signal ended the process
    int signal = 0;    // the signal that ended it, or 0
    std::string out;
    std::string err;
};

// The built orvalis-render, run as a child process in a given folder, with
// standard output on a pipe and standard error on a pipe or a terminal.
class ToolProcess
{
public:
    ToolProcess (const std::vector<std::string>& arguments, const std::string& workingDirectory,
                 bool standardErrorIsTerminal = false);
    ~ToolProcess();

    void sendSignal (int signalNumber);
    bool hasExited();

    // Reads everything the tool writes until it ends; a tool still writing
    // or running after finishLimit is killed (and its result says so).
    ToolResult finish();

    static constexpr std::chrono::seconds finishLimit { 60 };

private:
    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    bool reaped = false;
    int status = 0;

    ToolProcess (const ToolProcess&) = delete;
    ToolProcess& operator= (const ToolProcess&) = delete;
};

ToolResult runTool (const std::vector<std::string>& arguments, const std::string& workingDirectory,
                    bool standardErrorIsTerminal = false);

} // namespace orvalis::test
