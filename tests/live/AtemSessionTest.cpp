#include "SwitcherFixture.h"

#include "platform/Outbound.h"

#include <thread>

using namespace ztest;

namespace
{
    const Bytes helloBytes = bytes ({ 0x10, 0x14, 0x53, 0xAB, 0, 0, 0, 0, 0, 0x3A, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0 });

    using AtemSessionTest = SwitcherTest;
}

TEST_F (AtemSessionTest, HelloIsTwentyFixedBytesRepeatedAfterMoreThan1500Ms)
{
    sim.silent = true;
    client->connectTo ("127.0.0.1");
    client->runPass();
    ASSERT_TRUE (sim.waitFor ([] (const auto& ds) { return ds.size() == 1; }));
    EXPECT_EQ (sim.received()[0].bytes, helloBytes);

    advance (1500);
    passes (20);
    EXPECT_FALSE (sim.waitFor ([] (const auto& ds) { return ds.size() > 1; }, 100));

    advance (1);
    client->runPass();
    ASSERT_TRUE (sim.waitFor ([] (const auto& ds) { return ds.size() == 2; }));
    EXPECT_EQ (sim.received()[1].bytes, helloBytes);

    // Nothing leaves while no connection is wanted.
    client->disconnect();
    advance (10000);
    passes (20);
    EXPECT_FALSE (sim.waitFor ([] (const auto& ds) { return ds.size() > 2; }, 100));
    EXPECT_EQ (client->getStatusText(), "Niet verbonden");
}

TEST_F (AtemSessionTest, AcknowledgementLeavesBeforeThePacketsRecordsAreApplied)
{
    struct Probe : svx::zatem::AtemClient
    {
        Probe (Options o, AtemSimulator& s) : AtemClient (std::move (o)), sim (s) {}

        void handleCommand (const char* code, const juce::uint8* payload, int length) override
        {
            if (std::memcmp (code, "PrgI", 4) == 0)
            {
                const int expected = sim.lastSentPacketId();
                ackArrivedFirst = sim.waitFor ([expected] (const std::vector<Datagram>& ds) {
                    return std::any_of (ds.begin(), ds.end(), [expected] (const Datagram& d) {
                        return d.isAck() && d.ackedId == expected;
                    });
                }, 1000);
                programBefore = program.load();
            }
            AtemClient::handleCommand (code, payload, length);
        }

        AtemSimulator& sim;
        bool ackArrivedFirst = false;
        int programBefore = -2;
    };

    auto probe = std::make_unique<Probe> (options(), sim);
    client = nullptr;
    probe->connectTo ("127.0.0.1");
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    while (probe->protocolVersion.load() == 0 && juce::Time::getMillisecondCounter() < end)
        probe->runPass();
    ASSERT_TRUE (probe->sessionReady.load());   // and the switcher's dump has begun

    // A state dump: several records in one packet that asks for an acknowledgement.
    sim.sendRecords ({ rec ("PrvI", bytes ({ 0, 0, 0, 2 })), rec ("PrgI", bytes ({ 0, 0, 0, 7 })), rec ("VidM", bytes ({ 10 })) });
    while (probe->videoMode.load() != 10 && juce::Time::getMillisecondCounter() < end)
        probe->runPass();

    EXPECT_TRUE (probe->ackArrivedFirst);
    EXPECT_EQ (probe->programBefore, -1);
    EXPECT_EQ (probe->program.load(), 7);
    EXPECT_EQ (probe->preview.load(), 2);
    EXPECT_EQ (probe->videoMode.load(), 10);
}

