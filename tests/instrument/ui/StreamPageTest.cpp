/*
 * Tests the restream page against a fake link that plays the relay, the switcher and the server
 * program. A test fills the fake, builds the page, works its controls and then checks the page's
 * texts or the calls the fake logged. What a row shows from the start must be in the fake before
 * build(); later changes are read by tick(). One test creates the page through createPage instead,
 * so it runs on the processor's own relay and writes settings below the temporary home folder.
 */
#include "instrument/ui/StreamPage.h"
#include "tests/instrument/ui/FakeLiveLink.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Snapshot.h"

namespace
{
    struct StreamPageTest : ztest::UiTest
    {
        // Shared with the page, so a test can still change the fake and read its log once the page
        // is built, or gone.
        std::shared_ptr<ztest::FakeLiveLink> fake = std::make_shared<ztest::FakeLiveLink>();
        std::unique_ptr<zui::StreamPage> page;

        // A second call replaces the page: the new one is constructed before the old one is
        // destroyed, so for a moment both exist over the same fake.
        void build()
        {
            page = std::make_unique<zui::StreamPage> (*proc, fake);
            page->setBounds (0, 0, 1456, 820);
        }

        void TearDown() override { page.reset(); }

        // Calls the mouse handlers directly, without a window or hit testing. Tests set enabled,
        // isLive or isStreaming themselves afterwards to play the answer to a press.
        void press (zui::HoldButton& b)
        {
            b.mouseDown (event (b, {3, 3}));
            b.mouseUp (event (b, {3, 3}));
        }

