#include "PageFixture.h"

#include "live/core/PublisherGate.h"
#include "live/ui/SvxLook.h"
#include "live/ui/SvxScreensPage.h"
#include "platform/Capture.h"
#include "platform/Files.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/Snapshot.h"

#include <sys/stat.h>

using namespace ztest;
namespace zui = svx::zui;
namespace capture = zplat::capture;
using svx::ScreensPage;
using svx::zavo::NetCam;
using svx::zavo::TileSource;

namespace
{
    // A 1920 x 1080 picture laid out as the switcher's multiview: preview (blue) and program
    // (red) in the top half, four inputs in shades of green below them, a dark band at the bottom.
    juce::Image multiview()
    {
        juce::Image im (juce::Image::RGB, 1920, 1080, true);
        juce::Graphics g (im);
        g.fillAll (juce::Colour (0xff303030));
        g.setColour (juce::Colour (0xff2060c0));
        g.fillRect (0, 0, 960, 540);
        g.setColour (juce::Colour (0xffc03020));
        g.fillRect (960, 0, 960, 540);
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (juce::Colour::fromHSV (0.25f + 0.05f * (float) i, 0.7f, 0.4f + 0.15f * (float) i, 1.0f));
            g.fillRect (480 * i, 540, 480, 270);
            g.setColour (juce::Colours::white);
            g.setFont (60.0f);
            g.drawText ("CAM " + juce::String (i + 1), 480 * i, 540, 480, 270, juce::Justification::centred);
        }
        return im;
    }

    // The SCHERMEN page at 1340 x 724 in the module's look, on a container of its own with the
    // sharing port on a free loopback port and network cameras on a stand-in FFmpeg.
    struct ScreensPageTest : LivePageTest
    {
        zui::Look look;
        std::unique_ptr<ScreensPage> page;

        void SetUp() override
        {
            ScreensPage::sharePort = zlive::PublisherGate::freeLoopbackPort();
            clearCodes();
            NetCam::ffmpegForTest = fakeFfmpeg();
        }

        void TearDown() override
        {
            // As the module does: the preview, the viewer and the server stop before the pages go.
            if (ctx != nullptr)
            {
                ctx->usbPreview.running = false;
                ctx->usbPreview.stopThread (3000);
                ctx->screenClient.stop();
                ctx->screenServer.stop();
            }
            if (page != nullptr)
                page->setLookAndFeel (nullptr);
            page.reset();
            ctx.reset();
            clearCodes();
            NetCam::ffmpegForTest = juce::File();
            ScreensPage::sharePort = svx::zavo::ScreenServer::defaultPort;
        }

        static void clearCodes()
        {
            for (auto entry : { ScreensPage::rcodeEntry, ScreensPage::codeEntry })
                zplat::SecretStore::user().remove (svx::zatem::AtemSettings::secretProduct, entry);
        }
        static juce::String stored (const char* entry) { return zplat::SecretStore::user().load (svx::zatem::AtemSettings::secretProduct, entry); }

        void make()
        {
            if (ctx == nullptr)
                makeCtx();
            if (page != nullptr)
                page->setLookAndFeel (nullptr);
            page.reset();
            page = std::make_unique<ScreensPage> (*ctx);
            page->setLookAndFeel (&look);
            page->setSize (1340, 724);
        }

        // The page in a window of its own, so that it is showing.
        void show()
        {
            page->setVisible (true);
            page->addToDesktop (0);
            ASSERT_TRUE (page->isShowing());
        }

        // Typing into an editor, its change handled at once (the editor itself posts it).
        static void type (juce::TextEditor& e, const juce::String& text)
        {
            e.setText (text, false);
            if (e.onTextChange)
                e.onTextChange();
        }

        juce::File screensXml() const { return dataFolder().getChildFile ("screens.xml"); }
        std::unique_ptr<juce::XmlElement> readScreens() const { return juce::parseXML (screensXml()); }

        // A stand-in FFmpeg that stays up until it is killed.
        juce::File fakeFfmpeg() const
        {
            auto exe = tempHome.home().getChildFile ("fake/ffmpeg");
            exe.getParentDirectory().createDirectory();
            exe.replaceWithText ("#!/bin/sh\nexec sleep 30\n", false, false, "\n");
            ::chmod (exe.getFullPathName().toRawUTF8(), 0755);
            return exe;
        }

        // Cameras 0 and 2 configured, the own layout with camera 2 in tile 0 and camera 0 in
        // tile 3 of the "1 groot boven + 4 eronder" template.
        void twoCameras()
        {
            auto& cams = ctx->netCams;
            cams.setEntry (0, "Hal", "rtsp://127.0.0.1:8554/hal");
            cams.setEntry (2, "Tuin", "rtsp://127.0.0.1:8554/tuin");
            cams.mode = 3;
            cams.sources[0] = { 4, 2 };
            cams.sources[3] = { 4, 0 };
            cams.save();
        }

        int runningCameras() const
        {
            int mask = 0;
            for (int i = 0; i < svx::zavo::NetCams::numCams; ++i)
                if (ctx->netCams.cams[(size_t) i].running.load())
                    mask |= 1 << i;
            return mask;
        }

        static Sim::Record auxOutput (int source) { return { "AuxS", Sim::bytesOf ({ 0, 0, source >> 8, source & 0xFF }) }; }
    };
}