TEST_F (AtemSessionTest, PacketIdsStartAtOneAfterEachHelloAndWrapAt32767)
{
    connect();
    client->cut();
    client->cut();
    client->autoTransition();
    ASSERT_TRUE (waitForCommands (3));
    auto sent = commands();
    EXPECT_EQ (sent[0].packetId, 1);
    EXPECT_EQ (sent[1].packetId, 2);
    EXPECT_EQ (sent[2].packetId, 3);
    for (const auto& d : sent)
    {
        EXPECT_EQ (d.records.size(), 1u);   // one command per packet
        EXPECT_EQ (d.sessionId, 0x8001);
        EXPECT_EQ (d.length, (int) d.bytes.size());
    }

    client->packetId = 32766;
    client->cut();
    client->cut();
    ASSERT_TRUE (waitForCommands (5));
    sent = commands();
    EXPECT_EQ (sent[3].packetId, 32767);
    EXPECT_EQ (sent[4].packetId, 0);

    // A new session numbers from 1 again.
    sim.clear();
    client->connectTo ("127.0.0.1");
    ASSERT_TRUE (passUntil ([this] { return client->sessionReady.load(); }));
    client->cut();
    ASSERT_TRUE (waitForCommands (1));
    EXPECT_EQ (commands()[0].packetId, 1);
}

TEST_F (AtemSessionTest, CommandsFromTwoThreadsGetConsecutiveIdsInOrder)
{
    connect();
    sim.acknowledges = false;
    constexpr int perThread = 100;
    std::thread a ([this] { for (int i = 0; i < perThread; ++i) client->setProgram (1); });
    std::thread b ([this] { for (int i = 0; i < perThread; ++i) client->setPreview (2); });
    a.join();
    b.join();

    ASSERT_TRUE (waitForCommands (2 * perThread));
    const auto sent = commands();
    ASSERT_EQ ((int) sent.size(), 2 * perThread);
    for (int i = 0; i < 2 * perThread; ++i)
        ASSERT_EQ (sent[(size_t) i].packetId, i + 1) << i;
}

// The answer to the hello comes under the hello's own id; the switcher's first packet after it
// names the session's id, and from then on packets of any other session are dropped whole: not
// acknowledged, not applied, not counted as a sign of life.
TEST_F (AtemSessionTest, TakesTheSwitchersSessionIdAfterTheHelloAndDropsOtherSessions)
{
    sim.sessionId = 0x8001;
    connect();
    const auto acks = [this] {
        std::vector<Datagram> list;
        for (const auto& d : sim.received())
            if (d.isAck())
                list.push_back (d);
        return list;
    };
    ASSERT_GE (acks().size(), 2u);
    EXPECT_EQ (acks()[0].sessionId, 0x53AB);   // the hello answer's acknowledgement
    EXPECT_EQ (acks()[1].sessionId, 0x8001);   // the first packet of the switcher's session
    EXPECT_EQ (client->sessionId.load(), 0x8001);

    sim.clear();
    client->cut();
    ASSERT_TRUE (waitForCommands (1));
    EXPECT_EQ (commands()[0].sessionId, 0x8001);

    // Another session's packets, reliable or not, and a refusal under its id: nothing of them.
    passes (50);   // the acknowledgement of the cut
    sim.sessionId = 0x8123;
    sim.clear();
    const auto lastLife = client->lastReceiveMs.load();
    advance (100);
    sim.sendRecords ({ rec ("PrgI", bytes ({ 0, 0, 0, 4 })) });
    sim.sendRaw (AtemSimulator::packet (0, 0x8123, 0, { rec ("PrvI", bytes ({ 0, 0, 0, 6 })) }));
    auto refusal = AtemSimulator::packet (0x10, 0x8123, 0, {});
    refusal.resize (20, 0);
    refusal[1] = 20;
    refusal[12] = 3;
    sim.sendRaw (refusal);
    passes (100);
    EXPECT_EQ (client->program.load(), -1);
    EXPECT_EQ (client->preview.load(), -1);
    EXPECT_TRUE (client->connected.load());
    EXPECT_EQ (client->sessionId.load(), 0x8001);
    EXPECT_EQ (client->lastReceiveMs.load(), lastLife);
    EXPECT_EQ (count (sim.received(), [] (const Datagram& d) { return d.isAck(); }), 0);

    // The session's own packets still count.
    sim.sessionId = 0x8001;
    sim.sendRecords ({ rec ("PrgI", bytes ({ 0, 0, 0, 5 })) });
    ASSERT_TRUE (passUntil ([this] { return client->program.load() == 5; }));

    // A new hello opens the door for the next session's id.
    sim.sessionId = 0x8456;
    client->connectTo ("127.0.0.1");
    ASSERT_TRUE (passUntil ([this] { return client->sessionId.load() == 0x8456; }));
    sim.sendRecords ({ rec ("PrgI", bytes ({ 0, 0, 0, 8 })) });
    ASSERT_TRUE (passUntil ([this] { return client->program.load() == 8; }));
}

