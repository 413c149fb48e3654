#pragma once

#include <algorithm>
#include <chrono>
#include <type_traits>

// Timing helpers shared by the benchmarks.
namespace zbench
{
    // Benchmarks store results here so the measured work is not optimised away.
    inline volatile float sink = 0.0f;

    // Wall time in seconds of one call of run().
    template <typename Run>
    double seconds (Run&& run)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double> (end - start).count();
    }

    // Wall time in seconds per call of one run of body (i) for i = 0 .. calls - 1. What the body
    // returns, if anything, is summed into sink.
    template <typename Body>
    double secondsPerCall (int calls, Body&& body)
    {
        return seconds ([&]
        {
            if constexpr (std::is_void_v<decltype (body (0))>)
            {
                for (int i = 0; i < calls; ++i)
                    body (i);
            }
            else
            {
                float acc = 0.0f;
                for (int i = 0; i < calls; ++i)
                    acc += body (i);
                sink = acc;
            }
        }) / calls;
    }

    // The best (shortest) of `runs` runs of secondsPerCall.
    template <typename Body>
    double bestSecondsPerCall (int runs, int calls, Body&& body)
    {
        double best = 1.0e30;
        for (int run = 0; run < runs; ++run)
            best = std::min (best, secondsPerCall (calls, body));
        return best;
    }
}