//==============================================================================
TEST_F (ScreensPageTest, AFirstStartWritesScreensXmlAndASixDigitCodeThatTheNextStartShowsAgain)
{
    ASSERT_FALSE (screensXml().exists());
    make();
    const auto xml = readScreens();
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("ZavoPanelScreens"));
    EXPECT_EQ (xml->getNumAttributes(), 5);
    EXPECT_EQ (xml->getStringAttribute ("mode"), "0");
    EXPECT_EQ (xml->getStringAttribute ("layout"), "0");
    EXPECT_EQ (xml->getStringAttribute ("device", "x"), "");
    EXPECT_EQ (xml->getStringAttribute ("host", "x"), "");
    EXPECT_FALSE (xml->getBoolAttribute ("share", true));

    const auto code = stored (ScreensPage::codeEntry);
    EXPECT_EQ (code.length(), 6);
    EXPECT_TRUE (code.containsOnly ("0123456789"));
    EXPECT_GE (code.getIntValue(), 100000);
    EXPECT_LE (code.getIntValue(), 999999);
    EXPECT_EQ (stored (ScreensPage::rcodeEntry), "");
    EXPECT_EQ (page->codeEditor.getText(), code);
    EXPECT_FALSE (screensXml().loadFileAsString().contains (code));

    // The next start shows the same code and leaves the file as it is.
    const auto written = screensXml().loadFileAsString();
    make();
    EXPECT_EQ (page->codeEditor.getText(), code);
    EXPECT_EQ (screensXml().loadFileAsString(), written);
}

TEST_F (ScreensPageTest, TheOwnCodeDoesNotFollowTheProcessGenerator)
{
    // Two first starts after the same seed of the process-wide generator draw different codes.
    juce::StringArray codes;
    for (int run = 0; run < 2; ++run)
    {
        page.reset();
        screensXml().deleteFile();
        clearCodes();
        juce::Random::getSystemRandom().setSeed (61);
        make();
        codes.add (page->code);
    }
    EXPECT_NE (codes[0], codes[1]);
    for (int i = 0; i < 200; ++i)
    {
        const auto c = ScreensPage::drawCode();
        ASSERT_EQ (c.length(), 6) << c;
        ASSERT_TRUE (c.getIntValue() >= 100000 && c.getIntValue() <= 999999) << c;
    }
}

