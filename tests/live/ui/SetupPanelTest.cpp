/*
 * Runs the ATEM setup panel against a simulated switcher and checks both ends: what the user sees
 * and which records go out. Choices and typed text go from the panel's widgets into the settings,
 * apply() turns those settings into commands that sim records, and reports from sim come back as
 * the status line. Typed text reaches the settings asynchronously, so a test must wait for it with
 * pumpUntil before applying or switching destination. Sent records pile up until sim.clear(),
 * which is why it comes right before the step being checked.
 */
#include "PageFixture.h"

#include "live/ui/SvxSetupPanel.h"

using namespace ztest;

namespace
{
    struct SetupPanelTest : LivePageTest
    {
        // Built from a reference to *ctx, so it has to be destroyed before ctx is; every teardown
        // here resets the two in that order.
        std::unique_ptr<svx::AtemSetupPanel> panel;

        void SetUp() override { build(); }
        void TearDown() override
        {
            panel.reset();
            ctx.reset();
        }

        // Can be called again in the middle of a test: it replaces both the module and the panel,
        // so the new panel starts from whatever settings are stored at that moment.
        void build()
        {
            panel.reset();
            ctx.reset();
            makeCtx();
            panel = std::make_unique<svx::AtemSetupPanel> (*ctx);
            panel->setSize (1052, 114);
        }

        // Returns the settings by value, so a wait condition has to call this again on each pass
        // to notice a change.
        svx::zatem::AtemSettings settings() { return atem().getSettings(); }

        // Types into an editor as the user does (the change reaches the panel asynchronously).
        static void type (juce::TextEditor& e, const juce::String& text) { e.setText (text, true); }

        // The synchronous notification runs the panel's change handling before this returns, so
        // settings can be checked on the next line without pumping.
        void choose (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }

        // One CRSS command read back: name, URL, key and the two bitrates.
        struct Service { juce::String name, url, key; juce::uint32 b1 = 0, b2 = 0; };
        // Expects a CRSS payload of at least 1100 bytes, because the last bitrate ends at byte
        // 1099.
        static Service service (const Sim::Record& r)
        {
            // Bitrates are big-endian: bytes 00 89 54 40 give 0x895440, which is 9000000. The
            // casts come before the shifts so that a high first byte is not shifted into the sign
            // bit of an int.
            const auto u32 = [&r] (size_t at) {
                return ((juce::uint32) r.payload[at] << 24) | ((juce::uint32) r.payload[at + 1] << 16)
                       | ((juce::uint32) r.payload[at + 2] << 8) | r.payload[at + 3];
            };
            // The arguments after the payload are offset and maximum length: the name starts at
            // byte 1, the URL at 65 and the key at 577.
            return { text (r.payload, 1, 63), text (r.payload, 65, 511), text (r.payload, 577, 511), u32 (1092), u32 (1096) };
        }

        juce::String result() const { return panel->resultLabel.getText(); }
    };
}

