/*
 * Exercises the relay that takes one incoming stream and passes it to several platforms through an
 * ffmpeg child process. Some tests look at the pure parts: address building, masking, local
 * address choice and the saved files. Others start the relay's thread with shell scripts standing
 * in for ffmpeg and poll the status it publishes. Slots are shared with that thread, so they are
 * changed under relay.lock while it may run. Log lines come in through the variant's callback and
 * are kept under a lock of the fixture.
 */
#include "live/core/PublisherGate.h"
#include "live/core/Restreamer.h"
#include "platform/SecretStore.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
    using Relay = zlive::RestreamRelay;

    // Writes a shell script to stand in for ffmpeg. The line end is given as "\n" because JUCE's
    // default of "\r\n" would make the system look for an interpreter named "/bin/sh\r". The
    // execute permission is set after the text, since rewriting the file can replace it along with
    // its mode.
    juce::File writeProgram (const juce::File& f, const juce::String& body)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
        f.setExecutePermission (true);
        return f;
    }

    // Relays are locals of the test body, so they end before these members do; their log callback
    // points back into the fixture and relies on that.
    struct RelayTest : ::testing::Test
    {
        ztest::TempHome home;
        juce::StringArray logged;
        juce::CriticalSection logLock;

        // Returns a copy, so a test can go through the lines while the relay's thread adds more.
        juce::StringArray log() const
        {
            const juce::ScopedLock sl (logLock);
            return logged;
        }

        // The instrument's variant with its logging sent to the fixture. The callback can run on
        // the relay's thread, hence the lock around the list.
        Relay::Variant variant()
        {
            auto v = zavo::Restreamer::variantFor ([this] (const juce::String& t)
                                                   {
                                                       const juce::ScopedLock sl (logLock);
                                                       logged.add (t);
                                                   });
            return v;
        }

        // A free loopback port lets relays run without clashing with a service on the default port
        // 1935.
        Relay::Settings loopbackSettings()
        {
            Relay::Settings s;
            s.listenAddress = "127.0.0.1";
            s.listenPort = zlive::PublisherGate::freeLoopbackPort();
            return s;
        }

        juce::File tools() const { return home.documents().getChildFile ("ZavoVST/tools/ffmpeg/ffmpeg"); }

        // Sleeps between checks and does not dispatch messages, so it suits only values that other
        // threads set directly. The condition is tried once more after the time is up, so a change
        // during the last sleep still counts.
        static bool waitFor (const std::function<bool()>& condition, int ms)
        {
            for (int waited = 0; waited < ms; waited += 10)
            {
                if (condition())
                    return true;
                juce::Thread::sleep (10);
            }
            return condition();
        }
    };
}

// Platform numbers are positions in this table and are saved in the settings file, so moving a row
// would change the meaning of stored slots.
TEST_F (RelayTest, PlatformTableAndDefaults)
{
    const auto names = Relay::platformNames();
    ASSERT_EQ (names.size(), 17);
    EXPECT_EQ (names[0], "Blackmagic stream server (paste URL)");
    EXPECT_EQ (names[16], "Custom (full URL incl. key)");
    Relay relay (variant());
    EXPECT_TRUE (relay.defaultUrl (1).startsWith ("rtmp://"));
    EXPECT_TRUE (relay.defaultUrl (1).endsWith ("/live2"));
    EXPECT_TRUE (relay.defaultUrl (2).endsWith ("/live2?backup=1"));
    EXPECT_TRUE (relay.defaultUrl (4).startsWith ("rtmps://") && relay.defaultUrl (4).endsWith (":443/app"));
    // Covers rows inside the table that have no default address (0, 6 and 16) and numbers outside
    // it (-1, 17 and 1000); both give an empty string, not a failure.
    for (int i : { -1, 0, 6, 16, 17, 1000 })
        EXPECT_EQ (relay.defaultUrl (i), "") << i;
    EXPECT_EQ (relay.streamKey(), "pelu");
    EXPECT_EQ (relay.getStatus(), "Off");
    // Both names are cut to 15 characters, the longest thread name Linux keeps.
    EXPECT_EQ (relay.getThreadName(), "ZavoVST restrea");
    EXPECT_EQ (svx::zavo::Restreamer().getThreadName(), "Sorvantix restr");
}