TEST_F (ScreensPageTest, TheFileIsReadWithItsRulesAndCodesInClearTextMoveToTheStore)
{
    write ("screens.xml", "<ZavoPanelScreens mode=\"1\" layout=\"2\" device=\"Cam Link\" host=\"10.8.0.2\" share=\"0\" rcode=\"482913\" code=\"777111\"/>");
    make();
    EXPECT_EQ (page->mode, 1);
    EXPECT_EQ (page->view.layout, 2);
    EXPECT_EQ (page->layoutBox.getSelectedId(), 3);
    EXPECT_EQ (page->layoutBox.getText(), "Volledig beeld");
    EXPECT_EQ (page->device, "Cam Link");
    EXPECT_EQ (page->hostEditor.getText(), "10.8.0.2");
    EXPECT_EQ (page->rcodeEditor.getText(), "482913");
    EXPECT_EQ (page->codeEditor.getText(), "777111");
    EXPECT_TRUE (page->hostEditor.isVisible());
    EXPECT_FALSE (page->deviceBox.isVisible());

    // The next save keeps both codes only in the store.
    page->usbButton.onClick();
    const auto text = screensXml().loadFileAsString();
    EXPECT_FALSE (text.contains ("482913"));
    EXPECT_FALSE (text.contains ("777111"));
    EXPECT_EQ (readScreens()->getNumAttributes(), 5);
    EXPECT_EQ (stored (ScreensPage::rcodeEntry), "482913");
    EXPECT_EQ (stored (ScreensPage::codeEntry), "777111");
    EXPECT_EQ (page->mode, 0);
    EXPECT_TRUE (page->deviceBox.isVisible());
    EXPECT_FALSE (page->hostEditor.isVisible());

    // Out-of-range values fall back within range.
    write ("screens.xml", "<ZavoPanelScreens mode=\"7\" layout=\"9\"/>");
    make();
    EXPECT_EQ (page->mode, 0);
    EXPECT_EQ (page->view.layout, 3);
    EXPECT_EQ (page->codeEditor.getText(), "777111");   // from the store

    // A broken file is kept beside the new one with the defaults and a new code.
    clearCodes();
    write ("screens.xml", "<ZavoPanelScreens mode=");
    make();
    EXPECT_EQ (dataFolder().getChildFile ("screens.xml.bak").loadFileAsString(), "<ZavoPanelScreens mode=");
    ASSERT_NE (readScreens(), nullptr);
    EXPECT_EQ (readScreens()->getIntAttribute ("layout", -1), 0);
    EXPECT_EQ (stored (ScreensPage::codeEntry), page->code);
    EXPECT_EQ (page->code.length(), 6);
}

TEST_F (ScreensPageTest, AClearedAddressOrCodeEditorSavesWhatWasLoaded)
{
    write ("screens.xml", "<ZavoPanelScreens mode=\"1\" host=\"10.8.0.2\"/>");
    zplat::SecretStore::user().store (svx::zatem::AtemSettings::secretProduct, ScreensPage::rcodeEntry, "482913");
    make();
    EXPECT_EQ (page->rcodeEditor.getText(), "482913");
    page->hostEditor.clear();
    page->rcodeEditor.clear();
    page->vpnButton.onClick();
    EXPECT_EQ (readScreens()->getStringAttribute ("host"), "10.8.0.2");
    EXPECT_EQ (stored (ScreensPage::rcodeEntry), "482913");

    // A typed address and code are saved (trimmed).
    page->hostEditor.setText ("  10.8.0.9 ", false);
    page->rcodeEditor.setText ("123123", false);
    page->layoutBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (readScreens()->getStringAttribute ("host"), "10.8.0.9");
    EXPECT_EQ (readScreens()->getIntAttribute ("layout"), 1);
    EXPECT_EQ (page->view.layout, 1);
    EXPECT_EQ (stored (ScreensPage::rcodeEntry), "123123");

    // Typing the own code saves it at every change.
    type (page->codeEditor, "55");
    EXPECT_EQ (page->code, "55");
    EXPECT_EQ (stored (ScreensPage::codeEntry), "55");
}

