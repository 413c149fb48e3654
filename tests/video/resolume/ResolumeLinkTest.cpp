/*
 * Drives ResolumeLink from a DawEngine whose transport the tests set by hand, and compares the OSC
 * messages that arrive at a real UDP receiver. A tick makes the link send; the receiver's own
 * thread stores the messages under a mutex, and the test collects them with the link's sent
 * counter telling how many to wait for. Order matters in these comparisons, since the expected
 * lists also fix which message goes first. The last tests cover the settings file: its round trip,
 * its limits and what loading does with broken text.
 */
#include "engine/DawEngine.h"
#include "tests/support/Mutations.h"
#include "tests/support/TempHome.h"
#include "video/resolume/ResolumeLink.h"

#include <map>
#include <mutex>
#include <thread>

namespace
{
    // One received OSC message with its single argument.
    struct Received
    {
        juce::String address;
        // Stays '?' for a message without exactly one int32 or float32 argument, so such a message
        // never equals an expected one.
        char type = '?';   // 'i' int32, 'f' float32
        int i = 0;
        float f = 0.0f;

        // Compares only the value that belongs to the type. Floats must match exactly, so expected
        // values have to be the very float that is sent.
        bool operator== (const Received& o) const
        {
            return address == o.address && type == o.type && (type == 'i' ? i == o.i : f == o.f);
        }
    };

    Received intMessage (const juce::String& address, int value) { return { address, 'i', value, 0.0f }; }
    Received floatMessage (const juce::String& address, float value) { return { address, 'f', 0, value }; }

    // GoogleTest uses this to print the lists when a comparison fails; it is found because it
    // lives in the same namespace as Received.
    std::ostream& operator<< (std::ostream& os, const Received& r)
    {
        os << r.address << " " << r.type << " ";
        if (r.type == 'i')
            return os << r.i;
        return os << r.f;
    }

    // Resolume's side: a real OSC receiver on a loopback port of its own.
    class OscPeer : private juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
    {
    public:
        OscPeer()
        {
            // Port 0 lets the system pick a free port, so runs side by side do not collide; port()
            // then tells the link where to send. The listener is added before connecting, so no
            // early message is missed.
            bound = socket.bindToPort (0, "127.0.0.1");
            receiver.addListener (this);
            connected = receiver.connectToSocket (socket);
        }

        ~OscPeer() override
        {
            // Disconnecting ends the network thread before the members go. The list and the mutex
            // are destroyed before the receiver, so a late callback would otherwise touch them
            // after their end.
            receiver.removeListener (this);
            receiver.disconnect();
        }

        int port() const { return socket.getBoundPort(); }
        bool ready() const { return bound && connected; }

        // Everything received once `count` messages are in (or after two seconds).
        std::vector<Received> take (int count)
        {
            // The lock is held for the check alone, so the callback can add messages during the
            // sleep. A count of 0 returns at once, and after the time is up the list comes back as
            // it is, so a missing message shows as a failed comparison.
            for (int waited = 0; waited < 2000; ++waited)
            {
                {
                    const std::lock_guard<std::mutex> guard (mutex);
                    if ((int) messages.size() >= count)
                        break;
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            const std::lock_guard<std::mutex> guard (mutex);
            // A moved-from vector has no guaranteed content; clear makes sure the next call starts
            // from nothing.
            auto all = std::move (messages);
            messages.clear();
            return all;
        }

    private:
        void oscMessageReceived (const juce::OSCMessage& m) override
        {
            Received r;
            r.address = m.getAddressPattern().toString();
            if (m.size() == 1 && m[0].isInt32())
            {
                r.type = 'i';
                r.i = m[0].getInt32();
            }
            else if (m.size() == 1 && m[0].isFloat32())
            {
                r.type = 'f';
                r.f = m[0].getFloat32();
            }
            const std::lock_guard<std::mutex> guard (mutex);
            messages.push_back (r);
        }

        // Declared before the receiver, which uses it without owning it, so that it is destroyed
        // later.
        juce::DatagramSocket socket { false };
        juce::OSCReceiver receiver;
        bool bound = false;
        bool connected = false;
        std::mutex mutex;
        std::vector<Received> messages;
    };

    const juce::String tempoAddress = "/composition/tempocontroller/tempo";
    const juce::String resyncAddress = "/composition/tempocontroller/resync";
    const juce::String blankAddress = "/composition/disconnectall";

    juce::String column (int n) { return "/composition/columns/" + juce::String (n) + "/connect"; }

    // The engine's transport is the link's clock: a test sets position, tempo and playing and
    // runs one tick at a time.
    class ResolumeLinkTest : public ztest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            // Without a bound port the link would have no one to send to, and the tests would fail
            // for a reason that has nothing to do with it.
            ASSERT_TRUE (peer.ready());
            auto c = link.getConfig();
            c.enabled = true;
            c.port = peer.port();
            c.tempo = false;       // most cases look at one rule; the tempo has its own case
            c.resyncPlay = false;
            link.setConfig (c);
            // Makes one beat last 0.5 s, the basis of the look-ahead sums in the tests.
            engine.bpm = 120.0;
        }

