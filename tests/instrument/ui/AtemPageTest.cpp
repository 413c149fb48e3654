/*
 * Drives the switcher page through its own widgets and checks what it shows and what it sends.
 * Most tests put a FakeLiveLink behind the page: they fill the fake's fields, build the page or
 * call tick(), and then read the widgets, or they press a widget and read the fake's list of
 * calls. The order matters, because device lists and stored settings are read while the page is
 * built, whereas the lamps and the recording label follow at tick(). Two tests work without the
 * fake, one over the processor's own services and one over a switcher client that talks to a
 * simulator.
 */
#include "instrument/ui/AtemPage.h"
#include "platform/Capture.h"
#include "tests/instrument/ui/FakeLiveLink.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/AtemSimulator.h"
#include "tests/support/Snapshot.h"

namespace
{
    using zatem::AtemSettings;

    struct AtemPageTest : ztest::UiTest
    {
        // The page shares this object, so a test may change its fields after build() and have the
        // page read them at its next tick or paint.
        std::shared_ptr<ztest::FakeLiveLink> fake = std::make_shared<ztest::FakeLiveLink>();
        std::unique_ptr<zui::AtemPage> page;

        // Settings and device lists must be in the fake before this call. The size gives the
        // selectors a width for choose() to divide up. A second call constructs the new page
        // before the old one is destroyed, so both exist for a moment.
        void build()
        {
            page = std::make_unique<zui::AtemPage> (*proc, fake);
            page->setBounds (0, 0, 1456, 760);
        }

        // The page was given a reference to *proc, so it is dropped here while the processor still
        // exists. In a test that built no page this resets an empty pointer, which does nothing.
        void TearDown() override { page.reset(); }

        // Press and release at the same point inside the button. The button acts within these two
        // calls, so callers read the fake's calls straight afterwards without running the message
        // loop.
        void press (zui::HoldButton& b)
        {
            b.mouseDown (event (b, {3, 3}));
            b.mouseUp (event (b, {3, 3}));
        }

        // A click on segment i of a selector.
        void choose (zui::SimpleSeg& seg, int i)
        {
            // Aims at the middle of the segment, away from the rounding at its edges: with 4
            // labels over 400 pixels w is 100, and i = 2 clicks at x = 250. A selector acts on the
            // press, so no release is sent.
            const float w = (float) seg.getWidth() / (float) seg.labels.size();
            seg.mouseDown (event (seg, {w * ((float) i + 0.5f), 4.0f}));
        }

        // Names the fields that differ, so a comparison with a one-name list also proves that the
        // others stayed put. A field added to AtemSettings needs a line here, or changes to it go
        // unnoticed.
        static juce::StringArray differingFields (const AtemSettings& a, const AtemSettings& b)
        {
            juce::StringArray out;
            if (a.ip != b.ip) out.add ("ip");
            if (a.beats != b.beats) out.add ("beats");
            if (a.rnd != b.rnd) out.add ("rnd");
            if (a.rmin != b.rmin) out.add ("rmin");
            if (a.rmax != b.rmax) out.add ("rmax");
            if (a.mode != b.mode) out.add ("mode");
            if (a.trans != b.trans) out.add ("trans");
            if (a.mask != b.mask) out.add ("mask");
            if (a.clock != b.clock) out.add ("clock");
            if (a.bpm != b.bpm) out.add ("bpm");
            return out;
        }
    };

