/*
 * Checks the audio side of AtemClient in both directions against a simulated switcher. Going out,
 * a setter is called and the datagrams the simulator caught are compared byte for byte with
 * payloads built here by hand. Coming in, report payloads are fed to the client and its mirror is
 * read back. Tests that look at outgoing commands call connect() first, while several mirror tests
 * hand their reports to the client without a session. The mirror outlives a single report, so
 * within a test the order of reports and setters decides what a later check sees.
 */
#include "SwitcherFixture.h"

using namespace ztest;
using svx::zatem::AtemClient;
using svx::zatem::AudioSource;
using svx::zatem::Dynamics;

namespace
{
    using FairlightTest = SwitcherTest;
    using Sim = AtemSimulator;

    // Turns bytes into pairs such as "ff ff fe d4", so a failed comparison prints both payloads
    // readably. Each byte is padded to two digits and trimEnd drops the last blank, which lets the
    // result be compared with a literal.
    juce::String hex (const Bytes& b)
    {
        juce::String s;
        for (auto v : b)
            s << juce::String::toHexString ((int) v).paddedLeft ('0', 2) << " ";
        return s.trimEnd();
    }

    // Big-endian two's complement, the byte order of the payloads: -10000 is 0xFFFFD8F0 and
    // becomes FF FF D8 F0. The masks drop the sign bits that shifting a negative number brings in.
    Bytes be32 (int v) { return bytes ({ (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF }); }
    Bytes be16 (int v) { return bytes ({ (v >> 8) & 0xFF, v & 0xFF }); }

    // Input 1301 (MIC 1), the left half of a dual-mono pair (-256 = FF..FF 00).
    AudioSource micLeft()
    {
        AudioSource s;
        s.inputId = 1301;
        s.sourceId = -256;
        // Fader and mix option get values of their own because the command for one also carries
        // the other; with zeros here a repeated field could not be told from an unset one.
        s.fader = -1234;
        s.mixOption = svx::zatem::mixAudioFollowsVideo;
        return s;
    }
    // 1301 is 0x0515. These bytes and sourceBytes below must change along with the ids in micLeft,
    // or the expected payloads no longer match.
    const Bytes idBytes { 0x05, 0x15 };
    const Bytes sourceBytes { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00 };

    // Builds the 48-byte "CFSP" payload: change mask at 0, input at 2, 64-bit source id at 8 and
    // the fields at the offsets given. Bytes that are not named stay zero, so comparing whole
    // payloads also shows that a setter leaves the other fields empty.
    Bytes sourceCommand (int mask, std::initializer_list<std::pair<size_t, Bytes>> fields)
    {
        auto b = zeroed (48, { { 0, be16 (mask) }, { 2, idBytes }, { 8, sourceBytes } });
        // Bounds are not checked here: offset plus run length must stay within 48, and a low
        // offset would overwrite the mask or the ids.
        for (const auto& [at, run] : fields)
            std::copy (run.begin(), run.end(), b.begin() + (std::ptrdiff_t) at);
        return b;
    }

    // Compressor and limiter get different numbers for the same field, so a mix-up between the two
    // blocks shows. The release of 40000 does not fit a signed 16-bit field, and the limiter's
    // hold of 0 checks that a zero passes through as a value.
    Dynamics someDynamics()
    {
        Dynamics d;
        d.compOn = true;
        d.compThreshold = -2050;
        d.compRatio = 400;
        d.compAttack = 70;
        d.compHold = 300;
        d.compRelease = 40000;
        d.limOn = true;
        d.limThreshold = -300;
        d.limAttack = 90;
        d.limHold = 0;
        d.limRelease = 5000;
        return d;
    }

    // Positional initialisation: the order must follow the members of FairlightDynamics,
    // compressor first. Two swapped integers would still compile.
    Sim::FairlightDynamics simDynamics (const Dynamics& d)
    {
        return { d.compOn, d.compThreshold, d.compRatio, d.compAttack, d.compHold, d.compRelease,
                 d.limOn,  d.limThreshold,  d.limAttack, d.limHold,    d.limRelease };
    }

    struct Sent
    {
        juce::String code;
        Bytes payload;
    };
}

// Every Fairlight command: code, size, mask and fields, with the clamps at their limits.
TEST_F (FairlightTest, EveryAudioCommandSendsItsLayout)
{
    connect();
    const auto src = micLeft();
    const auto d = someDynamics();
    struct Case
    {
        const char* what;
        std::function<void (AtemClient&)> act;
        std::vector<Sent> sent;
    };
    // The client clamps before it encodes, so a fader of -20000 leaves as -10000 and 1500 as 1000.
    // The mask names what changes, yet a fader command (0x0080) also carries the mix option at 44,
    // and a mix command (0x0100) the fader at 40. The mix case expects -1234 after two fader
    // moves, because the repeated value comes from the AudioSource passed in and not from the last
    // command.
    const Case cases[] = {
        { "fader -20000 is clamped, the mix option repeated", [&] (AtemClient& c) { c.setAudioFader (src, -20000); },
          { { "CFSP", sourceCommand (0x0080, { { 40, be32 (-10000) }, { 44, bytes ({ 4 }) } }) } } },
        { "fader 1500 is clamped", [&] (AtemClient& c) { c.setAudioFader (src, 1500); },
          { { "CFSP", sourceCommand (0x0080, { { 40, be32 (1000) }, { 44, bytes ({ 4 }) } }) } } },
        { "mix repeats the fader", [&] (AtemClient& c) { c.setAudioMix (src, 1); },
          { { "CFSP", sourceCommand (0x0100, { { 40, be32 (-1234) }, { 44, bytes ({ 1 }) } }) } } },
        { "gain 700 sends 600", [&] (AtemClient& c) { c.setAudioGain (src, 700); },
          { { "CFSP", sourceCommand (0x0002, { { 20, be32 (600) } }) } } },
        { "gain -12000 sends -10000", [&] (AtemClient& c) { c.setAudioGain (src, -12000); },
          { { "CFSP", sourceCommand (0x0002, { { 20, be32 (-10000) } }) } } },
        { "balance 12000 sends 10000", [&] (AtemClient& c) { c.setAudioBalance (src, 12000); },
          { { "CFSP", sourceCommand (0x0040, { { 36, be16 (10000) } }) } } },
        { "balance -2500", [&] (AtemClient& c) { c.setAudioBalance (src, -2500); },
          { { "CFSP", sourceCommand (0x0040, { { 36, be16 (-2500) } }) } } },
        { "make-up -5 sends 0", [&] (AtemClient& c) { c.setAudioMakeUp (src, -5); },
          { { "CFSP", sourceCommand (0x0020, {}) } } },
        { "make-up 2500 sends 2000", [&] (AtemClient& c) { c.setAudioMakeUp (src, 2500); },
          { { "CFSP", sourceCommand (0x0020, { { 32, be32 (2000) } }) } } },
        { "EQ on", [&] (AtemClient& c) { c.setAudioEq (src, true); },
          { { "CFSP", sourceCommand (0x0008, { { 26, bytes ({ 1 }) } }) } } },
        { "sendAudioSource does not clamp", [&] (AtemClient& c) { c.sendAudioSource (src, 0x0180, -20000, 2); },
          { { "CFSP", sourceCommand (0x0180, { { 40, be32 (-20000) }, { 44, bytes ({ 2 }) } }) } } },
        { "source dynamics: compressor then limiter", [&] (AtemClient& c) { c.setAudioDynamics (src, d); },
          { { "CICP", zeroed (40, { { 0, bytes ({ 0x3F }) }, { 2, idBytes }, { 8, sourceBytes }, { 16, bytes ({ 1 }) },
                                    { 20, be32 (-2050) }, { 24, be16 (400) }, { 28, be32 (70) }, { 32, be32 (300) },
                                    { 36, be32 (40000) } }) },
            { "CILP", zeroed (36, { { 0, bytes ({ 0x1F }) }, { 2, idBytes }, { 8, sourceBytes }, { 16, bytes ({ 1 }) },
                                    { 20, be32 (-300) }, { 24, be32 (90) }, { 28, be32 (0) }, { 32, be32 (5000) } }) } } },
        { "master dynamics, both reported", [&] (AtemClient& c) {
              // Both reports come first because an unreported master limiter leaves field by
              // field. Once they are known the blocks go whole, with mask 0x3F for the six
              // compressor fields and 0x1F for the five limiter fields.
              report (c, "MOCP", Sim::masterCompressorReport ({}).payload);
              report (c, "AMLP", Sim::masterLimiterReport ({}).payload);
              c.setMasterDynamics (d);
          },
          { { "CMCP", zeroed (24, { { 0, bytes ({ 0x3F, 1 }) }, { 4, be32 (-2050) }, { 8, be16 (400) }, { 12, be32 (70) },
                                    { 16, be32 (300) }, { 20, be32 (40000) } }) },
            { "CMLP", zeroed (20, { { 0, bytes ({ 0x1F, 1 }) }, { 4, be32 (-300) }, { 8, be32 (90) }, { 16, be32 (5000) } }) } } },
        { "master EQ", [] (AtemClient& c) { c.setMasterEq (true); }, { { "CFMP", zeroed (20, { { 0, bytes ({ 0x01, 1 }) } }) } } },
        { "master make-up 2500 sends 2000", [] (AtemClient& c) { c.setMasterMakeUp (2500); },
          { { "CFMP", zeroed (20, { { 0, bytes ({ 0x04 }) }, { 8, be32 (2000) } }) } } },
        { "master fader -20000 sends -10000", [] (AtemClient& c) { c.setMasterFader (-20000); },
          { { "CFMP", zeroed (20, { { 0, bytes ({ 0x08 }) }, { 12, be32 (-10000) } }) } } },
        { "master follows fade to black", [] (AtemClient& c) { c.setMasterFollowFtb (true); },
          { { "CFMP", zeroed (20, { { 0, bytes ({ 0x10 }) }, { 16, bytes ({ 1 }) } }) } } },
    };

    for (const auto& c : cases)
    {
        sim.clear();
        c.act (*client);
        ASSERT_TRUE (waitForCommands ((int) c.sent.size())) << c.what;
        const auto got = commands();
        // Has to end the test on a mismatch: the loop below indexes c.sent with the size of got.
        ASSERT_EQ (got.size(), c.sent.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
        {
            ASSERT_EQ (got[i].records.size(), 1u) << c.what;
            EXPECT_EQ (got[i].records[0].code, c.sent[i].code) << c.what;
            EXPECT_EQ (hex (got[i].records[0].payload), hex (c.sent[i].payload)) << c.what;
        }
    }
}

TEST_F (FairlightTest, SourcesAreKeptSortedByInputThenSignedSourceIdAndReadFromTheirReports)
{
    // Fields in order: input, source id, gain, balance, fader, make-up, mix option, EQ. Source a
    // has a different number in each level field, so a value read from a wrong offset shows.
    Sim::FairlightSource a { 3, 0, -550, -2500, -10000, 300, 1, true };
    Sim::FairlightSource b { 1, -256, 600, 10000, 1000, 0, 4, false };
    Sim::FairlightSource c { 1, 0, 0, 0, 0, 0, 2, false };
    // Needs more than 32 bits; an id cut to an int would lose its high part and fail the order
    // check.
    Sim::FairlightSource big { 1, 0x123456789AB, 0, 0, 0, 0, 2, false };
    for (const auto& s : { a, b, c, big })
    {
        const auto r = Sim::sourceReport (s);
        report (*client, "FASP", r.payload);
    }
    EXPECT_TRUE (client->fairlightKnown.load());
    const auto list = client->getAudioSources();
    ASSERT_EQ (list.size(), 4u);
    // Reported with input 3 first, kept by input and then by signed id. Compared as unsigned, -256
    // would be FF..FF 00 and land behind the other two sources of input 1.
    const std::pair<int, juce::int64> order[] = { { 1, -256 }, { 1, 0 }, { 1, 0x123456789AB }, { 3, 0 } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (list[i].inputId, order[i].first) << i;
        EXPECT_EQ (list[i].sourceId, order[i].second) << i;
    }
    const auto& three = list[3];
    EXPECT_EQ (three.gain, -550);
    EXPECT_EQ (three.balance, -2500);
    EXPECT_EQ (three.fader, -10000);
    EXPECT_EQ (three.makeUp, 300);
    EXPECT_EQ (three.mixOption, 1);
    EXPECT_TRUE (three.eqOn);
    EXPECT_EQ (list[0].fader, 1000);
    EXPECT_EQ (list[0].balance, 10000);

    // A second report of a known source replaces it in place.
    a.fader = -500;
    report (*client, "FASP", Sim::sourceReport (a).payload);
    EXPECT_EQ (client->getAudioSources().size(), 4u);
    EXPECT_EQ (client->getAudioSources()[3].fader, -500);
}

TEST_F (FairlightTest, DynamicsAreSetAtOnceAndKeptAcrossSourceReports)
{
    const Sim::FairlightSource s { 2, -65280, 0, 0, 0, 0, 2, false };
    report (*client, "FASP", Sim::sourceReport (s).payload);
    const auto src = client->getAudioSources().at (0);
    EXPECT_EQ (src.dynamics, Dynamics {});

    const auto d = someDynamics();
    client->setAudioDynamics (src, d);   // no session: nothing leaves, the mirror changes
    EXPECT_EQ (client->getAudioSources()[0].dynamics, d);
    // The source report has no dynamics in it, so the client must carry the known ones over when
    // it replaces the entry. Otherwise a fader move on the switcher would put the compressor and
    // limiter back to their defaults.
    report (*client, "FASP", Sim::sourceReport (s).payload);
    EXPECT_EQ (client->getAudioSources()[0].dynamics, d);

    // The switcher's own dynamics reports apply to the known source only.
    auto other = d;
    other.compOn = false;
    other.compThreshold = -3000;
    other.compRatio = 1000;
    other.limThreshold = -50;
    other.limRelease = 100;
    report (*client, "AICP", Sim::compressorReport (2, -65280, simDynamics (other)).payload);
    report (*client, "AILP", Sim::limiterReport (2, -65280, simDynamics (other)).payload);
    EXPECT_EQ (client->getAudioSources()[0].dynamics, other);

    // These values differ from the mirrored ones, so a report landing on the wrong source shows.
    // The first report shares just the input with the known source, the second just the source id:
    // both have to match, and a mismatch does not create an entry either.
    auto ignored = simDynamics (d);
    report (*client, "AICP", Sim::compressorReport (2, -256, ignored).payload);   // not mirrored
    report (*client, "AILP", Sim::limiterReport (7, -65280, ignored).payload);
    EXPECT_EQ (client->getAudioSources()[0].dynamics, other);
    EXPECT_EQ (client->getAudioSources().size(), 1u);

    auto shortCompressor = Sim::compressorReport (2, -65280, ignored).payload;
    shortCompressor.resize (39);
    report (*client, "AICP", shortCompressor);
    EXPECT_EQ (client->getAudioSources()[0].dynamics, other);
}

TEST_F (FairlightTest, MasterReportsAndShortPayloads)
{
    // The last value, follow fade to black, is false because a client starts with true; the change
    // is then visible.
    Sim::FairlightMaster m { -2500, 450, true, false };
    report (*client, "FAMP", Sim::masterReport (m).payload);
    const auto d = someDynamics();
    report (*client, "MOCP", Sim::masterCompressorReport (simDynamics (d)).payload);
    report (*client, "AMLP", Sim::masterLimiterReport (simDynamics (d)).payload);
    EXPECT_TRUE (client->fairlightKnown.load());
    EXPECT_EQ (client->masterFader.load(), -2500);
    {
        // masterFader is atomic and is read without the lock; the members below are plain and
        // guarded by stateLock.
        const juce::ScopedLock sl (client->stateLock);
        EXPECT_EQ (client->masterMakeUp, 450);
        EXPECT_TRUE (client->masterEqOn);
        EXPECT_FALSE (client->masterFollowFtb);
        EXPECT_EQ (client->masterDynamics, d);
    }

    // One byte short of each minimum: nothing changes.
    auto fresh = makeClient();
    struct Short { const char* code; Bytes payload; size_t length; };
    // The lengths are the minima less one, so whole reports need at least 50, 17, 40, 36, 24 and
    // 20 bytes. The empty payload in the loop would be read out of bounds if the length were not
    // tested first.
    const Short cases[] = {
        { "FASP", Sim::sourceReport ({}).payload, 49 },
        { "FAMP", Sim::masterReport (m).payload, 16 },
        { "AICP", Sim::compressorReport (1, -65280, simDynamics (d)).payload, 39 },
        { "AILP", Sim::limiterReport (1, -65280, simDynamics (d)).payload, 35 },
        { "MOCP", Sim::masterCompressorReport (simDynamics (d)).payload, 23 },
        { "AMLP", Sim::masterLimiterReport (simDynamics (d)).payload, 19 },
    };
    for (const auto& c : cases)
    {
        auto p = c.payload;
        p.resize (c.length);
        report (*fresh, c.code, p);
        report (*fresh, c.code, {});
    }
    EXPECT_FALSE (fresh->fairlightKnown.load());
    EXPECT_TRUE (fresh->getAudioSources().empty());
    EXPECT_EQ (fresh->masterFader.load(), 0);
    const juce::ScopedLock sl (fresh->stateLock);
    EXPECT_EQ (fresh->masterDynamics, Dynamics {});
    EXPECT_TRUE (fresh->masterFollowFtb);
}

// The switcher's dump fills the mirror (a dual-mono pair among the sources); connectTo empties
// it until the next dump, the master values stay; a fader move comes back through the report.
TEST_F (FairlightTest, DumpFillsTheMirrorAndConnectToEmptiesIt)
{
    // The dump is taken from these values, so they are set before connect(). The two halves of
    // input 1301 differ in the last byte of their id: 00 against 01.
    sim.setFairlight ({ { 1, -65280, 0, 0, -500, 0, 2, false },
                        { 1301, -256, 0, 0, 0, 0, 2, false },
                        { 1301, -255, 0, 0, 0, 0, 1, false } },
                      { -700, 0, false, true });
    connect();
    ASSERT_TRUE (passUntil ([this] { return client->getAudioSources().size() == 3; }));
    EXPECT_TRUE (passUntil ([this] { return client->masterFader.load() == -700; }));
    auto list = client->getAudioSources();
    EXPECT_EQ (list[1].sourceId, -256);
    EXPECT_EQ (list[2].sourceId, -255);
    EXPECT_EQ (list[2].mixOption, 1);

    client->setAudioFader (list[0], -1500);
    EXPECT_TRUE (passUntil ([this] { return client->getAudioSources()[0].fader == -1500; }));
    // The fader command repeats the mix option of list[0], which is why it is still 2 after the
    // move.
    EXPECT_EQ (client->getAudioSources()[0].mixOption, 2);

    // Comes before connectTo, otherwise a new dump could refill the mirror before it is seen
    // empty.
    sim.silent = true;
    client->connectTo ("127.0.0.1");
    EXPECT_TRUE (client->getAudioSources().empty());
    EXPECT_FALSE (client->fairlightKnown.load());
    EXPECT_EQ (client->masterFader.load(), -700);
}

// The master limiter's report is "AMLP": byte 0 on, then threshold, attack, hold and release as
// 32-bit signed numbers at 4, 8, 12 and 16 (the units of "CMLP"). Until it has come, a knob sends
// only its own field, so the switcher's other limiter values stay as they are.
TEST_F (FairlightTest, MasterLimiterIsMirroredFromItsReportAndOnlyMovedFieldsLeaveBefore)
{
    connect();
    EXPECT_FALSE (client->masterLimiterKnown.load());

    // The limiter threshold moved from the default -1.00 dB to -3.00 dB, nothing else.
    Dynamics moved;
    moved.limThreshold = -300;
    sim.clear();
    client->setMasterDynamics (moved);
    ASSERT_TRUE (waitForCommands (1));
    // waitForCommands is satisfied by the first command; the extra passes give an unwanted second
    // one time to show up.
    passes (20);
    auto got = commands();
    ASSERT_EQ (got.size(), 1u);   // the compressor did not move: no "CMCP"
    EXPECT_EQ (got[0].records[0].code, "CMLP");
    // Mask 02 marks the threshold alone: FF FF FE D4 is -300. Attack 70 (46), hold 0 and release
    // 9300 (24 54) are in the payload as the client's defaults, but their mask bits are clear.
    EXPECT_EQ (hex (got[0].records[0].payload), "02 00 00 00 ff ff fe d4 00 00 00 46 00 00 00 00 00 00 24 54");

    // The compressor's switch alone.
    auto on = moved;
    on.compOn = true;
    sim.clear();
    client->setMasterDynamics (on);
    ASSERT_TRUE (waitForCommands (1));
    passes (20);
    got = commands();
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0].records[0].code, "CMCP");
    EXPECT_EQ (got[0].records[0].payload[0], 0x01);
    EXPECT_EQ (got[0].records[0].payload[1], 0x01);

