#pragma once

#include <memory>

namespace orvalis::lv2
{

// The framework's message loop on a thread shared by every instance in the
// module: the processor's timers and asynchronous updates run on it while no
// window is open. It starts with the first instance and stops with the last,
// and never connects to an X server itself.
class MessageThreadUser
{
public:
    MessageThreadUser();
    ~MessageThreadUser();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};

// While a window is open the host's UI thread is the message thread: the
// shared thread above stands still, and the host's idle calls dispatch what is
// waiting. It runs again when the last window closes.
class HostDrivenMessages
{
public:
    HostDrivenMessages();
    ~HostDrivenMessages();

    void dispatchPending();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};

} // namespace orvalis::lv2
