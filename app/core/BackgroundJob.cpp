#include "app/core/BackgroundJob.h"
#include "platform/Threads.h"

namespace zdaw
{
    BackgroundJob::BackgroundJob() : state (std::make_shared<State>()) {}

    BackgroundJob::~BackgroundJob()
    {
        wait();
        state->alive = false;
    }

    bool BackgroundJob::start (std::function<void()> work, std::function<void()> done)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (state->busy.load())
            return false;
        state->busy.store (true);
        wait();   // the previous job has ended: only its thread is left

        auto shared = state;
        try
        {
            launch (shared, std::move (work), std::move (done));
        }
        catch (...)
        {
            // No thread to be had: nothing runs, and the next start may try again.
            state->busy.store (false);
            return false;
        }
        return true;
    }

    void BackgroundJob::launch (std::shared_ptr<State> shared, std::function<void()> work, std::function<void()> done)
    {
        thread = std::thread ([shared, work = std::move (work), done = std::move (done)]() mutable {
            try
            {
                if (work)
                    work();
            }
            catch (...)
            {
                // The completion reports the outcome as the work left it: not done.
            }
            juce::MessageManager::callAsync ([shared, done = std::move (done)] {
                if (! shared->alive)
                    return;
                shared->busy.store (false);
                if (done)
                    done();
            });
        });
    }

    void BackgroundJob::wait()
    {
        if (thread.joinable())
            thread.join();
    }

    PolledJob::~PolledJob()
    {
        wait();
    }

    bool PolledJob::start (std::function<void()> work)
    {
        wait();
        ended.store (false);
        try
        {
            thread = std::thread ([this, work = std::move (work)] {
                // Nobody waits for it as it runs: where it shares a core with the message thread,
                // that thread's paints and ticks go first.
                zplat::runBehindOtherThreads();
                try
                {
                    if (work)
                        work();
                }
                catch (...)
                {
                }
                ended.store (true);
            });
        }
        catch (...)
        {
            ended.store (true);
            return false;
        }
        return true;
    }

    void PolledJob::wait()
    {
        if (thread.joinable())
            thread.join();
    }
}