    TEST_F (AtemPageTest, EachSettingChangeAltersOnlyItsField)
    {
        // Bit i of the mask belongs to camToggles[i]. From 00001111, toggle 5 adds bit 5 and gives
        // 00101111; toggle 0 then clears bit 0 and gives 00101110.
        fake->settings.mask = 0b00001111;
        build();
        struct Case
        {
            const char* field;
            std::function<void()> act;
            std::function<bool (const AtemSettings&)> holds;
        };
        // The cases run in this order on one page, each starting from the settings the case before
        // it left, so each has to be a real change or no field would differ. The clock selector
        // runs against its value: segment 1 stores 0 and segment 0 stores 1.
        const Case cases[] = {
            {"beats", [&] { choose (*page->beatsSeg, 6); }, [] (const AtemSettings& s) { return s.beats == 12; }},
            {"rnd", [&] { page->randomToggle->triggerClick(); }, [] (const AtemSettings& s) { return s.rnd; }},
            {"rmin", [&] { choose (*page->minSeg, 0); }, [] (const AtemSettings& s) { return s.rmin == 1; }},
            {"rmax", [&] { choose (*page->maxSeg, 8); }, [] (const AtemSettings& s) { return s.rmax == 32; }},
            {"mode", [&] { choose (*page->orderSeg, 0); }, [] (const AtemSettings& s) { return s.mode == 0; }},
            {"trans", [&] { choose (*page->transSeg, 1); }, [] (const AtemSettings& s) { return s.trans == 1; }},
            {"mask", [&] { page->camToggles[5]->triggerClick(); },
             [] (const AtemSettings& s) { return s.mask == 0b00101111; }},
            {"mask", [&] { page->camToggles[0]->triggerClick(); },
             [] (const AtemSettings& s) { return s.mask == 0b00101110; }},
            {"clock", [&] { choose (*page->clockSeg, 1); }, [] (const AtemSettings& s) { return s.clock == 0; }},
            {"clock", [&] { choose (*page->clockSeg, 0); }, [] (const AtemSettings& s) { return s.clock == 1; }},
            {"bpm", [&] { page->bpmSlider->setValue (140.5, juce::sendNotificationSync); },
             [] (const AtemSettings& s) { return s.bpm == 140.5f; }},
        };
        for (const auto& c : cases)
        {
            const auto before = fake->settings;
            // Without this, the wait below would be satisfied at once by the setSettings call of
            // an earlier case.
            fake->calls.clear();
            c.act();
            // Toggles report their clicks through the message loop.
            ASSERT_TRUE (ztest::pumpUntil ([&] { return fake->calls.contains ("setSettings"); })) << c.field;
            EXPECT_TRUE (c.holds (fake->settings)) << c.field;
            EXPECT_EQ (differingFields (before, fake->settings), juce::StringArray (c.field)) << c.field;
        }
    }

    TEST_F (AtemPageTest, BothTransitionsSendTheMixStyle)
    {
        build();
        // Goes to the second segment and back. The setting follows the segment, but the style sent
        // to the switcher is 0 for both.
        for (int i : {0, 1, 0})
        {
            fake->calls.clear();
            choose (*page->transSeg, i);
            EXPECT_EQ (fake->settings.trans, i);
            EXPECT_EQ (fake->calls, juce::StringArray ({"setSettings", "setTransitionStyle 0"})) << i;
        }
    }

