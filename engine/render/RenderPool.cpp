#include "engine/render/RenderPool.h"

#include <algorithm>
#include <thread>

#if defined (__x86_64__) || defined (__i386__)
 #include <xmmintrin.h>
#endif

#if JUCE_LINUX || JUCE_BSD
 #include <climits>
 #include <linux/futex.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#else
 #include <condition_variable>
 #include <mutex>
#endif

namespace zdaw
{
    namespace
    {
        // The thread's floating-point control word (denormal flushing among it).
        intptr_t fpControl() noexcept
        {
           #if defined (__x86_64__) || defined (__i386__)
            return (intptr_t) _mm_getcsr();
           #elif defined (__aarch64__)
            uint64_t fpcr = 0;
            asm volatile ("mrs %0, fpcr" : "=r"(fpcr));
            return (intptr_t) fpcr;
           #else
            return 0;
           #endif
        }

        void setFpControl (intptr_t value) noexcept
        {
           #if defined (__x86_64__) || defined (__i386__)
            _mm_setcsr ((unsigned int) value);
           #elif defined (__aarch64__)
            asm volatile ("msr fpcr, %0" : : "r"((uint64_t) value));
           #else
            juce::ignoreUnused (value);
           #endif
        }

        void pause() noexcept
        {
           #if defined (__x86_64__) || defined (__i386__)
            __builtin_ia32_pause();
           #elif defined (__aarch64__)
            asm volatile ("yield");
           #endif
        }

        // A short busy wait, handing the core over now and then: the item waited for is being
        // rendered, and its worker may have been preempted.
        struct Backoff
        {
            int spins = 0;
            void wait() noexcept
            {
                if (++spins % 256 == 0)
                    std::this_thread::yield();
                else
                    pause();
            }
        };

