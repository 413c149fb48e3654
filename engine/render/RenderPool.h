#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zdaw
{
    // Worker threads that render the items of one job (the tracks of one mixing chunk) beside
    // the thread that hands the job out. Workers start with the pool and sleep on a wake-up
    // word between jobs; handing out a job and waking them allocates nothing and takes no lock.
    //
    // The calling thread takes items too: every item no worker has claimed yet, it renders
    // itself, so a worker that is late (asleep, preempted) never holds the caller up beyond the
    // item it has already begun.
    //
    // Each thread first takes the items that fall to it (item i to thread i modulo the number of
    // threads, the caller being thread 0), then any that are left: a track then renders on the
    // same thread chunk after chunk, so its state tends to stay in one core's cache instead of
    // moving between cores with every chunk.
    //
    // One job runs at a time: start, then any number of waitFor, then finish, all on one thread
    // (the audio callback, or an offline render holding the engine lock).
    class RenderPool
    {
    public:
        // item is the item's index, thread 0 for the calling thread and 1 ... workers for the workers.
        using Job = void (*) (void* context, int item, int thread) noexcept;

        static constexpr int maxWorkers = 16;
        static constexpr int maxItems = 4096;
        static_assert (maxItems < (1 << 16), "the item count shares a word with the job's generation");

        // The automatic size: the machine's cores less one (the caller's), at most maxWorkers.
        static int automaticWorkers() noexcept;

        // Starts that many workers (0 ... maxWorkers; 0 keeps every job on the caller).
        explicit RenderPool (int workers);
        ~RenderPool();

        int workers() const noexcept { return (int) threads.size(); }

        // Hands out items 0 ... count - 1 (at most maxItems: the rest stay with the caller) and
        // wakes as many workers as can help. The workers run with the caller's floating-point
        // mode (denormal flushing), so their results match the caller's to the bit.
        void start (Job job, void* context, int count) noexcept;

        // Renders unclaimed items on the calling thread until none is left unclaimed.
        void help() noexcept;

        // Until the item is done: renders unclaimed items meanwhile, then waits for the worker
        // that has it (that worker is rendering it now).
        void waitFor (int item) noexcept;

        // Waits for every item of the job. Afterwards no worker touches the job's data.
        void finish() noexcept;

        // Runs the whole job: start, help, finish.
        void run (Job job, void* context, int count) noexcept;

        // How long a worker stays awake after a job, watching for the next one, before it goes
        // to sleep (0 = at once). Jobs that follow each other closely (an offline render's
        // chunks) then start without a wake-up: waking a sleeping core takes tens of
        // microseconds, more inside a virtual machine. Any thread may set it.
        void setSpinWindow (int microseconds) noexcept;
        int spinWindow() const noexcept { return spinMicros.load (std::memory_order_relaxed); }

        // For tests: when set, every worker calls it with true before the first item it takes of
        // a job and with false after its last one, on the worker's own thread.
        using Observer = void (*) (bool begins) noexcept;
        static std::atomic<Observer> workerObserver;

    private:
        class Worker;

        // Claims an item of the current job for that thread, its own ones first: the item's index,
        // or -1 when none is left. The job's generation is returned with it.
        int claim (int thread, uint64_t& generation) noexcept;
        bool tryClaim (int item, uint64_t jobGeneration) noexcept;
        void render (int item, uint64_t generation, int thread) noexcept;
        void workerLoop (Worker& worker) noexcept;

        // The current job: its generation above the low 16 bits, its item count in them. At a
        // job per millisecond the generation would last thousands of years: it never wraps.
        std::atomic<uint64_t> current { 0 };
        std::atomic<Job> job { nullptr };
        std::atomic<void*> context { nullptr };
        std::atomic<intptr_t> fpMode { 0 };
        uint64_t generation = 0;   // the caller's current job
        int jobCount = 0;

        std::unique_ptr<std::atomic<uint64_t>[]> claimed;   // per item: the generation that took it
        std::unique_ptr<std::atomic<uint64_t>[]> done;      // per item: the generation that finished it

        std::atomic<uint32_t> wake { 0 };   // bumped once per job; the workers sleep on it
        std::atomic<int> sleepers { 0 };
        std::atomic<int> spinMicros { 0 };
        std::atomic<bool> quit { false };
        std::vector<std::unique_ptr<Worker>> threads;

        JUCE_DECLARE_NON_COPYABLE (RenderPool)
    };
}
