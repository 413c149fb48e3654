/*
 * Tests the general part of AtemClient: video commands, report parsing, text handling, status,
 * names and auto switch. Commands are checked by calling an action and comparing the datagrams the
 * simulator caught with literal payloads. Reports go through report() or handlePacket() straight
 * into the client, after which getters or members are read. Clients from makeClient() give a
 * report an untouched mirror, while the fixture's client keeps its state from step to step, so
 * there the order matters. Tests that must see the state just after connectTo silence the
 * simulator first, so that no answer changes it.
 */
#include "SwitcherFixture.h"

using namespace ztest;
using svx::zatem::AtemClient;

namespace
{
    using SwitcherClientTest = SwitcherTest;

    struct Sent
    {
        juce::String code;
        Bytes payload;
    };

    juce::String hex (const Bytes& b)
    {
        juce::String s;
        for (auto v : b)
            s << juce::String::toHexString ((int) v).paddedLeft ('0', 2) << " ";
        return s.trimEnd();
    }
}

// Every action's packets: codes and exact payload bytes, in order.
TEST_F (SwitcherClientTest, EveryActionSendsItsCodeAndPayload)
{
    connect();
    // Longer than the 63 bytes that fit before the closing zero: the name field starts at byte 1
    // and the address at 65, so byte 64 must stay zero.
    const auto name70 = juce::String::repeatedString ("n", 70);
    const auto nameBytes63 = Bytes (63, 'n');

    struct Case
    {
        const char* what;
        std::function<void (AtemClient&)> act;
        std::vector<Sent> sent;
    };
    // Numbers go out high byte first: 3010 is 0B C2, 10010 is 27 1A. Mix rates are held to 1..250
    // and transition positions to 0..10000, each tried with a value beyond either end. In "CRSS"
    // byte 0 is a mask: 07 for name, address and key, 0F when a bitrate is given, which is then
    // written twice, at 1092 and 1096.
    const Case cases[] = {
        { "setProgram", [] (AtemClient& c) { c.setProgram (5); }, { { "CPgI", bytes ({ 0, 0, 0, 5 }) } } },
        { "setPreview", [] (AtemClient& c) { c.setPreview (3010); }, { { "CPvI", bytes ({ 0, 0, 0x0B, 0xC2 }) } } },
        { "cut", [] (AtemClient& c) { c.cut(); }, { { "DCut", bytes ({ 0, 0, 0, 0 }) } } },
        { "autoTransition", [] (AtemClient& c) { c.autoTransition(); }, { { "DAut", bytes ({ 0, 0, 0, 0 }) } } },
        { "cutTo, direct", [] (AtemClient& c) { c.cutTo (3); }, { { "CPgI", bytes ({ 0, 0, 0, 3 }) } } },
        { "cutTo, transition", [] (AtemClient& c) {
              // With trans set, cutTo puts the source in preview and runs the transition instead
              // of changing the program. The client is shared by all cases, so the setting goes
              // back to 0 once cutTo has been called.
              auto s = c.getSettings();
              s.trans = 1;
              c.setSettings (s);
              c.cutTo (3);
              s.trans = 0;
              c.setSettings (s);
          },
          { { "CPvI", bytes ({ 0, 0, 0, 3 }) }, { "DAut", bytes ({ 0, 0, 0, 0 }) } } },
        { "fadeToBlack", [] (AtemClient& c) { c.fadeToBlack(); }, { { "FtbA", bytes ({ 0, 0, 0, 0 }) } } },
        { "setTransitionStyle", [] (AtemClient& c) { c.setTransitionStyle (2); }, { { "CTTp", bytes ({ 1, 0, 2, 0 }) } } },
        { "setMixRate 30", [] (AtemClient& c) { c.setMixRate (30); }, { { "CTMx", bytes ({ 0, 30, 0, 0 }) } } },
        { "setMixRate 0", [] (AtemClient& c) { c.setMixRate (0); }, { { "CTMx", bytes ({ 0, 1, 0, 0 }) } } },
        { "setMixRate 300", [] (AtemClient& c) { c.setMixRate (300); }, { { "CTMx", bytes ({ 0, 250, 0, 0 }) } } },
        { "setTransitionPosition 5000", [] (AtemClient& c) { c.setTransitionPosition (5000); }, { { "CTPs", bytes ({ 0, 0, 0x13, 0x88 }) } } },
        { "setTransitionPosition -5", [] (AtemClient& c) { c.setTransitionPosition (-5); }, { { "CTPs", bytes ({ 0, 0, 0, 0 }) } } },
        { "setTransitionPosition 12000", [] (AtemClient& c) { c.setTransitionPosition (12000); }, { { "CTPs", bytes ({ 0, 0, 0x27, 0x10 }) } } },
        { "setDskOnAir", [] (AtemClient& c) { c.setDskOnAir (1, true); }, { { "CDsL", bytes ({ 1, 1, 0, 0 }) } } },
        { "setDskTie", [] (AtemClient& c) { c.setDskTie (3, true); }, { { "CDsT", bytes ({ 3, 1, 0, 0 }) } } },
        { "setUskOnAir", [] (AtemClient& c) { c.setUskOnAir (2, true); }, { { "CKOn", bytes ({ 0, 2, 1, 0 }) } } },
        { "setDskSources", [] (AtemClient& c) { c.setDskSources (1, 3010, 3011); },
          { { "CDsF", bytes ({ 1, 0, 0x0B, 0xC2 }) }, { "CDsC", bytes ({ 1, 0, 0x0B, 0xC3 }) } } },
        { "setDskPremultiplied", [] (AtemClient& c) { c.setDskPremultiplied (1, true); },
          { { "CDsG", bytes ({ 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) } } },
        { "runMacro", [] (AtemClient& c) { c.runMacro (300); }, { { "MAct", bytes ({ 0x01, 0x2C, 0, 0 }) } } },
        { "stopMacro", [] (AtemClient& c) { c.stopMacro(); }, { { "MAct", bytes ({ 0xFF, 0xFF, 1, 0 }) } } },
        { "setAuxSource", [] (AtemClient& c) { c.setAuxSource (10010); }, { { "CAuS", bytes ({ 1, 0, 0x27, 0x1A }) } } },
        { "setRecording on", [] (AtemClient& c) { c.setRecording (true); }, { { "RcTM", bytes ({ 1, 0, 0, 0 }) } } },
        { "setRecording off", [] (AtemClient& c) { c.setRecording (false); }, { { "RcTM", bytes ({ 0, 0, 0, 0 }) } } },
        { "setStreaming", [] (AtemClient& c) { c.setStreaming (true); }, { { "StrR", bytes ({ 1, 0, 0, 0 }) } } },
        { "setVideoMode", [] (AtemClient& c) { c.setVideoMode (10); }, { { "CVdM", bytes ({ 10, 0, 0, 0 }) } } },
        { "setStreamService, no bitrate, long name",
          [name70] (AtemClient& c) { c.setStreamService (name70, "rtmp://127.0.0.1/live", "k3y", 0); },
          { { "CRSS", zeroed (1100, { { 0, bytes ({ 0x07 }) }, { 1, nameBytes63 }, { 65, textBytes ("rtmp://127.0.0.1/live") },
                                      { 577, textBytes ("k3y") } }) } } },
        { "setStreamService, bitrate",
          [] (AtemClient& c) { c.setStreamService ("Eigen", "rtmp://127.0.0.1/x", "", 6000000); },
          { { "CRSS", zeroed (1100, { { 0, bytes ({ 0x0F }) }, { 1, textBytes ("Eigen") }, { 65, textBytes ("rtmp://127.0.0.1/x") },
                                      { 1092, bytes ({ 0x00, 0x5B, 0x8D, 0x80 }) }, { 1096, bytes ({ 0x00, 0x5B, 0x8D, 0x80 }) } }) } } },
        { "setRecordingFilename", [] (AtemClient& c) { c.setRecordingFilename ("Dienst"); },
          { { "CRMS", zeroed (144, { { 0, bytes ({ 0x01 }) }, { 1, textBytes ("Dienst") } }) } } },
    };

    for (const auto& c : cases)
    {
        sim.clear();
        c.act (*client);
        ASSERT_TRUE (waitForCommands ((int) c.sent.size())) << c.what;
        const auto got = commands();
        ASSERT_EQ (got.size(), c.sent.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
        {
            ASSERT_EQ (got[i].records.size(), 1u) << c.what;
            EXPECT_EQ (got[i].records[0].code, c.sent[i].code) << c.what;
            EXPECT_EQ (hex (got[i].records[0].payload), hex (c.sent[i].payload)) << c.what;
            // 12 bytes of packet header plus 8 of record header, so nothing else travels behind
            // the payload.
            EXPECT_EQ ((int) got[i].bytes.size(), 20 + (int) c.sent[i].payload.size()) << c.what;
        }
    }

    // Without a ready session nothing leaves.
    client->disconnect();
    // Cleared after disconnect(), so earlier traffic is not counted. The wait below accepts a
    // datagram of whatever kind and runs its full 100 ms when the test passes.
    sim.clear();
    client->cut();
    client->setProgram (2);
    EXPECT_FALSE (sim.waitFor ([] (const auto& ds) { return ! ds.empty(); }, 100));
}

// DSK AUTO in the layout of the switcher's protocol version: the keyer in byte 0 before 2.29,
// from 2.29 on a mask in byte 0 (bit 0: direction set), the keyer in byte 1, the direction in
// byte 2. Before the switcher has named its version nothing leaves.
TEST_F (SwitcherClientTest, DskAutoSpeaksTheSwitchersProtocolVersion)
{
    connect();
    struct Case
    {
        Bytes version;
        int keyer;
        Bytes sent;
    };
    // The version is two 16-bit numbers, major then minor: 0, 2, 0, 1C is 2.28. The layout changes
    // between 1C and 1D, and 3.0 shows that a minor of 0 under a higher major still counts as
    // newer, so the minor must not be compared by itself.
    const Case cases[] = {
        { bytes ({ 0, 2, 0, 0x1C }), 1, bytes ({ 0x01, 0x00, 0x00, 0x00 }) },   // 2.28: DSK 2
        { bytes ({ 0, 2, 0, 0x1C }), 0, bytes ({ 0x00, 0x00, 0x00, 0x00 }) },
        { bytes ({ 0, 2, 0, 0x1D }), 1, bytes ({ 0x00, 0x01, 0x00, 0x00 }) },   // 2.29: DSK 2, no direction
        { bytes ({ 0, 2, 0, 0x1E }), 3, bytes ({ 0x00, 0x03, 0x00, 0x00 }) },
        { bytes ({ 0, 3, 0, 0x00 }), 1, bytes ({ 0x00, 0x01, 0x00, 0x00 }) },
    };
    for (const auto& c : cases)
    {
        report (*client, "_ver", c.version);
        sim.clear();
        client->dskAuto (c.keyer);
        ASSERT_TRUE (waitForCommands (1)) << hex (c.version);
        const auto got = commands();
        ASSERT_EQ (got.size(), 1u);
        EXPECT_EQ (got[0].records[0].code, "DDsA");
        EXPECT_EQ (hex (got[0].records[0].payload), hex (c.sent)) << hex (c.version) << " keyer " << c.keyer;
    }

    // A new connection forgets the version until the switcher names its own.
    sim.silent = true;
    client->connectTo ("127.0.0.1");
    EXPECT_EQ (client->protocolVersion.load(), 0u);
    // An empty packet with a session id is enough to make the session ready. That separates the
    // two conditions dskAuto depends on: the session is there, the version is still 0.
    const auto bare = AtemSimulator::packet (0, 0x8001, 0, {});
    client->handlePacket (bare.data(), (int) bare.size());   // a session, no version yet
    ASSERT_TRUE (client->sessionReady.load());
    sim.clear();
    client->dskAuto (1);
    client->cut();   // the marker: this one leaves
    ASSERT_TRUE (waitForCommands (1));
    // dskAuto was called before the cut, so a command from it would be in this count.
    EXPECT_EQ (commands().size(), 1u);
    EXPECT_EQ (commands()[0].records[0].code, "DCut");
    report (*client, "_ver", bytes ({ 0, 2, 0, 0x1C }));
    sim.clear();
    client->dskAuto (1);
    ASSERT_TRUE (waitForCommands (1));
    EXPECT_EQ (hex (commands()[0].records[0].payload), hex (bytes ({ 0x01, 0, 0, 0 })));
}

TEST_F (SwitcherClientTest, TextFieldsAreCutAtTheLastWholeCharacter)
{
    connect();
    struct Case
    {
        juce::String name;
        int expectedBytes;
    };
    // Whole characters have to fit in 63 bytes: 31 x 2 = 62, then 1 + 20 x 3 = 61 since a 21st
    // would reach 64, and 4 + 59 = 63 for the last name.
    const Case cases[] = {
        { juce::String::repeatedString ("a", 70), 63 },
        { juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 40), 62 },   // two-byte characters
        { "a" + juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac")), 30), 61 },   // 1 + 20 x 3
        { juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xa5")) + juce::String::repeatedString ("b", 60), 63 },
    };
    for (const auto& c : cases)
    {
        sim.clear();
        client->setStreamService (c.name, "", "", 0);
        ASSERT_TRUE (waitForCommands (1));
        const auto payload = commands()[0].records[0].payload;
        // The name starts at byte 1, behind the mask, and is read up to its closing zero. Without
        // that zero the text would run on into the address field and the byte count below would be
        // off.
        const auto sent = juce::String::fromUTF8 (reinterpret_cast<const char*> (payload.data() + 1));
        EXPECT_EQ ((int) sent.getNumBytesAsUTF8(), c.expectedBytes) << c.name;
        EXPECT_TRUE (c.name.startsWith (sent)) << c.name;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (payload.data() + 1), 64));
    }

    // The file name field holds 127 bytes: 42 three-byte characters, not a cut-off 43rd.
    sim.clear();
    client->setRecordingFilename (juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac")), 50));
    ASSERT_TRUE (waitForCommands (1));
    const auto payload = commands()[0].records[0].payload;
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (payload.data() + 1)).length(), 42);
    // 42 x 3 = 126 bytes fill 1 to 126; a 43rd character would have put its first byte here.
    EXPECT_EQ (payload[127], 0);
}