// A switcher sends a packet again when it saw no acknowledgement in time: each copy is
// acknowledged, but only the first is applied, so a late copy never puts back older state.
TEST_F (AtemSessionTest, APacketSentAgainIsAcknowledgedAgainButAppliedOnce)
{
    connect();
    sim.sendRecords ({ rec ("PrgI", bytes ({ 0, 0, 0, 4 })) });
    const int first = sim.lastSentPacketId();
    ASSERT_TRUE (passUntil ([this] { return client->program.load() == 4; }));
    sim.sendRecords ({ rec ("PrgI", bytes ({ 0, 0, 0, 5 })) });
    ASSERT_TRUE (passUntil ([this] { return client->program.load() == 5; }));

    // Sent raw past the simulator's bookkeeping (which knows the first is acknowledged).
    ASSERT_TRUE (sim.waitFor ([this] (const auto&) { return sim.acknowledgedByClient (sim.lastSentPacketId()); }));
    sim.clear();
    auto copy = AtemSimulator::packet (0x08 | 0x20, sim.sessionId.load(), first, { rec ("PrgI", bytes ({ 0, 0, 0, 4 })) });
    sim.sendRaw (copy);
    sim.sendRecords ({ rec ("PrvI", bytes ({ 0, 0, 0, 9 })) });   // the marker
    ASSERT_TRUE (passUntil ([this] { return client->preview.load() == 9; }));
    EXPECT_EQ (client->program.load(), 5);
    ASSERT_TRUE (sim.waitFor ([first] (const auto& ds) {
        return count (ds, [first] (const Datagram& d) { return d.isAck() && d.ackedId == first; }) == 1;
    }));

    // Ids that overtook each other on the way are each applied once; one far behind is old.
    struct Step { int id; int program; bool applied; };
    const int base = sim.lastSentPacketId();
    const Step steps[] = {
        { base + 2, 12, true },    // ahead of one still on the way
        { base + 1, 11, true },    // the one that was overtaken
        { base + 2, 22, false },   // a copy
        { base + 1, 21, false },
        { base - 70, 70, false },  // beyond the window: counts as seen
        { base + 3, 13, true },
    };
    for (const auto& step : steps)
    {
        client->program = -1;
        sim.sendRaw (AtemSimulator::packet (0x08, sim.sessionId.load(), step.id, { rec ("PrgI", bytes ({ 0, 0, 0, step.program })) }));
        sim.sendRaw (AtemSimulator::packet (0, sim.sessionId.load(), 0, { rec ("PrvI", bytes ({ 0, 0, 0, step.program })) }));
        ASSERT_TRUE (passUntil ([&] { return client->preview.load() == step.program; })) << step.id;
        EXPECT_EQ (client->program.load(), step.applied ? step.program : -1) << step.id;
    }

    // Across the wrap of the 15-bit ids.
    for (const auto& [id, program, applied] : { Step { 10000, 27, true }, Step { 20000, 28, true }, Step { 30000, 29, true },
                                                 Step { 32766, 30, true }, Step { 32767, 31, true }, Step { 0, 32, true },
                                                 Step { 32767, 33, false }, Step { 1, 34, true } })
    {
        client->program = -1;
        sim.sendRaw (AtemSimulator::packet (0x08, sim.sessionId.load(), id, { rec ("PrgI", bytes ({ 0, 0, 0, program })) }));
        sim.sendRaw (AtemSimulator::packet (0, sim.sessionId.load(), 0, { rec ("PrvI", bytes ({ 0, 0, 0, program })) }));
        const int expected = program;
        ASSERT_TRUE (passUntil ([&] { return client->preview.load() == expected; })) << id;
        EXPECT_EQ (client->program.load(), applied ? program : -1) << id;
    }
}

