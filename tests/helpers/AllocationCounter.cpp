#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Only the armed thread counts, so the test framework's and the framework's
// background threads do not interfere.
thread_local int armedScopes = 0;
thread_local long allocationsHere = 0;

void* allocate (std::size_t size)
{
    if (armedScopes > 0)
        ++allocationsHere;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace orvalis::test
{

CountedScope::CountedScope() : before (allocationsHere)
{
    ++armedScopes;
}

CountedScope::~CountedScope()
{
    --armedScopes;
}

long CountedScope::allocations() const
{
    return allocationsHere - before;
}

} // namespace orvalis::test