// Every report: applied at its minimum length when its condition holds, ignored one byte short
// and when its condition fails.
TEST_F (SwitcherClientTest, EveryReportUpdatesTheMirrorOnlyWhenWhole)
{
    struct Case
    {
        const char* code;
        Bytes payload;
        // Runs on clients that took the report and on clients that refused it, so it has to be
        // false on a fresh client. A payload equal to the starting values would let a missing
        // update pass and make the short and refused checks fail.
        std::function<bool (const AtemClient&)> applied;
        // These have the full length but an index or first byte that the client does not mirror;
        // the list stays empty for reports tried without such a case.
        std::vector<Bytes> refused = {};   // payloads whose condition fails
    };

    // The report has no mask byte, so name, address and key start one byte earlier than in the
    // "CRSS" command: at 0, 64 and 576. The two bitrates differ, 6000000 and 4000000, so swapped
    // reads show.
    const auto srsu = zeroed (1096, { { 0, textBytes ("Restream") }, { 64, textBytes ("rtmp://127.0.0.1/live") },
                                      { 576, textBytes ("sleutel") }, { 1088, bytes ({ 0, 0x5B, 0x8D, 0x80 }) },
                                      { 1092, bytes ({ 0, 0x3D, 0x09, 0x00 }) } });
    // On a fresh client a keyer report brings the count to its index plus one: "DskS" for index 2
    // gives 3. In "MPrp" bytes 4 and 5 hold the length of the name, which starts at byte 8.
    const Case cases[] = {
        { "PrgI", bytes ({ 0, 0, 0x0B, 0xC2 }), [] (const AtemClient& c) { return c.program.load() == 3010; }, { bytes ({ 1, 0, 0, 4 }) } },
        { "PrvI", bytes ({ 0, 0, 0, 4 }), [] (const AtemClient& c) { return c.preview.load() == 4; }, { bytes ({ 1, 0, 0, 4 }) } },
        { "RTMS", bytes ({ 0, 1 }), [] (const AtemClient& c) { return c.recordStatus.load() == 1 && c.recording.load(); } },
        { "StRS", bytes ({ 0, 2 }), [] (const AtemClient& c) { return c.streamStatus.load() == 2 && c.streaming.load(); } },
        { "VidM", bytes ({ 10 }), [] (const AtemClient& c) { return c.videoMode.load() == 10; } },
        { "SRSU", srsu, [] (const AtemClient& c) {
              const auto s = c.getStreamService();
              return s.valid && s.name == "Restream" && s.url == "rtmp://127.0.0.1/live" && s.key == "sleutel"
                     && s.bitrate1 == 6000000 && s.bitrate2 == 4000000;
          } },
        { "RMSu", zeroed (128, { { 0, textBytes ("opname") } }), [] (const AtemClient& c) { return c.getRecordingFilename() == "opname"; } },
        { "_ver", bytes ({ 0, 2, 0, 0x1D }), [] (const AtemClient& c) { return c.protocolVersion.load() == 0x0002001Du; } },
        // The next transition's style (byte 3), not the one on air (byte 1).
        { "TrSS", bytes ({ 0, 1, 0, 3 }), [] (const AtemClient& c) { return c.transitionStyle.load() == 3; }, { bytes ({ 1, 1, 0, 3 }) } },
        { "TrPs", bytes ({ 0, 1, 0, 0, 0x13, 0x88 }),
          [] (const AtemClient& c) { return c.inTransition.load() && c.transitionPosition.load() == 5000; }, { bytes ({ 1, 1, 0, 0, 0x13, 0x88 }) } },
        { "TMxP", bytes ({ 0, 50 }), [] (const AtemClient& c) { return c.mixRate.load() == 50; }, { bytes ({ 1, 50 }) } },
        { "FtbS", bytes ({ 0, 1, 1 }), [] (const AtemClient& c) { return c.ftbFullyBlack.load() && c.ftbInTransition.load(); }, { bytes ({ 1, 1, 1 }) } },
        { "DskS", bytes ({ 2, 1 }), [] (const AtemClient& c) { return c.dskOnAir[2].load() && c.dskCount.load() == 3; }, { bytes ({ 4, 1 }) } },
        { "DskP", bytes ({ 1, 1 }), [] (const AtemClient& c) { return c.dskTie[1].load() && ! c.dskPremultiplied[1].load() && c.dskCount.load() == 2; },
          { bytes ({ 4, 1 }) } },
        { "DskB", bytes ({ 0, 0, 0x0B, 0xC2, 0x0B, 0xC3 }), [] (const AtemClient& c) { return c.dskFill[0].load() == 3010 && c.dskKey[0].load() == 3011; },
          { bytes ({ 4, 0, 0x0B, 0xC2, 0x0B, 0xC3 }) } },
        { "KeOn", bytes ({ 0, 1, 1 }), [] (const AtemClient& c) { return c.uskOnAir[1].load() && c.uskCount.load() == 2; },
          { bytes ({ 1, 1, 1 }), bytes ({ 0, 4, 1 }) } },
        { "AuxS", bytes ({ 0, 0, 0x27, 0x1A }), [] (const AtemClient& c) { return c.auxKnown.load() && c.auxSource.load() == 10010; },
          { bytes ({ 1, 0, 0x27, 0x1A }) } },
        { "MRPr", bytes ({ 1, 0, 0, 5 }), [] (const AtemClient& c) { return c.runningMacro.load() == 5; } },
        { "MPrp", bytes ({ 0, 3, 1, 0, 0, 4, 0, 0, 'I', 'n', 't', 'r' }),
          [] (const AtemClient& c) { const auto m = c.getMacros(); return m.size() == 1 && m[0].index == 3 && m[0].name == "Intr"; } },
        { "_pin", textBytes ("ATEM Mini Pro"), [] (const AtemClient& c) { return c.getProductName() == "ATEM Mini Pro"; } },
        { "InPr", zeroed (26, { { 0, bytes ({ 0, 2 }) }, { 2, textBytes ("Camera links") } }),
          [] (const AtemClient& c) { return c.getInputName (2) == "Camera links" && c.getExternalInputs() == juce::Array<int> { 2 }; } },
    };

    for (const auto& c : cases)
    {
        {
            // A new client for each step: values left by the whole report would make the
            // EXPECT_FALSE checks further down fail.
            auto whole = makeClient();
            report (*whole, c.code, c.payload);
            EXPECT_TRUE (c.applied (*whole)) << c.code;
        }
        {
            auto cutShort = makeClient();
            // For "_pin" the missing byte is the last letter. The name may still be read there,
            // but it no longer equals the expected one, so the predicate is false without the
            // report being refused.
            const Bytes shorter (c.payload.begin(), c.payload.end() - 1);
            report (*cutShort, c.code, shorter);
            EXPECT_FALSE (c.applied (*cutShort)) << c.code << " one byte short";
        }
        for (const auto& refused : c.refused)
        {
            auto other = makeClient();
            report (*other, c.code, refused);
            EXPECT_FALSE (c.applied (*other)) << c.code << " " << hex (refused);
        }
    }
}

