#include "app/core/BackgroundJob.h"
#include "tests/support/TempHome.h"
#include "tests/support/ThreadNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace
{
    // Work that waits until the test lets it go.
    struct Gate
    {
        std::atomic<bool> open { false };
        void wait() const
        {
            while (! open.load())
                juce::Thread::sleep (1);
        }
    };
}

// Busy from the start until the completion ran on the message thread; a second start meanwhile
// is refused and runs nothing; afterwards the next job starts.
TEST (BackgroundJobTest, OneJobAtATimeUntilItsCompletionHasRun)
{
    zdaw::BackgroundJob job;
    Gate gate;
    int done = 0;
    bool secondRan = false;
    bool doneOnMessageThread = false;

    ASSERT_TRUE (job.start ([&gate] { gate.wait(); }, [&] {
        ++done;
        doneOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }));
    EXPECT_TRUE (job.busy());
    EXPECT_FALSE (job.start ([&secondRan] { secondRan = true; }, [&secondRan] { secondRan = true; }));

    gate.open = true;
    job.wait();
    EXPECT_TRUE (job.busy());   // the work has ended, its completion is not yet back
    ASSERT_TRUE (ztest::pumpUntil ([&done] { return done == 1; }));
    EXPECT_TRUE (doneOnMessageThread);
    EXPECT_FALSE (job.busy());
    EXPECT_FALSE (secondRan);

    ASSERT_TRUE (job.start ([] {}, [&done] { ++done; }));
    ASSERT_TRUE (ztest::pumpUntil ([&done] { return done == 2; }));
}

// Work that throws still ends in its completion, which sees the outcome as the work left it.
TEST (BackgroundJobTest, WorkThatThrowsStillCompletes)
{
    zdaw::BackgroundJob job;
    auto ok = std::make_shared<bool> (false);
    bool reported = false;
    ASSERT_TRUE (job.start ([] { throw std::runtime_error ("disk gone"); }, [ok, &reported] { reported = ! *ok; }));
    ASSERT_TRUE (ztest::pumpUntil ([&reported] { return reported; }));
    EXPECT_FALSE (job.busy());
}

// Destroying the owner waits for the work; the completion that arrives later is dropped.
TEST (BackgroundJobTest, DestructionWaitsAndDropsTheCompletion)
{
    std::atomic<bool> finished { false };
    bool completed = false;
    {
        zdaw::BackgroundJob job;
        ASSERT_TRUE (job.start (
            [&finished] {
                juce::Thread::sleep (50);
                finished = true;
            },
            [&completed] { completed = true; }));
    }
    EXPECT_TRUE (finished.load());
    ztest::pumpUntil ([] { return false; }, 100);
    EXPECT_FALSE (completed);
}

// The snapshot's and the autosave's text are made behind the message thread: a core the two
// share goes to the message thread's paints and ticks first.
TEST (BackgroundJobTest, PolledWorkRunsBehindTheThreadThatStartedIt)
{
    const int starter = ztest::nicenessOfThisThread();
    std::atomic<int> worker { starter };
    zdaw::PolledJob job;
    ASSERT_TRUE (job.start ([&] { worker = ztest::nicenessOfThisThread(); }));
    job.wait();
    EXPECT_FALSE (job.running());
    EXPECT_EQ (worker.load(), std::min (starter + 10, 19));
    EXPECT_EQ (ztest::nicenessOfThisThread(), starter);
}
