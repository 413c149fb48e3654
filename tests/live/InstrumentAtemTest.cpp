#include "live/core/AtemClient.h"
#include "tests/support/AtemSimulator.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace ztest;
using zatem::AtemClient;
using zatem::AtemSettings;

namespace
{
    juce::Array<juce::IPAddress> addresses (std::initializer_list<const char*> texts)
    {
        juce::Array<juce::IPAddress> list;
        for (auto t : texts)
            list.add (juce::IPAddress (t));
        return list;
    }

    // The instrument's client driven pass by pass against a simulator on a free loopback port,
    // with its log lines, local addresses, beat clock and draws in the test's hands.
    struct InstrumentAtemTest : TempHomeTest
    {
        AtemSimulator sim;
        juce::CriticalSection logLock;
        juce::StringArray logLines;
        juce::Array<juce::IPAddress> localList;
        double beatMs = 100000.0;
        int draw = 0;
        std::unique_ptr<AtemClient> client;

        juce::File folder() const { return tempHome.documents().getChildFile ("ZavoVST"); }

        AtemClient::Options options()
        {
            AtemClient::Options o;
            o.port = sim.port();
            o.beatClock = [this] { return beatMs; };
            o.nextInt = [this] (int) { return draw; };
            o.localAddresses = [this] { return localList; };
            o.log = [this] (const juce::String& line) {
                const juce::ScopedLock sl (logLock);
                logLines.add (line);
            };
            o.folder = folder();
            o.runThread = false;
            return o;
        }

        void SetUp() override { client = std::make_unique<AtemClient> (options()); }
        void TearDown() override { client.reset(); }

        juce::StringArray lines()
        {
            const juce::ScopedLock sl (logLock);
            return logLines;
        }

        bool passUntil (std::function<bool()> condition, int timeoutMs = 3000)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (! condition())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;
                client->runPass();
            }
            return true;
        }

        void connect()
        {
            client->connectTo ("127.0.0.1");
            ASSERT_TRUE (passUntil ([this] { return client->connected.load() && client->sessionReady.load(); }));
        }

        int commandCount (const char* code) const
        {
            int n = 0;
            for (const auto& d : sim.received())
                if (d.isCommand())
                    for (const auto& r : d.records)
                        n += r.code == code ? 1 : 0;
            return n;
        }

        void report (const char* code, const AtemSimulator::Bytes& payload)
        {
            client->handleCommand (code, payload.data(), (int) payload.size());
        }

        // One step on the own tempo, `beats` later at 60 beats a minute.
        void stepBeats (double beats)
        {
            beatMs += beats * 1000.0;
            client->doAutoSwitch();
        }

        void useSettings (std::function<void (AtemSettings&)> change)
        {
            auto s = client->getSettings();
            change (s);
            client->setSettings (s);
        }
    };
}