    TEST_F (AtemPageTest, InputButtonsShowProgramRedPreviewGreenAndCutOnClick)
    {
        struct Case
        {
            int input, program, preview;
            juce::uint32 colour;
        };
        // Program wins over preview when one input is both (3, 3, 3). With -1 nothing is on
        // program or preview, and an input that is neither gives the fully transparent colour 0.
        const Case cases[] = {{3, 3, 3, 0xffff3030}, {3, 3, 5, 0xffff3030}, {5, 3, 5, 0xff30d050},
                              {1, -1, -1, 0}, {2, 3, 5, 0}};
        for (const auto& c : cases)
            EXPECT_EQ (zui::InputButton::keyColour (c.input, c.program, c.preview).getARGB(), c.colour)
                << c.input << " " << c.program << " " << c.preview;

        fake->program = 2;
        fake->preview = 2;
        fake->inputNames = {"", "Drums"};
        build();
        // The buttons are stored from 0 and the inputs counted from 1, so index 1 is input 2 and
        // index 6, further down, is input 7.
        auto& two = *page->inputButtons[1];
        const auto image = paintOnly (two, 120, 90);
        // Samples the left edge halfway down the 120 x 90 image. The alpha is forced to full so
        // that the pixel's own transparency takes no part in the comparison.
        EXPECT_LT (ztest::colourDistance (image.getPixelAt (8, 45).withAlpha (1.0f), juce::Colour (0xffff3030)), 40);
        // No tick() follows this change, which shows that the button asks the link for program and
        // preview while it paints.
        fake->program = fake->preview = -1;
        const auto plain = paintOnly (two, 120, 90);
        EXPECT_LT (ztest::colourDistance (plain.getPixelAt (8, 45), zui::fieldBg()), 40);

        page->inputButtons[6]->mouseDown (event (*page->inputButtons[6], {5, 5}));
        // The whole list is compared, so this also proves that building and painting sent nothing.
        EXPECT_EQ (fake->calls, juce::StringArray ("cutTo 7"));
        EXPECT_EQ (fake->getInputName (2), "Drums");
        // The fake has two names; an input past the end of the list falls back to CAM and its
        // number.
        EXPECT_EQ (fake->getInputName (8), "CAM 8");
    }

    TEST_F (AtemPageTest, BeatViewTextsAndDots)
    {
        build();
        auto& view = *page->beatView;
        struct Case
        {
            int next, clock;
            float ownBpm;
            double hostBpm;
            const char* text;
        };
        // A next cut of -1 means that automatic switching is off. BEAT is singular for exactly 1,
        // so 0 reads BEATS. Clock 1 shows the page's own tempo and clock 0 the host's, rounded to
        // one decimal: 174.26 becomes 174.3.
        const Case cases[] = {
            {-1, 1, 128.0f, 120.0, "AUTO SWITCH OFF"},
            {1, 1, 128.0f, 120.0, "NEXT CUT IN 1 BEAT   -   128.0 BPM  (own clock)"},
            {0, 1, 99.5f, 120.0, "NEXT CUT IN 0 BEATS   -   99.5 BPM  (own clock)"},
            {7, 0, 128.0f, 174.26, "NEXT CUT IN 7 BEATS   -   174.3 BPM  (DAW clock)"},
        };
        for (const auto& c : cases)
        {
            fake->nextCut = c.next;
            fake->settings.clock = c.clock;
            fake->settings.bpm = c.ownBpm;
            fake->bpm = c.hostBpm;
            EXPECT_EQ (view.text(), c.text);
        }
        // The dot is the whole beat modulo 4: 129.2 gives 129, and 129 mod 4 is 1. Negative beats
        // light no dot, not even -4.0, which is a multiple of 4.
        for (auto [beat, dot] : std::initializer_list<std::pair<double, int>> {
                 {0.0, 0}, {0.99, 0}, {1.0, 1}, {3.5, 3}, {4.0, 0}, {129.2, 1}, {-0.5, -1}, {-4.0, -1}})
            EXPECT_EQ (zui::BeatView::dotFor (beat), dot) << beat;

        // The lit dot is drawn in the filter colour.
        fake->beat = 2.2;
        const auto image = paintOnly (view, 600, 26);
        // Dots are 34 pixels apart with the first centred at x = 13, so beat 2.2 lights dot 2 at x
        // = 81. Dot 0 is checked next and must be unlit.
        EXPECT_LT (ztest::colourDistance (image.getPixelAt (2 * 34 + 13, 13), zui::Colours::filter), 40);
        EXPECT_GT (ztest::colourDistance (image.getPixelAt (13, 13), zui::Colours::filter), 40);
    }

