#pragma once

#include <memory>

namespace orvalis::lv2
{

// The framework in the window's module, held by every open window: it starts
// with the first and shuts down with the last, on the host's UI thread, which
// is the module's message thread. The module runs no thread of its own; the
// host's idle calls dispatch what is waiting.
class UiMessageLoop
{
public:
    UiMessageLoop();
    ~UiMessageLoop();

    void dispatchPending();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};

} // namespace orvalis::lv2