TEST_F (ScreensPageTest, TheDeviceChoiceListsTheCaptureDevicesAfterTheAutomaticItem)
{
    capture::TestDevices devices { {
        { "Webcam", capture::Kind::video, "testsrc2=size=320x240:rate=10" },
        { "Blackmagic Web Presenter", capture::Kind::video, "testsrc2=size=320x240:rate=10" },
        { "Mic", capture::Kind::audio, "sine=frequency=1000:sample_rate=48000" },
    } };
    capture::setProvider (&devices);
    write ("screens.xml", "<ZavoPanelScreens device=\"Blackmagic Web Presenter\"/>");
    make();
    capture::setProvider (nullptr);
    ASSERT_EQ (page->deviceBox.getNumItems(), 3);
    EXPECT_EQ (page->deviceBox.getItemText (0), "Automatisch (Blackmagic / ATEM)");
    EXPECT_EQ (page->deviceBox.getItemId (0), 1);
    EXPECT_EQ (page->deviceBox.getItemText (1), "Webcam");
    EXPECT_EQ (page->deviceBox.getItemId (1), 2);
    EXPECT_EQ (page->deviceBox.getSelectedId(), 3);

    page->deviceBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (readScreens()->getStringAttribute ("device"), "Webcam");
    page->deviceBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (readScreens()->getStringAttribute ("device"), "Automatisch (Blackmagic / ATEM)");

    // A saved device that is gone leaves the automatic choice.
    write ("screens.xml", "<ZavoPanelScreens device=\"Weg\"/>");
    make();
    EXPECT_EQ (page->deviceBox.getSelectedId(), 1);
}

TEST_F (ScreensPageTest, LayoutRules)
{
    make();
    page->resized();
    ASSERT_EQ (page->panels.size(), 2u);
    EXPECT_EQ (page->panels[0], std::make_pair (juce::Rectangle<int> (4, 4, 825, 106), juce::String ("BRON")));
    EXPECT_EQ (page->panels[1], std::make_pair (juce::Rectangle<int> (839, 4, 497, 106), juce::String ("BEELD DELEN (OPTIONEEL)")));
    EXPECT_EQ (page->view.getBounds(), juce::Rectangle<int> (4, 120, 1332, 600));
    EXPECT_EQ (page->setup.getBounds(), juce::Rectangle<int> (24, 130, 1292, 580));

    struct Case { juce::Component* c; juce::Rectangle<int> r; };
    const Case mode0[] = {
        { &page->usbButton, { 16, 32, 150, 36 } },       { &page->vpnButton, { 172, 32, 170, 36 } },
        { &page->deviceBox, { 356, 32, 200, 36 } },      { &page->previewButton, { 562, 32, 130, 36 } },
        { &page->multiviewButton, { 698, 32, 119, 36 } }, { &page->layoutLabel, { 16, 76, 70, 26 } },
        { &page->layoutBox, { 86, 76, 230, 26 } },       { &page->layoutButton, { 324, 76, 110, 26 } },
        { &page->statusLabel, { 446, 76, 371, 26 } },    { &page->shareButton, { 851, 32, 200, 36 } },
        { &page->codeLabel, { 1061, 32, 44, 36 } },      { &page->codeEditor, { 1105, 32, 110, 36 } },
        { &page->shareStatusLabel, { 851, 74, 473, 26 } },
    };
    for (const auto& [c, r] : mode0)
        EXPECT_EQ (c->getBounds(), r) << c->getName() << " " << c->getBounds().toString();

    page->vpnButton.onClick();
    const Case mode1[] = {
        { &page->hostEditor, { 356, 32, 191, 36 } },
        { &page->rcodeEditor, { 553, 32, 110, 36 } },
        { &page->connectButton, { 669, 32, 148, 36 } },
    };
    for (const auto& [c, r] : mode1)
        EXPECT_EQ (c->getBounds(), r) << c->getBounds().toString();

    // Wide: the address editor and the device choice leave 270 and 320 for the rest.
    page->setSize (1900, 724);
    EXPECT_EQ (page->hostEditor.getWidth(), 539);
    EXPECT_EQ (page->connectButton.getWidth(), 148);
    page->usbButton.onClick();
    EXPECT_EQ (page->deviceBox.getWidth(), 489);
    EXPECT_EQ (page->multiviewButton.getWidth(), 178);

    // Too narrow for MULTIVIEW beside the sharing panel: the sharing panel moves under the source
    // panel, both as wide as the page, and the view starts below them.
    page->setSize (1320, 724);
    EXPECT_EQ (page->panels[0].first, juce::Rectangle<int> (4, 4, 1312, 106));
    EXPECT_EQ (page->panels[1].first, juce::Rectangle<int> (4, 120, 1312, 96));
    EXPECT_EQ (page->view.getBounds(), juce::Rectangle<int> (4, 226, 1312, 494));
    EXPECT_EQ (page->shareButton.getBounds(), juce::Rectangle<int> (16, 148, 200, 36));
    EXPECT_EQ (page->multiviewButton.getRight(), 1304);
    EXPECT_EQ (page->minimumHeight (1320), 4 + 106 + 10 + 96 + 10 + svx::ScreensPage::minViewHeight + 4);
    EXPECT_EQ (page->minimumHeight (1340), 4 + 106 + 10 + svx::ScreensPage::minViewHeight + 4);

    // Tiny: nothing goes below zero.
    page->setSize (30, 20);
    for (auto* c : page->getChildren())
        EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0);
}