    TEST_F (AtemPageTest, StoredValuesThatAreNoBeatChoice)
    {
        // A beat count outside the choices selects no segment, while random limits outside them (7
        // and 100) fall back to the first segment.
        fake->settings.beats = 5;
        fake->settings.rmin = 7;
        fake->settings.rmax = 100;
        fake->settings.mode = 0;
        fake->settings.trans = 1;
        fake->settings.clock = 0;
        fake->settings.mask = 0b10000001;
        build();
        EXPECT_EQ (page->beatsSeg->selected, -1);
        EXPECT_EQ (page->minSeg->selected, 0);
        EXPECT_EQ (page->maxSeg->selected, 0);
        EXPECT_EQ (page->orderSeg->selected, 0);
        EXPECT_EQ (page->transSeg->selected, 1);
        EXPECT_EQ (page->clockSeg->selected, 1);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (page->camToggles[(size_t) i]->getToggleState(), i == 0 || i == 7) << i;
        // Building the page changes nothing in the client.
        EXPECT_TRUE (fake->calls.isEmpty());

        // Segment 5 stands for 8 beats, in line with segment 6 for 12 in the setting test.
        fake->settings.beats = 8;
        build();
        EXPECT_EQ (page->beatsSeg->selected, 5);
        // The CAM toggles share the row: eight columns, 4 pixels apart.
        const int q = page->camRow->getWidth() / 8;
        // The division drops the remainder: a row of 805 pixels gives q = 100, and toggle 3 then
        // covers x from 300 to 396.
        EXPECT_EQ (page->camToggles[3]->getBounds(), juce::Rectangle<int> (3 * q, 0, q - 4, page->camRow->getHeight()));
    }

    TEST_F (AtemPageTest, SwitchesLightFromTheClientAndPressTheOpposite)
    {
        build();
        fake->isRecording = true;
        fake->logoOn = true;
        fake->autoOn = true;
        // The fake's fields were changed after build(), so the lamps stay as they were until this
        // tick copies the state.
        page->tick();
        EXPECT_TRUE (page->recButton->lit);
        EXPECT_FALSE (page->streamButton->lit);
        EXPECT_TRUE (page->logoButton->lit);
        EXPECT_TRUE (page->autoOnButton->lit);
        EXPECT_FALSE (page->autoOffButton->lit);
        // REC, STREAM and LOGO send the opposite of the present state: recording is on, so 0 goes
        // out, and streaming is off, so 1 goes out. The two AUTO buttons send their own fixed
        // value, whatever the state is.
        press (*page->recButton);
        press (*page->streamButton);
        press (*page->logoButton);
        press (*page->autoOffButton);
        press (*page->autoOnButton);
        // The spaces around the address are deliberate: the expected connectTo entry still has
        // them, so the page passes the text on as typed.
        page->ipEditor.setText (" 127.0.0.1 ", false);
        page->connectButton.onClick();
        page->disconnectButton.onClick();
        EXPECT_EQ (fake->calls, juce::StringArray ({"setRecording 0", "setStreaming 1", "setLogo 0", "setAutoSwitch 0",
                                                    "setAutoSwitch 1", "connectTo  127.0.0.1 ", "disconnect"}));
        fake->autoOn = false;
        page->tick();
        EXPECT_TRUE (page->autoOffButton->lit);
    }