        // Changes a copy and sets it as a whole, so the peer's port and the other settings from
        // SetUp stay in force.
        void configure (const std::function<void (zdaw::ResolumeConfig&)>& change)
        {
            auto c = link.getConfig();
            change (c);
            link.setConfig (c);
        }

        // Start and length are in bars of four beats: start 8 means beat 32. The link is told
        // afterwards, as it keeps section names of its own that must follow the list.
        void addSection (const juce::String& name, int start, int len)
        {
            zdaw::Section s;
            s.name = name;
            s.start = start;
            s.len = len;
            engine.sections.push_back (s);
            link.refreshSectionNames();
        }

        // Sets the transport and runs one tick.
        void tickAt (double beat, bool playing = true)
        {
            engine.position = beat;
            engine.playing = playing;
            // Runs on the test's own thread, so the tick's work is done and counted by the time
            // this returns.
            link.hiResTimerCallback();
        }

        // What the peer got since the last call: every message the link counted as sent.
        std::vector<Received> received()
        {
            // The counter keeps running, so the difference with the last call is what is new: 4
            // sent and 4 counted gives 0, and the answer is empty without waiting. An unexpected
            // message the link counts is therefore collected too.
            const int total = link.sent.load();
            auto got = peer.take (total - counted);
            counted = total;
            return got;
        }

        OscPeer peer;
        zdaw::DawEngine engine;
        // Declared after the engine it refers to, so it is destroyed first. With false it has no
        // timer, so nothing is sent between the test's own ticks.
        zdaw::ResolumeLink link { engine, false };
        int counted = 0;
    };
}

TEST_F (ResolumeLinkTest, TempoOnResolumesScale)
{
    // The values fit (bpm - 20) / 480, held between 0 and 1: 128 gives 108 / 480 = 0.225, while 10
    // falls below the scale and 600 above it.
    EXPECT_FLOAT_EQ (zdaw::ResolumeLink::tempoValue (128.0), 0.225f);
    EXPECT_FLOAT_EQ (zdaw::ResolumeLink::tempoValue (10.0), 0.0f);
    EXPECT_FLOAT_EQ (zdaw::ResolumeLink::tempoValue (600.0), 1.0f);

    configure ([] (auto& c) { c.tempo = true; });
    engine.bpm = 128.0;
    tickAt (0.0, false);
    tickAt (0.0, false);   // unchanged: nothing new
    engine.bpm = 128.004;
    tickAt (0.0, false);   // less than 0.005 BPM: nothing
    engine.bpm = 140.0;
    tickAt (0.0, false);
    EXPECT_EQ (received(), (std::vector<Received> { floatMessage (tempoAddress, 0.225f), floatMessage (tempoAddress, 0.25f) }));
}