TEST_F (ScreensPageTest, TheStatusWarnsWhenTheUsbOutputIsNotOnTheMultiview)
{
    make();
    connect();
    report (inputName (2, "Zaal"));
    page->refresh();
    EXPECT_EQ (page->statusLabel.getText(), "Uit");   // no report of the output yet

    struct Case { int source; juce::String tail; bool multiview; };
    const Case cases[] = {
        { 2, "   |   USB-uitgang staat op Zaal, niet op Multiview", false },
        { 10010, "   |   USB-uitgang staat op PROGRAM, niet op Multiview", false },
        { 9001, "", true },
        { 10011, "   |   USB-uitgang staat op PREVIEW, niet op Multiview", false },
    };
    for (const auto& c : cases)
    {
        report (auxOutput (c.source));
        page->refresh();
        EXPECT_EQ (page->statusLabel.getText(), "Uit" + c.tail) << c.source;
        EXPECT_EQ (page->multiviewButton.getToggleState(), c.multiview) << c.source;
    }

    // The button asks for the multiview on output 1 and lights only by the switcher's report.
    sim.clear();
    page->multiviewButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ! sent ("CAuS").empty(); }, 3000));
    EXPECT_EQ (sent ("CAuS")[0].payload, (Bytes { 1, 0, 0x23, 0x29 }));
    EXPECT_FALSE (page->multiviewButton.getToggleState());

    // Without a connection there is no warning.
    atem().disconnect();
    report (auxOutput (2));
    page->refresh();
    EXPECT_EQ (page->statusLabel.getText(), "Uit");
}

