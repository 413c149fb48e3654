/*
 * Spreads the numbered items of one job over worker threads and the calling thread. start
 * publishes the job under a new generation number, and threads claim an item by writing that
 * generation into its slot, so nothing is cleared between jobs. A claimed item is rendered and
 * then marked done with the same generation, which is what waitFor and finish watch for on the
 * calling thread. Idle workers spin for a set window and then sleep on the wake word, which start
 * and the destructor bump. Results reach the caller through the release store in render and the
 * acquire load in waitFor.
 */
#include "engine/render/RenderPool.h"
#include "platform/Threads.h"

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
            // With no control word to read, the mode is 0 on all threads, so workerLoop finds
            // nothing to switch.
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
                // Yielding on every 256th call lets a preempted worker run on this core; the other
                // calls cost just a pause.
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
            // The kernel compares the word with expected as it puts the thread to sleep, so a bump
            // made just before the call returns at once. An early return is harmless: workerLoop
            // simply looks for items again.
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

        // Passing through the mutex closes a gap: a sleeper that has tested the old word but is
        // not yet waiting still holds it, so the notify cannot fall in between and be lost. The
        // count is ignored; a worker woken for nothing finds no item and sleeps again.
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
            : juce::Thread (zplat::threadName ("ZavoStudio render " + juce::String (number))),
              pool (owner),
              index (number)
        {
        }

        void run() override { pool.workerLoop (*this); }

        RenderPool& pool;
        const int index;
    };

    std::atomic<RenderPool::Observer> RenderPool::workerObserver { nullptr };

    int RenderPool::automaticWorkers() noexcept
    {
        // One core gives 0 workers, 8 cores give 7, and 32 cores give 16.
        return juce::jlimit (0, maxWorkers, juce::SystemStats::getNumCpus() - 1);
    }

    RenderPool::RenderPool (int workers)
        : claimed (new std::atomic<uint64_t>[maxItems]), done (new std::atomic<uint64_t>[maxItems])
    {
        // Generations count from 1, so 0 marks each item as free for the first job and as not yet
        // done.
        for (int i = 0; i < maxItems; ++i)
        {
            claimed[(size_t) i].store (0, std::memory_order_relaxed);
            done[(size_t) i].store (0, std::memory_order_relaxed);
        }

        const int wanted = juce::jlimit (0, maxWorkers, workers);
        for (int i = 0; i < wanted; ++i)
        {
            // Numbers start at 1 because claim and the job callback know the calling thread as 0.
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
        // quit is set before the wake word is bumped, so a worker roused by the bump already sees
        // it and leaves its loop.
        quit.store (true);
        for (auto& worker : threads)
            worker->signalThreadShouldExit();
        wake.fetch_add (1);
        wakeSleepers (wake, INT_MAX);
        for (auto& worker : threads)
            worker->stopThread (2000);
    }

    bool RenderPool::tryClaim (int item, uint64_t jobGeneration) noexcept
    {
        // An item is free while it holds an older generation; a thread still holding the word of
        // a finished job finds every item of it taken, and takes nothing of a later job.
        auto& word = claimed[(size_t) item];
        // A failed exchange reloads seen. The loop therefore retries after a spurious failure and
        // ends once another thread has stored this generation or a later one.
        uint64_t seen = word.load (std::memory_order_acquire);
        while (seen < jobGeneration)
            if (word.compare_exchange_weak (seen, jobGeneration, std::memory_order_acq_rel, std::memory_order_acquire))
                return true;
        return false;
    }

    int RenderPool::claim (int thread, uint64_t& claimedGeneration) noexcept
    {
        // Generation and item count come from a single load, so they always belong to the same
        // job. Generation 3 with 5 items is 3 * 65536 + 5 = 196613, which splits back into 3 and
        // 5.
        const uint64_t word = current.load (std::memory_order_acquire);
        const uint64_t jobGeneration = word >> 16;
        const int items = (int) (word & 0xffffu);
        const int threadCount = workers() + 1;

        // With 2 workers threadCount is 3, so for 7 items thread 1 tries 1 and 4 first, then 0, 2,
        // 3, 5 and 6 in the second loop.
        for (int item = thread; item < items; item += threadCount)
            if (tryClaim (item, jobGeneration))
            {
                claimedGeneration = jobGeneration;
                return item;
            }
        for (int item = 0; item < items; ++item)
            if (item % threadCount != thread && tryClaim (item, jobGeneration))
            {
                claimedGeneration = jobGeneration;
                return item;
            }
        return -1;
    }

    void RenderPool::render (int item, uint64_t itemGeneration, int thread) noexcept
    {
        // The job and context cannot change under this call: the item is claimed but not done, so
        // finish has not returned and the next start has not come.
        job.load (std::memory_order_acquire) (context.load (std::memory_order_acquire), item, thread);
        done[(size_t) item].store (itemGeneration, std::memory_order_release);
    }

    void RenderPool::workerLoop (Worker& worker) noexcept
    {
        // Remembers the mode this thread runs in, so the control word is written only when a job
        // needs a different one.
        intptr_t mode = fpControl();
        while (! quit.load() && ! worker.threadShouldExit())
        {
            // Must be read before claiming. A job published after the last claim then leaves the
            // word different from seen, and the worker goes round again instead of sleeping
            // through it.
            const uint32_t seen = wake.load();

            uint64_t itemGeneration = 0;
            // Loaded once per round, so the true and false calls go to the same observer even if
            // it is replaced meanwhile.
            const Observer observer = workerObserver.load();
            bool took = false;
            for (int item = claim (worker.index, itemGeneration); item >= 0; item = claim (worker.index, itemGeneration))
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

            // Watch for the next job a while before sleeping.
            if (const int window = spinMicros.load (std::memory_order_relaxed); window > 0)
            {
                const auto begun = juce::Time::getHighResolutionTicks();
                // Microseconds to ticks: a window of 200 at 1,000,000,000 ticks per second gives
                // 200,000 ticks.
                const auto limit = (int64_t) ((double) window * 1.0e-6 * (double) juce::Time::getHighResolutionTicksPerSecond());
                int spins = 0;
                while (wake.load (std::memory_order_acquire) == seen && ! quit.load (std::memory_order_relaxed))
                {
                    pause();
                    // Reading the clock on every 64th turn only keeps the loop mostly on the wake
                    // word.
                    if (++spins % 64 == 0 && juce::Time::getHighResolutionTicks() - begun > limit)
                        break;
                }
            }

            // The worker counts itself before checking the word again, while start bumps the word
            // before reading the count. With both sequentially consistent, either start sees a
            // sleeper to wake or the worker sees the new word; weaker ordering could let both
            // miss.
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
        ++generation;   // from 1: 0 is what a never-rendered item holds

        job.store (newJob, std::memory_order_relaxed);
        context.store (newContext, std::memory_order_relaxed);
        fpMode.store (fpControl(), std::memory_order_relaxed);
        // This release store comes last: a worker that reads the new generation with acquire also
        // sees the job, context and floating-point mode stored above.
        current.store ((generation << 16) | (uint64_t) jobCount, std::memory_order_release);

        // The caller takes one item itself: 5 items with 8 workers ask for 4 helpers, and a single
        // item wakes nobody.
        const int helpers = std::min (jobCount - 1, workers());
        if (helpers <= 0)
            return;
        wake.fetch_add (1);
        if (sleepers.load() > 0)
            wakeSleepers (wake, helpers);
    }

    void RenderPool::help() noexcept
    {
        uint64_t itemGeneration = 0;
        for (int item = claim (0, itemGeneration); item >= 0; item = claim (0, itemGeneration))
            render (item, itemGeneration, 0);
    }

    void RenderPool::waitFor (int item) noexcept
    {
        // An index outside the job returns at once, with nothing rendered.
        if (item < 0 || item >= jobCount)
            return;

        // Nobody has it yet: the caller renders it now.
        if (tryClaim (item, generation))
        {
            render (item, generation, 0);
            return;
        }

        Backoff backoff;
        // Rendering other items here may delay the return past the moment this item is done, but
        // that work has to be finished for the job anyway.
        while (done[(size_t) item].load (std::memory_order_acquire) != generation)
        {
            uint64_t itemGeneration = 0;
            const int other = claim (0, itemGeneration);
            if (other >= 0)
                render (other, itemGeneration, 0);
            else
                backoff.wait();
        }
    }

    void RenderPool::finish() noexcept
    {
        // After help no item is unclaimed, so the loop below waits just for those that workers are
        // still rendering.
        help();
        for (int i = 0; i < jobCount; ++i)
            waitFor (i);
    }

    void RenderPool::setSpinWindow (int microseconds) noexcept
    {
        // Limited to a tenth of a second, and a negative value counts as 0.
        spinMicros.store (juce::jlimit (0, 100000, microseconds), std::memory_order_relaxed);
    }

    void RenderPool::run (Job newJob, void* newContext, int newCount) noexcept
    {
        start (newJob, newContext, newCount);
        help();
        finish();
    }
}