TEST_F (ResolumeLinkTest, PlayStartInsideTheThirdSectionLaunchesItsColumnAtOnce)
{
    configure ([] (auto& c) { c.tempo = true; c.resyncPlay = true; });
    addSection ("Intro", 0, 4);
    addSection ("Verse", 4, 4);
    addSection ("Drop", 8, 4);
    // Beat 36 is bar 9, one bar into the third section, so a start in the middle must launch as
    // well. The tempo comes twice: once as a first value and once more with the play start, just
    // before the resync.
    tickAt (36.0);
    const auto at120 = zdaw::ResolumeLink::tempoValue (120.0);
    EXPECT_EQ (received(), (std::vector<Received> { floatMessage (tempoAddress, at120), floatMessage (tempoAddress, at120),
                                                    intMessage (resyncAddress, 1), intMessage (column (3), 1) }));
    EXPECT_EQ (link.statusText(), "OSC > 127.0.0.1:" + juce::String (peer.port()) + "  kolom 3");

    tickAt (37.0);   // same section: no new launch
    EXPECT_TRUE (received().empty());
}

TEST_F (ResolumeLinkTest, LookAheadLaunchesASectionBeforeItsBar)
{
    // 100 ms at 120 BPM is 0.2 beats: the section at bar 8 (beat 32) launches at beat 31.8.
    configure ([] (auto& c) { c.leadMs = 100; c.firstColumn = 4; });
    addSection ("A", 0, 8);
    addSection ("B", 8, 4);
    tickAt (30.0);
    EXPECT_EQ (received(), (std::vector<Received> { intMessage (column (4), 1) }));
    // 31.75 plus 0.2 is 31.95, still short of beat 32.
    tickAt (31.75);
    EXPECT_TRUE (received().empty());
    // The tiny addition keeps rounding from leaving the sum just under 32.
    tickAt (31.8 + 1e-9);
    EXPECT_EQ (received(), (std::vector<Received> { intMessage (column (5), 1) }));

    // Without the look-ahead the same position is still in the first section.
    configure ([] (auto& c) { c.leadMs = 0; });
    // A stopped tick first, so the next one is a fresh play start. With the look-ahead 31.9 would
    // count as 32.1 and launch column 5.
    tickAt (31.9, false);
    tickAt (31.9);
    EXPECT_EQ (received(), (std::vector<Received> { intMessage (column (4), 1) }));
}

TEST_F (ResolumeLinkTest, LoopBackResyncsAndRelaunchesOnlyANewSection)
{
    addSection ("A", 0, 4);
    addSection ("B", 4, 8);
    tickAt (28.0);   // bar 7, section B
    EXPECT_EQ (received(), (std::vector<Received> { intMessage (column (2), 1) }));
    // A position before the last one while playing counts as a loop. Beat 16 is the first of
    // section B, which already runs, so only the resync goes out.
    tickAt (16.0);   // back to bar 4: still B
    EXPECT_EQ (received(), (std::vector<Received> { intMessage (resyncAddress, 1) }));
    // Still bar 7 and moving forward, so it sends nothing; it only gives the next jump a later
    // beat to come back from.
    tickAt (31.5);
    tickAt (0.0);    // back to bar 0: section A again
    EXPECT_EQ (received(), (std::vector<Received> { intMessage (resyncAddress, 1), intMessage (column (1), 1) }));

    // Overlapping sections: the first in the list wins; every bar resyncs when chosen.
    engine.sections.clear();
    addSection ("X", 0, 8);
    addSection ("Y", 2, 8);
    // Mode 1 aims at clips within a layer instead of columns, and firstColumn then counts as the
    // first clip. Bar 2 lies in both sections: X gives clip 5, Y would have given 6.
    configure ([] (auto& c) { c.resyncBar = true; c.mode = 1; c.layer = 2; c.firstColumn = 5; });
    tickAt (9.0);    // bar 2
    tickAt (12.0);   // bar 3
    EXPECT_EQ (received(), (std::vector<Received> { intMessage (resyncAddress, 1),
                                                    intMessage ("/composition/layers/2/clips/5/connect", 1),
                                                    intMessage (resyncAddress, 1) }));
    EXPECT_TRUE (link.statusText().endsWith ("  clip 5"));
}

