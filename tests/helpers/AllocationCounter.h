#pragma once

namespace orvalis::test
{

// Counts heap allocations made on the calling thread while a scope is alive.
// The counting operator new lives in AllocationCounter.cpp; a test binary that
// links that file counts every allocation through it.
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

} // namespace orvalis::test
