#pragma once

namespace ztest
{
    // Counts the heap allocations made by the current thread while it is alive, so a test can show
    // that audio-thread code allocates nothing. Linking it replaces the global operator new and
    // interposes malloc, calloc and realloc.
    class AllocationCounter
    {
    public:
        AllocationCounter() noexcept;
        ~AllocationCounter();

        int count() const noexcept { return allocations; }

    private:
        int allocations = 0;
        AllocationCounter* previous = nullptr;

        AllocationCounter (const AllocationCounter&) = delete;
        AllocationCounter& operator= (const AllocationCounter&) = delete;
    };
}
