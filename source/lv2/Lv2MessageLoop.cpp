#include "Lv2MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// One step of the framework's Linux message loop (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace orvalis::lv2
{

namespace
{
// The framework's message loop on a thread of the module's own. Unlike the
// framework's plug-in message thread it connects to no X server: a host with
// no window (a command-line or pedal host) never needs one, and would die
// with it; the window is a module of its own.
class MessageThread final : private juce::Thread
{
public:
    MessageThread() : juce::Thread ("Orvalis messages")
    {
        startThread (juce::Thread::Priority::high);
        // Returns once the thread is the message thread.
        running.wait (10000);
    }

    ~MessageThread() override
    {
        signalThreadShouldExit();
        stopThread (-1);
    }

private:
    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        running.signal();
        while (! threadShouldExit())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    juce::WaitableEvent running;

    JUCE_DECLARE_NON_COPYABLE (MessageThread)
};

} // namespace

struct MessageThreadUser::Shared
{
    // The last instance to go hands the framework's shared objects (image
    // cache, desktop, fonts) to the message thread to delete while it still
    // runs, rather than deleting them after it from the host's thread.
    ~Shared()
    {
        if (thread.getReferenceCount() == 1)
            juce::MessageManager::getInstance()->callFunctionOnMessageThread (
                [] (void*) -> void*
                {
                juce::DeletedAtShutdown::deleteAll();
                return nullptr;
                },
                nullptr);
    }

    juce::ScopedJuceInitialiser_GUI initialiser;
    juce::SharedResourcePointer<MessageThread> thread;
};

MessageThreadUser::MessageThreadUser() : shared (std::make_unique<Shared>()) {}
MessageThreadUser::~MessageThreadUser() = default;

} // namespace orvalis::lv2