// The simulator resends what is not acknowledged in time, as a switcher does: a client that
// was busy gets the packet twice, applies it once, and the resending stops with its answer.
TEST_F (AtemSessionTest, RetransmitsOfABusyClientStopOnceAcknowledged)
{
    struct Counting : svx::zatem::AtemClient
    {
        using AtemClient::AtemClient;
        void handleCommand (const char* code, const juce::uint8* payload, int length) override
        {
            if (std::memcmp (code, "MPrp", 4) == 0)
                ++macroReports;
            AtemClient::handleCommand (code, payload, length);
        }
        std::atomic<int> macroReports { 0 };
    };
    auto counting = std::make_unique<Counting> (options());
    auto* c = counting.get();
    client = std::move (counting);
    connect();

    sim.retransmitAfterMs = 50;
    sim.sendRecords ({ rec ("MPrp", bytes ({ 0, 1, 1, 0, 0, 2, 0, 0, 'M', '1' })) });
    const int id = sim.lastSentPacketId();
    ASSERT_TRUE (sim.waitFor ([this] (const auto&) { return sim.resent() >= 2; }));   // nobody answers meanwhile
    ASSERT_TRUE (passUntil ([&] { return sim.acknowledgedByClient (id) && c->getMacros().size() == 1; }));
    passes (50);
    EXPECT_EQ (c->macroReports.load(), 1);
    const int resentThen = sim.resent();
    juce::Thread::sleep (200);
    passes (50);
    EXPECT_EQ (sim.resent(), resentThen);
    EXPECT_FALSE (sim.resend (id));   // acknowledged: no longer kept
}

TEST_F (AtemSessionTest, ConnectedThrough5000MsOfSilenceLostAt5001ThenHellosResume)
{
    connect();
    sim.sendRecords ({ rec ("_pin", textBytes ("ATEM Test")) });
    ASSERT_TRUE (passUntil ([this] { return client->getProductName() == "ATEM Test"; }));
    EXPECT_EQ (client->getStatusText(), "Verbonden - ATEM Test");
    EXPECT_TRUE (logText().contains ("  ATEM verbonden ()\r\n"));   // the name came after the answer

    sim.silent = true;
    const auto lastPacket = client->lastReceiveMs.load();
    clockMs = lastPacket + 5000;
    passes (5);
    EXPECT_TRUE (client->connected.load());

    sim.clear();
    clockMs = lastPacket + 5001;
    client->runPass();
    EXPECT_FALSE (client->connected.load());
    EXPECT_FALSE (client->sessionReady.load());
    client->runPass();   // the next pass says hello again
    EXPECT_TRUE (logText().endsWith ("  ATEM verbinding verloren\r\n"));
    EXPECT_EQ (client->getStatusText(), "Verbinden met 127.0.0.1 ...");
    ASSERT_TRUE (sim.waitFor ([] (const auto& ds) { return ds.size() == 1 && ds[0].isHello(); }));

    advance (1500);
    passes (10);
    EXPECT_EQ (hellos(), 1);
    advance (1);
    client->runPass();
    ASSERT_TRUE (sim.waitFor ([] (const auto& ds) { return ds.size() == 2; }));

    // The switcher answers again: the line names the product known by then.
    sim.silent = false;
    advance (1501);
    ASSERT_TRUE (passUntil ([this] { return client->connected.load(); }));
    client->runPass();
    EXPECT_TRUE (logText().endsWith ("  ATEM verbonden (ATEM Test)\r\n"));
}

