#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace ztest
{
    namespace
    {
        thread_local AllocationCounter* activeCounter = nullptr;
        thread_local int* activeCount = nullptr;
    }

    AllocationCounter::AllocationCounter() noexcept : previous (activeCounter)
    {
        activeCounter = this;
        activeCount = &allocations;
    }

    AllocationCounter::~AllocationCounter()
    {
        activeCounter = previous;
        activeCount = previous != nullptr ? &previous->allocations : nullptr;
    }
}

// The other forms of new and delete in the standard library forward to these two.
void* operator new (std::size_t size)
{
    if (ztest::activeCount != nullptr)
        ++*ztest::activeCount;

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