TEST_F (ResolumeLinkTest, StopBlanksWhenChosen)
{
    addSection ("A", 0, 4);
    tickAt (1.0);
    tickAt (2.0, false);
    EXPECT_EQ (received(), (std::vector<Received> { intMessage (column (1), 1) }));   // nothing on stop

    configure ([] (auto& c) { c.blackOnStop = true; });
    // Playing again launches the column a second time although the section is the same, because
    // the stop ended the previous run.
    tickAt (1.0);
    tickAt (2.0, false);
    EXPECT_EQ (received(), (std::vector<Received> { intMessage (column (1), 1), intMessage (blankAddress, 1) }));
    EXPECT_EQ (link.currentTarget(), 0);
    EXPECT_EQ (link.statusText(), "OSC > 127.0.0.1:" + juce::String (peer.port()));

    // Takes an index from 0, so 2 means column 3. It sends at once, without a tick, and does not
    // need a section at that index: the list holds one.
    link.triggerSection (2);
    link.blackout();
    EXPECT_EQ (received(), (std::vector<Received> { intMessage (column (3), 1), intMessage (blankAddress, 1) }));
}

TEST_F (ResolumeLinkTest, UserLinesPerSectionBeatAndBar)
{
    configure ([] (auto& c) {
        // A line is a key, an equals sign, an address and an optional value. The key is a section
        // name in any case, * for any section, or the section's number from 1. A value with a
        // decimal point goes out as a float, a whole one as an int, and a missing one as int 1.
        // Lines without a key, an equals sign or a leading slash are skipped, as are addresses
        // with # or non-ASCII characters; the others still work, also after a CRLF.
        c.sectionOsc = juce::String ("DROP = /composition/layers/3/clips/2/connect 1\n"
                                     "* = /all 0.5\r\n"
                                     "2 = /second 7\n"
                                     "a line without equals /x 1\n"
                                     "Drop = no/leading/slash 1\n"
                                     " = /empty/key 1\n"
                                     "drop = /bad#address 3\n")
                       + juce::String::fromUTF8 ("drop = /bad/\xc3\xbc 3\n")   // not ASCII
                       + "drop = /plain";
        c.beatOsc = "/composition/layers/4/clips/1/connect 1";
        c.barOsc = "/bar 2.5";
    });
    addSection ("Intro", 0, 1);
    addSection ("Drop", 1, 1);

    tickAt (0.0);   // play start in Intro: the start bar sends no bar line
    EXPECT_EQ (received(), (std::vector<Received> { intMessage ("/composition/layers/4/clips/1/connect", 1),
                                                    intMessage (column (1), 1), floatMessage ("/all", 0.5f) }));
    tickAt (0.5);   // nothing new
    // The jump from 0.5 to 4.0 passes beats 1 to 3 but gives one beat line, not four. The order is
    // bar, beat, launch and then the section's lines as they stand in the text.
    tickAt (4.0);   // bar 1, beat 4, section Drop (number 2)
    EXPECT_EQ (received(), (std::vector<Received> { floatMessage ("/bar", 2.5f),
                                                    intMessage ("/composition/layers/4/clips/1/connect", 1),
                                                    intMessage (column (2), 1),
                                                    intMessage ("/composition/layers/3/clips/2/connect", 1),
                                                    floatMessage ("/all", 0.5f), intMessage ("/second", 7),
                                                    intMessage ("/plain", 1) }));

    tickAt (6.0, false);   // stopped: no beat lines
    tickAt (7.0, false);
    EXPECT_TRUE (received().empty());
}