TEST_F (AtemSessionTest, RefusalKeepsConnectingAndWhileConnectedLeavesTheSessionReady)
{
    sim.helloAnswer = 3;
    client->connectTo ("127.0.0.1");
    client->runPass();
    ASSERT_TRUE (sim.waitFor ([] (const auto& ds) { return ds.size() == 1; }));
    passes (50);
    EXPECT_FALSE (client->connected.load());
    EXPECT_FALSE (client->sessionReady.load());
    EXPECT_EQ (client->getStatusText(), "Verbinden met 127.0.0.1 ...");
    advance (1501);
    client->runPass();
    ASSERT_TRUE (sim.waitFor ([] (const auto& ds) { return ds.size() == 2 && ds[1].isHello(); }));

    // Accepted, then refused while connected: commands still leave until the next hello.
    sim.helloAnswer = 2;
    advance (1501);
    ASSERT_TRUE (passUntil ([this] { return client->connected.load() && client->sessionId.load() == 0x8001; }));
    auto refusal = AtemSimulator::packet (0x10, 0x8001, 0, {});
    refusal.resize (20, 0);
    refusal[1] = 20;
    refusal[12] = 3;
    sim.sendRaw (refusal);
    ASSERT_TRUE (passUntil ([this] { return ! client->connected.load(); }));
    EXPECT_TRUE (client->sessionReady.load());
    sim.clear();
    client->fadeToBlack();
    ASSERT_TRUE (waitForCommands (1));
    EXPECT_EQ (commands()[0].records[0].code, "FtbA");
}

// Malformed datagrams, applied directly: each ends where it goes wrong and keeps what came before.
TEST_F (AtemSessionTest, MalformedDatagramsEndTheirProcessingWhereTheyGoWrong)
{
    const auto prg = rec ("PrgI", bytes ({ 0, 0, 0, 5 }));
    const auto prv = rec ("PrvI", bytes ({ 0, 0, 0, 7 }));

    struct Case
    {
        const char* what;
        Bytes datagram;
        int program, preview;
        bool refreshes;   // timeout and session id taken
        bool connects;
    };

    auto lengthField = [] (Bytes b, int length) { b[0] = (juce::uint8) ((b[0] & 0xF8) | ((length >> 8) & 7)); b[1] = (juce::uint8) length; return b; };
    auto padded = [&] {
        // PrgI, filler, PrvI ending at byte 300; the length field says 2000.
        const int filler = 300 - 12 - 12 - 12 - 8;
        auto b = AtemSimulator::packet (0, 0x8077, 0, { prg, rec ("Fill", Bytes ((size_t) filler, 0xAA)), prv });
        return lengthField (b, 2000);
    }();
    auto shortRecord = AtemSimulator::packet (0, 0x8077, 0, { prg, prv });
    shortRecord[12 + 12 + 1] = 6;   // the second record's length below 8
    auto pastEnd = AtemSimulator::packet (0, 0x8077, 0, { prg, prv });
    pastEnd[12 + 12 + 1] = 40;      // the second record runs past the packet
    auto beyondLength = lengthField (AtemSimulator::packet (0, 0x8077, 0, { prg, prv }), 24);   // only the first lies within
    auto twelveHello = AtemSimulator::packet (0x10, 0x8077, 0, {});

    const Case cases[] = {
        { "shorter than 12 bytes", Bytes (11, 0), -1, -1, false, false },
        { "length field past the datagram", padded, 5, 7, true, true },
        { "record length below 8", shortRecord, 5, -1, true, true },
        { "record past the end", pastEnd, 5, -1, true, true },
        { "record beyond the length field", beyondLength, 5, -1, true, true },
        { "12-byte hello packet", twelveHello, -1, -1, true, false },
        { "bare header", AtemSimulator::packet (0x80, 0x8077, 0, {}), -1, -1, true, true },
    };
    for (const auto& c : cases)
    {
        auto fresh = makeClient();
        clockMs = 200000;
        fresh->handlePacket (c.datagram.data(), (int) c.datagram.size());
        EXPECT_EQ (fresh->program.load(), c.program) << c.what;
        EXPECT_EQ (fresh->preview.load(), c.preview) << c.what;
        EXPECT_EQ (fresh->lastReceiveMs.load() == 200000, c.refreshes) << c.what;
        EXPECT_EQ (fresh->sessionId.load(), c.refreshes ? 0x8077 : 0x53AB) << c.what;
        EXPECT_EQ (fresh->connected.load(), c.connects) << c.what;
        EXPECT_EQ (fresh->sessionReady.load(), c.connects) << c.what;
    }
}

