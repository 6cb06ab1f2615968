#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The whole test program's allocations pass through here, so that a test can count those of a
// stretch of code on its own thread. ThreadSanitizer owns operator new and touches it before
// thread-local storage exists, so under it nothing is replaced and nothing is counted.
#if ! defined (__SANITIZE_THREAD__)
namespace
{
    thread_local bool counting = false;
    thread_local long allocations = 0;

    void* allocate (std::size_t size)
    {
        if (counting)
            ++allocations;
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateOrNull (std::size_t size) noexcept
    {
        if (counting)
            ++allocations;
        return std::malloc (size == 0 ? 1 : size);
    }
}

// The nothrow forms too (the standard library's temporary buffers use them), so that every
// allocation is freed by the allocator that made it.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept     { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept   { return allocateOrNull (size); }
void operator delete (void* p, const std::nothrow_t&) noexcept            { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept          { std::free (p); }

void* operator new (std::size_t size)                      { return allocate (size); }
void* operator new[] (std::size_t size)                    { return allocate (size); }
void operator delete (void* p) noexcept                    { std::free (p); }
void operator delete[] (void* p) noexcept                  { std::free (p); }
void operator delete (void* p, std::size_t) noexcept       { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept     { std::free (p); }

AllocationCounter::AllocationCounter()   { counting = true; allocations = 0; }
AllocationCounter::~AllocationCounter()  { counting = false; }
long AllocationCounter::count() const    { return allocations; }
bool AllocationCounter::isAvailable()    { return true; }
#else
AllocationCounter::AllocationCounter()   = default;
AllocationCounter::~AllocationCounter()  = default;
long AllocationCounter::count() const    { return 0; }
bool AllocationCounter::isAvailable()    { return false; }
#endif