TEST (SvxSetupPanelRules, BridgeAddressesBecomeRtmpUrls)
{
    const std::pair<const char*, const char*> cases[] = {
        { "192.168.10.5", "rtmp://192.168.10.5:1935/app" },
        { "  10.0.0.2 ", "rtmp://10.0.0.2:1935/app" },
        { "10.0.0.2:1940", "rtmp://10.0.0.2:1940/app" },
        { " RTMP://bridge.local/app ", "RTMP://bridge.local/app" },
        { "rtmps://a.example/live", "rtmps://a.example/live" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (svx::AtemSetupPanel::bridgeUrl (in), out) << in;
}

TEST_F (SetupPanelTest, ChoicesAreFilledFromTheSettingsWithTheirItems)
{
    // Id 1 means "leave unchanged" in the quality and video mode boxes. The other ids are the
    // stored value plus 100, so 112 is mode 12 and 170 is 70 Mbit/s.
    auto& qualities = panel->qualityBox;
    ASSERT_EQ (qualities.getNumItems(), 8);
    EXPECT_EQ (qualities.getItemText (0), "Kwaliteit: niet aanpassen");
    EXPECT_EQ (qualities.getItemText (1), "Kwaliteit: 6 Mbit/s");
    EXPECT_EQ (qualities.getItemText (2), "Kwaliteit: 9 Mbit/s  (ATEM standaard hoog)");
    EXPECT_EQ (qualities.getItemText (5), "Kwaliteit: 35 Mbit/s");
    EXPECT_EQ (qualities.getItemText (6), "Kwaliteit: 50 Mbit/s  (alleen opnemen / lokaal)");
    EXPECT_EQ (qualities.getItemId (7), 170);
    ASSERT_EQ (panel->videoModeBox.getNumItems(), 13);
    EXPECT_EQ (panel->videoModeBox.getItemText (0), "Beeldformaat: niet aanpassen");
    EXPECT_EQ (panel->videoModeBox.getItemText (6), "Beeldformaat: 1080p50");
    EXPECT_EQ (panel->videoModeBox.getItemId (6), 112);
    EXPECT_EQ (panel->destBox.getItemText (1), "Stream naar: deze pc (restream)");
    EXPECT_EQ (panel->videoModeBox.getSelectedId(), 1);
    EXPECT_EQ (panel->qualityBox.getSelectedId(), 1);
    EXPECT_EQ (panel->destBox.getSelectedId(), 1);
    // The hint depends on the destination: an IP address for the bridge here, a full server URL
    // for the own server below.
    EXPECT_EQ (panel->urlEditor.getTextToShowWhenEmpty(), "IP van je Streaming Bridge");

    // The stored destination counts from 0 while box ids count from 1, so sdest 2 selects id 3.
    // The file is written before build() because the values reach the widgets through a new module
    // and panel.
    write ("atem.xml", "<ZavoPanelAtem ip=\"127.0.0.1\" vmode=\"12\" mbps=\"25\" sdest=\"2\" customUrl=\"rtmp://eigen/app\" recName=\"Dienst\"/>");
    build();
    EXPECT_EQ (panel->videoModeBox.getSelectedId(), 112);
    EXPECT_EQ (panel->qualityBox.getSelectedId(), 125);
    EXPECT_EQ (panel->destBox.getSelectedId(), 3);
    EXPECT_EQ (panel->urlEditor.getText(), "rtmp://eigen/app");
    EXPECT_EQ (panel->recNameEditor.getText(), "Dienst");
    EXPECT_EQ (panel->urlEditor.getTextToShowWhenEmpty(), "rtmp://server/app");
    EXPECT_EQ (panel->keyEditor.getPasswordCharacter(), (juce::juce_wchar) 0x2022);
}

TEST_F (SetupPanelTest, SwitchingDestinationsKeepsBothSetsOfValuesAndThisPcIsReadOnly)
{
    type (panel->urlEditor, " 10.0.0.9 ");
    type (panel->keyEditor, "brug-sleutel");
    // Both edits must have been stored before the destination changes, since the destinations
    // share the same two editors.
    ASSERT_TRUE (pumpUntil ([this] { return settings().bridgeIp == "10.0.0.9" && settings().bridgeKey == "brug-sleutel"; }));

    choose (panel->destBox, 3);
    EXPECT_EQ (settings().sdest, 2);
    EXPECT_EQ (settings().bridgeIp, "10.0.0.9");
    // The bridge's address must not leak into the own server's field when the editors are switched
    // over.
    EXPECT_EQ (settings().customUrl, "");
    EXPECT_EQ (panel->urlEditor.getText(), "");
    EXPECT_EQ (panel->keyEditor.getText(), "");
    type (panel->urlEditor, "rtmp://eigen.server/live");
    type (panel->keyEditor, "eigen-sleutel");
    ASSERT_TRUE (pumpUntil ([this] { return settings().customKey == "eigen-sleutel" && settings().customUrl.isNotEmpty(); }));
    EXPECT_EQ (settings().bridgeIp, "10.0.0.9");
    EXPECT_EQ (settings().bridgeKey, "brug-sleutel");

    // This PC: the relay's address and key, read-only, shown as bullets; nothing is stored from them.
    choose (panel->destBox, 2);
    EXPECT_EQ (settings().sdest, 1);
    EXPECT_TRUE (panel->urlEditor.isReadOnly());
    EXPECT_TRUE (panel->keyEditor.isReadOnly());
    EXPECT_EQ (panel->urlEditor.getText(), ctx->restreamer.ingestUrl());
    EXPECT_EQ (panel->keyEditor.getText(), ctx->restreamer.streamKey());
    EXPECT_EQ (panel->keyEditor.getPasswordCharacter(), (juce::juce_wchar) 0x2022);
    // Storing while the editors show the relay's values must leave both the bridge's and the own
    // server's values alone.
    panel->store();
    EXPECT_EQ (settings().customUrl, "rtmp://eigen.server/live");
    EXPECT_EQ (settings().bridgeIp, "10.0.0.9");

    choose (panel->destBox, 1);
    EXPECT_FALSE (panel->urlEditor.isReadOnly());
    EXPECT_EQ (panel->urlEditor.getText(), "10.0.0.9");
    EXPECT_EQ (panel->keyEditor.getText(), "brug-sleutel");
    choose (panel->destBox, 3);
    EXPECT_EQ (panel->urlEditor.getText(), "rtmp://eigen.server/live");
    EXPECT_EQ (panel->keyEditor.getText(), "eigen-sleutel");

    // Boxes and the file name are stored as they change, and survive a new module.
    choose (panel->videoModeBox, 112);
    choose (panel->qualityBox, 109);
    type (panel->recNameEditor, "  Kerstnacht ");
    ASSERT_TRUE (pumpUntil ([this] { return settings().recName == "Kerstnacht"; }));
    EXPECT_EQ (settings().vmode, 12);
    EXPECT_EQ (settings().mbps, 9);
    // Throws away the panel and module so that the values below can only come from what was saved.
    panel.reset();
    ctx.reset();
    auto o = options();
    ctx = std::make_unique<svx::Ctx> (o);
    panel = std::make_unique<svx::AtemSetupPanel> (*ctx);
    EXPECT_EQ (panel->videoModeBox.getSelectedId(), 112);
    EXPECT_EQ (panel->qualityBox.getSelectedId(), 109);
    EXPECT_EQ (panel->destBox.getSelectedId(), 3);
    EXPECT_EQ (panel->recNameEditor.getText(), "Kerstnacht");
    EXPECT_EQ (panel->urlEditor.getText(), "rtmp://eigen.server/live");
}

TEST_F (SetupPanelTest, ApplySendsTheChoicesAndSaysWhat)
{
    // Not connected: nothing is sent.
    panel->apply();
    EXPECT_EQ (result(), "Niet verbonden met de ATEM.");

    connect();
    // Drops whatever connecting has sent, so that nothingSent() judges apply() alone.
    sim.clear();

    // Own server without a URL and no quality: nothing to send, an empty list.
    choose (panel->destBox, 3);
    panel->apply();
    EXPECT_EQ (result(), "Naar de ATEM gestuurd: ");
    EXPECT_TRUE (nothingSent());

    // The bridge without an address: the video mode still goes, nothing else.
    choose (panel->destBox, 1);
    choose (panel->videoModeBox, 112);
    type (panel->recNameEditor, "Dienst");
    // The file name is stored before applying, so its absence from the sent records shows that the
    // missing address stops it too.
    ASSERT_TRUE (pumpUntil ([this] { return settings().recName == "Dienst"; }));
    panel->apply();
    EXPECT_EQ (result(), "Vul het IP-adres van je Streaming Bridge in.");
    ASSERT_TRUE (waitForSent (1));
    EXPECT_EQ (sent().size(), 1u);
    EXPECT_EQ (sent()[0].code, "CVdM");
    EXPECT_EQ (sent()[0].payload[0], 12);

    // With an address: the bridge's URL and key, the quality and the file name.
    type (panel->urlEditor, "10.0.0.9");
    type (panel->keyEditor, "brug");
    choose (panel->qualityBox, 109);
    ASSERT_TRUE (pumpUntil ([this] { return settings().bridgeKey == "brug"; }));
    // The switcher now reports the chosen mode, so apply() has no mode to change and exactly two
    // records are expected, without a CVdM.
    report (videoMode (12));
    sim.clear();
    panel->apply();
    EXPECT_EQ (result(), "Naar de ATEM gestuurd: stream naar rtmp://10.0.0.9:1935/app  (9 Mbit/s),  bestandsnaam Dienst");
    ASSERT_TRUE (waitForSent (2));
    auto got = sent();
    ASSERT_EQ (got.size(), 2u);
    EXPECT_EQ (got[0].code, "CRSS");
    const auto s = service (got[0]);
    EXPECT_EQ (s.name, "Streaming Bridge");
    EXPECT_EQ (s.url, "rtmp://10.0.0.9:1935/app");
    EXPECT_EQ (s.key, "brug");
    // 9 Mbit/s goes out as 9000000 in both bitrate fields.
    EXPECT_EQ (s.b1, 9000000u);
    EXPECT_EQ (s.b2, 9000000u);
    EXPECT_EQ (got[1].code, "CRMS");
    EXPECT_EQ (text (got[1].payload, 1, 127), "Dienst");

    // Another video mode while the switcher records: refused, the rest still goes.
    report (videoMode (10));
    report (recordStatus (1));
    sim.clear();
    panel->apply();
    EXPECT_TRUE (result().startsWith ("Naar de ATEM gestuurd: beeldformaat NIET aangepast (eerst opname/stream stoppen),  stream naar "));
    ASSERT_TRUE (waitForSent (2));
    for (const auto& r : sent())
        EXPECT_NE (r.code, "CVdM");

    // This PC: the relay's own address and key under the module's name.
    choose (panel->destBox, 2);
    choose (panel->qualityBox, 1);
    type (panel->recNameEditor, "");
    ASSERT_TRUE (pumpUntil ([this] { return settings().recName.isEmpty(); }));
    // Ends the recording and reports the chosen mode again, so neither the refusal nor a mode
    // change shows up in the next result.
    report (recordStatus (0));
    report (videoMode (12));
    sim.clear();
    panel->apply();
    EXPECT_EQ (result(), "Naar de ATEM gestuurd: stream naar " + ctx->restreamer.ingestUrl());
    ASSERT_TRUE (waitForSent (1));
    const auto relay = service (sent()[0]);
    EXPECT_EQ (relay.name, "Sorvantix");
    EXPECT_EQ (relay.key, ctx->restreamer.streamKey());
    // With the quality left unchanged the record carries bitrate 0, and the result text names no
    // Mbit/s.
    EXPECT_EQ (relay.b1, 0u);
}

TEST_F (SetupPanelTest, AQualityWithoutAUrlResendsTheSwitchersOwnServiceOnlyOnceItIsKnown)
{
    connect();
    // The own server has no URL here, so the chosen quality is the only thing left to apply.
    choose (panel->destBox, 3);
    choose (panel->qualityBox, 125);
    sim.clear();

    // The switcher has not reported its service: sending empty texts would wipe it.
    panel->apply();
    EXPECT_EQ (result(), "Naar de ATEM gestuurd: kwaliteit NIET aangepast (stream-instelling van de ATEM nog niet bekend)");
    EXPECT_TRUE (nothingSent());

    sim.sendRecords ({ streamService ("YouTube", "rtmp://a.rtmp.youtube.com/live2", "abcd-efgh", 6000000, 9000000) });
    // Waits until the report has been taken in; before that, apply() would refuse again as above.
    ASSERT_TRUE (passUntil ([this] { return atem().getStreamService().valid; }));
    sim.clear();
    panel->apply();
    EXPECT_EQ (result(), "Naar de ATEM gestuurd: 25 Mbit/s");
    ASSERT_TRUE (waitForSent (1));
    const auto s = service (sent()[0]);
    // Name, URL and key go back as the switcher reported them; only the bitrates change, from
    // 6000000 and 9000000 to 25000000 each.
    EXPECT_EQ (s.name, "YouTube");
    EXPECT_EQ (s.url, "rtmp://a.rtmp.youtube.com/live2");
    EXPECT_EQ (s.key, "abcd-efgh");
    EXPECT_EQ (s.b1, 25000000u);
    EXPECT_EQ (s.b2, 25000000u);
}

TEST_F (SetupPanelTest, TheStatusLineShowsWhatTheSwitcherReports)
{
    // Called directly to refresh the label without waiting for the 500 ms timer.
    panel->timerCallback();
    EXPECT_EQ (panel->statusLabel.getText(), "Nu op de ATEM: niet verbonden");
    EXPECT_TRUE (panel->isTimerRunning());
    EXPECT_EQ (panel->getTimerInterval(), 500);

    // Set before connecting, because the simulator sends this dump after the hello.
    sim.setDumpAfterHello ({ { videoMode (12) } });
    connect();
    ASSERT_TRUE (passUntil ([this] { return atem().videoMode.load() == 12; }));
    EXPECT_EQ (panel->statusText(), "Nu op de ATEM:  1080p50");   // record status -1: no recording part

    // A service with an empty URL counts as no server, even though it has a name.
    report (streamService ("Bridge", "", "", 0, 0));
    EXPECT_EQ (panel->statusText(), "Nu op de ATEM:  1080p50   |   geen stream-server");
    // The shown rate is the second, higher bitrate: 9000000 becomes 9.0, and the 6000000 does not
    // appear.
    report (streamService ("Bridge", "rtmp://10.0.0.9:1935/app", "k", 6000000, 9000000));
    EXPECT_EQ (panel->statusText(), "Nu op de ATEM:  1080p50   |   9.0 Mbit/s (stream = opname)   |   rtmp://10.0.0.9:1935/app");

    // The status is a set of bits, and the combined cases fix which one wins: 1 (running) beats 4
    // (full), while 8 (disk error) and 32 (dropped frames) beat 2 (ready). With just 64 set, the
    // text is the same as for 0.
    const std::pair<int, const char*> states[] = {
        { 0, "geen USB-schijf" }, { 1 | 4, "loopt" },   { 4, "schijf vol" },          { 8 | 2, "schijffout" },
        { 16, "schijf niet geformatteerd" }, { 32 | 2, "beelden vallen weg" }, { 2, "klaar" }, { 64, "geen USB-schijf" },
    };
    for (const auto& [bits, shown] : states)
    {
        report (recordStatus (bits));
        EXPECT_TRUE (panel->statusText().endsWith ("   |   opname: " + juce::String (shown))) << bits << ": " << panel->statusText();
    }

    report (recordStatus (1));
    // The reported file name is added in brackets after the recording state.
    report (recordingName ("Dienst"));
    panel->timerCallback();
    EXPECT_EQ (panel->statusLabel.getText(),
               "Nu op de ATEM:  1080p50   |   9.0 Mbit/s (stream = opname)   |   rtmp://10.0.0.9:1935/app   |   opname: loopt  (Dienst)");
}