TEST_F (AtemSessionTest, OnlyDatagramsFromTheSwitchersAddressAndPortCount)
{
    sim.silent = true;
    client->connectTo ("127.0.0.1");
    client->runPass();
    ASSERT_TRUE (sim.waitFor ([] (const auto& ds) { return ds.size() == 1; }));

    // A foreign answer to the hello, from another port and from another address, is dropped.
    auto accept = AtemSimulator::packet (0x10, 0x8001, 0, {});
    accept.resize (20, 0);
    accept[1] = 20;
    accept[12] = 2;
    const auto foreignProgram = AtemSimulator::packet (0x08, 0x8001, 1, { rec ("PrgI", bytes ({ 0, 0, 0, 9 })) });
    for (bool otherAddress : { false, true })
    {
        sim.sendAsForeign (accept, otherAddress);
        sim.sendAsForeign (foreignProgram, otherAddress);
    }
    sim.sendRaw (AtemSimulator::packet (0, 0x8001, 0, { rec ("PrvI", bytes ({ 0, 0, 0, 4 })) }));   // the marker
    ASSERT_TRUE (passUntil ([this] { return client->preview.load() == 4; }));
    EXPECT_EQ (client->program.load(), -1);
    EXPECT_EQ (sim.received().size(), 1u);   // nothing acknowledged to the foreign senders

    // Datagrams are dropped while no connection is wanted.
    client->disconnect();
    sim.sendRaw (AtemSimulator::packet (0, 0x8001, 0, { rec ("PrgI", bytes ({ 0, 0, 0, 9 })) }));
    passes (50);
    EXPECT_EQ (client->program.load(), -1);
    EXPECT_FALSE (client->connected.load());
}

// A switcher given by name is looked up on a thread of its own, once per address: the client's
// passes (AUTO BEAT's timing) never wait for the name server, and the hello leaves once the
// address is known.
TEST_F (AtemSessionTest, ANameIsLookedUpOnceAndNeverOnTheClientThread)
{
    std::atomic<int> lookups { 0 }, answered { 0 };
    std::atomic<bool> answer { false }, fail { true };
    juce::WaitableEvent release;
    client->setNameLookup ([&] (const juce::String& host) -> juce::String {
        ++lookups;
        release.wait (5000);   // a slow name server
        const bool found = ! fail.load() && host == "switcher.test" && answer.load();
        ++answered;
        return found ? "127.0.0.1" : juce::String();
    });
    client->connectTo ("switcher.test");

    double slowest = 0.0;
    for (int i = 0; i < 50; ++i)
    {
        const auto t = juce::Time::getMillisecondCounterHiRes();
        client->runPass();
        slowest = juce::jmax (slowest, juce::Time::getMillisecondCounterHiRes() - t);
        advance (100);
    }
    EXPECT_LT (slowest, 50.0);
    EXPECT_TRUE (sim.received().empty());   // no hello to nowhere
    EXPECT_EQ (client->getSwitcherAddress(), "");

    // It fails: tried again only after a while, and again not on this thread.
    release.signal();
    ASSERT_TRUE (pumpUntil ([&] { return lookups.load() == 1; }, 1000));
    juce::Thread::sleep (50);
    passes (5);
    advance (svx::zatem::AtemClient::lookupRetryMs + 1);
    passes (5);
    ASSERT_TRUE (pumpUntil ([&] { return lookups.load() == 2; }, 1000));
    fail = false;
    answer = true;
    release.signal();
    ASSERT_TRUE (passUntil ([this] { return client->connected.load() && client->protocolVersion.load() != 0; }));
    EXPECT_EQ (client->getSwitcherAddress(), "127.0.0.1");
    EXPECT_EQ (sim.received()[0].bytes[0], 0x10);

    // Losing the switcher and saying hello again asks no name server.
    sim.silent = true;
    advance (svx::zatem::AtemClient::lossTimeoutMs + 1);
    client->runPass();
    EXPECT_FALSE (client->connected.load());
    advance (1501);
    passes (5);
    EXPECT_GE (hellos(), 2);
    EXPECT_EQ (lookups.load(), 2);

    // A number needs no lookup at all; another name is looked up afresh.
    client->connectTo ("127.0.0.1");
    EXPECT_EQ (client->getSwitcherAddress(), "127.0.0.1");
    client->connectTo ("other.test");
    EXPECT_EQ (client->getSwitcherAddress(), "");
    ASSERT_TRUE (pumpUntil ([&] { return lookups.load() == 3; }, 1000));
    release.signal();
    EXPECT_TRUE (pumpUntil ([&] { return answered.load() == 3; }, 2000));   // before what it uses goes
}