TEST_F (ResolumeLinkTest, BusyEngineLockDefersOnlyTheSectionStep)
{
    configure ([] (auto& c) { c.beatOsc = "/beat"; });
    addSection ("A", 0, 4);
    {
        // A SpinLock cannot be taken twice by one thread, so a tick that waited for it here would
        // hang the test. The link may only try the lock.
        const juce::SpinLock::ScopedLockType held (engine.lock);
        tickAt (1.0);   // must not wait: the beat goes out, the section waits
    }
    EXPECT_EQ (received(), (std::vector<Received> { intMessage ("/beat", 1) }));
    // Still within beat 1, so no second beat line; the launch that was put off goes out by itself.
    tickAt (1.5);
    EXPECT_EQ (received(), (std::vector<Received> { intMessage (column (1), 1) }));
}

TEST_F (ResolumeLinkTest, OffSendsNothingButTestAndStatus)
{
    addSection ("A", 0, 4);
    link.setEnabled (false);
    EXPECT_EQ (link.statusText(), "Resolume uit");
    tickAt (1.0);
    // Checks the link's own counter, so the outcome does not depend on how long one waits for a
    // packet.
    EXPECT_EQ (link.sent.load(), 0);

    // The test sends while off once the sender is connected.
    engine.bpm = 128.0;
    // The tempo goes out although SetUp switched the tempo rule off: the test ignores both that
    // setting and the main switch.
    link.sendTest();
    EXPECT_EQ (received(), (std::vector<Received> { floatMessage (tempoAddress, 0.225f), intMessage (resyncAddress, 1) }));

    link.setEnabled (true);
    // Shows that switching on writes the settings to disk right away.
    EXPECT_TRUE (zdaw::ResolumeConfig::file().loadFileAsString().contains ("enabled=\"1\""));
}

TEST_F (ResolumeLinkTest, TimerThreadFollowsTheTransport)
{
    addSection ("A", 0, 4);
    // Section and transport are set before the second link exists, as its timer may read them as
    // soon as it is built.
    engine.position = 2.0;
    engine.playing = true;
    zdaw::ResolumeLink running (engine);   // the 2 ms tick of its own, from the saved file
    auto c = link.getConfig();
    running.setConfig (c);
    // Asks the peer directly: received() goes by the counter of the fixture's link, which gets no
    // ticks here and sends nothing.
    const auto got = peer.take (1);
    EXPECT_EQ (got, (std::vector<Received> { intMessage (column (1), 1) }));
}

