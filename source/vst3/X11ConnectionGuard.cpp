#include "X11ConnectionGuard.h"

// The framework's X11 declarations, for its window system's connection:
// before any of its headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <dlfcn.h>
#include <mutex>

namespace orvalis::vst3
{

namespace
{
using IOErrorHandler = int (*) (::Display*);
using IOErrorExitHandler = void (*) (::Display*, void*);

// Xlib as the framework loaded it, or nothing when it is not loaded: the
// module links no X library, so that it loads on machines without one.
struct Xlib
{
    Xlib()
    {
        if (auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        {
            setIOErrorHandler = reinterpret_cast<IOErrorHandler (*) (IOErrorHandler)> (
                ::dlsym (library, "XSetIOErrorHandler"));
            // libX11 1.7.1 and later; earlier ones end the process whatever a
            // handler does.
            setIOErrorExitHandler = reinterpret_cast<void (*) (::Display*, IOErrorExitHandler, void*)> (
                ::dlsym (library, "XSetIOErrorExitHandler"));
            connectionNumber = reinterpret_cast<int (*) (::Display*)> (::dlsym (library, "XConnectionNumber"));
            ::dlclose (library); // the framework keeps it loaded
        }
    }

    bool usable() const noexcept
    {
        return setIOErrorHandler != nullptr && setIOErrorExitHandler != nullptr && connectionNumber != nullptr;
    }

    IOErrorHandler (*setIOErrorHandler) (IOErrorHandler) = nullptr;
    void (*setIOErrorExitHandler) (::Display*, IOErrorExitHandler, void*) = nullptr;
    int (*connectionNumber) (::Display*) = nullptr;
};

// Xlib calls the process's I/O error handler, then the connection's exit
// handler, and both end the process by default. The connection's exit handler
// is set when the framework has connected; the process's handler is replaced
// while that connection is open (once it is lost, until the module unloads),
// and hands every other connection's error to the handler it replaced. Once
// lost, Xlib's calls on the connection return at once, some after reporting
// the loss again.
class ConnectionGuard final : private juce::LinuxEventLoopInternal::Listener
{
public:
    static ConnectionGuard& instance()
    {
        static ConnectionGuard guard;
        return guard;
    }

    // The framework's event loop can be made again after the module's last
    // instance goes; each is watched from its message thread's start. The
    // loop ignores a listener it already has.
    void watch() { juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this); }

private:
    ConnectionGuard() = default;

    // As the module unloads or the process ends; the framework's event loop
    // may outlive this (a host that releases the module later), so it is
    // told to call no more.
    ~ConnectionGuard() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        restoreProcessHandler();
    }

    // The framework registers its connection's socket with the event loop as
    // the last step of connecting, inside the window system it is still
    // making; the guard follows as a message, once that exists (a message
    // posted as the event loop goes is dropped with it). The socket is
    // unregistered as the connection closes.
    void fdCallbacksChanged() override
    {
        const auto sockets = juce::LinuxEventLoopInternal::getRegisteredFds();
        bool closed = false;
        bool look = false;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // A lost connection's socket leaves the loop at once, but the
            // framework may call Xlib on it until it closes: its guard stays.
            if (guarded != nullptr && guarded != lost
                && std::find (sockets.begin(), sockets.end(), guardedSocket) == sockets.end())
            {
                guarded = nullptr;
                closed = true;
            }
            look = guarded == nullptr || guarded == lost;
        }
        if (closed)
            restoreProcessHandler();
        if (look)
            juce::MessageManager::callAsync ([] { instance().guardTheConnection(); });
    }

    void guardTheConnection()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (display == nullptr || display == guarded || display == lost)
                return;
        }
        const Xlib xlib;
        if (! xlib.usable())
            return;

        // Xlib is never called with the lock held: its handlers take the lock.
        xlib.setIOErrorExitHandler (display, &carryOn, nullptr);
        const auto socket = xlib.connectionNumber (display);
        const auto replaced = xlib.setIOErrorHandler (&onIOError);

        const std::lock_guard<std::mutex> lock (mutex);
        if (replaced != &onIOError)
            previousHandler = replaced;
        guarded = display;
        guardedSocket = socket;
    }

    // The connection's exit handler: returning is carrying on.
    static void carryOn (::Display*, void*) {}

    static int onIOError (::Display* display)
    {
        auto& guard = instance();
        IOErrorHandler next = nullptr;
        {
            const std::lock_guard<std::mutex> lock (guard.mutex);
            if (display == guard.lost)
                return 0;
            if (display == guard.guarded)
            {
                guard.lost = display;
                guard.giveUp (guard.guardedSocket);
                return 0;
            }
            next = guard.previousHandler;
        }
        return next != nullptr ? next (display) : 0;
    }

    // The lost connection's socket reads as ready for good: out of the event
    // loop with it, or the loop would spin on it.
    void giveUp (int socket)
    {
        juce::MessageManager::callAsync ([socket] { juce::LinuxEventLoop::unregisterFdCallback (socket); });
    }

    void restoreProcessHandler()
    {
        IOErrorHandler previous = nullptr;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            previous = previousHandler;
        }
        const Xlib xlib;
        if (previous != nullptr && xlib.usable())
        {
            // A handler set after ours stays.
            if (const auto current = xlib.setIOErrorHandler (previous); current != &onIOError)
                xlib.setIOErrorHandler (current);
        }
        const std::lock_guard<std::mutex> lock (mutex);
        previousHandler = nullptr;
    }

    std::mutex mutex;
    ::Display* guarded = nullptr;
    ::Display* lost = nullptr;
    int guardedSocket = -1;
    IOErrorHandler previousHandler = nullptr;
};
} // namespace

void watchTheModulesXConnection() { ConnectionGuard::instance().watch(); }

} // namespace orvalis::vst3