// Each slot becomes one output of ffmpeg's tee muxer. A slot that is off, or lacks a key or
// address it needs, adds nothing, and with no output left there is no command at all.
TEST_F (RelayTest, BuildArgsPerSlot)
{
    auto settings = loopbackSettings();
    // Fixed addresses keep the expected text independent of the built-in table. The second has a
    // query, so the key must go in front of it: /live2?backup=1 with key abc becomes
    // /live2/abc?backup=1.
    settings.defaultUrls.set (1, "rtmp://yt.test/live2");
    settings.defaultUrls.set (2, "rtmp://yt.test/live2?backup=1");
    Relay relay (variant(), settings);
    // Options the tee muxer reads for one output: the format is flv, and a failure of this output
    // does not stop the others.
    const juce::String out = "[f=flv:onfail=ignore]";

    struct Case { const char* what; Relay::Slot slot; juce::String expected; };
    const Case cases[] = {
        { "default URL and key", { true, 1, "abc", "" }, out + "rtmp://yt.test/live2/abc" },
        { "query after the key", { true, 2, "abc", "" }, out + "rtmp://yt.test/live2/abc?backup=1" },
        { "typed URL, trailing slashes, spaces", { true, 3, "  k1 ", " rtmp://own.test/app// " }, out + "rtmp://own.test/app/k1" },
        { "typed URL with a query", { true, 0, "k", "rtmp://h.test/x/?a=1" }, out + "rtmp://h.test/x/k?a=1" },
        { "question mark first", { true, 0, "k", "?odd/" }, out + "?odd/k" },
        { "custom without key", { true, 16, "", "rtmp://c.test/app/secret" }, out + "rtmp://c.test/app/secret" },
        { "custom ignores a key", { true, 16, "other", "rtmp://c.test/app/secret" }, out + "rtmp://c.test/app/secret" },
        { "paste row without URL", { true, 6, "k", "" }, "" },
        { "custom without URL", { true, 16, "k", "" }, "" },
        { "platform out of range", { true, 99, "k", "" }, "" },
        { "negative platform with URL", { true, -3, "k", "rtmp://n.test/app" }, out + "rtmp://n.test/app/k" },
        { "empty key", { true, 1, "   ", "" }, "" },
        { "slot off", { false, 1, "abc", "" }, "" },
        { "tee marks stay in one output", { true, 0, "k|[f=flv]rtmp://evil.test/x", "rtmp://h.test/a\\b'c" },
          out + "rtmp://h.test/a\\\\b\\'c/k\\|\\[f=flv\\]rtmp://evil.test/x" },
    };
    for (const auto& c : cases)
    {
        {
            // The other slots are cleared first, so the one output seen must come from slot 3.
            const juce::ScopedLock sl (relay.lock);
            for (auto& s : relay.slots)
                s = {};
            relay.slots[3] = c.slot;
        }
        juce::StringArray urls;
        // 4444 is the port ffmpeg itself would listen on, and the optional list receives the
        // outgoing addresses.
        const auto args = relay.buildArgs (4444, &urls);
        if (c.expected.isEmpty())
        {
            EXPECT_TRUE (args.isEmpty()) << c.what;
            continue;
        }
        // The program and its 14 arguments; the tee outputs are the last one, index 14. ASSERT
        // stops the test here, since the next line would read past a shorter list.
        ASSERT_EQ (args.size(), 15) << c.what;
        EXPECT_EQ (args[14], c.expected) << c.what;
        EXPECT_EQ (urls.size(), 1) << c.what;
    }

    // Three slots: the whole command, outputs in slot order.
    {
        const juce::ScopedLock sl (relay.lock);
        for (auto& s : relay.slots)
            s = {};
        // The gaps between slots 0, 2 and 5 must not leave empty outputs between the bars.
        relay.slots[0] = { true, 1, "a", "" };
        relay.slots[2] = { true, 16, "", "rtmp://c.test/x" };
        relay.slots[5] = { true, 3, "b", "rtmp://t.test/app" };
    }
    juce::StringArray urls;
    const auto args = relay.buildArgs (4444, &urls);
    const juce::StringArray expected { relay.ffmpegExe().getFullPathName(), "-hide_banner", "-loglevel", "error", "-listen", "1", "-i",
                                       "rtmp://127.0.0.1:4444/live/pelu", "-c", "copy", "-map", "0", "-f", "tee",
                                       out + "rtmp://yt.test/live2/a|" + out + "rtmp://c.test/x|" + out + "rtmp://t.test/app/b" };
    EXPECT_EQ (args, expected);
    // The list holds bare addresses, without the bracketed options.
    EXPECT_EQ (urls, (juce::StringArray { "rtmp://yt.test/live2/a", "rtmp://c.test/x", "rtmp://t.test/app/b" }));
    // Stored as typed.
    EXPECT_EQ (relay.slots[0].key, "a");
}