TEST_F (SwitcherClientTest, ReportDetails)
{
    // One client for the whole test, so a step starts from the mirror the previous one left; the
    // keyer count and the macro checks below depend on that order.
    auto& c = *client;
    // Stream status: 2 already streams, 1 does not; recording is bit 0 of byte 1.
    report (c, "StRS", bytes ({ 0, 1 }));
    EXPECT_FALSE (c.streaming.load());
    report (c, "StRS", bytes ({ 0, 4 }));
    EXPECT_TRUE (c.streaming.load());
    report (c, "RTMS", bytes ({ 0, 2 }));
    EXPECT_FALSE (c.recording.load());
    // Bit 0 is clear in 2, so recording is false, while the raw status is kept as received.
    EXPECT_EQ (c.recordStatus.load(), 2);

    // A keyer index past 3 neither changes anything nor raises the count.
    report (c, "DskS", bytes ({ 4, 1 }));
    EXPECT_EQ (c.dskCount.load(), 0);
    // Byte 1 is the tie, byte 3 the premultiplied flag; index 0 brings the count from 0 to 1.
    report (c, "DskP", bytes ({ 0, 1, 0, 1 }));
    EXPECT_TRUE (c.dskPremultiplied[0].load());
    EXPECT_EQ (c.dskCount.load(), 1);

    // Macros: used with a name, then unused, then a name running past the payload.
    report (c, "MPrp", bytes ({ 0, 1, 1, 0, 0, 2, 0, 0, 'M', '1' }));
    report (c, "MPrp", bytes ({ 0, 0, 1, 0, 0, 2, 0, 0, 'M', '0' }));
    ASSERT_EQ (c.getMacros().size(), 2);
    EXPECT_EQ (c.getMacros()[0].index, 0);
    report (c, "MPrp", bytes ({ 0, 1, 0, 0, 0, 2, 0, 0, 'M', '1' }));
    // The length says 9 but two bytes are left. The name is not read past the end, and macro 0,
    // known until now, disappears: such a report removes the entry instead of leaving the old one.
    report (c, "MPrp", bytes ({ 0, 0, 1, 0, 0, 9, 0, 0, 'M', '0' }));
    EXPECT_TRUE (c.getMacros().isEmpty());
    // Byte 0 says that nothing runs, so index 5 is ignored and -1 stands for no macro.
    report (c, "MRPr", bytes ({ 0, 0, 0, 5 }));
    EXPECT_EQ (c.runningMacro.load(), -1);

    // An empty long name keeps the known one.
    report (c, "InPr", zeroed (26, { { 0, bytes ({ 0, 5 }) }, { 2, textBytes ("Preekstoel") } }));
    report (c, "InPr", zeroed (26, { { 0, bytes ({ 0, 5 }) } }));
    EXPECT_EQ (c.getInputName (5), "Preekstoel");

    // The product name is read within min(length, 40) bytes.
    report (c, "_pin", textBytes (juce::String::repeatedString ("P", 60)));
    EXPECT_EQ (c.getProductName(), juce::String::repeatedString ("P", 40));
}

