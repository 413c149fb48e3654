/*
 * Tests the page for streaming and recording on a service container of its own, without the module
 * around it. State flows both ways: refresh() brings the state of the relay, the switcher client
 * and the capture into the controls, while clicks and edits change the services and write their
 * files. The capture provider is global. The fixture sets one that only lists names, and tests
 * that record replace it before make(), because the page fills its device lists when it is built.
 */
#include "ModuleFixture.h"

#include "live/ui/SvxStreamPage.h"
#include "platform/Capture.h"
#include "platform/Files.h"
#include "tests/support/Snapshot.h"

using namespace ztest;
namespace zui = svx::zui;
namespace capture = zplat::capture;

namespace
{
    // Capture devices that are only names: what the device lists show.
    struct NamedDevices : capture::Provider
    {
        // Tests change these between two fills of the lists to plug a device in or out.
        juce::StringArray videoNames, audioNames;

        std::vector<capture::Device> devices (capture::Kind kind) override
        {
            std::vector<capture::Device> out;
            for (const auto& n : kind == capture::Kind::video ? videoNames : audioNames)
                out.push_back ({ n, n });
            return out;
        }
        // Opening gives no source, so these devices can be chosen but not recorded; the recording
        // tests use lavfi.
        std::unique_ptr<capture::Source> open (capture::Kind, const capture::Device&, capture::KeepGoing) override { return nullptr; }
    };

    // The STREAM & REC page on a service container of its own, with the test's capture devices.
    struct StreamPageTest : ModuleTest
    {
        NamedDevices named;
        // Sources generated by FFmpeg. realtime and arealtime hold them to the pace of the clock,
        // so the elapsed seconds mean something. The second video ends after 0.5 seconds, which
        // the recording sees as a device that was lost.
        capture::TestDevices lavfi { {
            { "Blackmagic Test Video", capture::Kind::video, "testsrc2=size=320x240:rate=30,realtime" },
            { "Short Blackmagic", capture::Kind::video, "testsrc2=size=320x240:rate=30:duration=0.5,realtime" },
            { "Test Audio", capture::Kind::audio, "sine=frequency=1000:sample_rate=48000,arealtime" },
        } };
        std::unique_ptr<svx::Ctx> ctx;
        std::unique_ptr<svx::StreamPage> page;

        void SetUp() override { capture::setProvider (&named); }

        // The page refers to the container and the container's capture may use the provider, which
        // is a member of this fixture. They are therefore taken down in that order, and the global
        // pointer is cleared before the fixture goes.
        void TearDown() override
        {
            page.reset();
            ctx.reset();
            capture::setProvider (nullptr);
        }

        // Keeps a container that the test made earlier, so relay slots can be filled before the
        // page reads them. The size is the page area the shell gives in a window of 1360 x 860.
        void make()
        {
            if (ctx == nullptr)
                ctx = std::make_unique<svx::Ctx> (options());
            page = std::make_unique<svx::StreamPage> (*ctx);
            page->setSize (1340, 724);
            page->refresh();
        }

        // A click as the button hands it on (triggerClick would post it).
        static void click (juce::Button& b) { b.onClick(); }

        juce::File pcrec() const { return dataFolder().getChildFile ("pcrec.xml"); }

        static juce::StringArray items (const juce::ComboBox& box)
        {
            juce::StringArray out;
            for (int i = 0; i < box.getNumItems(); ++i)
                out.add (box.getItemText (i));
            return out;
        }

        // The page has no timer of its own here, so each round refreshes it before asking the
        // condition.
        bool refreshUntil (std::function<bool()> condition, int timeoutMs = 10000)
        {
            return pumpUntil ([&] {
                page->refresh();
                return condition();
            }, timeoutMs);
        }
    };
}