TEST_F (RelayTest, LocalIpPrefersPrivateRanges)
{
    struct Case { juce::StringArray in; const char* expected; };
    const Case cases[] = {
        { { "127.0.0.1", "172.16.0.5", "10.0.0.7", "192.168.1.2" }, "10.0.0.7" },
        { { "172.20.1.1", "192.168.5.5" }, "192.168.5.5" },
        { { "127.0.0.1", "172.20.1.1", "8.8.4.4" }, "172.20.1.1" },
        { { "127.0.0.1", "127.0.1.1" }, "127.0.0.1" },
        { {}, "127.0.0.1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Relay::pickLocalIp (c.in), c.expected) << c.in.joinIntoString (",");
    Relay relay (variant());
    EXPECT_EQ (relay.ingestUrl(), "rtmp://" + Relay::localIp() + ":1935/live");
}

// Keys belong in the system's secret store and everything else in the XML file. A custom address
// contains its key, so it is treated as a secret as well.
TEST_F (RelayTest, RestreamXmlRoundTripKeepsNoKeysInTheFile)
{
    // The store needs a keyring session; outside one, the helper takes over and the rest of this
    // body is skipped.
    if (! ztest::insideKeyringSession())
        return ztest::runInKeyringSession();
    {
        // The scope ends this relay before another one loads, so what is read back can only come
        // from the file and the store.
        Relay relay (variant());
        {
            const juce::ScopedLock sl (relay.lock);
            relay.slots[0] = { true, 1, " key-one ", "" };
            relay.slots[4] = { false, 16, "", "rtmp://c.test/app/custom-secret" };
            relay.slots[5] = { true, 99, "key-five", "rtmp://x.test/a" };
        }
        relay.save();
    }
    const auto file = home.documents().getChildFile ("ZavoVST/restream.xml");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("<ZavoVSTRestream>\r\n"));
    EXPECT_FALSE (text.contains ("key-one"));
    EXPECT_FALSE (text.contains ("custom-secret"));
    EXPECT_FALSE (text.contains ("key="));
    // An unknown platform number is written as it is, not corrected or dropped. The address of a
    // row that is not custom stays readable in the file.
    EXPECT_TRUE (text.contains ("<slot5 on=\"1\" platform=\"99\" url=\"rtmp://x.test/a\"/>"));
    // Looks through the whole documents folder, in case a key ended up in some other file.
    EXPECT_TRUE (ztest::filesContaining (home.documents(), "key-one").isEmpty());

    Relay again (variant());
    EXPECT_TRUE (again.slots[0].on);
    EXPECT_EQ (again.slots[0].platform, 1);
    // The spaces survive the round trip; trimming happens only when the command is built.
    EXPECT_EQ (again.slots[0].key, " key-one ");
    EXPECT_EQ (again.slots[4].url, "rtmp://c.test/app/custom-secret");
    EXPECT_FALSE (again.slots[4].on);
    EXPECT_EQ (again.slots[5].key, "key-five");
    EXPECT_FALSE (again.slots[1].on);

    // An older file with a key in the clear: read, then moved into the store on the next save.
    file.replaceWithText ("<?xml version=\"1.0\"?>\n<Other><slot2 on=\"1\" platform=\"3\" url=\"\" key=\"old-clear\"/></Other>");
    // The root element has another name and the slot still loads, so reading does not depend on
    // that name.
    Relay old (variant());
    EXPECT_EQ (old.slots[2].key, "old-clear");
    EXPECT_TRUE (old.slots[2].on);
    EXPECT_EQ (old.slots[0].key, "");   // not in the file: the slot is at its defaults
    old.save();
    EXPECT_FALSE (file.loadFileAsString().contains ("old-clear"));
    // The file no longer contains the key, so a fresh relay can only have it from the store.
    EXPECT_EQ (Relay (variant()).slots[2].key, "old-clear");
}

// An empty file, plain text, XML cut off in the middle, and a sound document with a slot number
// that does not exist. None may turn a slot on or stop the relay from being constructed.
TEST_F (RelayTest, BrokenFilesGiveDefaultSlots)
{
    const auto file = home.documents().getChildFile ("ZavoVST/restream.xml");
    for (const char* text : { "", "not xml", "<ZavoVSTRestream><slot0 on=\"1\"", "<a><slot9 on=\"1\"/></a>" })
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        Relay relay (variant());
        for (const auto& s : relay.slots)
        {
            EXPECT_FALSE (s.on) << text;
            EXPECT_EQ (s.platform, 0) << text;
        }
    }
}

