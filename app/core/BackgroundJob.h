#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace zdaw
{
    // One background job at a time, with the busy flag every long command tests: an export, a
    // bounce, an archive or a hand-off. The message thread starts a job and sets the flag; the
    // job's work runs on a thread of its own and must read only what it was given (copied on the
    // message thread before the start); its completion runs on the message thread and clears the
    // flag. Destroying the object waits for a running job, and a completion that arrives after
    // that is dropped, so a job never reaches an owner that has gone.
    class BackgroundJob
    {
    public:
        BackgroundJob();
        ~BackgroundJob();

        // Set from the start of a job until its completion has run (message thread).
        bool busy() const noexcept { return state->busy.load(); }

        // Message thread. Starts `work` on a new thread, then runs `done` on the message thread.
        // False, starting nothing, while another job is busy or when no thread can be made. When
        // `work` throws, `done` still runs, so the outcome it reports stays the failure it was
        // before the work.
        bool start (std::function<void()> work, std::function<void()> done);

        // Waits until the running job's work has ended (its completion may still be posted).
        void wait();

    private:
        struct State
        {
            std::atomic<bool> busy { false };
            bool alive = true;   // message thread only
        };
        std::shared_ptr<State> state;
        std::thread thread;

        void launch (std::shared_ptr<State> shared, std::function<void()> work, std::function<void()> done);

        JUCE_DECLARE_NON_COPYABLE (BackgroundJob)
    };

    // Work whose outcome the message thread looks for itself (a tick polls it, a command waits
    // for it), without the busy flag or a posted completion: the undo snapshot's text and the
    // autosave. The work runs on a thread of its own, behind the program's other threads for
    // the processor, and reads only what it was given; it reports through what it was given.
    // Destroying the object waits for it.
    class PolledJob
    {
    public:
        PolledJob() = default;
        ~PolledJob();

        // Message thread. Waits for the last work, then starts `work`; false, running nothing,
        // when no thread can be made. What `work` throws is dropped.
        bool start (std::function<void()> work);
        // True from a start until the work has ended.
        bool running() const noexcept { return ! ended.load(); }
        // Waits until the work has ended.
        void wait();

    private:
        std::thread thread;
        std::atomic<bool> ended { true };

        JUCE_DECLARE_NON_COPYABLE (PolledJob)
    };
}