    TEST_F (AtemPageTest, PcRecordingLabelStartAndStop)
    {
        struct Case
        {
            bool active;
            double seconds;
            const char* text;
        };
        // While idle the seconds are ignored. 3725.9 s is 1 h, 2 min and 5 s with the fraction
        // dropped, and 360000 s shows that the hours may grow past two digits.
        const Case cases[] = {{false, 3725.0, "PC REC"},
                              {true, 0.0, "STOP PC REC  00:00:00"},
                              {true, 3725.9, "STOP PC REC  01:02:05"},
                              {true, 360000.0, "STOP PC REC  100:00:00"}};
        for (const auto& c : cases)
            EXPECT_EQ (zui::AtemPage::pcRecText (c.active, c.seconds), c.text);

        fake->videoDevices = {"Blackmagic Design", "Webcam"};
        fake->audioDevices = {"ATEM Audio", "Line In"};
        fake->capStatus = "Recording Blackmagic Design + ATEM Audio";
        build();
        // The video list starts with the automatic choice, the audio list with the automatic
        // choice and No audio. Video device i is therefore at index i + 1 and audio device i at
        // index i + 2.
        EXPECT_EQ (page->videoBox.getNumItems(), 3);
        EXPECT_EQ (page->audioBox.getNumItems(), 4);
        EXPECT_EQ (page->videoBox.getText(), "Auto (Blackmagic / ATEM)");
        EXPECT_EQ (page->audioBox.getItemText (1), "No audio");

        // The automatic choice is sent as an empty name, and No audio as a special name of its
        // own. All three presses start a capture because the fake still reports itself inactive;
        // it is set active further down.
        press (*page->pcRecButton);
        page->audioBox.setSelectedItemIndex (1, juce::dontSendNotification);
        press (*page->pcRecButton);
        page->videoBox.setSelectedItemIndex (2, juce::dontSendNotification);
        page->audioBox.setSelectedItemIndex (3, juce::dontSendNotification);
        press (*page->pcRecButton);
        EXPECT_EQ (fake->calls, juce::StringArray ({"startCapture [] [] 16000",
                                                    "startCapture [] [no audio device] 16000",
                                                    "startCapture [Webcam] [Line In] 16000"}));

        fake->calls.clear();
        fake->capActive = true;
        fake->elapsed = 3725.0;
        page->tick();
        EXPECT_EQ (page->pcRecButton->label, "STOP PC REC  01:02:05");
        EXPECT_TRUE (page->pcRecButton->lit);
        EXPECT_EQ (page->pcStatusLabel->getText(), fake->capStatus);
        // The same button now stops, as the link reports an active capture.
        press (*page->pcRecButton);
        EXPECT_EQ (fake->calls, juce::StringArray ("stopCapture"));

        // REFRESH DEVICES reads the lists again and goes back to the automatic choice.
        fake->videoDevices.add ("Capture 3");
        page->refreshButton.onClick();
        // The automatic choice plus three devices. The box stood at index 2 before the refresh.
        EXPECT_EQ (page->videoBox.getNumItems(), 4);
        EXPECT_EQ (page->videoBox.getSelectedItemIndex(), 0);

        juce::File opened;
        fake->folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
        // Stands in for the real folder opener, so the test learns the folder without a file
        // browser appearing.
        page->openFolder = [&] (const juce::File& f) { opened = f; };
        page->openFolderButton.onClick();
        EXPECT_EQ (opened, fake->folder);
    }

