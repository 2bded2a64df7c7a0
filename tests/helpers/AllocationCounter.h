#pragma once

namespace orvalis::test
{

// Counts heap allocations made on the calling thread while a scope is alive:
// operator new and malloc, calloc, realloc and the aligned forms alike. The
// counting functions live in AllocationCounter.cpp; a test binary that links
// that file counts every allocation through them.
class CountedScope
{
public:
    CountedScope();
    ~CountedScope();
    long allocations() const;

    CountedScope (const CountedScope&) = delete;
    CountedScope& operator= (const CountedScope&) = delete;

private:
    long before;
};

// Called from inside every allocation function, on any thread, armed scope or
// not, for tests that sort allocations by who made them. It runs inside the
// allocator, so it must guard itself against allocations of its own.
using AllocationObserver = void (*)();
void setAllocationObserver (AllocationObserver observer) noexcept;

} // namespace orvalis::test
