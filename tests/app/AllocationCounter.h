#pragma once

namespace ztest
{
    // Counts heap allocations made by the calling thread while an instance is alive
    // (the test program replaces the global operator new to do so).
    class AllocationCounter
    {
    public:
        AllocationCounter();
        ~AllocationCounter();

        int count() const;

    private:
        int start = 0;
    };
}
