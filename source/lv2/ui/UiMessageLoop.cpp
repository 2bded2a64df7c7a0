#include "UiMessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// One step of the framework's Linux message loop (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace orvalis::lv2
{

namespace
{
struct Framework
{
    Framework() { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }

    juce::ScopedJuceInitialiser_GUI initialiser;
};
} // namespace

struct UiMessageLoop::Shared
{
    juce::SharedResourcePointer<Framework> framework;
};

UiMessageLoop::UiMessageLoop() : shared (std::make_unique<Shared>()) {}
UiMessageLoop::~UiMessageLoop() = default;

void UiMessageLoop::dispatchPending()
{
    // A host may call from another thread than the last time; it is the UI
    // thread from now on.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    while (juce::dispatchNextMessageOnSystemQueue (true))
        ;
}

} // namespace orvalis::lv2