       #if JUCE_LINUX || JUCE_BSD
        // Sleeps while the word holds `expected`; a wake-up or a changed word ends it.
        void sleepWhile (std::atomic<uint32_t>& word, uint32_t expected) noexcept
        {
            syscall (SYS_futex, reinterpret_cast<uint32_t*> (&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
        }

        void wakeSleepers (std::atomic<uint32_t>& word, int sleepers) noexcept
        {
            syscall (SYS_futex, reinterpret_cast<uint32_t*> (&word), FUTEX_WAKE_PRIVATE, sleepers, nullptr, nullptr, 0);
        }
       #else
        // Elsewhere a condition variable stands in for the futex (its notify takes a mutex).
        std::mutex sleepMutex;
        std::condition_variable sleepSignal;

        void sleepWhile (std::atomic<uint32_t>& word, uint32_t expected) noexcept
        {
            std::unique_lock<std::mutex> guard (sleepMutex);
            sleepSignal.wait (guard, [&] { return word.load() != expected; });
        }

        void wakeSleepers (std::atomic<uint32_t>&, int) noexcept
        {
            { const std::lock_guard<std::mutex> guard (sleepMutex); }
            sleepSignal.notify_all();
        }
       #endif
    }

    class RenderPool::Worker : public juce::Thread
    {
    public:
        Worker (RenderPool& owner, int number)
            : juce::Thread ("ZavoStudio render " + juce::String (number)), pool (owner), index (number)
        {
        }

        void run() override { pool.workerLoop (*this); }

        RenderPool& pool;
        const int index;
    };

    std::atomic<RenderPool::Observer> RenderPool::workerObserver { nullptr };

    int RenderPool::automaticWorkers() noexcept
    {
        return juce::jlimit (0, maxWorkers, juce::SystemStats::getNumCpus() - 1);
    }

    RenderPool::RenderPool (int workers)
        : done (new std::atomic<uint32_t>[maxItems])
    {
        for (int i = 0; i < maxItems; ++i)
            done[(size_t) i].store (0, std::memory_order_relaxed);

        const int wanted = juce::jlimit (0, maxWorkers, workers);
        for (int i = 0; i < wanted; ++i)
        {
            auto worker = std::make_unique<Worker> (*this, i + 1);
            juce::Thread::RealtimeOptions options;
            options.priority = 8;
            // Without the right to real-time scheduling the worker runs at the highest plain priority.
            if (! worker->startRealtimeThread (options))
                worker->startThread (juce::Thread::Priority::highest);
            threads.push_back (std::move (worker));
        }
    }

    RenderPool::~RenderPool()
    {
        quit.store (true);
        for (auto& worker : threads)
            worker->signalThreadShouldExit();
        wake.fetch_add (1);
        wakeSleepers (wake, INT_MAX);
        for (auto& worker : threads)
            worker->stopThread (2000);
    }

    int RenderPool::claim (uint32_t& claimedGeneration) noexcept
    {
        uint64_t word = cursor.load (std::memory_order_acquire);
        for (;;)
        {
            const auto index = (uint32_t) (word & 0xffffffffu);
            if ((int64_t) index >= (int64_t) count.load (std::memory_order_acquire))
                return -1;
            if (cursor.compare_exchange_weak (word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                claimedGeneration = (uint32_t) (word >> 32);
                return (int) index;
            }
        }
    }

    void RenderPool::render (int item, uint32_t itemGeneration, int thread) noexcept
    {
        job.load (std::memory_order_acquire) (context.load (std::memory_order_acquire), item, thread);
        done[(size_t) item].store (itemGeneration, std::memory_order_release);
    }

    void RenderPool::workerLoop (Worker& worker) noexcept
    {
        intptr_t mode = fpControl();
        while (! quit.load() && ! worker.threadShouldExit())
        {
            const uint32_t seen = wake.load();

            uint32_t itemGeneration = 0;
            const Observer observer = workerObserver.load();
            bool took = false;
            for (int item = claim (itemGeneration); item >= 0; item = claim (itemGeneration))
            {
                if (! took && observer != nullptr)
                    observer (true);
                took = true;
                const intptr_t wanted = fpMode.load (std::memory_order_acquire);
                if (wanted != mode)
                {
                    setFpControl (wanted);
                    mode = wanted;
                }
                render (item, itemGeneration, worker.index);
            }
            if (took && observer != nullptr)
                observer (false);

            sleepers.fetch_add (1);
            if (wake.load() == seen && ! quit.load())
                sleepWhile (wake, seen);
            sleepers.fetch_sub (1);
        }
    }

    void RenderPool::start (Job newJob, void* newContext, int newCount) noexcept
    {
        jassert (newCount <= maxItems);
        jobCount = juce::jlimit (0, maxItems, newCount);
        ++generation;
        if (generation == 0)   // 0 is what a never-rendered item holds
        {
            for (int i = 0; i < maxItems; ++i)
                done[(size_t) i].store (0, std::memory_order_relaxed);
            generation = 1;
        }

        job.store (newJob, std::memory_order_relaxed);
        context.store (newContext, std::memory_order_relaxed);
        fpMode.store (fpControl(), std::memory_order_relaxed);
        // The count goes to zero first, so that no worker pairs the new generation's cursor
        // with the old count.
        count.store (0, std::memory_order_release);
        cursor.store ((uint64_t) generation << 32, std::memory_order_release);
        count.store (jobCount, std::memory_order_release);

        const int helpers = std::min (jobCount - 1, workers());
        if (helpers <= 0)
            return;
        wake.fetch_add (1);
        if (sleepers.load() > 0)
            wakeSleepers (wake, helpers);
    }

    void RenderPool::help() noexcept
    {
        uint32_t itemGeneration = 0;
        for (int item = claim (itemGeneration); item >= 0; item = claim (itemGeneration))
            render (item, itemGeneration, 0);
    }

    void RenderPool::waitFor (int item) noexcept
    {
        if (item < 0 || item >= jobCount)
            return;

        Backoff backoff;
        while (done[(size_t) item].load (std::memory_order_acquire) != generation)
        {
            uint32_t itemGeneration = 0;
            const int other = claim (itemGeneration);
            if (other >= 0)
                render (other, itemGeneration, 0);
            else
                backoff.wait();
        }
    }

    void RenderPool::finish() noexcept
    {
        help();
        for (int i = 0; i < jobCount; ++i)
            waitFor (i);
    }

    void RenderPool::run (Job newJob, void* newContext, int newCount) noexcept
    {
        start (newJob, newContext, newCount);
        help();
        finish();
    }
}