TEST_F (StreamPageTest, PanelsButtonsAndRowsCarryTheirTexts)
{
    make();
    // setSize() has already laid the page out once. The second pass must replace the panels and
    // not add to them, which the count of three checks.
    page->resized();
    ASSERT_EQ (page->panels.size(), 3u);
    EXPECT_EQ (page->panels[0].second, "ATEM");
    EXPECT_EQ (page->panels[1].second, "RESTREAM  (1 stream van de ATEM naar max 6 platforms, zonder opnieuw te encoderen)");
    EXPECT_EQ (page->panels[2].second, "PC REC  (ATEM USB-uitgang + audio opnemen als MP4 op deze pc)");
    EXPECT_EQ (page->panels[1].first, juce::Rectangle<int> (4, 114, 1332, 400));
    EXPECT_EQ (page->atemRec.getBounds(), juce::Rectangle<int> (231, 36, 207, 54));
    EXPECT_EQ (page->makeXml.getBounds(), juce::Rectangle<int> (528, 420, 249, 44));
    EXPECT_EQ (page->pcRec.getBounds(), juce::Rectangle<int> (18, 602, 220, 38));

    EXPECT_EQ (page->restream.getButtonText(), "RESTREAM START");
    EXPECT_EQ (page->pcRec.getButtonText(), "PC REC START");
    for (int i = 0; i < 6; ++i)
    {
        const auto& r = page->rows[i];
        EXPECT_EQ (r.on.getButtonText(), juce::String (i + 1));
        // The platforms are numbered 0 to 16 in the slots and 1 to 17 in the box, since a JUCE
        // combo box keeps id 0 for no selection.
        EXPECT_EQ (r.platform.getNumItems(), 17);
        EXPECT_EQ (r.key.getPasswordCharacter(), (juce::juce_wchar) 0x2022);
        EXPECT_EQ (r.key.getTextToShowWhenEmpty(), "stream key");
        EXPECT_EQ (r.url.getTextToShowWhenEmpty(), "server URL (alleen als nodig)");
    }
    EXPECT_EQ (page->ingest.getText(), "ATEM streamt naar deze pc:  " + ctx->restreamer.ingestUrl() + "   key: pelu");
    EXPECT_EQ (items (page->video), juce::StringArray ("Automatisch (Blackmagic / ATEM)"));
}

TEST_F (StreamPageTest, RowsShowTheSlotsAndEveryEditSavesTheRelay)
{
    ctx = std::make_unique<svx::Ctx> (options());
    {
        // The slots are shared with the relay, so they are read and written under its lock. The
        // braces release it before make() builds the page that reads them.
        const juce::ScopedLock sl (ctx->restreamer.lock);
        ctx->restreamer.slots[2] = { true, 3, "live_abc", {} };
    }
    make();
    EXPECT_TRUE (page->rows[2].on.getToggleState());
    // Slot value 3 becomes id 4. In the other direction, choosing id 1 below must store 0.
    EXPECT_EQ (page->rows[2].platform.getSelectedId(), 4);
    EXPECT_EQ (page->rows[2].platform.getText(), "Twitch");
    EXPECT_EQ (page->rows[2].key.getText(), "live_abc");
    EXPECT_FALSE (dataFolder().getChildFile ("restream.xml").exists()); // filling the rows saves nothing

    page->rows[2].platform.setSelectedId (1, juce::sendNotificationSync); // "Blackmagic stream server (paste URL)"
    page->rows[4].key.setText ("k5");         // as typed: each change saves
    page->rows[4].url.setText ("rtmp://127.0.0.1/x ");
    page->rows[4].on.setToggleState (true, juce::sendNotificationSync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // text changes come as messages
    {
        const juce::ScopedLock sl (ctx->restreamer.lock);
        EXPECT_EQ (ctx->restreamer.slots[2].platform, 0);
        EXPECT_EQ (ctx->restreamer.slots[4].key, "k5");
        EXPECT_EQ (ctx->restreamer.slots[4].url, "rtmp://127.0.0.1/x "); // untrimmed
        EXPECT_TRUE (ctx->restreamer.slots[4].on);
    }
    ASSERT_TRUE (dataFolder().getChildFile ("restream.xml").existsAsFile());

    // A fresh relay reads what the page saved.
    svx::zavo::Restreamer again;
    EXPECT_EQ (again.slots[2].platform, 0);
    EXPECT_TRUE (again.slots[4].on);
    EXPECT_EQ (again.slots[4].key, "k5");
}

// The info line starts with the FFmpeg program: where it was found, else the system's package;
// STREAM SERVER INSTALLEREN is offered only where a download is configured.
TEST_F (StreamPageTest, ServerLineNamesTheProgramOrThePackage)
{
    make();
    auto& relay = ctx->restreamer;
    relay.setStatus ("Off");
    // The search for the program depends on PATH, which belongs to the whole process, so the value
    // is kept and put back at the end for the tests that follow.
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});

    page->refresh();
    ASSERT_TRUE (relay.ffmpegFound());   // Debian's, from the set-up
    EXPECT_EQ (page->info.getText(), "Stream server (ffmpeg): " + relay.ffmpegExe().getFullPathName() + ".  Off");
    EXPECT_FALSE (page->install.isEnabled());

    ::setenv ("PATH", "/nonexistent", 1);
    // The earlier find must not be remembered: with PATH pointing nowhere, a plain refresh has to
    // change the line. Without a download address the install button stays off, and the line names
    // the package instead.
    page->refresh();
    EXPECT_EQ (page->info.getText(), "Stream server (ffmpeg) niet gevonden: installeer het ffmpeg-pakket van het systeem (sudo apt install ffmpeg).  Off");
    EXPECT_FALSE (page->install.isEnabled());

    relay.settings.downloadUrl = "https://downloads.test/ffmpeg.zip";
    // 32 times two characters gives the 64 hex digits of a SHA-256 value. Nothing is downloaded
    // here, as the test looks at the text and the button only.
    relay.settings.downloadSha256 = juce::String::repeatedString ("0f", 32);
    page->refresh();
    EXPECT_EQ (page->info.getText(), "Stream server nog niet geinstalleerd: klik STREAM SERVER INSTALLEREN.  Off");
    EXPECT_TRUE (page->install.isEnabled());
    ::setenv ("PATH", path.toRawUTF8(), 1);
}