    // The switcher's report: on, -2.00 dB, 0.90 ms attack, 0.25 ms hold, 50.00 ms release.
    sim.sendRecords ({ rec ("AMLP", bytes ({ 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x38, 0, 0, 0, 0x5A, 0, 0, 0, 0x19, 0, 0, 0x13, 0x88 })) });
    ASSERT_TRUE (passUntil ([this] { return client->masterLimiterKnown.load(); }));
    Dynamics mirrored;
    {
        const juce::ScopedLock sl (client->stateLock);
        mirrored = client->masterDynamics;
    }
    EXPECT_TRUE (mirrored.limOn);
    EXPECT_EQ (mirrored.limThreshold, -200);
    EXPECT_EQ (mirrored.limAttack, 90);
    EXPECT_EQ (mirrored.limHold, 25);
    EXPECT_EQ (mirrored.limRelease, 5000);

    // From now on the limiter goes whole, from the switcher's values.
    auto release = mirrored;
    release.limRelease = 6000;
    sim.clear();
    client->setMasterDynamics (release);
    ASSERT_TRUE (waitForCommands (1));
    passes (20);
    got = commands();
    ASSERT_EQ (got.size(), 1u);
    // Mask 1F now covers all five fields, with 17 70 for 6000 and the rest as reported. The
    // compressor is still as last set, so no "CMCP" joins it.
    EXPECT_EQ (hex (got[0].records[0].payload), "1f 01 00 00 ff ff ff 38 00 00 00 5a 00 00 00 19 00 00 17 70");

