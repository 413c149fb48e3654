#include "tests/engine/JackServer.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

namespace
{
    const char* const childRole = "ZTEST_JACK_SERVER_CHILD";

    // Whether a client reaches the named server's ports.
    bool serverUp (const juce::String& name)
    {
        const ztest::ScopedEnv server ("JACK_DEFAULT_SERVER", name);
        std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
        if (jack == nullptr)
            return false;
        jack->scanForDevices();
        return jack->getDeviceNames (false).contains ("system");
    }
}

// A test's private server comes up while someone else's JACK server runs, and goes when the
// process that started it is killed (as a time limit kills a test), leaving the next test its
// turn. The same program, started with childRole set, is that process.
TEST (JackServerTest, StartsBesideOtherServersAndGoesWithItsProcess)
{
    if (const char* role = std::getenv (childRole))
    {
        ztest::JackServer jack (role, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (juce::String (role) + ".log"));
        ASSERT_TRUE (jack.started()) << jack.failure();
        juce::Thread::sleep (60000);   // until killed
        return;
    }

    if (! juce::File ("/usr/bin/jackd").existsAsFile())
        GTEST_SKIP() << "jackd is not installed";
    const ztest::TempHome home;
    const ztest::ScopedEnv noStart ("JACK_NO_START_SERVER", "1");
    const auto pid = juce::String (getpid());

    // Someone else's server, running all along.
    ztest::JackServer other ("zavo-other-" + pid, home.home().getChildFile ("other.log"), ztest::JackServer::Turn::withoutTurn);
    ASSERT_TRUE (other.started()) << other.failure();
    ASSERT_TRUE (ztest::waitFor ([&] { return serverUp ("zavo-other-" + pid); }, 10000)) << home.home().getChildFile ("other.log").loadFileAsString();

    const auto name = "zavo-child-" + pid;
    juce::ChildProcess child;
    {
        const ztest::ScopedEnv role (childRole, name);
        ASSERT_TRUE (child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                      "--gtest_filter=JackServerTest.StartsBesideOtherServersAndGoesWithItsProcess" },
                                  0));
    }
    EXPECT_TRUE (ztest::waitFor ([&] { return serverUp (name); }, 20000)) << "the child's private server did not come up";

    child.kill();
    EXPECT_TRUE (ztest::waitFor ([&] { return ! serverUp (name); }, 5000)) << "the killed child's server still runs";

    // The next server's turn comes at once.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    {
        const ztest::ScopedEnv server ("JACK_DEFAULT_SERVER", "zavo-next-" + pid);
        ztest::JackServer next ("zavo-next-" + pid, home.home().getChildFile ("next.log"));
        EXPECT_TRUE (next.started()) << next.failure();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 30000.0);
        EXPECT_TRUE (ztest::JackServer::waitUntilReady()) << home.home().getChildFile ("next.log").loadFileAsString();
    }
    EXPECT_TRUE (serverUp ("zavo-other-" + pid)) << "someone else's server was stopped";
}