TEST_F (AtemSessionTest, AddressesOutsideLoopbackNeverLeave)
{
    std::atomic<int> refused { 0 };
    const auto previous = zplat::guardOutbound ([&refused] (const juce::String& host) {
        EXPECT_EQ (host, "192.168.10.240");
        ++refused;
    });
    client->connectTo ("192.168.10.240");
    client->runPass();
    EXPECT_GE (refused.load(), 1);
    zplat::guardOutbound (previous);
}

TEST_F (AtemSessionTest, RealThreadAndClockConnectMirrorAndStopPromptly)
{
    struct Counting : svx::zatem::AtemClient
    {
        explicit Counting (Options o) : AtemClient (std::move (o)) { startThread(); }
        // The thread calls doAutoSwitch: it stops before this object goes.
        ~Counting() override { signalThreadShouldExit(); shutdownSocket(); stopThread (stopTimeoutMs); }
        void doAutoSwitch() override { ++steps; }
        std::atomic<int> steps { 0 };
    };

    client = nullptr;
    svx::zatem::AtemClient::Options o;
    o.port = sim.port();
    o.runThread = false;
    auto real = std::make_unique<Counting> (o);
    EXPECT_EQ (real->getThreadName(), "Sorvantix ATEM");

    // The per-pass step runs about every 2 ms, connection or not.
    EXPECT_TRUE (pumpUntil ([&] { return real->steps.load() > 10; }, 2000));

    const auto name = [] (int id, const char* text) { return zeroed (26, { { 0, bytes ({ 0, id }) }, { 2, textBytes (text) } }); };
    sim.setDumpAfterHello ({ { rec ("_pin", textBytes ("ATEM Mini")), rec ("PrgI", bytes ({ 0, 0, 0, 2 })), rec ("PrvI", bytes ({ 0, 0, 0, 3 })) },
                             { rec ("InPr", name (1, "Kansel")), rec ("InPr", name (2, "Zaal")), rec ("InPr", name (3, "Orgel")) } });
    real->connectTo ("127.0.0.1");
    ASSERT_TRUE (pumpUntil ([&] { return real->getExternalInputs().size() == 3; }, 3000));
    EXPECT_EQ (real->program.load(), 2);
    EXPECT_EQ (real->preview.load(), 3);
    EXPECT_EQ (real->getInputName (3), "Orgel");
    // Each dump packet was acknowledged.
    ASSERT_TRUE (sim.waitFor ([] (const auto& ds) { return count (ds, [] (const Datagram& d) { return d.isAck() && d.ackedId == 2; }) == 1; }));
    EXPECT_EQ (real->getStatusText(), "Verbonden - ATEM Mini");
    real->cut();
    ASSERT_TRUE (waitForCommands (1));
    EXPECT_EQ (commands()[0].records[0].code, "DCut");
    EXPECT_TRUE (logText().contains ("  ATEM verbonden ("));

    const auto start = juce::Time::getMillisecondCounter();
    real = nullptr;
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
}