        // Every tooltip and label text of the page and its modules.
        juce::StringArray shownTexts()
        {
            juce::StringArray out;
            // A std::function captured by reference, because it calls itself for the children. One
            // component can be both a tooltip client and a label, so the two casts are not
            // alternatives.
            std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
            {
                if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (&c))
                    out.add (t->getTooltip());
                if (auto* l = dynamic_cast<juce::Label*> (&c))
                    out.add (l->getText());
                for (auto* child : c.getChildren())
                    walk (*child);
            };
            walk (*page);
            return out;
        }
    };

    // The heights fit six rows with a gap of 10 below each and 220 pixels left over: 700 gives
    // (700 - 220) / 6 - 10 = 70, and 400 gives 20. At 1000 this would be 120, but a row stops at
    // 90; at 100 it would be negative, but a row keeps 1 pixel.
    TEST_F (StreamPageTest, PlatformRowsAreNinetyPixelsAt820AndSeventyAt700)
    {
        struct Case
        {
            int height, row;
        };
        for (const auto& c : {Case {820, 90}, Case {700, 70}, Case {1000, 90}, Case {400, 20}, Case {100, 1}})
            EXPECT_EQ (zui::StreamPage::rowHeight (c.height), c.row) << c.height;

        build();
        for (int h : {820, 700})
        {
            page->setBounds (0, 0, 1456, h);
            const int row = zui::StreamPage::rowHeight (h);
            for (int i = 0; i < 6; ++i)
            {
                EXPECT_EQ (page->modules[(size_t) i]->getHeight(), row) << h << " " << i;
                EXPECT_EQ (page->modules[(size_t) i]->getY(), i * (row + 10)) << h << " " << i;
            }
            // The seventh module takes the rest down to the bottom edge: 600 to 820 in the tall
            // page, 480 to 700 in the low one.
            EXPECT_EQ (page->modules[6]->getY(), 6 * (row + 10));
            EXPECT_EQ (page->modules[6]->getBottom(), h);
        }
    }

    TEST_F (StreamPageTest, HintsFollowThePlatformsDefaultAddress)
    {
        fake->slots[2].platform = 2;
        build();
        EXPECT_EQ (page->rows[0].url->getTextToShowWhenEmpty(), "rtmp://127.0.0.1/youtube   (empty = default)");
        EXPECT_EQ (page->rows[2].url->getTextToShowWhenEmpty(), "paste the server URL from the platform here");
        EXPECT_EQ (page->rows[0].platform->getNumItems(), 3);

        // The synchronous notification runs the change handler inside this call, so hint and slot
        // can be checked at once without pumping messages.
        page->rows[0].platform->setSelectedItemIndex (2, juce::sendNotificationSync);
        EXPECT_EQ (page->rows[0].url->getTextToShowWhenEmpty(), "paste the server URL from the platform here");
        EXPECT_EQ (fake->slots[0].platform, 2);
        page->rows[0].platform->setSelectedItemIndex (1, juce::sendNotificationSync);
        EXPECT_EQ (page->rows[0].url->getTextToShowWhenEmpty(), "rtmp://127.0.0.1/twitch   (empty = default)");
        // The whole log is compared: two choices give two pairs of store and save, in that order,
        // and building the page has stored nothing.
        EXPECT_EQ (fake->calls, juce::StringArray ({"setSlot 0", "save", "setSlot 0", "save"}));
    }

    TEST_F (StreamPageTest, TheKeyStaysMaskedAndEachKeystrokeStoresAndSaves)
    {
        fake->slots[3] = {true, 1, "live_abc", ""};
        build();
        auto& key = *page->rows[3].key;
        EXPECT_EQ (key.getPasswordCharacter(), (juce::juce_wchar) 0x2022);
        EXPECT_EQ (key.getTextToShowWhenEmpty(), "stream key");
        EXPECT_TRUE (page->rows[3].on->getToggleState());
        EXPECT_EQ (page->rows[3].platform->getSelectedItemIndex(), 1);

        key.moveCaretToEnd();
        for (auto c : {"x", "y", "z"})
        {
            // Emptied per letter, so the comparison below covers one keystroke: exactly one store,
            // then one save.
            fake->calls.clear();
            key.insertTextAtCaret (c);
            // The editor's change notice can arrive through the message loop, so the test pumps
            // until both calls are logged instead of checking straight away.
            ASSERT_TRUE (ztest::pumpUntil ([&] { return fake->calls.size() >= 2; }));
            EXPECT_EQ (fake->calls, juce::StringArray ({"setSlot 3", "save"})) << c;
        }
        EXPECT_EQ (fake->slots[3].key, "live_abcxyz");
        EXPECT_TRUE (fake->slots[3].on);
        EXPECT_EQ (fake->slots[3].platform, 1);

        // Painted, the editor shows bullets only: its text layout holds no letter of the key.
        page->tick();
        // This list holds labels and tooltips, not the editor's content, so it catches a key that
        // leaks into one of those.
        for (const auto& text : shownTexts())
            EXPECT_FALSE (text.contains ("live_abc")) << text;

        // The ON toggle and the URL store the row the same way.
        fake->calls.clear();
        page->rows[3].on->setToggleState (false, juce::sendNotificationSync);
        page->rows[3].on->onClick();
        EXPECT_FALSE (fake->slots[3].on);
        EXPECT_EQ (fake->slots[3].key, "live_abcxyz");
    }

    TEST_F (StreamPageTest, ButtonTextsByStateAndWhatTheyPress)
    {
        struct Case
        {
            bool enabled, live;
            const char* text;
        };
        // The enabled flag decides first: live without enabled still reads RESTREAM ON.
        for (const auto& c : {Case {false, false, "RESTREAM ON"}, Case {false, true, "RESTREAM ON"},
                              Case {true, false, "RESTREAM OFF"}, Case {true, true, "LIVE - STOP RESTREAM"}})
            EXPECT_EQ (zui::StreamPage::restreamText (c.enabled, c.live), c.text);

        build();
        page->tick();
        EXPECT_EQ (page->restreamButton->label, "RESTREAM ON");
        EXPECT_FALSE (page->restreamButton->lit);
        EXPECT_EQ (page->installButton.getButtonText(), "INSTALL SERVER");
        press (*page->restreamButton);
        fake->enabled = true;
        page->tick();
        EXPECT_EQ (page->restreamButton->label, "RESTREAM OFF");
        EXPECT_TRUE (page->restreamButton->lit);
        fake->isLive = true;
        page->tick();
        EXPECT_EQ (page->restreamButton->label, "LIVE - STOP RESTREAM");
        press (*page->restreamButton);   // enabled: stops, whatever the text
        fake->isLive = false;
        // No tick() comes between, so the button still shows the live text. enabled is still true,
        // which makes this press a second stop in the log.
        press (*page->restreamButton);
        EXPECT_EQ (fake->calls, juce::StringArray ({"startRestream", "stopRestream", "stopRestream"}));

        // ATEM STREAM asks for the opposite of the switcher's streaming and lights from it.
        fake->calls.clear();
        press (*page->atemStreamButton);
        fake->isStreaming = true;
        page->tick();
        EXPECT_TRUE (page->atemStreamButton->lit);
        press (*page->atemStreamButton);
        EXPECT_EQ (fake->calls, juce::StringArray ({"setStreaming 1", "setStreaming 0"}));

        // INSTALL SERVER waits disabled for the outcome; SERVER OK once the program exists.
        page->installButton.onClick();
        EXPECT_FALSE (page->installButton.isEnabled());
        ASSERT_TRUE (fake->pendingInstall != nullptr);
        // The fake keeps the callback, so the test chooses when the outcome arrives. A failure has
        // to enable the button again, or nobody could retry.
        fake->pendingInstall (false, "Could not download the stream server (no internet?).");
        EXPECT_TRUE (page->installButton.isEnabled());
        // A path alone is not enough: while no file exists there the button still offers the
        // install. Creating the file, whatever it holds, turns it to SERVER OK.
        fake->ffmpeg = tempHome.documents().getChildFile ("ZavoVST/tools/ffmpeg/ffmpeg");
        page->tick();
        EXPECT_EQ (page->installButton.getButtonText(), "INSTALL SERVER");
        ASSERT_TRUE (fake->ffmpeg.getParentDirectory().createDirectory());
        ASSERT_TRUE (fake->ffmpeg.replaceWithText ("x"));
        page->tick();
        EXPECT_EQ (page->installButton.getButtonText(), "SERVER OK");

        // A page gone before the outcome is left alone.
        page->installButton.onClick();
        // Copied before the page goes, so the call below runs the callback after its page is
        // destroyed. The callback has to notice that and touch nothing of the page.
        auto pending = fake->pendingInstall;
        page.reset();
        pending (true, "Stream server installed.");

        // ATEM XML writes the file and shows it.
        build();
        fake->xmlFile = tempHome.documents().getChildFile ("ZavoVST/ZavoVST-Restream-ATEM.xml");
        ASSERT_TRUE (fake->xmlFile.replaceWithText ("<streaming/>"));
        juce::File shown;
        // Replacing this hook hands the file to the test, which can then compare it with the one
        // the fake reports.
        page->reveal = [&] (const juce::File& f) { shown = f; };
        page->xmlButton.onClick();
        EXPECT_EQ (shown, fake->xmlFile);
    }

    // The help's first step and INSTALL SERVER follow the program and the download: found, the
    // page says where and offers no install step; not found, it names the system's package and
    // offers INSTALL SERVER only where a download is configured.
    TEST_F (StreamPageTest, ServerStepFollowsTheProgramAndTheDownload)
    {
        const auto exe = tempHome.home().getChildFile ("bin/ffmpeg");
        struct Case
        {
            const char* what;
            bool found, installable;
            juce::String step;
            const char* button;
            bool enabled;
        };
        // A found program settles both step and button. The button is enabled in one case only:
        // nothing found and a download configured.
        const Case cases[] = {
            { "not found, nothing configured", false, false,
              "1. Install the stream server: the system's ffmpeg package (sudo apt install ffmpeg). This page finds it by itself.",
              "INSTALL SERVER", false },
            { "not found, a download configured", false, true,
              "1. Click INSTALL SERVER once (downloads ffmpeg, about 100 MB).", "INSTALL SERVER", true },
            { "found", true, false, "1. The stream server (ffmpeg) is ready: " + exe.getFullPathName(), "SERVER OK", false },
        };
        for (const auto& c : cases)
        {
            // Each round sets the disk state anew and builds a fresh page, so no case depends on
            // the one before it.
            exe.deleteFile();
            if (c.found)
            {
                ASSERT_TRUE (exe.getParentDirectory().createDirectory());
                ASSERT_TRUE (exe.replaceWithText ("x"));
            }
            fake->ffmpeg = exe;
            fake->installable = c.installable;
            build();
            page->tick();
            const auto help = page->helpLabel->getText();
            EXPECT_EQ (help.upToFirstOccurrenceOf ("\n", false, false), c.step) << c.what;
            // The expected help is built from the same step, so the remaining steps need not be
            // spelled out here.
            EXPECT_EQ (help, zui::StreamPage::helpText (c.step)) << c.what;
            EXPECT_EQ (page->installButton.getButtonText(), c.button) << c.what;
            EXPECT_EQ (page->installButton.isEnabled(), c.enabled) << c.what;
        }

        // The program appearing while the page is open (the package installed meanwhile).
        exe.deleteFile();
        fake->installable = false;
        build();
        page->tick();
        ASSERT_TRUE (exe.replaceWithText ("x"));
        // The page has to look again on this tick(); a result remembered from the first one would
        // keep INSTALL SERVER.
        page->tick();
        EXPECT_TRUE (page->helpLabel->getText().startsWith ("1. The stream server (ffmpeg) is ready: "));
        EXPECT_EQ (page->installButton.getButtonText(), "SERVER OK");
    }

    TEST_F (StreamPageTest, InfoLineAndStatus)
    {
        fake->relayStatus = "Waiting for ATEM on rtmp://127.0.0.1:1935/live (key ****)";
        build();
        page->tick();
        EXPECT_EQ (page->targetLabel->getText(), "ATEM streams to:  rtmp://127.0.0.1:1935/live     key:  pelu");
        EXPECT_EQ (page->statusLabel->getText(), fake->relayStatus);
        // Changed after the first tick() to show that the key is read anew.
        fake->key = "abcd";
        page->tick();
        EXPECT_TRUE (page->targetLabel->getText().endsWith ("     key:  abcd"));
    }

    // The page over the processor's own relay.
    TEST_F (StreamPageTest, TheRealLinkStoresSlotsAndMasksKeysInTheStatus)
    {
        auto made = zui::createPage (8, *proc);
        auto* real = dynamic_cast<zui::StreamPage*> (made.get());
        ASSERT_NE (real, nullptr);
        real->setBounds (0, 0, 1456, 820);
        real->tick();
        EXPECT_EQ (real->restreamButton->label, "RESTREAM ON");
        EXPECT_EQ (real->statusLabel->getText(), "Off");
        // The address is taken from the relay, so the test holds for whatever host it reports; the
        // next check fixes port and path.
        EXPECT_EQ (real->targetLabel->getText(),
                   "ATEM streams to:  " + proc->restreamer.ingestUrl() + "     key:  pelu");
        EXPECT_TRUE (real->targetLabel->getText().contains (":1935/live"));
        EXPECT_EQ (real->rows[0].platform->getNumItems(), 17);
        // Whether ffmpeg is present depends on the machine, so the expected text is worked out
        // from the file the relay itself names.
        EXPECT_EQ (real->installButton.getButtonText(),
                   proc->restreamer.ffmpegExe().existsAsFile() ? "SERVER OK" : "INSTALL SERVER");

        // The true makes the editor report the change as typing would, which is what leads to the
        // slot being stored.
        real->rows[1].key->setText ("sk-secret-42", true);
        ASSERT_TRUE (ztest::pumpUntil ([&]
                                       {
                                           // The slots are read under the relay's lock. It is
                                           // taken and released within each attempt, so it is not
                                           // held while messages are pumped.
                                           const juce::ScopedLock sl (proc->restreamer.lock);
                                           return proc->restreamer.slots[1].key == "sk-secret-42";
                                       }));
        // The settings file keeps no key in the clear.
        const auto file = tempHome.documents().getChildFile ("ZavoVST/restream.xml");
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_FALSE (file.loadFileAsString().contains ("sk-secret-42"));

        // Puts the stored key into a status on purpose: the label must show **** in its place.
        proc->restreamer.setStatus ("Relay error for sk-secret-42");
        real->tick();
        EXPECT_FALSE (real->statusLabel->getText().contains ("sk-secret-42"));
        EXPECT_TRUE (real->statusLabel->getText().contains ("****"));
    }

    TEST_F (StreamPageTest, SnapshotStreamPageConnectedWithTwoPlatforms)
    {
        // The relay's own lists replace the fake's short ones, so the platform indexes below count
        // in the full list. Both are set before build(), which fills the rows.
        fake->platforms = zlive::RestreamRelay::platformNames();
        fake->defaults = zlive::RestreamRelay::standardUrls();
        fake->slots[0] = {true, 1, "abcd-efgh-ijkl", ""};
        fake->slots[1] = {true, 3, "live_123456", ""};
        fake->isStreaming = true;
        fake->enabled = true;
        fake->isLive = true;
        fake->relayStatus = "LIVE  ->  2 platform(s)";
        fake->ffmpeg = tempHome.documents().getChildFile ("ffmpeg");
        ASSERT_TRUE (fake->ffmpeg.replaceWithText ("x"));
        build();
        page->tick();
        const auto image = ztest::saveSnapshot (*page, "instrument_stream_page", 1456, 820);
        EXPECT_EQ (image.getWidth(), 1456);
    }
} // namespace
