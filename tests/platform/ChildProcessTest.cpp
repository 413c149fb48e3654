/*
 * Runs small shell scripts through ChildProcess and checks their output, their exit code and what
 * is left of them afterwards. Each script is written into a temporary home and started by its full
 * path; where output and exit code are both checked, the output is read to its end first and the
 * exit awaited after that. Timed checks hold reads and kills to their limits while a script sleeps
 * for a minute. The outbound guard is shared by the whole process, so the test that sets it puts
 * the previous one back.
 */
#include "platform/ChildProcess.h"
#include "platform/Outbound.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cerrno>

namespace
{
    // A tiny program standing in for an outside tool: a shell script the test writes.
    juce::File fakeProgram (const juce::File& dir, const juce::String& name, const juce::String& body)
    {
        auto f = dir.getChildFile (name);
        // The line ending is given because JUCE writes CR LF by default, and the system would then
        // look for an interpreter whose name ends in a carriage return.
        f.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
        f.setExecutePermission (true);
        return f;
    }

    struct ChildProcessTest : ::testing::Test
    {
        ztest::TempHome home;
        // Built from home, so home has to be declared first: members are initialised in the order
        // of declaration.
        juce::File dir = home.home().getChildFile ("bin");
        void SetUp() override { dir.createDirectory(); }
    };
}

TEST_F (ChildProcessTest, ArgumentsReachTheProgramLiterallyWithoutAShell)
{
    // Brackets around each argument make spaces and the empty last argument visible. The program's
    // own name holds a space too.
    const auto echo = fakeProgram (dir, "echo args", "for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done");
    // This file appears only if a shell somewhere runs one of the touch commands in the arguments.
    const auto marker = dir.getChildFile ("injected");
    const juce::StringArray args { echo.getFullPathName(), "two words", "; touch " + marker.getFullPathName(),
                                   "$(touch " + marker.getFullPathName() + ")", "`id`", "a'b\"c", "" };
    zplat::ChildProcess p;
    ASSERT_TRUE (p.start (args));
    // Reading comes before waiting: a child that fills its pipe blocks until someone reads, and
    // would not exit.
    const auto out = p.readAllOutput();
    EXPECT_EQ (out, "<two words>\n<; touch " + marker.getFullPathName() + ">\n<$(touch " + marker.getFullPathName()
                        + ")>\n<`id`>\n<a'b\"c>\n<>\n");
    EXPECT_TRUE (p.waitForExit (2000));
    EXPECT_EQ (p.exitCode(), 0);
    EXPECT_FALSE (marker.exists());
}

TEST_F (ChildProcessTest, CapturesTheChosenStreamsOnly)
{
    // Exit code 3 cannot be mistaken for a default of 0.
    const auto prog = fakeProgram (dir, "both", "echo out; echo err >&2; exit 3");
    struct Case { int capture; const char* expected; };
    for (const auto& c : { Case { zplat::ChildProcess::captureStdOut, "out\n" },
                           Case { zplat::ChildProcess::captureStdErr, "err\n" },
                           Case { zplat::ChildProcess::captureNone, "" } })
    {
        zplat::ChildProcess p;
        ASSERT_TRUE (p.start ({ prog.getFullPathName() }, c.capture));
        EXPECT_EQ (p.readAllOutput(), c.expected) << c.capture;
        EXPECT_TRUE (p.waitForExit (2000));
        EXPECT_EQ (p.exitCode(), 3);
        EXPECT_FALSE (p.isRunning());
    }
}

TEST_F (ChildProcessTest, MissingOrNonExecutableProgramDoesNotStart)
{
    zplat::ChildProcess p;
    EXPECT_FALSE (p.start ({ dir.getChildFile ("none").getFullPathName() }));
    EXPECT_FALSE (p.start ({}));
    auto plain = dir.getChildFile ("plain");
    plain.replaceWithText ("#!/bin/sh\necho hi\n", false, false, "\n");
    EXPECT_FALSE (p.start ({ plain.getFullPathName() }));
    EXPECT_FALSE (p.start ({ "sh" }));   // a bare name is never looked up on the PATH
    EXPECT_FALSE (p.isRunning());
    // A process that never started reads as -1, which sets it apart from 0, the answer of a
    // running child that has nothing to say yet.
    EXPECT_EQ (p.read (nullptr, 0, 10), -1);
}