TEST_F (SwitcherClientTest, IncomingTextsAreDecodedAsValidUtf8WithinTheirLimits)
{
    struct Case
    {
        const char* what;
        Bytes field;
        juce::String expected;
    };
    // U+FFFD, which stands in for a byte that cannot be part of a valid sequence.
    const auto replacement = juce::String::charToString ((juce::juce_wchar) 0xFFFD);
    const auto e = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"));
    // Replacement goes byte by byte: C3 before '(' gives one mark and keeps the '(', C0 80 gives
    // two marks, ED A0 80 three. A character that runs over the end of the field is left out
    // without a mark: 19 letters with C3 in the 20th byte give just the 19 letters.
    const Case cases[] = {
        { "plain", textBytes ("Kerkzaal"), "Kerkzaal" },
        { "two-byte character", textBytes (juce::String (juce::CharPointer_UTF8 ("Zo\xc3\xabl"))), juce::String (juce::CharPointer_UTF8 ("Zo\xc3\xabl")) },
        { "broken sequence", bytes ({ 'A', 0xC3, '(', 'B' }), "A" + replacement + "(B" },
        { "overlong zero", bytes ({ 'A', 0xC0, 0x80, 'B' }), "A" + replacement + replacement + "B" },
        { "stray continuation", bytes ({ 0x80, 'x' }), replacement + "x" },
        { "surrogate", bytes ({ 0xED, 0xA0, 0x80 }), replacement + replacement + replacement },
        { "cut at the limit", [] { Bytes b (19, 'a'); b.push_back (0xC3); b.push_back (0xA9); return b; }(), juce::String::repeatedString ("a", 19) },
        { "full field without end", Bytes (20, 'z'), juce::String::repeatedString ("z", 20) },
        { "ends at the zero", bytes ({ 'a', 'b', 0, 'c' }), "ab" },
        { "e acute at the end", [&] { Bytes b (18, 'a'); for (auto v : textBytes (e)) b.push_back (v); return b; }(), juce::String::repeatedString ("a", 18) + e },
    };
    for (const auto& c : cases)
    {
        auto fresh = makeClient();
        auto payload = zeroed (26, { { 0, bytes ({ 0, 7 }) } });
        // The name field is bytes 2 to 21. The 21-byte case puts its A9 in byte 22, outside the
        // field, to show that the client does not finish a character with a byte from beyond. A
        // field longer than 24 bytes would write past the payload.
        std::copy (c.field.begin(), c.field.end(), payload.begin() + 2);
        report (*fresh, "InPr", payload);
        EXPECT_EQ (fresh->getInputName (7), c.expected) << c.what;
    }

    // A product name cut inside a character at its 40-byte limit ends before it.
    Bytes pin (39, 'p');
    pin.push_back (0xE2);
    pin.push_back (0x82);
    pin.push_back (0xAC);
    report (*client, "_pin", pin);
    EXPECT_EQ (client->getProductName(), juce::String::repeatedString ("p", 39));
}

