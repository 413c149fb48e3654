#include "live/core/PublisherGate.h"
#include "live/core/Restreamer.h"
#include "platform/ChildProcess.h"
#include "tests/support/TempHome.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

namespace
{
    const juce::File ffmpeg ("/usr/bin/ffmpeg");
    const juce::File ffprobe ("/usr/bin/ffprobe");

    using ztest::waitFor;

    // A streaming platform: FFmpeg listening on a loopback port, keeping what it gets in a file.
    struct Platform
    {
        Platform (const juce::File& dir, const juce::String& name, const juce::String& key)
            : port (zlive::PublisherGate::freeLoopbackPort()), file (dir.getChildFile (name + ".flv"))
        {
            proc.start ({ ffmpeg.getFullPathName(), "-hide_banner", "-loglevel", "error", "-listen", "1", "-i",
                          "rtmp://127.0.0.1:" + juce::String (port) + "/app/" + key, "-c", "copy", "-f", "flv", "-y", file.getFullPathName() },
                        zplat::ChildProcess::captureNone);
        }

        juce::String url() const { return "rtmp://127.0.0.1:" + juce::String (port) + "/app"; }

        // The kinds of stream in what the platform got ("video"), through ffprobe.
        juce::String streams()
        {
            proc.waitForExit (8000);
            zplat::ChildProcess probe;
            if (! probe.start ({ ffprobe.getFullPathName(), "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", file.getFullPathName() }))
                return {};
            return probe.readAllOutput().trim();
        }

        int port;
        juce::File file;
        zplat::ChildProcess proc;
    };

    bool publish (const juce::String& url)
    {
        zplat::ChildProcess p;
        if (! p.start ({ ffmpeg.getFullPathName(), "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                         "testsrc=size=160x120:rate=25", "-t", "2", "-c:v", "flv", "-f", "flv", url },
                       zplat::ChildProcess::captureNone))
            return false;
        return p.waitForExit (15000);
    }
    // The instrument's relay listening on a free loopback port, keeping its log lines.
    struct LoggedRelay
    {
        static zlive::RestreamRelay::Settings onLoopback()
        {
            zlive::RestreamRelay::Settings s;
            s.listenAddress = "127.0.0.1";
            s.listenPort = zlive::PublisherGate::freeLoopbackPort();
            return s;
        }

        juce::StringArray log() const
        {
            const juce::ScopedLock sl (lock);
            return lines;
        }

        // Whether the relay has said it waits for the switcher at least this often and waits now.
        bool listening (int times)
        {
            return waitFor ([&]
                            {
                                int waiting = 0;
                                for (const auto& l : log())
                                    waiting += l.startsWith ("Restream: Waiting for the ATEM on ") ? 1 : 0;
                                return waiting >= times && relay.getStatus().startsWith ("Waiting");
                            }, 10000);
        }

        juce::CriticalSection lock;
        juce::StringArray lines;
        const zlive::RestreamRelay::Settings settings = onLoopback();
        zlive::RestreamRelay relay { zavo::Restreamer::variantFor ([this] (const juce::String& t)
                                                                   {
                                                                       const juce::ScopedLock sl (lock);
                                                                       lines.add (t);
                                                                   }),
                                     settings };
    };
}


TEST (RestreamWithFfmpeg, TheSwitchersStreamReachesEveryPlatformAndTheListenerComesBack)
{
    if (! ffmpeg.existsAsFile() || ! ffprobe.existsAsFile())
        GTEST_SKIP() << "ffmpeg is not installed";
    ztest::TempHome home;
    LoggedRelay logged;
    auto& relay = logged.relay;
    const auto& settings = logged.settings;
    ASSERT_EQ (relay.ffmpegExe(), ffmpeg);

    Platform one (home.home(), "one", "key-one"), two (home.home(), "two", "key-two");
    {
        const juce::ScopedLock sl (relay.lock);
        relay.slots[0] = { true, 0, "key-one", one.url() };
        relay.slots[1] = { true, 0, "key-dead", "rtmp://127.0.0.1:" + juce::String (zlive::PublisherGate::freeLoopbackPort()) + "/app" };
        relay.slots[2] = { true, 15, " key-two ", two.url() + "/" };
    }
    relay.start();
    ASSERT_TRUE (waitFor ([&] { return relay.getStatus().endsWith ("3 platform(s)"); }, 3000)) << relay.getStatus();
    juce::Thread::sleep (700);   // FFmpeg opens its listener

    EXPECT_TRUE (publish ("rtmp://127.0.0.1:" + juce::String (settings.listenPort) + "/live/pelu"));
    EXPECT_EQ (one.streams(), "video");
    EXPECT_EQ (two.streams(), "video");   // the dead platform stopped no other

    // The publisher's end ends FFmpeg; the relay listens again by itself.
    EXPECT_TRUE (logged.listening (2)) << relay.getStatus();

    const auto t = juce::Time::getMillisecondCounterHiRes();
    relay.stop();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t, 4000.0);
    for (const auto& l : logged.log())
        EXPECT_FALSE (l.contains ("key-") || l.contains ("pelu")) << l;
}

// The gate reads the publisher's connect and publish: a wrong key or application from an
// allowed address reaches no platform and is logged without what was sent, and FFmpeg, which
// never saw it, keeps listening; the right one then goes through. The first publisher comes
// before FFmpeg listens and is held until it does.
TEST (RestreamWithFfmpeg, AWrongKeyOrApplicationReachesNoPlatformAndLeavesFfmpegListening)
{
    if (! ffmpeg.existsAsFile() || ! ffprobe.existsAsFile())
        GTEST_SKIP() << "ffmpeg is not installed";
    ztest::TempHome home;
    LoggedRelay logged;
    auto& relay = logged.relay;
    const auto& settings = logged.settings;

    Platform one (home.home(), "one", "key-one");
    {
        const juce::ScopedLock sl (relay.lock);
        relay.slots[0] = { true, 0, "key-one", one.url() };
    }
    relay.start();
    ASSERT_TRUE (logged.listening (1)) << relay.getStatus();

    const auto base = "rtmp://127.0.0.1:" + juce::String (settings.listenPort);
    EXPECT_TRUE (publish (base + "/live/guess"));   // at once: FFmpeg may not listen yet
    EXPECT_TRUE (publish (base + "/other/pelu"));
    juce::Thread::sleep (1500);
    EXPECT_FALSE (one.file.existsAsFile() && one.file.getSize() > 0);
    EXPECT_TRUE (relay.getStatus().startsWith ("Waiting for the ATEM on ")) << relay.getStatus();

    EXPECT_TRUE (publish (base + "/live/pelu"));
    EXPECT_EQ (one.streams(), "video");
    relay.stop();

    const auto lines = logged.log();
    int waiting = 0;
    for (const auto& l : lines)
        waiting += l.startsWith ("Restream: Waiting for the ATEM on ") ? 1 : 0;
    EXPECT_EQ (waiting, 1) << lines.joinIntoString ("\n");   // FFmpeg never ended for the refused ones
    EXPECT_TRUE (lines.contains ("Restream: refused a publisher from 127.0.0.1 (a wrong stream key)")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("Restream: refused a publisher from 127.0.0.1 (a wrong application)")) << lines.joinIntoString ("\n");
    for (const auto& l : lines)
        EXPECT_FALSE (l.contains ("guess") || l.contains ("pelu") || l.contains ("key-")) << l;
}