TEST_F (ResolumeLinkTest, ConfigFileKeepsOrderLineEndsAndRanges)
{
    zdaw::ResolumeConfig c;
    EXPECT_EQ (c.host, "127.0.0.1");
    EXPECT_EQ (c.port, 7000);
    // XML reads a bare line break in an attribute as a space, so these two lines come back intact
    // only if the break is escaped on saving.
    c.sectionOsc = "DROP = /a 1\n* = /b 2.5";
    c.barOsc = "/bar";
    ASSERT_TRUE (c.save());

    const auto xml = juce::parseXML (zdaw::ResolumeConfig::file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZavoStudioResolume");
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));
    // The array comparison includes the order, so a new or moved attribute has to be changed here
    // too.
    EXPECT_EQ (names, juce::StringArray ({ "enabled", "host", "port", "mode", "layer", "firstColumn", "tempo", "resyncPlay",
                                           "resyncBar", "sections", "blackOnStop", "leadMs", "sectionOsc", "beatOsc", "barOsc" }));

    zdaw::ResolumeConfig loaded;
    // A leftover value: the saved file has an empty beatOsc, and loading must overwrite with it
    // rather than keep the old text.
    loaded.beatOsc = "/kept?";
    loaded.load();
    EXPECT_EQ (loaded.sectionOsc, c.sectionOsc);
    EXPECT_EQ (loaded.beatOsc, "");
    EXPECT_EQ (loaded.barOsc, "/bar");

    struct Case
    {
        const char* attributes;
        const char* field;
        juce::var expected;
    };
    // Numbers outside the range go to the nearest limit, so 99999 becomes 65535. A host is
    // trimmed, and one of only spaces gives the default, as does a missing attribute.
    const Case cases[] = {
        { "host=\"  \"", "host", "127.0.0.1" },     { "host=\" 10.0.0.5 \"", "host", "10.0.0.5" },
        { "port=\"0\"", "port", 1 },                { "port=\"99999\"", "port", 65535 },
        { "mode=\"5\"", "mode", 1 },                { "mode=\"-3\"", "mode", 0 },
        { "layer=\"0\"", "layer", 1 },              { "layer=\"100\"", "layer", 99 },
        { "firstColumn=\"0\"", "firstColumn", 1 },  { "firstColumn=\"1000\"", "firstColumn", 999 },
        { "leadMs=\"999\"", "leadMs", 500 },        { "leadMs=\"-1\"", "leadMs", 0 },
        { "", "port", 7000 },
    };
    for (const auto& k : cases)
    {
        zdaw::ResolumeConfig::file().replaceWithText ("<ZavoStudioResolume " + juce::String (k.attributes) + "/>");
        zdaw::ResolumeConfig r;
        r.load();
        // A map from name to value lets one loop check any field; at() throws on a misspelt name
        // instead of comparing with an empty value.
        const std::map<juce::String, juce::var> values { { "host", r.host }, { "port", r.port }, { "mode", r.mode },
                                                         { "layer", r.layer }, { "firstColumn", r.firstColumn },
                                                         { "leadMs", r.leadMs } };
        EXPECT_EQ (values.at (k.field), k.expected) << k.attributes;
    }

    // A malformed file leaves the record.
    zdaw::ResolumeConfig::file().replaceWithText ("<ZavoStudioResolume port=\"9\" <");
    zdaw::ResolumeConfig r;
    // Neither the default 7000 nor the 9 in the broken text, so both a reset and a partial load
    // would show.
    r.port = 8000;
    r.load();
    EXPECT_EQ (r.port, 8000);
}

// Seeded malformed variants of a full resolume.xml: loading never crashes and leaves every
// field in its range, so the link never sends to port 0 or an empty host.
TEST (ResolumeConfigMalformedInput, BrokenFilesLoadIntoRange)
{
    // Must come before the first save: this test has no fixture, and the settings file should land
    // in the temporary home.
    ztest::TempHome home;
    zdaw::ResolumeConfig full;
    full.enabled = true;
    full.port = 7400;
    full.mode = 1;
    full.layer = 12;
    full.firstColumn = 40;
    full.leadMs = 250;
    full.sectionOsc = "DROP = /composition/layers/3/clips/2/connect 1\n* = /all 0.5";
    full.beatOsc = "/beat";
    ASSERT_TRUE (full.save());
    const auto sample = zdaw::ResolumeConfig::file().loadFileAsString();

    for (const auto& text : ztest::Mutations::ofText (sample, 4112, 300))
    {
        // Written as raw bytes, since writing it as text could convert line endings and so change
        // the variant.
        ASSERT_TRUE (zdaw::ResolumeConfig::file().replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        // A new record for each variant, so values from one file cannot hide what the next one
        // does. When nothing can be loaded the defaults stay, and those meet the limits below as
        // well.
        zdaw::ResolumeConfig c;
        c.load();
        const auto shown = text.substring (0, 80).quoted();
        ASSERT_TRUE (c.host.isNotEmpty() && c.host == c.host.trim()) << shown;
        ASSERT_TRUE (c.port >= 1 && c.port <= 65535) << shown;
        ASSERT_TRUE (c.mode == 0 || c.mode == 1) << shown;
        ASSERT_TRUE (c.layer >= 1 && c.layer <= 99) << shown;
        ASSERT_TRUE (c.firstColumn >= 1 && c.firstColumn <= 999) << shown;
        ASSERT_TRUE (c.leadMs >= 0 && c.leadMs <= 500) << shown;
    }
}
