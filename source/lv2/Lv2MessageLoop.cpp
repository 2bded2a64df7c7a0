#include "Lv2MessageLoop.h"

// The framework's Linux message thread needs its X11 declarations; they stay
// in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

// Needs the declarations above.
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

namespace orvalis::lv2
{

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
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

MessageThreadUser::MessageThreadUser() : shared (std::make_unique<Shared>()) {}
MessageThreadUser::~MessageThreadUser() = default;

struct HostDrivenMessages::Shared
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

HostDrivenMessages::HostDrivenMessages() : shared (std::make_unique<Shared>()) {}
HostDrivenMessages::~HostDrivenMessages() = default;

void HostDrivenMessages::dispatchPending() { shared->loop->processPendingEvents(); }

} // namespace orvalis::lv2
