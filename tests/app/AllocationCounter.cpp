/*
 * Replaces the global operator new and delete with versions on malloc and free, and counts
 * allocations per thread while that thread has a live counter. A counter reports the growth since
 * its own construction, so counters may be nested.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local int threadAllocations = 0;
    thread_local int activeCounters = 0;

    void* allocate (std::size_t size)
    {
        if (activeCounters > 0)
            ++threadAllocations;
        // malloc (0) may return null, which would be taken for a failure here.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace ztest
{
    AllocationCounter::AllocationCounter() : start (threadAllocations) { ++activeCounters; }
    AllocationCounter::~AllocationCounter() { --activeCounters; }
    int AllocationCounter::count() const { return threadAllocations - start; }
}
