#pragma once

#include "platform/Threads.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace zdaw
{
    // A one-shot job of the video commands on a thread of its own. Its owner asks it to stop and
    // waits for it before the owner (and the engine) go: the video layer's reads and writes give
    // up once it is asked, so a job ends quickly then.
    class VideoJob : public juce::Thread
    {
    public:
        VideoJob (const juce::String& name, std::function<void()> work)
            : juce::Thread (zplat::threadName (name)), body (std::move (work))
        {
        }
        ~VideoJob() override { stopAndWait(); }

        void stopAndWait()
        {
            signalThreadShouldExit();
            waitForThreadToExit (-1);
        }

        // Drops the jobs that have ended.
        static void prune (std::vector<std::unique_ptr<VideoJob>>& jobs)
        {
            jobs.erase (std::remove_if (jobs.begin(), jobs.end(), [] (const auto& j) { return ! j->isThreadRunning(); }),
                        jobs.end());
        }

    private:
        void run() override { body(); }

        std::function<void()> body;

        JUCE_DECLARE_NON_COPYABLE (VideoJob)
    };
}