TEST_F (ScreensPageTest, SharingStartsWithTheOwnCodeAndAViewerSeesTheUsbFrames)
{
    make();
    type (page->codeEditor, "246810");
    page->refresh();
    EXPECT_EQ (page->shareStatusLabel.getText(), "Optioneel: deel het USB-beeld met Sorvantix op een andere pc (via je VPN).");
    EXPECT_EQ (page->shareButton.getButtonText(), "BEELD DELEN  UIT");

    page->shareButton.onClick();
    EXPECT_TRUE (readScreens()->getBoolAttribute ("share"));
    ASSERT_TRUE (ctx->screenServer.running.load());
    page->refresh();
    EXPECT_TRUE (page->shareButton.getToggleState());
    EXPECT_EQ (page->shareButton.getButtonText(), "BEELD DELEN  AAN");
    const auto ip = svx::zavo::Restreamer::localIp();
    EXPECT_TRUE (pumpUntil ([&] {
        page->refresh();
        return page->shareStatusLabel.getText() == ctx->screenServer.getStatus() + "   kijkers: 0   (deze pc: " + ip + ")";
    }, 3000)) << page->shareStatusLabel.getText();

    // The other PC's end on this one: VERBIND with the address and the code.
    page->vpnButton.onClick();
    page->hostEditor.setText ("127.0.0.1", false);
    page->rcodeEditor.setText ("246810", false);
    page->connectButton.onClick();
    page->refresh();
    EXPECT_EQ (page->connectButton.getButtonText(), "VERBREEK");
    EXPECT_TRUE (page->connectButton.getToggleState());
    ASSERT_TRUE (pumpUntil ([&] { return ctx->screenServer.viewerCount() == 1; }, 5000));

    // A USB frame handed on by the preview's callback reaches the viewer and the view.
    const auto picture = multiview();
    ASSERT_TRUE (pumpUntil ([&] {
        ctx->usbPreview.onFrame (picture);
        page->refresh();
        return page->view.picture.isValid();
    }, 5000));
    EXPECT_EQ (page->view.picture.getWidth(), 960);
    EXPECT_EQ (page->view.picture.getHeight(), 540);
    // The statuses are the services' own (they may move on between two reads).
    EXPECT_TRUE (pumpUntil ([&] {
        page->refresh();
        return page->shareStatusLabel.getText() == ctx->screenServer.getStatus() + "   kijkers: 1   (deze pc: " + ip + ")"
            && page->statusLabel.getText() == ctx->screenClient.getStatus();
    }, 3000)) << page->shareStatusLabel.getText() << " / " << page->statusLabel.getText();

    // Back to USB: the view takes the preview's (empty) picture; the viewer keeps running.
    page->usbButton.onClick();
    page->refresh();
    EXPECT_FALSE (page->view.picture.isValid());
    EXPECT_TRUE (ctx->screenClient.running.load());
    page->vpnButton.onClick();
    page->connectButton.onClick();
    page->refresh();
    EXPECT_FALSE (ctx->screenClient.running.load());
    EXPECT_EQ (page->connectButton.getButtonText(), "VERBIND");

    page->shareButton.onClick();
    EXPECT_FALSE (ctx->screenServer.running.load());
    EXPECT_FALSE (readScreens()->getBoolAttribute ("share", true));
}

TEST_F (ScreensPageTest, WithoutAnOwnCodeSharingStartsNoServerAndSaysACodeIsNeeded)
{
    make();
    type (page->codeEditor, "");
    page->shareButton.onClick();
    EXPECT_TRUE (page->share);
    EXPECT_FALSE (ctx->screenServer.running.load());
    EXPECT_FALSE (ctx->screenServer.isThreadRunning());
    page->refresh();
    EXPECT_TRUE (page->shareStatusLabel.getText().startsWith (svx::zavo::ScreenServer::noCodeStatus)) << page->shareStatusLabel.getText();
    juce::StreamingSocket probe;
    EXPECT_FALSE (probe.connect ("127.0.0.1", ScreensPage::sharePort, 500));

    // Resumed from screens.xml with an empty code (an older file's clear text): no server either.
    page.reset();
    clearCodes();
    write ("screens.xml", "<ZavoPanelScreens share=\"1\" code=\"\"/>");
    make();
    EXPECT_TRUE (page->share);
    EXPECT_EQ (page->codeEditor.getText(), "");
    EXPECT_FALSE (ctx->screenServer.running.load());
    page->refresh();
    EXPECT_TRUE (page->shareStatusLabel.getText().startsWith (svx::zavo::ScreenServer::noCodeStatus));

    // With a code in the store it resumes sharing.
    page.reset();
    zplat::SecretStore::user().store (svx::zatem::AtemSettings::secretProduct, ScreensPage::codeEntry, "135790");
    write ("screens.xml", "<ZavoPanelScreens share=\"1\"/>");
    make();
    EXPECT_TRUE (ctx->screenServer.running.load());
    EXPECT_TRUE (pumpUntil ([] {
        juce::StreamingSocket s;
        return s.connect ("127.0.0.1", ScreensPage::sharePort, 200);
    }, 3000));
}