// The status shown to the user includes the relay key, so the log version drops that part.
// Repeated statuses are not logged, which keeps a supervising loop from filling the log.
TEST_F (RelayTest, StatusLogsChangesOnlyAndNeverAKey)
{
    Relay relay (variant());
    // A new relay already has the status "Off", so this is no change.
    relay.setStatus ("Off");
    EXPECT_TRUE (log().isEmpty());
    relay.setStatus ("Waiting for the ATEM on rtmp://10.0.0.2:1935/live  (key: pelu)  ->  3 platform(s)");
    relay.setStatus ("Waiting for the ATEM on rtmp://10.0.0.2:1935/live  (key: pelu)  ->  3 platform(s)");
    EXPECT_EQ (log(), juce::StringArray { "Restream: Waiting for the ATEM on rtmp://10.0.0.2:1935/live  ->  3 platform(s)" });
    // Only the first stop changes the status; the second has to be harmless and silent.
    relay.stop();
    relay.stop();
    EXPECT_EQ (log().size(), 2);
    EXPECT_EQ (log()[1], "Restream: Off");

    {
        const juce::ScopedLock sl (relay.lock);
        relay.slots[0] = { true, 1, "slotkey", "" };
        relay.slots[1] = { true, 16, "", "rtmp://c.test/app/customkey" };
    }
    // Three kinds of secret are replaced: a slot's key, the whole address of a custom row, and the
    // relay key "pelu".
    EXPECT_EQ (relay.maskSecrets ("x slotkey y rtmp://c.test/app/customkey z pelu"), "x **** y **** z ****");
}

TEST_F (RelayTest, StartWithoutProgramOnlySaysSo)
{
    // The search path is pointed at a folder that does not exist, because an ffmpeg installed on
    // the machine would be found and started. It belongs to the whole process, so it is restored
    // right after start() and before the checks.
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    ::setenv ("PATH", home.home().getChildFile ("nothing").getFullPathName().toRawUTF8(), 1);
    Relay relay (variant());
    relay.start();
    ::setenv ("PATH", path.toRawUTF8(), 1);
    EXPECT_FALSE (relay.running.load());
    EXPECT_FALSE (relay.isThreadRunning());
    EXPECT_EQ (relay.getStatus(), "Install the stream server first");
}