TEST_F (StreamPageTest, RelayAndSwitcherButtonsFollowTheServices)
{
    make();
    auto& relay = ctx->restreamer;
    // The flags are set by hand and no program is started. running alone means waiting, running
    // with live means on air, and the button stays lit in both cases.
    relay.running = true;
    relay.setStatus ("Waiting for the ATEM");
    page->refresh();
    EXPECT_EQ (page->restream.getButtonText(), "RESTREAM WACHT - STOP");
    EXPECT_TRUE (page->restream.getToggleState());
    // The FFmpeg program is installed here (Debian's): the line says where, then the status.
    ASSERT_TRUE (zplat::isRegularFile (relay.ffmpegExe()));
    EXPECT_EQ (page->info.getText(), "Stream server (ffmpeg): " + relay.ffmpegExe().getFullPathName() + ".  Waiting for the ATEM");
    relay.live = true;
    page->refresh();
    EXPECT_EQ (page->restream.getButtonText(), "RESTREAM LIVE - STOP");
    relay.running = false;
    relay.live = false;
    page->refresh();
    EXPECT_EQ (page->restream.getButtonText(), "RESTREAM START");
    EXPECT_FALSE (page->restream.getToggleState());

    ctx->atem.streaming = true;
    page->refresh();
    EXPECT_TRUE (page->atemStream.getToggleState());
    EXPECT_FALSE (page->atemRec.getToggleState());
    click (page->atemStream); // a command to the switcher; only its report changes the flag
    EXPECT_TRUE (page->atemStream.getToggleState());

    click (page->makeXml);
    EXPECT_TRUE (dataFolder().getChildFile ("Sorvantix-Restream-ATEM.xml").existsAsFile());
    click (page->openFolder);
    // The list is compared whole and in order, so the two clicks together open the data folder and
    // then Recordings, and nothing else.
    EXPECT_EQ (opened, juce::StringArray (dataFolder().getFullPathName(), dataFolder().getChildFile ("Recordings").getFullPathName()));
}

TEST_F (StreamPageTest, TheSavedDeviceChoiceIsRestoredAndAGoneDeviceFallsBackWithoutRewritingTheFile)
{
    // The ids follow the list: 1 is the automatic entry, then 2, 3 and 4 for the three names. Two
    // devices share a name on purpose, because the file stores only the name and cannot tell them
    // apart.
    named.videoNames = { "Cam", "Blackmagic Web Presenter", "Cam" };
    named.audioNames = { "USB Audio" };
    write ("pcrec.xml", "<SorvantixPcRec video=\"Cam\" audio=\"USB Audio\"/>");
    const auto saved = pcrec().loadFileAsString();
    make();
    EXPECT_EQ (items (page->video), juce::StringArray ({ "Automatisch (Blackmagic / ATEM)", "Cam", "Blackmagic Web Presenter", "Cam" }));
    EXPECT_EQ (page->video.getSelectedItemIndex(), 3); // the later of two equal names
    EXPECT_EQ (page->audio.getSelectedId(), 2);
    EXPECT_EQ (pcrec().loadFileAsString(), saved);     // restoring saves nothing

    // Unplugged: VERNIEUW falls back to the automatic choice and leaves the file as it was.
    named.audioNames.clear();
    click (page->refreshDevices);
    EXPECT_EQ (page->audio.getSelectedId(), 1);
    EXPECT_EQ (page->video.getSelectedItemIndex(), 3);
    EXPECT_EQ (pcrec().loadFileAsString(), saved);

    // A choice made in a list is saved; the automatic entry is saved as an empty name.
    page->video.setSelectedId (3, juce::sendNotificationSync);
    auto xml = juce::parseXML (pcrec());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SorvantixPcRec");
    EXPECT_EQ (xml->getStringAttribute ("video"), "Blackmagic Web Presenter");
    EXPECT_EQ (xml->getStringAttribute ("audio"), "");

    // An unreadable file leaves both lists on the automatic choice.
    write ("pcrec.xml", "<SorvantixPcRec video=");
    // The video list was on a real device until now. It has to return to id 1 and not keep the old
    // selection when the file gives no name.
    page->fillDevices();
    EXPECT_EQ (page->video.getSelectedId(), 1);
}