    // A new connection waits for the new switcher's report again.
    sim.silent = true;
    client->connectTo ("127.0.0.1");
    EXPECT_FALSE (client->masterLimiterKnown.load());
}

// However many distinct sources a peer reports, the mirror holds at most maxAudioSources, in
// order, and a known source still takes its new values.
TEST_F (FairlightTest, SourcesAreBoundedAndKeptInOrder)
{
    // A fixed seed gives the same ids in each run, so a failure can be repeated.
    juce::Random random (11);
    for (int i = 0; i < 20000; ++i)
    {
        Sim::FairlightSource s;
        s.input = random.nextInt (65536);
        s.source = random.nextInt64();
        report (*client, "FASP", Sim::sourceReport (s).payload);
    }
    auto list = client->getAudioSources();
    ASSERT_EQ ((int) list.size(), svx::zatem::maxAudioSources);
    EXPECT_TRUE (std::is_sorted (list.begin(), list.end()));
    // is_sorted accepts equal neighbours, so duplicates need a check of their own.
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_FALSE (list[i - 1].sameSource (list[i]));

    // Takes a source already in the full list: a limit check placed before the lookup would
    // wrongly refuse it. Index 500 needs maxAudioSources to stay above 500.
    Sim::FairlightSource known { list[500].inputId, list[500].sourceId, 0, 0, -4321, 0, 2, false };
    report (*client, "FASP", Sim::sourceReport (known).payload);
    report (*client, "AILP", Sim::limiterReport (known.input, known.source, { false, -1000, 200, 140, 0, 9300, true, -600, 70, 0, 9300 }).payload);
    list = client->getAudioSources();
    EXPECT_EQ ((int) list.size(), svx::zatem::maxAudioSources);
    EXPECT_EQ (list[500].fader, -4321);
    EXPECT_EQ (list[500].dynamics.limThreshold, -600);
}
