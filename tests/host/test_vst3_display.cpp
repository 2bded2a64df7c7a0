// The built Orvalis.vst3 in the framework's VST3 hosting, with no X server and
// with one that goes away under it: the host's process lives on, audio keeps
// flowing, and the module connects to no X server while it has no window.
// Each test runs in a process of its own (as ctest runs them), which its X
// server and environment belong to.
#include <gtest/gtest.h>

// The framework's X11 declarations, for the host's own connection: before any
// of its headers, after the test framework's (X11's macros break those).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "../helpers/juce/Vst3HostFixture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Every attempt of this process to connect to an X server's socket.
std::atomic<int> xConnectionAttempts { 0 };

bool isXServerSocket (const sockaddr* address, socklen_t length)
{
    if (address == nullptr || address->sa_family != AF_UNIX || length <= sizeof (sa_family_t))
        return false;
    const auto* path = reinterpret_cast<const sockaddr_un*> (address)->sun_path;
    const auto size = length - sizeof (sa_family_t);
    // An abstract socket's name starts with a zero byte.
    const std::string name = path[0] == '\0' ? std::string (path + 1, size - 1) : std::string (path);
    return name.find (".X11-unix/X") != std::string::npos;
}
} // namespace

// Every connect() of the process, the module's Xlib's included, passes here
// (the executable exports it, so it comes before the C library's).
extern "C" int connect (int socket, const sockaddr* address, socklen_t length)
{
    using Connect = int (*) (int, const sockaddr*, socklen_t);
    static const auto next = reinterpret_cast<Connect> (::dlsym (RTLD_NEXT, "connect"));
    if (isXServerSocket (address, length))
        ++xConnectionAttempts;
    return next (socket, address, length);
}

namespace
{
using orvalis::test::pumpMessages;

// A virtual X server of the test's own, which it can stop at any moment.
class OwnXServer
{
public:
    OwnXServer()
    {
        int report[2];
        if (::pipe (report) != 0)
            return;
        pid = ::fork();
        if (pid == 0)
        {
            ::close (report[0]);
            const auto fd = std::to_string (report[1]);
            ::execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                      "-noreset", static_cast<char*> (nullptr));
            ::_exit (127);
        }
        ::close (report[1]);
        // Xvfb writes its display number once it accepts clients, then a
        // line end in a write of its own: a server whose line end finds the
        // pipe closed ends itself.
        std::string line;
        pollfd ready { report[0], POLLIN, 0 };
        char c = 0;
        while (pid > 0 && line.find ('\n') == std::string::npos && ::poll (&ready, 1, 30000) == 1
               && ::read (report[0], &c, 1) == 1)
            line += c;
        if (line.find ('\n') != std::string::npos)
            display = ":" + line.substr (0, line.find ('\n'));
        ::close (report[0]);
    }

    ~OwnXServer() { stop(); }

    void stop()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        pid = -1;
    }

    std::string display;

private:
    pid_t pid = -1;
};

// Renders blocks of a sine through the instance; returns the output's peak.
float renderBlocks (juce::AudioPluginInstance& instance, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < blocks; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.05f * static_cast<float> (block * 512 + i)));
        instance.processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, buffer.getNumSamples()));
        // The module's message thread and the host's run between blocks.
        pumpMessages (5);
    }
    return peak;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (orvalis::test::Vst3ModuleHost& host)
{
    juce::String error;
    auto instance = host.createInstance (error);
    EXPECT_TRUE (error.isEmpty()) << error;
    if (instance != nullptr)
        instance->prepareToPlay (48000.0, 512);
    return instance;
}

// With DISPLAY unset the framework would fall back to ":0.0", a server the
// test does not own: someone else's, or none.
TEST (Vst3Display, RendersWithNoDisplayAndConnectsToNone)
{
    ::unsetenv ("DISPLAY");
    {
        orvalis::test::Vst3ModuleHost host;
        auto instance = createInstance (host);
        ASSERT_NE (instance, nullptr);
        EXPECT_GT (renderBlocks (*instance, 40), 0.05f);
        instance->releaseResources();
    }
    EXPECT_EQ (xConnectionAttempts.load(), 0);
}

// The server that DISPLAY names stops while the module is loaded, in use and
// then released: the host's process lives on through all of it.
TEST (Vst3Display, OutlivesTheXServerItWasStartedWith)
{
    OwnXServer server;
    ASSERT_FALSE (server.display.empty()) << "Xvfb did not start";
    ::setenv ("DISPLAY", server.display.c_str(), 1);
    {
        orvalis::test::Vst3ModuleHost host;
        auto instance = createInstance (host);
        ASSERT_NE (instance, nullptr);
        EXPECT_GT (renderBlocks (*instance, 20), 0.05f);

        server.stop();
        pumpMessages (300);
        EXPECT_GT (renderBlocks (*instance, 40), 0.05f);
        instance->releaseResources();
    }
    pumpMessages (100);
    EXPECT_EQ (xConnectionAttempts.load(), 0);
}

void carryOn (::Display*, void*) {}

// The module's window is open when its server stops. The host here survives
// the loss of its own connection as a desktop host does (its handlers give the
// connection up and ignore protocol errors); what the module does with its
// own connection decides whether the process lives on.
TEST (Vst3Display, OutlivesTheXServerOfItsOpenWindow)
{
    OwnXServer server;
    ASSERT_FALSE (server.display.empty()) << "Xvfb did not start";
    ::setenv ("DISPLAY", server.display.c_str(), 1);
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
    XSetIOErrorHandler ([] (::Display*) { return 0; });
    {
        orvalis::test::Vst3ModuleHost host;
        auto instance = createInstance (host);
        ASSERT_NE (instance, nullptr);

        std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        window->addToDesktop (0);
        window->setVisible (true);
        auto* hostDisplay = juce::XWindowSystem::getInstance()->getDisplay();
        ASSERT_NE (hostDisplay, nullptr);
        XSetIOErrorExitHandler (hostDisplay, &carryOn, nullptr);
        EXPECT_GT (renderBlocks (*instance, 40), 0.05f);
        // The host's connection and the one the module's window made.
        EXPECT_GE (xConnectionAttempts.load(), 2);

        server.stop();
        pumpMessages (300);
        EXPECT_GT (renderBlocks (*instance, 40), 0.05f);
        window.reset();
        pumpMessages (100);
        EXPECT_GT (renderBlocks (*instance, 10), 0.05f);
        instance->releaseResources();
    }
    pumpMessages (100);
}

} // namespace