TEST_F (ChildProcessTest, ReadsWaitNoLongerThanAskedAndKillEndsTheWholeGroup)
{
    // The script's own child (sleep) holds the pipe too: killing only the script would leave the
    // output open for a minute.
    const auto prog = fakeProgram (dir, "slow", "echo started; sleep 60; echo never");
    zplat::ChildProcess p;
    ASSERT_TRUE (p.start ({ prog.getFullPathName() }));
    char buf[64];
    int n = 0;
    // Up to 100 reads of 50 ms give a slow machine about five seconds to start the script.
    for (int i = 0; i < 100 && n == 0; ++i)
        n = p.read (buf, sizeof (buf), 50);
    // "started" and its line feed make 8 bytes.
    ASSERT_EQ (n, 8);

    auto t = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (p.read (buf, sizeof (buf), 100), 0);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t, 1000.0);

    // The flag is set before the call, so reading must give up at once although the pipe stays
    // open.
    std::atomic<bool> stop { true };
    t = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (p.readAllOutput (&stop), "");
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t, 500.0);

    EXPECT_TRUE (p.isRunning());
    t = juce::Time::getMillisecondCounterHiRes();
    p.kill();
    EXPECT_FALSE (p.isRunning());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t, 1000.0);
}

TEST_F (ChildProcessTest, DestructionKillsAndReapsTheChild)
{
    const auto pidFile = dir.getChildFile ("pid.txt");
    // With exec the shell becomes the sleep and keeps its process id, so the number written is
    // that of the process to be killed.
    const auto prog = fakeProgram (dir, "pid", "echo $$ > \"$1\"; exec sleep 60");
    int pid = 0;
    {
        zplat::ChildProcess p;
        ASSERT_TRUE (p.start ({ prog.getFullPathName(), pidFile.getFullPathName() }, zplat::ChildProcess::captureNone));
        // Waits for text rather than for the file, which exists but is empty between the shell's
        // opening it and writing the number.
        for (int i = 0; i < 200 && pidFile.loadFileAsString().trim().isEmpty(); ++i)
            juce::Thread::sleep (10);
        pid = pidFile.loadFileAsString().trim().getIntValue();
        // Needed before the checks below: kill with process id 0 addresses the test's own group
        // and would succeed.
        ASSERT_GT (pid, 0);
        EXPECT_EQ (::kill (pid, 0), 0);
    }
    EXPECT_EQ (::kill (pid, 0), -1);   // gone and reaped: no zombie left behind
    // The error matters as well as the -1, since EPERM would mean that the process still exists.
    EXPECT_EQ (errno, ESRCH);
}

TEST_F (ChildProcessTest, AddressesOutsideLoopbackAreRefusedWhileGuarded)
{
    const auto prog = fakeProgram (dir, "net", "exit 0");
    juce::StringArray refused;
    // The guard refers to the local list, so it must be taken away before the test returns. Only
    // EXPECT is used until then, because a failing ASSERT would skip the restore.
    const auto previous = zplat::guardOutbound ([&refused] (const juce::String& h) { refused.add (h); });
    zplat::ChildProcess p;
    EXPECT_FALSE (p.start ({ prog.getFullPathName(), "-i", "rtmp://live.example.com/app" }));
    EXPECT_TRUE (p.start ({ prog.getFullPathName(), "-i", "rtmp://127.0.0.1:1935/live" }));
    zplat::guardOutbound (previous);
    // Only the host is reported, without scheme or path, and the loopback address does not appear.
    EXPECT_EQ (refused, juce::StringArray { "live.example.com" });
}

TEST_F (ChildProcessTest, OutputThatIsNotUtf8IsReadSafely)
{
    // Octal 377 and 300 are the bytes ff and c0, which never occur in UTF-8; each becomes one
    // question mark.
    const auto prog = fakeProgram (dir, "bytes", "printf 'ab\\377\\300c'");
    zplat::ChildProcess p;
    ASSERT_TRUE (p.start ({ prog.getFullPathName() }));
    EXPECT_EQ (p.readAllOutput(), "ab??c");

    // Overlong forms and bytes behind a zero byte are not text either; a character cut at the
    // front is dropped.
    struct Case { std::string bytes; const char* text; };
    // The pair c1 81 is an overlong form of "A", so both its bytes are replaced. The explicit
    // length of 5 keeps the zero byte and what follows it. In the last row 82 ac has lost its
    // first byte and is dropped without question marks, while the whole euro sign stays.
    const Case cases[] = {
        { "QRTV1 \xc1\x81\xc1\x81", "QRTV1 ????" },
        { std::string ("a\0\xff\xc0\xaf", 5), "a????" },
        { "\x82\xacx\xe2\x82\xac", "x\xe2\x82\xac" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zplat::ChildProcess::safeText (juce::MemoryBlock (c.bytes.data(), c.bytes.size())),
                   juce::String::fromUTF8 (c.text));
}