TEST_F (SwitcherClientTest, StatusTexts)
{
    EXPECT_EQ (client->getStatusText(), "Niet verbonden");
    // Without an answer the client stays in the connecting state, so its text can be read.
    sim.silent = true;
    client->connectTo (" 127.0.0.1 ");
    EXPECT_EQ (client->getStatusText(), "Verbinden met 127.0.0.1 ...");
    EXPECT_EQ (client->getSettings().ip, "127.0.0.1");

    // An accepting answer built by hand: flag 0x10 and an 8-byte body behind the 12-byte header.
    // Byte 1 is the low byte of the length and must agree with the size of 20; byte 12 holds the
    // answer code, with 2 for accepted.
    auto accept = AtemSimulator::packet (0x10, 0x8001, 0, {});
    accept.resize (20, 0);
    accept[1] = 20;
    accept[12] = 2;
    client->handlePacket (accept.data(), (int) accept.size());
    EXPECT_EQ (client->getStatusText(), "Verbonden");
    report (*client, "_pin", textBytes ("ATEM Television Studio"));
    EXPECT_EQ (client->getStatusText(), "Verbonden - ATEM Television Studio");

    client->disconnect();
    EXPECT_EQ (client->getStatusText(), "Niet verbonden");
    // An address that is blank after trimming starts no attempt, and the status stays as it was
    // after disconnect().
    client->connectTo ("   ");
    EXPECT_FALSE (client->wantConnect.load());
    EXPECT_EQ (client->getStatusText(), "Niet verbonden");
}

