#include "platform/Threads.h"
#include "tests/support/ThreadNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
    struct Idle : juce::Thread
    {
        explicit Idle (const juce::String& name) : juce::Thread (name) {}
        void run() override
        {
            running = true;
            while (! threadShouldExit())
                wait (5);
        }
        std::atomic<bool> running { false };
    };
}

TEST (Threads, NamesAreCutToWhatTheKernelKeeps)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { "ZavoStudio browser", "ZavoStudio brow" },
        { "ZavoStudio video", "ZavoStudio vide" },
        { "ZavoStudio brow", "ZavoStudio brow" },   // exactly 15 bytes: whole
        { "ZAVO AI plan", "ZAVO AI plan" },
        { "", "" },
        // A two-byte character across the cut goes whole or not at all.
        { juce::String::fromUTF8 ("ZavoStudio mix\xc3\xa9 x"), "ZavoStudio mix" },
        { juce::String::fromUTF8 ("ZavoStudio mi\xc3\xa9 x"), juce::String::fromUTF8 ("ZavoStudio mi\xc3\xa9") },
    };
    for (const auto& [name, kept] : cases)
    {
        const auto cut = zplat::threadName (name);
        EXPECT_EQ (cut, kept) << name;
        EXPECT_LE ((int) cut.getNumBytesAsUTF8(), zplat::maxThreadNameBytes) << name;
    }
}

// The kernel shows a named thread under the first 15 bytes of its name; a name it refused would
// leave the thread under its creator's name.
TEST (Threads, ALongNameShowsItsFirstFifteenBytes)
{
    Idle thread (zplat::threadName ("ZavoStudio browser"));
    ASSERT_TRUE (thread.startThread());
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (! thread.running && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (2);
    ASSERT_TRUE (thread.running);
    EXPECT_TRUE (ztest::kernelThreadNames().contains ("ZavoStudio brow")) << ztest::kernelThreadNames().joinIntoString (", ");
    thread.stopThread (2000);
}

// Work nobody waits for goes behind the program's other threads: the thread that asks, by ten
// steps (to at most 19), and no other thread of the process.
TEST (Threads, RunningBehindLowersOnlyTheCallingThread)
{
    const int before = ztest::nicenessOfThisThread();
    int behind = before, again = before;
    bool took = false;
    std::thread worker ([&] {
        took = zplat::runBehindOtherThreads();
        behind = ztest::nicenessOfThisThread();
        zplat::runBehindOtherThreads();
        again = ztest::nicenessOfThisThread();
    });
    worker.join();
    EXPECT_TRUE (took);
    EXPECT_EQ (behind, std::min (before + 10, 19));
    EXPECT_EQ (again, std::min (before + 20, 19));
    EXPECT_EQ (ztest::nicenessOfThisThread(), before);
}