TEST_F (ScreensPageTest, CamerasRunOnlyWhileTheirTileIsOnScreenAndTheEditorIsClosed)
{
    makeCtx();
    twoCameras();
    write ("screens.xml", "<ZavoPanelScreens layout=\"0\"/>");
    make();
    show();
    page->refresh();
    EXPECT_EQ (runningCameras(), 0);   // layout 0 shows no camera

    // INDELING: the own layout (shown without a change report), saved, the editor open.
    page->layoutButton.onClick();
    EXPECT_EQ (page->view.layout, 3);
    EXPECT_EQ (page->layoutBox.getSelectedId(), 4);
    EXPECT_EQ (page->layoutBox.getText(), "Eigen indeling (kies per vak, ook Ring)");
    EXPECT_EQ (readScreens()->getIntAttribute ("layout"), 3);
    EXPECT_TRUE (page->setup.isVisible());
    page->refresh();
    EXPECT_EQ (runningCameras(), 0);

    // KLAAR: the wanted cameras start again, and a zoomed camera returns to the layout.
    page->view.zoom = 2;
    page->setup.doneButton.onClick();
    EXPECT_FALSE (page->setup.isVisible());
    EXPECT_EQ (page->view.zoom, -1);
    page->refresh();
    EXPECT_EQ (runningCameras(), 0b101);
    page->layoutButton.onClick();
    page->refresh();
    EXPECT_EQ (runningCameras(), 0);
    page->setup.doneButton.onClick();
    page->refresh();
    EXPECT_EQ (runningCameras(), 0b101);

    // Hiding the page stops them at once; the next refresh after showing it starts them again.
    page->setVisible (false);
    EXPECT_EQ (runningCameras(), 0);
    page->refresh();
    EXPECT_EQ (runningCameras(), 0);
    page->setVisible (true);
    EXPECT_EQ (runningCameras(), 0);
    page->refresh();
    EXPECT_EQ (runningCameras(), 0b101);

    // A tile that no longer shows a camera stops it.
    ctx->netCams.sources[3] = {};
    page->refresh();
    EXPECT_EQ (runningCameras(), 0b100);

    // The page going away stops the rest.
    page.reset();
    EXPECT_EQ (runningCameras(), 0);
}

