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

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define ZAVO_ADDRESS_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define ZAVO_ADDRESS_SANITIZER 1
 #endif
#endif

#if defined (ZAVO_ADDRESS_SANITIZER)
// Under AddressSanitizer and ThreadSanitizer the sanitizer owns the allocator; its hook sees
// every allocation, by new or by the C allocator, once.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                         void (*) (const volatile void*));

namespace
{
    void onAllocation (const volatile void*, std::size_t)
    {
        if (ztest::activeCount != nullptr)
            ++*ztest::activeCount;
    }

    void onRelease (const volatile void*) {}

    [[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
}
#else
// The C allocator is interposed as well, since the framework's heap blocks (arrays, audio
// buffers, memory blocks) call it directly; glibc's own entry points do the work.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    void* malloc (std::size_t size)
    {
        if (ztest::activeCount != nullptr)
            ++*ztest::activeCount;
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        if (ztest::activeCount != nullptr)
            ++*ztest::activeCount;
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        if (ztest::activeCount != nullptr)
            ++*ztest::activeCount;
        return __libc_realloc (p, size);
    }
}

// The other forms of new and delete in the standard library forward to these two. New counts
// once, through the interposed malloc.
void* operator new (std::size_t size)
{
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
#endif