TEST_F (StreamPageTest, PcRecStartsAndStopsAndShowsTimeAndFileOnlyWhileRecording)
{
    // Replaced before make(), or the lists would hold the names-only devices.
    capture::setProvider (&lavfi);
    make();
    click (page->pcRec);
    // Waits until just past one second, because the status shows whole seconds: 1.1 reads as 1
    // sec. Both lists are on automatic, so the names in the line also show which devices that
    // choice takes.
    ASSERT_TRUE (refreshUntil ([&] { return ctx->pcCapture.elapsedSeconds.load() > 1.1; }));
    page->refresh();
    EXPECT_EQ (page->pcRec.getButtonText(), "PC REC - STOP");
    EXPECT_TRUE (page->pcRec.getToggleState());
    const auto file = ctx->pcCapture.getOutputFile();
    const auto line = page->pcStatus.getText();
    EXPECT_TRUE (line.startsWith ("Recording Blackmagic Test Video + Test Audio   1 sec")) << line;
    EXPECT_TRUE (line.endsWith ("   " + file.getFileName())) << line;

    // The same button stops the recording. One refresh must be enough to show the result, so the
    // file is complete when the click returns.
    click (page->pcRec);
    page->refresh();
    EXPECT_EQ (page->pcRec.getButtonText(), "PC REC START");
    EXPECT_EQ (page->pcStatus.getText(), "Saved " + file.getFileName());
    EXPECT_TRUE (file.existsAsFile());

    // A lost device: the button is back at once, the status shows neither time nor file.
    page->video.setSelectedId (3, juce::sendNotificationSync);
    click (page->pcRec);
    ASSERT_TRUE (refreshUntil ([&] { return ! ctx->pcCapture.running.load(); }));
    page->refresh();
    EXPECT_EQ (page->pcRec.getButtonText(), "PC REC START");
    EXPECT_EQ (page->pcStatus.getText(), "Capture stopped (device lost)");
}

TEST_F (StreamPageTest, SnapshotWithThreeSlotsTheRelayWaitingAndARecordingRunning)
{
    capture::setProvider (&lavfi);
    ctx = std::make_unique<svx::Ctx> (options());
    {
        // Two slots are on and the third is off but filled in, which matches the 2 platforms in
        // the status set below. Its platform 16 is the last in the list.
        const juce::ScopedLock sl (ctx->restreamer.lock);
        ctx->restreamer.slots[0] = { true, 1, "yt-key", {} };
        ctx->restreamer.slots[1] = { true, 3, "tw-key", {} };
        ctx->restreamer.slots[2] = { false, 16, "own", "rtmp://127.0.0.1/live" };
    }
    make();
    auto& relay = ctx->restreamer;
    relay.running = true;
    relay.setStatus ("Waiting for the ATEM on " + relay.ingestUrl() + "  ->  2 platform(s)");
    click (page->pcRec);
    // The picture needs a recording that has really begun, so that the status line has a time and
    // a file name to show.
    ASSERT_TRUE (refreshUntil ([&] { return ctx->pcCapture.elapsedSeconds.load() > 0.3; }));

    ztest::PageBackdrop backdrop (*page);
    page->refresh();
    EXPECT_EQ (page->restream.getButtonText(), "RESTREAM WACHT - STOP");
    EXPECT_EQ (page->pcRec.getButtonText(), "PC REC - STOP");

    const auto image = saveSnapshot (backdrop, "live_stream_page", 1340, 724);
    // The lit PC REC button is red.
    const auto lit = image.getPixelAt (page->pcRec.getX() + 20, page->pcRec.getBounds().getCentreY());
    EXPECT_GT (lit.getRed(), lit.getGreen());
    // The recording is real and is stopped here, before the fixture takes the page and container
    // down. The relay only had its flag raised, so lowering it is enough.
    ctx->pcCapture.stop();
    relay.running = false;
}
