#pragma once

#include <memory>

namespace orvalis::lv2
{

// The framework's message loop on a thread shared by every instance in the
// module: the processor's timers and asynchronous updates run on it. It
// starts with the first instance and stops with the last, and never connects
// to an X server itself.
class MessageThreadUser
{
public:
    MessageThreadUser();
    ~MessageThreadUser();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};

} // namespace orvalis::lv2