// The instrument looks at its own copy, then the search path. The module looks at its own copy,
// then the instrument's, then the search path. The files are added from the last choice to the
// first, so each one has to win over those already there.
TEST_F (RelayTest, ExecutableLookupOrder)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const auto bin = home.home().getChildFile ("bin");
    ::setenv ("PATH", ("relative:" + bin.getFullPathName()).toRawUTF8(), 1);

    zavo::Restreamer instrument;
    svx::zavo::Restreamer module;
    const auto own = home.documents().getChildFile ("Sorvantix/tools/ffmpeg/ffmpeg");
    const auto theirs = home.documents().getChildFile ("ZavoVST/tools/ffmpeg/ffmpeg");
    // With nothing found, each variant names its own place, so callers get a path even when no
    // file is there.
    EXPECT_EQ (module.ffmpegExe(), own);
    EXPECT_EQ (instrument.ffmpegExe(), theirs);

    bin.getChildFile ("ffmpeg").create();   // not executable: passed over
    EXPECT_EQ (module.ffmpegExe(), own);
    // The same path that was passed over now counts, as it has become executable.
    writeProgram (bin.getChildFile ("ffmpeg"), "exit 0");
    EXPECT_EQ (module.ffmpegExe(), bin.getChildFile ("ffmpeg"));
    EXPECT_EQ (instrument.ffmpegExe(), bin.getChildFile ("ffmpeg"));

    writeProgram (theirs, "exit 0");
    EXPECT_EQ (module.ffmpegExe(), theirs);
    EXPECT_EQ (instrument.ffmpegExe(), theirs);
    own.createDirectory();   // a folder in its place does not count
    EXPECT_EQ (module.ffmpegExe(), theirs);
    // The folder has to go before a program can be written under its name.
    own.deleteRecursively();
    writeProgram (own, "exit 0");
    EXPECT_EQ (module.ffmpegExe(), own);
    ::setenv ("PATH", path.toRawUTF8(), 1);
}

// Follows a program that starts, complains and exits with an error: the relay keeps supervising
// and shows the last complaint with the secrets removed.
TEST_F (RelayTest, SupervisionRestartsAndMasksWhatFfmpegWrote)
{
    const auto argsFile = home.home().getChildFile ("args.txt");
    // The script adds each argument as a line to a file, writes an error naming both the slot key
    // and the relay key, and exits with 1 after 0.2 seconds.
    writeProgram (tools(), "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + argsFile.getFullPathName() + "'; done\n"
                           "echo \"rtmp://127.0.0.1:9/app/platkey: I/O error for key pelu\" >&2\nsleep 0.2\nexit 1");
    Relay relay (variant(), loopbackSettings());
    relay.start();
    // Starting without a usable slot does not end the thread. It waits and picks up the slot added
    // below without another start().
    EXPECT_TRUE (waitFor ([&] { return relay.getStatus() == "Choose at least 1 platform and fill in its stream key"; }, 2000));
    {
        const juce::ScopedLock sl (relay.lock);
        relay.slots[1] = { true, 3, "platkey", "rtmp://127.0.0.1:9/app" };
    }
    EXPECT_TRUE (waitFor ([&] { return relay.getStatus().startsWith ("Restarting: "); }, 4000)) << relay.getStatus();
    EXPECT_EQ (relay.getStatus(), "Restarting: rtmp://127.0.0.1:9/app/****: I/O error for key ****");
    // The script lives for only 0.2 seconds, too short to be taken for a live stream.
    EXPECT_FALSE (relay.live.load());
    relay.stop();
    EXPECT_EQ (relay.getStatus(), "Off");

    const auto lines = log();
    EXPECT_TRUE (lines.contains ("Restream: Waiting for the ATEM on " + relay.ingestUrl() + "  ->  1 platform(s)")) << lines.joinIntoString ("\n");
    for (const auto& l : lines)
    {
        EXPECT_FALSE (l.contains ("platkey")) << l;
        EXPECT_FALSE (l.contains ("pelu")) << l;
    }
    const auto args = juce::StringArray::fromLines (argsFile.loadFileAsString().trim());
    // Each restart appends another set of arguments, so there may be more than 14 lines and only
    // the first set is checked. "$@" leaves out the program name, so positions are one lower than
    // in BuildArgsPerSlot: the input address is 6 and the outputs are 13.
    ASSERT_GE (args.size(), 14);
    EXPECT_EQ (args[0], "-hide_banner");
    EXPECT_TRUE (args[6].startsWith ("rtmp://127.0.0.1:")) << args[6];
    EXPECT_NE (args[6], "rtmp://127.0.0.1:" + juce::String (relay.settings.listenPort) + "/live/pelu");   // never the public port
    EXPECT_EQ (args[13], "[f=flv:onfail=ignore]rtmp://127.0.0.1:9/app/platkey");
}

