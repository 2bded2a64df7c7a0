/*
 * Replaces operator new and, without a sanitizer, the C allocation functions with versions that
 * count and then forward to the real allocator. Two thread-local numbers hold the state: how many
 * scopes are alive on this thread, and a running total that grows only while one is. A
 * CountedScope notes the total at its start and reports the difference, so no lock is needed.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Every way to the heap is counted: operator new, and the C allocation
// functions that framework containers and C libraries call directly. Under a
// sanitizer, which brings its own allocator, only operator new is counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVALIS_COUNT_C_ALLOCATIONS 0
#else
#define ORVALIS_COUNT_C_ALLOCATIONS 1
#endif

#if ORVALIS_COUNT_C_ALLOCATIONS
// glibc's own entry points; forwarding to plain malloc from the malloc below would call itself
// without end.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}
#endif

namespace
{
// Only the armed thread counts, so the test framework's and the framework's
// background threads do not interfere.
thread_local int armedScopes = 0;
thread_local long allocationsHere = 0;

void count() noexcept
{
    if (armedScopes > 0)
        ++allocationsHere;
}

#if ORVALIS_COUNT_C_ALLOCATIONS
// Goes past the malloc defined below, so that one operator new counts once, not twice.
void* rawAllocate (std::size_t size) noexcept { return __libc_malloc (size); }
void rawFree (void* p) noexcept { __libc_free (p); }
#else
void* rawAllocate (std::size_t size) noexcept { return std::malloc (size); }
void rawFree (void* p) noexcept { std::free (p); }
#endif

void* allocate (std::size_t size)
{
    count();
    // operator new must return a non-null pointer even for size 0, where malloc may return null,
    // so 1 byte is requested.
    if (void* p = rawAllocate (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateNoThrow (std::size_t size) noexcept
{
    count();
    return rawAllocate (size == 0 ? 1 : size);
}
} // namespace

#if ORVALIS_COUNT_C_ALLOCATIONS
extern "C"
{
    void* malloc (size_t size)
    {
        count();
        return __libc_malloc (size);
    }

    void* calloc (size_t n, size_t size)
    {
        count();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, size_t size)
    {
        // Counts as one allocation whether the block grows, shrinks or stays in place.
        count();
        return __libc_realloc (p, size);
    }

    void free (void* p) { __libc_free (p); }

    void* memalign (size_t alignment, size_t size)
    {
        count();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        count();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        count();
        *result = __libc_memalign (alignment, size);
        // posix_memalign reports failure through its return value, not through errno.
        return *result != nullptr ? 0 : ENOMEM;
    }
}
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void operator delete (void* p) noexcept { rawFree (p); }
void operator delete[] (void* p) noexcept { rawFree (p); }
void operator delete (void* p, std::size_t) noexcept { rawFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { rawFree (p); }

namespace orvalis::test
{

// The total is not reset, so scopes can nest: an outer scope's count includes what an inner one
// saw.
CountedScope::CountedScope() : before (allocationsHere) { ++armedScopes; }

CountedScope::~CountedScope() { --armedScopes; }

long CountedScope::allocations() const { return allocationsHere - before; }

} // namespace orvalis::test