    // The link over the processor's own services with nothing connected: the switcher reads not
    // connected, and PC REC records through the processor's USB recorder (here from FFmpeg's
    // generated test devices; this machine has no capture hardware).
    TEST_F (AtemPageTest, TheServiceLinkReadsNotConnectedAndRecordsThroughTheProcessorsRecorder)
    {
        auto made = zui::createPage (7, *proc);
        auto* real = dynamic_cast<zui::AtemPage*> (made.get());
        // A failed cast gives null, and ASSERT ends the test here before the pointer is used.
        ASSERT_NE (real, nullptr);
        real->setBounds (0, 0, 1456, 760);
        real->tick();
        EXPECT_EQ (real->link->getStatusText(), "Not connected");
        for (int i = 1; i <= 8; ++i)
            EXPECT_EQ (real->link->getInputName (i), "CAM " + juce::String (i));
        EXPECT_EQ (real->beatView->text(), "AUTO SWITCH OFF");
        EXPECT_EQ (real->ipEditor.getText(), proc->atem.getSettings().ip);
        EXPECT_TRUE (real->connectButton.isEnabled());

        EXPECT_TRUE (real->link->canCapture());
        EXPECT_TRUE (real->pcRecButton->isEnabled());
        EXPECT_TRUE (real->refreshButton.isEnabled());
        EXPECT_EQ (real->videoBox.getNumItems(), 1); // no capture device here
        EXPECT_EQ (real->audioBox.getNumItems(), 2);
        EXPECT_EQ (real->pcRecButton->label, "PC REC");
        EXPECT_EQ (real->pcStatusLabel->getText(), "Idle");

        // This object must outlive its use as provider, and setProvider (nullptr) below takes it
        // out before it goes out of scope. The checks in between are EXPECTs, which carry on after
        // a failure, so the reset is always reached.
        zplat::capture::TestDevices devices ({ { "Blackmagic Test Video", zplat::capture::Kind::video, "testsrc2=size=320x240:rate=30,realtime" },
                                               { "Test Audio", zplat::capture::Kind::audio, "sine=frequency=1000:sample_rate=48000,arealtime" } });
        zplat::capture::setProvider (&devices);
        real->refreshButton.onClick();
        EXPECT_EQ (real->videoBox.getNumItems(), 2);
        EXPECT_EQ (real->audioBox.getNumItems(), 3);
        real->pressPcRec();
        // Waits just past the first full second, because the label drops the fraction and should
        // read 00:00:01.
        EXPECT_TRUE (ztest::pumpUntil ([&] { return proc->pcCapture.elapsedSeconds.load() > 1.05; }, 10000));
        real->tick();
        EXPECT_EQ (real->pcStatusLabel->getText(), "Recording Blackmagic Test Video + Test Audio");
        EXPECT_EQ (real->pcRecButton->label, "STOP PC REC  00:00:01");
        real->pressPcRec();
        real->tick();
        zplat::capture::setProvider (nullptr);
        const auto file = proc->pcCapture.getOutputFile();
        EXPECT_EQ (real->pcStatusLabel->getText(), "Saved " + file.getFileName());
        EXPECT_EQ (real->pcRecButton->label, "PC REC");
        EXPECT_TRUE (file.existsAsFile());

        // The folder opens: the recorder's folder in Documents/ZavoVST.
        EXPECT_TRUE (real->openFolderButton.isEnabled());
        juce::File opened;
        real->openFolder = [&] (const juce::File& f) { opened = f; };
        real->openFolderButton.onClick();
        EXPECT_EQ (opened, ZavoVSTProcessor::getZavoFolder().getChildFile ("Recordings"));
        EXPECT_EQ (opened, file.getParentDirectory());
    }

    // The page over the real switcher client, driven against the switcher simulator on loopback.
    TEST_F (AtemPageTest, DrivesTheSwitcherClientAgainstTheSimulator)
    {
        // Declared before the client, link and page, and so destroyed after them. The same order
        // keeps the client alive for the link that refers to it.
        ztest::AtemSimulator sim;
        zatem::AtemClient::Options o;
        o.port = sim.port();
        o.folder = tempHome.documents().getChildFile ("ZavoVST");
        // With no thread of its own the client moves on only in runPass(), so the test decides
        // when traffic flows.
        o.runThread = false;
        zatem::AtemClient client (o);
        auto link = std::make_shared<zui::ServiceLink> (client, proc->pcCapture, proc->restreamer, proc->hostBpm);
        zui::AtemPage atem (*proc, link);
        atem.setBounds (0, 0, 1456, 760);

        // Looks at the condition before each pass, so one that already holds costs no pass. It
        // gives up with false after about 3 seconds.
        auto passUntil = [&] (std::function<bool()> condition)
        {
            const auto end = juce::Time::getMillisecondCounter() + 3000;
            while (! condition())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;
                client.runPass();
            }
            return true;
        };
        // Counts over everything the simulator has received since the start. Nothing is cleared in
        // between, so a count of 1 means once in the whole test.
        auto commands = [&] (const char* code)
        {
            int n = 0;
            for (const auto& d : sim.received())
                if (d.isCommand())
                    for (const auto& r : d.records)
                        n += r.code == code ? 1 : 0;
            return n;
        };