// The program counts as live once it has kept running for about 3 seconds, and stop() must end it
// without waiting for it to finish.
TEST_F (RelayTest, LiveAfterThreeSecondsAndStopKillsPromptly)
{
    // exec puts sleep in the place of the shell, so ending the child ends the sleep itself and
    // leaves no process behind for 60 seconds.
    writeProgram (tools(), "exec sleep 60");
    Relay relay (variant(), loopbackSettings());
    {
        const juce::ScopedLock sl (relay.lock);
        relay.slots[0] = { true, 0, "k", "rtmp://127.0.0.1:9/app" };
    }
    relay.start();
    // A second start on a running relay must change nothing.
    relay.start();
    EXPECT_TRUE (waitFor ([&] { return relay.getStatus().startsWith ("Waiting for the ATEM on "); }, 2000));
    EXPECT_TRUE (relay.getStatus().endsWith ("(key: pelu)  ->  1 platform(s)")) << relay.getStatus();
    // After 2 seconds live must still be false; the next wait allows 2.5 more, so the change has
    // to come between roughly 2 and 4.5 seconds.
    juce::Thread::sleep (2000);
    EXPECT_FALSE (relay.live.load());
    EXPECT_TRUE (waitFor ([&] { return relay.live.load(); }, 2500));
    const auto t = juce::Time::getMillisecondCounterHiRes();
    relay.stop();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t, 4000.0);
    EXPECT_FALSE (relay.isThreadRunning());
    EXPECT_FALSE (relay.live.load());
    // The process object is released by stop(), not kept until the next start.
    EXPECT_EQ (relay.proc, nullptr);
}

// A file stands at the program's place, so this is not the missing-program case of start(): the
// thread runs and the failure to launch shows up as its status.
TEST_F (RelayTest, AProgramThatCannotStartIsRetried)
{
    writeProgram (tools(), "exit 0");
    tools().setExecutePermission (false);
    tools().replaceWithText ("not a program");
    Relay relay (variant(), loopbackSettings());
    {
        const juce::ScopedLock sl (relay.lock);
        relay.slots[0] = { true, 0, "k", "rtmp://127.0.0.1:9/app" };
    }
    relay.start();
    EXPECT_TRUE (waitFor ([&] { return relay.getStatus() == "Could not start the stream server"; }, 2000)) << relay.getStatus();
    relay.stop();
}

// The gate listens on the public port, asks about each peer, and joins an allowed one to the inner
// port. Here a plain socket takes ffmpeg's part on the inner side.
TEST_F (RelayTest, GatePassesOnlyAllowedPeersByteForByte)
{
    juce::StreamingSocket inner;
    const int innerPort = zlive::PublisherGate::freeLoopbackPort();
    ASSERT_TRUE (inner.createListener (innerPort, "127.0.0.1"));
    // Atomic because the gate may ask from a thread of its own while the test changes the answer;
    // the list of refusals is locked for the same reason.
    std::atomic<bool> allow { false };
    juce::StringArray refused;
    juce::CriticalSection refusedLock;
    zlive::PublisherGate gate ([&allow] (const juce::String&) { return allow.load(); },
                               [&] (const juce::String& peer, const juce::String& why)
                               {
                                   const juce::ScopedLock sl (refusedLock);
                                   refused.add (peer + why);
                               });
    const int port = zlive::PublisherGate::freeLoopbackPort();
    ASSERT_TRUE (gate.open ("127.0.0.1", port, innerPort));

    {
        juce::StreamingSocket rogue;
        ASSERT_TRUE (rogue.connect ("127.0.0.1", port, 1000));
        char c;
        EXPECT_TRUE (rogue.waitUntilReady (true, 2000) == 1);
        // A closed connection also counts as readable, so the wait above succeeds and the read
        // then gives 0 or an error, not data.
        EXPECT_LE (rogue.read (&c, 1, false), 0);   // closed by the gate
        EXPECT_EQ (inner.waitUntilReady (true, 100), 0);   // nothing reached FFmpeg's side
        const juce::ScopedLock sl (refusedLock);
        // The entry is the peer's address followed by the reason, so a refusal by the address
        // check comes with an empty reason.
        EXPECT_EQ (refused, juce::StringArray { "127.0.0.1" });
    }

    // The same gate lets the next connection through, so the check is made per connection and not
    // once at open().
    allow = true;
    juce::StreamingSocket publisher;
    ASSERT_TRUE (publisher.connect ("127.0.0.1", port, 1000));
    // Waits for the gate's own connection to the inner port, which it makes on behalf of the
    // publisher.
    std::unique_ptr<juce::StreamingSocket> far (inner.waitForNextConnection());
    ASSERT_NE (far, nullptr);
    juce::MemoryBlock sent;
    // 100000 bytes of repeating alphabet, so bytes out of place show up in the comparison.
    for (int i = 0; i < 100000; ++i)
        sent.append (juce::String::charToString ((juce::juce_wchar) ('a' + i % 26)).toRawUTF8(), 1);
    EXPECT_EQ (publisher.write (sent.getData(), (int) sent.getSize()), (int) sent.getSize());
    juce::MemoryBlock got;
    got.setSize (sent.getSize());
    // The last argument makes the read go on until the buffer is full, as a stream socket may
    // deliver the data in pieces.
    EXPECT_EQ (far->read (got.getData(), (int) got.getSize(), true), (int) got.getSize());
    EXPECT_EQ (got, sent);
    EXPECT_EQ (far->write ("ok", 2), 2);
    char reply[2] = {};
    EXPECT_EQ (publisher.read (reply, 2, true), 2);
    EXPECT_EQ (juce::String (reply, 2), "ok");
    // Closing the inner side must reach the publisher; otherwise it would go on sending to a
    // stream that has ended.
    far->close();
    char c;
    EXPECT_TRUE (publisher.waitUntilReady (true, 2000) == 1);
    EXPECT_LE (publisher.read (&c, 1, false), 0);
}