// The launcher of these tests puts them in a network namespace of their own where only loopback
// is up; without one (not allowed on this machine) it says so and the guard alone keeps them in.
TEST (LoopbackNamespace, OnlyLoopbackIsUpInsideIt)
{
    const char* inside = std::getenv ("ZAVO_IN_LOOPBACK_NS");
    if (inside == nullptr || juce::String (inside) != "1")
        GTEST_SKIP() << "not started through scripts/loopback-only";

    // The interfaces of this process's network namespace: one "name: counters" line each.
    juce::StringArray interfaces;
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/net/dev").loadFileAsString()))
        if (line.contains (":"))
            interfaces.add (line.upToFirstOccurrenceOf (":", false, false).trim());
    if (interfaces != juce::StringArray { "lo" })
        GTEST_SKIP() << "no private network namespace here (unshare -n not allowed): " << interfaces.joinIntoString (" ");
    EXPECT_EQ (interfaces, juce::StringArray { "lo" });
}

// Seeded random datagrams: records of every known code at every length around its minimum, and
// length fields that lie. Nothing reads past a datagram, and the mirror stays in its ranges.
TEST_F (AtemSessionTest, RandomDatagramsKeepTheMirrorSane)
{
    const char* codes[] = { "PrgI", "PrvI", "RTMS", "StRS", "VidM", "SRSU", "RMSu", "TrSS", "TrPs", "TMxP", "FtbS", "DskS",
                            "DskP", "DskB", "KeOn", "AuxS", "MRPr", "MPrp", "_pin", "InPr", "FASP", "Junk" };
    juce::Random random (53);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<Record> records;
        const int n = random.nextInt (4);
        for (int i = 0; i < n; ++i)
        {
            Bytes payload ((size_t) (random.nextBool() ? random.nextInt (40) : random.nextInt (1200)));
            for (auto& b : payload)
                b = (juce::uint8) (random.nextBool() ? random.nextInt (8) : random.nextInt (256));
            records.push_back (rec (codes[random.nextInt ((int) std::size (codes))], payload));
        }
        // Mostly the session's own id (the others are dropped whole).
        auto datagram = AtemSimulator::packet (random.nextBool() ? 0 : 0x80, random.nextInt (8) == 0 ? random.nextInt (65536) : 0x8077, 0, records);
        if (random.nextInt (4) == 0)
            datagram.resize ((size_t) random.nextInt ((int) datagram.size() + 1));
        if (datagram.size() >= 2 && random.nextInt (4) == 0)
        {
            datagram[0] = (juce::uint8) ((datagram[0] & 0xF8) | random.nextInt (8));
            datagram[1] = (juce::uint8) random.nextInt (256);
        }
        // A copy of exactly its size on the heap, so that a read past the end is not hidden.
        std::unique_ptr<juce::uint8[]> exact (new juce::uint8[juce::jmax ((size_t) 1, datagram.size())]);
        std::copy (datagram.begin(), datagram.end(), exact.get());
        client->handlePacket (exact.get(), (int) datagram.size());
    }
    EXPECT_LE (client->dskCount.load(), 4);
    EXPECT_LE (client->uskCount.load(), 4);
    EXPECT_LE (client->getProductName().getNumBytesAsUTF8(), (size_t) 40 * 3);
    for (const auto& m : client->getMacros())
        EXPECT_TRUE (m.index >= 0 && m.index < 65536);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (client->getProductName().toRawUTF8(), -1));
}