        atem.ipEditor.setText ("127.0.0.1", false);
        atem.connectButton.onClick();
        EXPECT_TRUE (link->getStatusText().startsWith ("Connecting to 127.0.0.1"));
        ASSERT_TRUE (passUntil ([&] { return client.connected.load() && client.sessionReady.load(); }));
        EXPECT_TRUE (link->getStatusText().startsWith ("Connected"));
        EXPECT_EQ (client.getSettings().ip, "127.0.0.1");

        // A cut goes out as a program change; with MIX chosen as preview plus auto transition.
        atem.inputButtons[2]->mouseDown (event (*atem.inputButtons[2], {4, 4}));
        ASSERT_TRUE (passUntil ([&] { return commands ("CPgI") == 1; }));
        // The selector has two segments, so 1.5 segment widths is the middle of the second one,
        // MIX.
        const float w = (float) atem.transSeg->getWidth() / 2.0f;
        atem.transSeg->mouseDown (event (*atem.transSeg, {w * 1.5f, 4.0f}));
        EXPECT_EQ (client.getSettings().trans, 1);
        // Lets the style command arrive before the next button is pressed, so the mix is set up
        // when the transition is asked for.
        ASSERT_TRUE (passUntil ([&] { return commands ("CTTp") == 1; }));
        atem.inputButtons[4]->mouseDown (event (*atem.inputButtons[4], {4, 4}));
        ASSERT_TRUE (passUntil ([&] { return commands ("CPvI") == 1 && commands ("DAut") == 1; }));

        // The switcher's program report colours its input button.
        sim.sendRecords ({{"PrgI", ztest::AtemSimulator::bytesOf ({0, 0, 0, 4})}});
        ASSERT_TRUE (passUntil ([&] { return client.programInput() == 4; }));
        // Index 3 is input 4, the one just reported. It is painted without a tick.
        const auto image = paintOnly (*atem.inputButtons[3], 120, 90);
        EXPECT_LT (ztest::colourDistance (image.getPixelAt (8, 45).withAlpha (1.0f), juce::Colour (0xffff3030)), 40);

        // REC sends the switcher's record command; the lamp waits for its report.
        auto& rec = *atem.recButton;
        rec.mouseDown (event (rec, {3, 3}));
        rec.mouseUp (event (rec, {3, 3}));
        ASSERT_TRUE (passUntil ([&] { return commands ("RcTM") == 1; }));
        // The simulator has received the command but reported no recording, and the lamp shows
        // reports rather than requests.
        atem.tick();
        EXPECT_FALSE (atem.recButton->lit);

        // DISCONNECT ends the automatic switching too; AUTO SWITCH OFF lights on the next tick.
        client.setAutoSwitch (true);
        atem.tick();
        EXPECT_TRUE (atem.autoOnButton->lit);
        atem.disconnectButton.onClick();
        atem.tick();
        EXPECT_TRUE (atem.autoOffButton->lit);
        EXPECT_EQ (link->getStatusText(), "Not connected");
    }

    TEST_F (AtemPageTest, SnapshotAtemPageConnected)
    {
        fake->isConnected = true;
        fake->statusText = "Connected - ATEM Mini Pro";
        fake->program = 2;
        fake->preview = 4;
        fake->inputNames = {"Wide", "DJ", "Crowd", "Decks", "", "", "Slides", "Logo"};
        fake->isStreaming = true;
        fake->autoOn = true;
        fake->nextCut = 3;
        fake->beat = 1.4;
        fake->videoDevices = {"Blackmagic Design"};
        fake->capActive = true;
        fake->elapsed = 754.0;
        fake->capStatus = "Recording Blackmagic Design (no audio)";
        fake->settings.ip = "127.0.0.1";
        build();
        // Lamps and the recording label need this tick before the picture is taken; 754 s should
        // read 00:12:34.
        page->tick();
        // The picture is written for people to look at. The test itself checks just its height, so
        // a change in drawing does not fail it.
        const auto image = ztest::saveSnapshot (*page, "instrument_atem_page", 1456, 760);
        EXPECT_EQ (image.getHeight(), 760);
    }
} // namespace