// The switcher imports this file, so the whole text is compared, down to the spaces and the "\r\n"
// line ends.
TEST_F (RelayTest, SwitcherFileByteForByte)
{
    auto settings = loopbackSettings();
    // The expected address has port 1935, the instrument's default. No relay is started here, so
    // the port is not opened.
    settings.listenPort = 1935;
    zavo::Restreamer instrument;
    svx::zavo::Restreamer module (settings);
    for (auto* r : { static_cast<Relay*> (&instrument), static_cast<Relay*> (&module) })
    {
        const bool isModule = r == &module;
        // Contains three characters that XML reserves: p<e&"lu has to be written as
        // p&lt;e&amp;&quot;lu.
        if (isModule)
            r->settings.relayKey = "p<e&\"lu";
        const auto file = r->writeAtemXml();
        EXPECT_EQ (file, home.documents().getChildFile (isModule ? "Sorvantix/Sorvantix-Restream-ATEM.xml" : "ZavoVST/ZavoVST-Restream-ATEM.xml"));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const juce::String tail = "</bitrate><audio-bitrate>128000</audio-bitrate><keyframe-interval>2</keyframe-interval></config>\r\n";
        juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<streaming>\r\n  <service>\r\n";
        expected << "    <name>" << (isModule ? "Sorvantix" : "ZavoVST") << " Restream</name>\r\n    <servers>\r\n";
        expected << "      <server><name>This PC</name><url>rtmp://" << Relay::localIp() << ":1935/live</url></server>\r\n";
        expected << "    </servers>\r\n    <key>" << (isModule ? "p&lt;e&amp;&quot;lu" : "pelu") << "</key>\r\n    <profiles>\r\n";
        // Each profile has two bit rates, the first for 60 frames per second and the second for
        // 30: "High" gives 9000000 and 6000000.
        for (auto [name, a, b] : { std::tuple { "High", 9000000, 6000000 }, std::tuple { "Medium", 6000000, 4000000 }, std::tuple { "Low", 4500000, 3000000 } })
        {
            expected << "      <profile><name>Streaming " << name << "</name>\r\n";
            expected << "        <config resolution=\"1080p\" fps=\"60\"><bitrate>" << a << tail;
            expected << "        <config resolution=\"1080p\" fps=\"30\"><bitrate>" << b << tail;
            expected << "      </profile>\r\n";
        }
        expected << "    </profiles>\r\n  </service>\r\n</streaming>\r\n";
        EXPECT_EQ (bytes.toString(), expected);
        // The text ends with a line break, so splitting yields one empty piece at the end; taking
        // 1 off leaves the 24 lines: 9 before the profiles, 3 times 4 for them, and 3 after.
        EXPECT_EQ (juce::StringArray::fromTokens (bytes.toString(), "\n", "").size() - 1, 24);
    }
}