TEST_F (SwitcherClientTest, InputNamesAndExternalInputs)
{
    struct Fixed { int id; const char* name; };
    // Built-in names apply without a report. 3011 and 4 have none and get "CAM" with the number.
    for (const auto& f : { Fixed { 0, "BLACK" }, Fixed { 1000, "BARS" }, Fixed { 1301, "MIC 1" }, Fixed { 1302, "MIC 2" },
                           Fixed { 2001, "COL 1" }, Fixed { 3010, "MP 1" }, Fixed { 9001, "MULTIVIEW" },
                           Fixed { 10010, "PROGRAM" }, Fixed { 10011, "PREVIEW" }, Fixed { 3011, "CAM 3011" }, Fixed { 4, "CAM 4" } })
        EXPECT_EQ (client->getInputName (f.id), f.name) << f.id;

    // Puts the id in two bytes, high one first, so 3010 becomes 0B C2. The text must fit the 20
    // bytes of the name field.
    const auto name = [] (int id, const char* text) {
        return zeroed (26, { { 0, bytes ({ id >> 8, id & 0xFF }) }, { 2, textBytes (text) } });
    };
    report (*client, "InPr", name (41, "Extern 41"));
    report (*client, "InPr", name (3010, "Logo"));
    // Neither report counts as an external input: 41 is above 40, the highest number accepted
    // further down, and 3010 has a built-in name. The list therefore still holds the fallback of 1
    // to 4.
    EXPECT_EQ (client->getExternalInputs(), (juce::Array<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (client->getInputName (3010), "MP 1");   // fixed names win
    EXPECT_EQ (client->getInputName (41), "Extern 41");

    report (*client, "InPr", name (7, "Orgel"));
    report (*client, "InPr", name (2, "Podium"));
    report (*client, "InPr", name (40, "Laatste"));
    // Accepted inputs replace the fallback, which is why 1, 3 and 4 are gone. The reports came as
    // 7, 2, 40, while the list is ascending.
    EXPECT_EQ (client->getExternalInputs(), (juce::Array<int> { 2, 7, 40 }));

    // A new connection starts the names afresh.
    sim.silent = true;
    // Names kept from the old connection would label the inputs of another switcher wrongly.
    client->connectTo ("127.0.0.1");
    EXPECT_EQ (client->getInputName (7), "CAM 7");
    EXPECT_EQ (client->getExternalInputs(), (juce::Array<int> { 1, 2, 3, 4 }));
}

TEST_F (SwitcherClientTest, LogoSetsUpTheKeyerOnlyWhereNeeded)
{
    connect();
    const auto sources = std::vector<Sent> { { "CDsF", bytes ({ 0, 0, 0x0B, 0xC2 }) }, { "CDsC", bytes ({ 0, 0, 0x0B, 0xC3 }) } };
    const Sent premultiply { "CDsG", bytes ({ 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) };

    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, Bytes>> state;
        int keyer;
        bool on;
        std::vector<const char*> codes;
    };
    // setLogo skips what the mirror shows to be right already. Fill and key go as a pair: with the
    // right key but fill 0B C4 both are sent again, while the premultiplied flag is judged apart.
    // Switching off sends the on-air command alone. Keyer 5 has no mirror entry, so nothing can be
    // skipped for it.
    const Case cases[] = {
        { "nothing known", {}, 0, true, { "CDsF", "CDsC", "CDsG", "CDsL" } },
        { "set up already", { { "DskB", bytes ({ 0, 0, 0x0B, 0xC2, 0x0B, 0xC3 }) }, { "DskP", bytes ({ 0, 0, 0, 1 }) } }, 0, true, { "CDsL" } },
        { "sources only", { { "DskB", bytes ({ 0, 0, 0x0B, 0xC2, 0x0B, 0xC3 }) }, { "DskP", bytes ({ 0, 0, 0, 0 }) } }, 0, true, { "CDsG", "CDsL" } },
        { "premultiplied, other fill", { { "DskB", bytes ({ 0, 0, 0x0B, 0xC4, 0x0B, 0xC3 }) }, { "DskP", bytes ({ 0, 0, 0, 1 }) } }, 0, true, { "CDsF", "CDsC", "CDsL" } },
        { "off", {}, 0, false, { "CDsL" } },
        { "keyer past 3", { { "DskB", bytes ({ 0, 0, 0x0B, 0xC2, 0x0B, 0xC3 }) } }, 5, true, { "CDsF", "CDsC", "CDsG", "CDsL" } },
    };
    for (const auto& c : cases)
    {
        // The client keeps its mirror between cases, so all four keyers are first put on source
        // 65535 and not premultiplied, which does not match the logo set-up. "Nothing known" is
        // tested from this state.
        for (int k = 0; k < 4; ++k)
        {
            report (*client, "DskB", bytes ({ k, 0, 0xFF, 0xFF, 0xFF, 0xFF }));
            report (*client, "DskP", bytes ({ k, 0, 0, 0 }));
        }
        for (const auto& [code, payload] : c.state)
            report (*client, code, payload);
        sim.clear();
        client->setLogo (c.keyer, c.on);
        ASSERT_TRUE (waitForCommands ((int) c.codes.size())) << c.what;
        const auto got = commands();
        ASSERT_EQ (got.size(), c.codes.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ (got[i].records[0].code, c.codes[i]) << c.what << " " << i;
        // Looks at the last datagram because going on air must follow the set-up; the other way
        // round the keyer would briefly show its old sources.
        EXPECT_EQ (hex (got.back().records[0].payload), hex (bytes ({ c.keyer, c.on ? 1 : 0, 0, 0 }))) << c.what;
        if (c.keyer == 0 && c.codes.size() == 4)
        {
            EXPECT_EQ (hex (got[0].records[0].payload), hex (sources[0].payload));
            EXPECT_EQ (hex (got[1].records[0].payload), hex (sources[1].payload));
            EXPECT_EQ (hex (got[2].records[0].payload), hex (premultiply.payload));
        }
    }
}

TEST_F (SwitcherClientTest, AutoSwitchLogsChangesAndResetsTheNextCut)
{
    // A cut planned for beat 12 must not survive switching on; -1 means that none is planned.
    client->nextCutBeat = 12.0;
    client->setAutoSwitch (true);
    EXPECT_EQ (client->nextCutBeat.load(), -1.0);
    client->nextCutBeat = 16.0;
    // Setting the same value again still clears the planned cut, but it is no change and writes no
    // log line: three calls give the two lines expected below.
    client->setAutoSwitch (true);
    EXPECT_EQ (client->nextCutBeat.load(), -1.0);
    client->setAutoSwitch (false);

    auto lines = juce::StringArray::fromLines (logText());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[0].endsWith ("  Auto switch AAN"));
    EXPECT_TRUE (lines[1].endsWith ("  Auto switch UIT"));

    // The beats to the next cut.
    struct Case { bool on; double next, current; int expected; };
    // Switched off or without a planned cut the answer is -1. Otherwise the remaining beats are
    // rounded up, 8 - 6.5 = 1.5 becoming 2, and a cut already passed gives 0, since a negative
    // number would read as none planned.
    for (const auto& c : { Case { true, -1.0, 0.0, -1 }, Case { false, 8.0, 2.0, -1 }, Case { true, 8.0, 2.0, 6 },
                           Case { true, 8.0, 6.5, 2 }, Case { true, 8.0, 9.0, 0 } })
    {
        client->autoSwitch = c.on;
        client->nextCutBeat = c.next;
        client->currentBeat = c.current;
        EXPECT_EQ (client->getNextCutIn(), c.expected) << c.next << " " << c.current;
    }
}

TEST_F (SwitcherClientTest, VideoModes)
{
    // The choices do not follow the mode numbers: 26 and 27 stand among the 1080p rates. The names
    // below are matched by position, so both lists have to change together.
    EXPECT_EQ (AtemClient::videoModeChoices(), (juce::Array<int> { 8, 9, 10, 11, 26, 12, 13, 27, 6, 7, 4, 5 }));
    const juce::StringArray expected { "1080p23.98", "1080p24", "1080p25", "1080p29.97", "1080p30", "1080p50",
                                       "1080p59.94", "1080p60", "1080i50", "1080i59.94", "720p50", "720p59.94" };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (AtemClient::videoModeName (AtemClient::videoModeChoices()[i]), expected[i]);
    // 14 and 19 have names although they are not among the choices, so such a mode can still be
    // shown by name.
    EXPECT_EQ (AtemClient::videoModeName (14), "2160p23.98");
    EXPECT_EQ (AtemClient::videoModeName (19), "2160p59.94");
    // A mode without a name, 0 included, is shown by its number; -1 below gives a question mark
    // instead.
    EXPECT_EQ (AtemClient::videoModeName (3), "modus 3");
    EXPECT_EQ (AtemClient::videoModeName (0), "modus 0");
    EXPECT_EQ (AtemClient::videoModeName (-1), "?");
}