TEST_F (ScreensPageTest, SnapshotLayoutZeroWithAGeneratedMultiview)
{
    // A generated 1920 x 1080 multiview as the switcher's USB output: preview blue and program
    // red above, four inputs of test pictures below, read by the USB preview.
    capture::TestDevices devices { { { "Blackmagic ATEM Mini", capture::Kind::video,
        "color=c=0x2060c0:s=960x540:r=10[p];color=c=0xc03020:s=960x540:r=10[g];"
        "testsrc2=s=480x270:r=10[i1];smptebars=s=480x270:r=10[i2];rgbtestsrc=s=480x270:r=10[i3];"
        "testsrc=s=480x270:r=10[i4];color=c=0x303030:s=1920x270:r=10[b];"
        "[p][g]hstack=2[t];[i1][i2][i3][i4]hstack=4[r];[t][r][b]vstack=3,realtime[out0]" } } };
    capture::setProvider (&devices);
    make();
    connect();
    for (auto r : { inputName (1, "Kansel"), inputName (2, "Zaal"), inputName (3, "Orgel"), inputName (4, "Koor"), programInput (2),
                    previewInput (3), auxOutput (9001) })
        report (r);
    page->previewButton.onClick();
    ASSERT_TRUE (pumpUntil ([&] {
        page->refresh();
        return page->view.picture.isValid();
    }, 10000)) << page->statusLabel.getText();
    EXPECT_EQ (page->statusLabel.getText(), "Live: Blackmagic ATEM Mini  1920x1080");
    EXPECT_EQ (page->view.picture.getWidth(), 960);
    EXPECT_TRUE (page->multiviewButton.getToggleState());

    ztest::PageBackdrop backdrop (*page);
    const auto shot = saveSnapshot (backdrop, "LiveScreensPage", 1340, 724);
    capture::setProvider (nullptr);
    // The preview half of the multiview is drawn in the view's left half, the program in its right.
    const auto v = page->view.getBounds();
    const auto left = shot.getPixelAt (v.getX() + v.getWidth() / 4, v.getY() + 100);
    const auto right = shot.getPixelAt (v.getX() + 3 * v.getWidth() / 4, v.getY() + 100);
    EXPECT_GT (left.getBlue(), left.getRed() + 60);
    EXPECT_GT (right.getRed(), right.getBlue() + 60);
}

TEST_F (ScreensPageTest, StartBeeldStartsThePreviewOnTheChosenDeviceAndStopBeeldStopsIt)
{
    capture::TestDevices devices { { { "Webcam", capture::Kind::video, "testsrc2=size=320x240:rate=10,realtime" } } };
    capture::setProvider (&devices);
    make();
    auto& preview = ctx->usbPreview;
    page->refresh();
    EXPECT_EQ (page->previewButton.getButtonText(), "START BEELD");
    EXPECT_FALSE (page->previewButton.getToggleState());

    struct Case { int id; juce::String device; };
    for (const auto& c : { Case { 2, "Webcam" }, Case { 1, "" } })
    {
        page->deviceBox.setSelectedId (c.id, juce::dontSendNotification);
        page->previewButton.onClick();
        EXPECT_TRUE (preview.running.load());
        {
            const juce::ScopedLock sl (preview.lock);
            EXPECT_EQ (preview.device, c.device) << c.id;
        }
        page->refresh();
        EXPECT_EQ (page->previewButton.getButtonText(), "STOP BEELD");
        EXPECT_TRUE (page->previewButton.getToggleState());

        page->previewButton.onClick();
        EXPECT_FALSE (preview.running.load());
        EXPECT_FALSE (preview.isThreadRunning());
        page->refresh();
        EXPECT_EQ (page->previewButton.getButtonText(), "START BEELD");
        EXPECT_FALSE (page->previewButton.getToggleState());
    }
    capture::setProvider (nullptr);
}

TEST_F (ScreensPageTest, InTheKeyringBothCodesSurviveAndNoFileHoldsThem)
{
    if (! ztest::insideKeyringSession())
    {
        ztest::runInKeyringSession();
        if (! IsSkipped())
        {
            for (const auto* secret : { "482913", "777111" })
                EXPECT_EQ (ztest::filesContaining (tempHome.home(), secret), juce::StringArray()) << secret;
        }
        return;
    }
    ASSERT_TRUE (zplat::SecretStore::user().remembersSecrets());
    write ("screens.xml", "<ZavoPanelScreens host=\"10.8.0.2\" rcode=\"482913\" code=\"777111\"/>");
    make();
    page->layoutBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (ztest::filesContaining (tempHome.home(), "482913"), juce::StringArray());
    EXPECT_EQ (ztest::filesContaining (tempHome.home(), "777111"), juce::StringArray());
    make();
    EXPECT_EQ (page->rcodeEditor.getText(), "482913");
    EXPECT_EQ (page->codeEditor.getText(), "777111");
}