TEST (InstrumentAtemAddress, LanAddressFacesTheSwitcher)
{
    struct Case
    {
        const char* switcher;
        std::initializer_list<const char*> locals;
        const char* expected;
    };
    const Case cases[] = {
        { "192.168.10.240", { "192.168.1.7", "192.168.10.5" }, "192.168.10.5" },    // 3 beats 2
        { "192.168.10.240", { "192.168.10.5", "192.168.1.7" }, "192.168.10.5" },
        { "192.168.10.240", { "192.168.1.7", "192.168.10.5", "192.168.10.240" }, "192.168.10.240" },
        { "10.0.5.9", { "10.0.7.2" }, "10.0.7.2" },
        { "10.0.5.9", { "172.16.0.9" }, "" },
        { "8.8.5.9", { "8.8.7.2" }, "" },                // not a private network
        { " 192.168.10.240 ", { "192.168.10.5" }, "192.168.10.5" },
        { "127.0.0.1", { "127.0.0.1" }, "" },            // loopback is skipped
        { "192.168.10.240", { "0.0.0.0" }, "" },
        { "atem.local", { "192.168.10.5" }, "" },
        { "fe80::1", { "192.168.10.5" }, "" },
        { "192.168.10.300", { "192.168.10.5" }, "" },
        { "", { "192.168.10.5" }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AtemClient::lanAddressFor (c.switcher, addresses (c.locals)), c.expected) << c.switcher;
}

// Binding to a card: a loopback alias binds and the session runs over it; an address this
// machine lacks falls back to any card; host names use the default route. rebindFor itself
// sends nothing.
TEST_F (InstrumentAtemTest, RebindLogsTheRouteAndConnectsOverTheCard)
{
    localList = addresses ({ "192.168.10.5" });
    client->rebindFor ("192.168.10.240");
    EXPECT_EQ (client->getLocalAddress(), "192.168.10.5");
    client->rebindFor ("atem.local");
    EXPECT_EQ (client->getLocalAddress(), "");
    EXPECT_EQ (lines(), juce::StringArray ({ "ATEM 192.168.10.240: via the default route", "ATEM atem.local: via the default route" }));
    EXPECT_TRUE (sim.received().empty());

    logLines.clear();
    localList = addresses ({ "127.0.0.2" });
    connect();
    EXPECT_EQ (client->getBoundFor(), "127.0.0.1");
    EXPECT_EQ (client->getLocalAddress(), "127.0.0.2");
    EXPECT_TRUE (lines().contains ("ATEM 127.0.0.1: via local network card 127.0.0.2 (works with VPN on)"));
    EXPECT_TRUE (passUntil ([this] { return lines().contains ("ATEM connected ()"); }));
}

TEST_F (InstrumentAtemTest, SettingsFileAndOlderBars)
{
    struct Case
    {
        const char* attributes;
        int beats;
    };
    const Case cases[] = { { "bars=\"3\"", 12 }, { "bars=\"0\"", 4 }, { "beats=\"5\"", 4 }, { "bars=\"3\" beats=\"16\"", 16 } };
    for (const auto& c : cases)
    {
        folder().createDirectory();
        folder().getChildFile ("atem.xml").replaceWithText (juce::String ("<ZavoVSTAtem ip=\"10.1.1.1\" ") + c.attributes + " clock=\"0\" bpm=\"90.5\"/>");
        AtemClient loaded (options());
        EXPECT_EQ (loaded.getSettings().beats, c.beats) << c.attributes;
        EXPECT_EQ (loaded.getSettings().ip, "10.1.1.1");
        EXPECT_EQ (loaded.getSettings().clock, 0);
        EXPECT_FLOAT_EQ (loaded.getSettings().bpm, 90.5f);
    }

    folder().deleteRecursively();
    useSettings ([] (AtemSettings& s) { s.mask = 5; s.rnd = true; });
    const auto xml = juce::parseXML (folder().getChildFile ("atem.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("ZavoVSTAtem"));
    EXPECT_EQ (xml->getIntAttribute ("mask"), 5);
    EXPECT_EQ (xml->getIntAttribute ("rnd"), 1);
}

// atem.xml goes through the guarded reader: a processing instruction inside the root (on which
// the framework's parser loops for ever) or nesting deep enough to overflow its stack reads as a
// damaged file, and the client starts with its defaults.
TEST_F (InstrumentAtemTest, AHostileSettingsFileGivesTheDefaults)
{
    const juce::String texts[] = {
        "<ZavoVSTAtem ip=\"10.1.1.1\" beats=\"16\"><?p?>x</ZavoVSTAtem>",
        "<ZavoVSTAtem ip=\"10.1.1.1\" beats=\"16\">" + juce::String::repeatedString ("<d>", 200000),
    };
    for (const auto& text : texts)
    {
        folder().createDirectory();
        ASSERT_TRUE (folder().getChildFile ("atem.xml").replaceWithText (text));
        AtemClient loaded (options());
        EXPECT_EQ (loaded.getSettings().ip, AtemSettings().ip);
        EXPECT_EQ (loaded.getSettings().beats, AtemSettings().beats);
    }

    // A tempo no float can hold counts as not given (the cast was undefined).
    for (const char* bpm : { "1e39", "-1e300", "nan", "inf" })
    {
        ASSERT_TRUE (folder().getChildFile ("atem.xml").replaceWithText ("<ZavoVSTAtem bpm=\"" + juce::String (bpm) + "\"/>"));
        AtemClient loaded (options());
        EXPECT_EQ (loaded.getSettings().bpm, AtemSettings().bpm) << bpm;
    }
}

TEST_F (InstrumentAtemTest, StatusTextsAndReports)
{
    EXPECT_EQ (client->getStatusText(), "Not connected");
    client->connectTo ("127.0.0.1");
    EXPECT_EQ (client->getStatusText(), "Connecting to 127.0.0.1 ...");
    ASSERT_TRUE (passUntil ([this] { return client->connected.load() && client->sessionReady.load(); }));
    EXPECT_EQ (client->getStatusText(), "Connected");
    report ("_pin", AtemSimulator::bytesOf ({ 'M', 'i', 'n', 'i' }));
    EXPECT_EQ (client->getStatusText(), "Connected - Mini");

    AtemSimulator::Bytes name (26, 0);
    name[1] = 25;
    name[2] = 'X';
    report ("InPr", name);
    EXPECT_EQ (client->getInputName (25), "CAM 25");
    name[1] = 3;
    report ("InPr", name);
    EXPECT_EQ (client->getInputName (3), "X");

    report ("PrgI", AtemSimulator::bytesOf ({ 0, 0, 0, 4 }));
    report ("PrvI", AtemSimulator::bytesOf ({ 0, 0, 0, 2 }));
    report ("PrgI", AtemSimulator::bytesOf ({ 1, 0, 0, 7 }));   // another mix/effect
    report ("StRS", AtemSimulator::bytesOf ({ 0, 4 }));
    report ("RTMS", AtemSimulator::bytesOf ({ 0, 1 }));
    report ("DskS", AtemSimulator::bytesOf ({ 0, 1 }));
    EXPECT_EQ (client->programInput(), 4);
    EXPECT_EQ (client->previewInput(), 2);
    EXPECT_TRUE (client->streaming.load());
    EXPECT_TRUE (client->recording.load());
    EXPECT_TRUE (client->logo());

    client->setLogo (false);   // at once, before the switcher reports it
    EXPECT_FALSE (client->logo());
    ASSERT_TRUE (sim.waitFor ([] (const std::vector<AtemSimulator::Datagram>& ds) {
        for (const auto& d : ds)
            for (const auto& r : d.records)
                if (r.code == "CDsL")
                    return r.payload == AtemSimulator::bytesOf ({ 0, 0, 0, 0 });
        return false;
    }));
}

TEST_F (InstrumentAtemTest, CameraOrders)
{
    struct Case
    {
        int mode, mask, program, draw, expected;
    };
    const Case cases[] = {
        { 0, 0b1011, 4, 0, 1 },
        { 0, 0b1011, 7, 0, 1 },
        { 0, 0b1011, 2, 0, 4 },
        { 1, 0b0011, 1, 0, 2 },
        { 1, 0b0011, 2, 0, 1 },
        { 1, 0, 2, 0, -1 },
        { 1, 0b0100, 3, 0, 3 },
    };
    for (const auto& c : cases)
    {
        useSettings ([&] (AtemSettings& s) { s.mode = c.mode; s.mask = c.mask; });
        client->program = c.program;
        draw = c.draw;
        EXPECT_EQ (client->pickNextCamera(), c.expected) << c.mode << " " << c.mask << " " << c.program;
    }
}

// Automatic switching on the own tempo: a session is needed; mask 0 cuts nothing but the schedule
// goes on; a single camera is cut to again every interval; disconnect ends it silently.
TEST_F (InstrumentAtemTest, AutomaticSwitching)
{
    useSettings ([] (AtemSettings& s) { s.clock = 1; s.bpm = 60.0f; s.beats = 2; s.mask = 0; s.trans = 0; });
    client->setAutoSwitch (true);
    stepBeats (0.0);
    stepBeats (1.0);
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), -1.0);   // no session yet
    EXPECT_DOUBLE_EQ (client->beatNow(), 1.0);

    connect();
    const double b0 = client->beatNow();
    stepBeats (0.0);
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), std::floor (b0) + 2.0);
    stepBeats (2.0);
    EXPECT_DOUBLE_EQ (client->nextCutBeat.load(), std::floor (b0) + 4.0);
    EXPECT_EQ (commandCount ("CPgI"), 0);

    useSettings ([] (AtemSettings& s) { s.mask = 0b100; });
    client->program = 3;
    stepBeats (2.0);
    stepBeats (2.0);
    EXPECT_TRUE (sim.waitFor ([this] (const auto&) { return commandCount ("CPgI") >= 2; }));
    EXPECT_EQ (client->getNextCutIn(), 2);

    client->disconnect();
    EXPECT_FALSE (client->autoSwitch.load());
    EXPECT_EQ (lines().joinIntoString ("|").indexOf ("ATEM auto switch OFF"), -1);
    client->setAutoSwitch (true);
    EXPECT_EQ (lines()[lines().size() - 1], "ATEM auto switch ON");
}

TEST_F (InstrumentAtemTest, HostBeatOrOwnTempo)
{
    useSettings ([] (AtemSettings& s) { s.clock = 0; s.bpm = 120.0f; });
    client->doAutoSwitch();
    stepBeats (1.0);   // no host beat installed: the own tempo (2 beats a second)
    EXPECT_DOUBLE_EQ (client->beatNow(), 2.0);

    std::atomic<double> host { 33.25 };
    client->hostBeat = [&host] { return host.load(); };
    client->doAutoSwitch();
    EXPECT_DOUBLE_EQ (client->beatNow(), 33.25);
    useSettings ([] (AtemSettings& s) { s.clock = 1; });
    client->doAutoSwitch();
    EXPECT_DOUBLE_EQ (client->beatNow(), 2.0);   // the own clock restarts where it was
}

TEST_F (InstrumentAtemTest, ThreadIsNamedAndStopsPromptly)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    {
        auto o = options();
        o.runThread = true;
        AtemClient running (o);
        EXPECT_EQ (running.getThreadName(), "ZavoVST ATEM");
        EXPECT_TRUE (running.isThreadRunning());
    }
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1500.0);
}
