/*
 * Checks the editor's menus, top bar, log report and manual with its outside effects replaced by
 * recorders. make() builds a ZavoContent over the fixture's processor, stops its timer and swaps
 * its clock, mouse, menu, chooser, message and opening hooks for lambdas that write to the
 * fixture's lists. A test then builds a menu and flattens it with walk(), calls the matching
 * chosen handler, or clicks a button and runs the message loop, and reads the lists, the processor
 * and the saved settings. Time passes for the content when a test changes nowMs and calls
 * timerCallback() itself. The lambdas capture the fixture, so a content must not outlive its test.
 */
#include "instrument/services/EventLog.h"
#include "instrument/services/Gift.h"
#include "instrument/services/MidiLearn.h"
#include "instrument/services/SoundLogLine.h"
#include "instrument/ui/Content.h"
#include "tests/instrument/ui/FakeLiveLink.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Snapshot.h"

#include <thread>

namespace
{
    using ztest::UiTest;

    // Plain copies of the fields the tests look at, so a result stays usable after the PopupMenu
    // it came from is gone.
    struct MenuItem
    {
        int id;
        juce::String text;
        bool enabled, ticked, header, submenu;
    };

    // Every item of a menu and its submenus, in order.
    std::vector<MenuItem> walk (const juce::PopupMenu& menu)
    {
        std::vector<MenuItem> out;
        // The true makes the iterator enter submenus: a submenu's own line comes first, then its
        // items, then the rest. Separators are left out, so an index counts headers, items and
        // submenu lines.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& i = it.getItem();
            if (! i.isSeparator)
                out.push_back ({i.itemID, i.text, i.isEnabled, i.isTicked, i.isSectionHeader, i.subMenu != nullptr});
        }
        return out;
    }

    // Passes over headers and submenu lines, so a match is something a user can choose. The result
    // points into the given vector and is null for an unknown id; the gift test uses that null to
    // show that an item is absent.
    const MenuItem* item (const std::vector<MenuItem>& items, int id)
    {
        for (const auto& i : items)
            if (i.id == id && ! i.header && ! i.submenu)
                return &i;
        return nullptr;
    }

    // Unlike item(), this also finds headers and submenu lines, which is how the submenus are
    // looked up. With a temporary vector the pointer may be used just within the same statement.
    const MenuItem* named (const std::vector<MenuItem>& items, const juce::String& text)
    {
        for (const auto& i : items)
            if (i.text == text)
                return &i;
        return nullptr;
    }

    // Writes a stereo 44.1 kHz WAV of the given length; silent or a quiet sine.
    juce::File writeWav (const juce::File& file, double seconds, bool silent)
    {
        // A JUCE file stream writes on from the end of an existing file, so an old one has to go
        // first.
        file.deleteFile();
        const int frames = (int) (seconds * 44100.0);
        juce::AudioBuffer<float> buffer (2, frames);
        // The right channel runs at twice the frequency of the left (about 421 and 211 Hz), so the
        // two sides differ.
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, silent ? 0.0f : 0.3f * std::sin (0.03f * (float) i * (float) (ch + 1)));
        juce::WavAudioFormat wav;
        // The writer owns the stream once it is created. Its destruction at the end of this
        // function completes the file, so callers receive one that is ready to be read.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    // A content whose menus, choosers, warnings, desktop and switcher are recorders.
    class ContentMenusTest : public UiTest
    {
    protected:
        // A global, set here so that no test inherits the value an earlier one left behind.
        ContentMenusTest() { zui::dawTheme = -1; }
        // A gift is handed over as a pointer to a test's local object. Clearing it here covers a
        // test that an ASSERT ended before its own reset.
        ~ContentMenusTest() override { zui::setGiftForTesting (nullptr); }

        // A menu as it would have been shown. Calling done plays the user's choice, at once or
        // much later; target belongs to the content and dangles once that is destroyed.
        struct Shown
        {
            juce::PopupMenu menu;
            juce::Component* target;
            std::function<void (int)> done;
        };

        std::unique_ptr<ZavoContent> make()
        {
            auto c = std::make_unique<ZavoContent> (*proc);
            // A running timer would repaint and recolour buttons whenever the message loop is
            // pumped. Here the tests call timerCallback() themselves.
            c->stopTimer();
            c->clock = [this] { return nowMs; };
            // A fixed position, and no drag in the next line, keep the real mouse of the machine
            // out of the tests.
            c->mousePosition = [] { return juce::Point<int>(); };
            c->mouseDragging = [] { return false; };
            c->showMenu = [this] (juce::PopupMenu m, juce::Component& t, std::function<void (int)> d)
            { shown.push_back ({m, &t, std::move (d)}); };
            // Keeps the callback of the latest chooser in chosen. A test may call it several times
            // to play several answers to one chooser.
            c->launchChooser = [this] (const juce::String& title, const juce::String& folder,
                                       const juce::String& patterns, std::function<void (const juce::File&)> done)
            {
                choosers.add (title + " | " + patterns);
                chooserFolder = folder;
                chosen = std::move (done);
            };
            // The suffix appears when the message is not a warning, so a comparison of the text
            // checks the kind as well.
            c->showMessage = [this] (const juce::String& title, const juce::String& message, bool warning)
            { warnings.add (title + ": " + message + (warning ? "" : " (not a warning)")); };
            c->openUrl = [this] (const juce::String& url) { opened.add (url); };
            // Answers true, as a shell that opened the target would.
            c->openInShell = [this] (const juce::String& target)
            {
                opened.add (target);
                return true;
            };
            // Replaces the link the content was built with, so switcher commands end up in the
            // fake's call list.
            c->link = fake;
            return c;
        }

        juce::File folder() const { return tempHome.documents().getChildFile ("ZavoVST"); }

        double nowMs = 1000.0;
        std::shared_ptr<ztest::FakeLiveLink> fake = std::make_shared<ztest::FakeLiveLink>();
        std::vector<Shown> shown;
        juce::StringArray choosers, warnings, opened;
        juce::String chooserFolder;
        std::function<void (const juce::File&)> chosen;
    };

    //==============================================================================
    TEST_F (ContentMenusTest, MainMenuTicksTheThemeAndEachItemDoesItsWork)
    {
        auto c = make();
        const int theme[] = {101, 102, 100, 103}; // menu order, theme = id - 100
        for (int t = 0; t < 4; ++t)
        {
            // Sets the scheme directly rather than through the menu, so the tick is shown to
            // follow the theme itself. Of the four items exactly one may be ticked in each round.
            useTheme (t);
            const auto items = walk (c->mainMenu());
            ASSERT_GE (items.size(), 3u);
            EXPECT_TRUE (items[0].header);
            EXPECT_EQ (items[0].text, "ZavoVST 2.9.0");
            EXPECT_TRUE (items[1].submenu);
            EXPECT_EQ (items[1].text, "Colour scheme");
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ (item (items, theme[k])->ticked, theme[k] - 100 == t) << t << " " << theme[k];
        }
        const auto items = walk (c->mainMenu());
        juce::StringArray order;
        for (const auto& i : items)
            if (! i.header && ! i.submenu)
                order.add (juce::String (i.id));
        // The ids do not run in order, as 13 stands before 12, so this line pins the order a user
        // sees. The four schemes come first because their submenu is the first entry.
        EXPECT_EQ (order.joinIntoString (" "), "101 102 100 103 7 8 9 10 11 13 12 3 4 5 6");
        EXPECT_EQ (item (items, 101)->text, "Orange  (default)");
        EXPECT_EQ (item (items, 102)->text, "Delta17  (all see-through, white + green)");
        EXPECT_EQ (item (items, 8)->text, "Recorder settings (multiband + limiter)...");
        EXPECT_EQ (item (items, 3)->text, "Compile for... (personal gift edition)");
        EXPECT_EQ (item (items, 6)->text, "Open ZavoVST folder");

        // Delta17 lowers see-through panels above 0.3 to 0.18, keeps lower ones; each choice is
        // saved and rebuilds the editor.
        int rebuilds = 0;
        c->onRebuild = [&rebuilds] { ++rebuilds; };
        // Id chosen, panel alpha before and alpha after. Only 102 changes it: 0.35 drops to 0.18,
        // while 0.18 and 0.1 stay; the other schemes keep even 0.9.
        const std::tuple<int, float, float> themes[] = {
            {102, 0.35f, 0.18f}, {102, 0.18f, 0.18f}, {102, 0.1f, 0.1f}, {101, 0.35f, 0.35f}, {100, 0.9f, 0.9f}, {103, 0.5f, 0.5f}};
        for (const auto& [id, before, after] : themes)
        {
            zui::panelAlpha = before;
            const int expected = rebuilds + 1;
            c->mainMenuChosen (id);
            EXPECT_EQ (zui::theme, id - 100);
            EXPECT_FLOAT_EQ (zui::panelAlpha, after) << id << " " << before;
            const auto saved = zui::settings::read();
            ASSERT_NE (saved, nullptr);
            EXPECT_EQ (saved->getIntAttribute ("theme"), id - 100);
            // The rebuild comes through the message loop, not within mainMenuChosen(), so the
            // count is waited for.
            ASSERT_TRUE (ztest::pumpUntil ([&] { return rebuilds == expected; }));
        }
        // JUCE reports 0 for a menu that was closed without a choice.
        c->mainMenuChosen (0);
        // A condition that is never true simply runs the loop for 50 ms, which gives an unwanted
        // rebuild the time to show up. The count must still be the six of the table.
        ztest::pumpUntil ([] { return false; }, 50);
        EXPECT_EQ (rebuilds, 6);

        // The submenu items open their menus at MENU; 8 shows the recorder page.
        c->mainMenuChosen (7);
        c->mainMenuChosen (10);
        c->mainMenuChosen (11);
        ASSERT_EQ (shown.size(), 3u);
        // The menus were recorded in the order of the calls: 7 the background, 10 the quality, 11
        // the reference.
        EXPECT_NE (named (walk (shown[0].menu), "Panel transparency"), nullptr);
        EXPECT_NE (named (walk (shown[1].menu), "Normal (2x oversampling)"), nullptr);
        EXPECT_NE (named (walk (shown[2].menu), "Load reference track..."), nullptr);
        EXPECT_EQ (shown[0].target, &c->menuButton);
        EXPECT_EQ (shown[2].target, &c->refButton);
        c->mainMenuChosen (8);
        EXPECT_EQ (c->currentPage(), 6);

        // Folder, manual at the top and at the changes, logs.
        c->mainMenuChosen (6);
        // Ids 4 and 5 open the same manual, the second at an anchor; 9 writes the report before it
        // opens it, as the check on the file shows.
        c->mainMenuChosen (4);
        c->mainMenuChosen (5);
        c->mainMenuChosen (9);
        ASSERT_EQ (opened.size(), 4);
        EXPECT_EQ (opened[0], folder().getFullPathName());
        const auto manual = juce::URL (folder().getChildFile ("Handleiding.html")).toString (false);
        EXPECT_EQ (opened[1], manual);
        EXPECT_EQ (opened[2], manual + "#wijzigingen");
        EXPECT_EQ (opened[3], folder().getChildFile ("ZavoVST-logs.txt").getFullPathName());
        EXPECT_TRUE (folder().getChildFile ("ZavoVST-logs.txt").existsAsFile());

        // A menu closed after its content is gone does nothing.
        c->showMainMenu();
        // A copy of the callback, which is then called after the content has been destroyed. It
        // has to notice that and leave the theme at 3, where the last row of the table put it.
        auto done = shown.back().done;
        c.reset();
        done (100);
        EXPECT_EQ (zui::theme, 3);
    }

    TEST_F (ContentMenusTest, BackgroundMenuFollowsThePhotoAndTheGift)
    {
        const auto c = make();
        const auto photo = tempHome.home().getChildFile ("photo.png");
        {
            // The inner block closes the stream at its end, so the photo is complete on disk
            // before it is loaded as a background.
            juce::Image image (juce::Image::RGB, 40, 30, true);
            juce::Graphics (image).fillAll (juce::Colours::red);
            juce::PNGImageFormat png;
            juce::FileOutputStream out (photo);
            png.writeImageToStream (image, out);
        }

        struct State
        {
            const char* name;
            std::function<void()> set;
            bool choose, byDefault, none, brightness;
        };
        // The gift is passed on by pointer and stays in use until setGiftForTesting (nullptr)
        // below, so it has to live as long as this test uses it.
        zavo::GiftInfo gift;
        gift.isGift = true;
        gift.background = juce::Image (juce::Image::RGB, 8, 8, true);
        // Applied in this order to one content, each state following on from the last. The flags
        // are the expected enabling of items 1, 2, 3 and of the brightness group: the default
        // can't be chosen again while it is shown, and without a photo there is nothing to remove
        // or dim.
        const State states[] = {
            {"default photo", [&] { c->setDefaultBackground(); }, true, false, true, true},
            {"own photo", [&] { c->setBackground (photo); }, true, true, true, true},
            {"no photo", [&] { c->backgroundMenuChosen (3); }, true, true, false, false},
            {"gift photo", [&] { zui::setGiftForTesting (&gift); c->loadSettings(); }, false, false, false, true},
        };
        for (const auto& s : states)
        {
            s.set();
            const auto items = walk (c->backgroundMenu());
            EXPECT_EQ (item (items, 1)->enabled, s.choose) << s.name;
            EXPECT_EQ (item (items, 2)->enabled, s.byDefault) << s.name;
            EXPECT_EQ (item (items, 3)->enabled, s.none) << s.name;
            // The gift line is present exactly when choosing a photo is not allowed, and it is
            // there to be read, not chosen.
            EXPECT_EQ (item (items, 99) != nullptr, ! s.choose) << s.name;
            if (auto* gifted = item (items, 99))
            {
                EXPECT_FALSE (gifted->enabled);
                EXPECT_EQ (gifted->text, "Photo is part of this gift edition");
            }
            EXPECT_TRUE (named (items, "Panel transparency")->enabled) << s.name;
            EXPECT_EQ (named (items, "Photo brightness")->enabled, s.brightness) << s.name;
            for (int id = 20; id <= 24; ++id)
                EXPECT_EQ (item (items, id)->enabled, s.brightness) << s.name << " " << id;
            for (int id = 10; id <= 15; ++id)
                EXPECT_TRUE (item (items, id)->enabled) << s.name << " " << id;
        }

        // In the gift the photo items do nothing, transparency still works.
        c->backgroundMenuChosen (3);
        EXPECT_TRUE (c->bgImage.isValid());
        // Ids 10 to 15 pick from this list in order, so 12 sets 0.72. Each choice takes effect,
        // moves the tick and is saved at once.
        const float alphas[] = {0.95f, 0.85f, 0.72f, 0.55f, 0.35f, 0.18f};
        for (int i = 0; i < 6; ++i)
        {
            c->backgroundMenuChosen (10 + i);
            EXPECT_FLOAT_EQ (zui::panelAlpha, alphas[i]);
            const auto items = walk (c->backgroundMenu());
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ (item (items, 10 + k)->ticked, k == i) << i << " " << k;
            EXPECT_FLOAT_EQ ((float) zui::settings::read()->getDoubleAttribute ("panelAlpha"), alphas[i]);
        }
        // Ends the gift before the photo items are tried again, as they do nothing while it is
        // active.
        zui::setGiftForTesting (nullptr);

        // Ids 20 to 24 pick from this list, so 22 gives a dim of 0.3.
        const float dims[] = {0.0f, 0.15f, 0.3f, 0.5f, 0.7f};
        c->backgroundMenuChosen (2);
        EXPECT_TRUE (c->bgIsDefault);
        for (int i = 0; i < 5; ++i)
        {
            c->backgroundMenuChosen (20 + i);
            EXPECT_FLOAT_EQ (c->bgDim, dims[i]);
            const auto items = walk (c->backgroundMenu());
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ (item (items, 20 + k)->ticked, k == i);
        }

        // The photo chooser: cancelled or missing changes nothing, a chosen photo is shown and saved.
        c->backgroundMenuChosen (1);
        ASSERT_EQ (choosers.size(), 1);
        EXPECT_EQ (choosers[0], "Choose a background photo | *.jpg;*.jpeg;*.png;*.gif");
        EXPECT_EQ (chooserFolder, juce::File::getSpecialLocation (juce::File::userPicturesDirectory).getFullPathName());
        // An empty File is what a cancelled chooser hands back. Like the missing file after it, it
        // must leave the default photo in place.
        chosen (juce::File());
        chosen (tempHome.home().getChildFile ("missing.png"));
        EXPECT_TRUE (c->bgIsDefault);
        chosen (photo);
        EXPECT_FALSE (c->bgIsDefault);
        EXPECT_EQ (c->bgFile, photo);
        EXPECT_EQ (zui::settings::read()->getStringAttribute ("bgPath"), photo.getFullPathName());
        c->backgroundMenuChosen (3);
        EXPECT_FALSE (c->bgImage.isValid());
        EXPECT_EQ (zui::settings::read()->getStringAttribute ("bgPath"), "");
    }

    TEST_F (ContentMenusTest, ReferenceMenuChooserAndTheREFButton)
    {
        const auto c = make();
        // Half a second is under the limit of 1 second. The other two tracks are long enough, so
        // the silent one is refused for its silence alone.
        const auto shortWav = writeWav (tempHome.home().getChildFile ("short.wav"), 0.5, false);
        const auto silentWav = writeWav (tempHome.home().getChildFile ("silent.wav"), 2.0, true);
        const auto goodWav = writeWav (tempHome.home().getChildFile ("Good Track.wav"), 2.0, false);
        const auto text = tempHome.home().getChildFile ("notes.txt");
        text.replaceWithText ("not audio");

        auto items = walk (c->referenceMenu());
        EXPECT_EQ (items[0].text, "Reference track");
        EXPECT_TRUE (item (items, 1)->enabled);
        // Listening and removing need a loaded track, so both are off at first.
        EXPECT_FALSE (item (items, 2)->enabled);
        EXPECT_FALSE (item (items, 3)->enabled);

        // REF without a reference opens the chooser.
        c->refButton.triggerClick();
        // triggerClick() delivers the click through the message loop, so the chooser appears after
        // a wait.
        ASSERT_TRUE (ztest::pumpUntil ([&] { return choosers.size() == 1; }));
        EXPECT_EQ (choosers[0], "Choose a reference track | *.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
        EXPECT_EQ (chooserFolder, juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName());
        // One chooser, answered four times. The first three files each give their own warning; the
        // one that does not exist gives none, which is why three lines are expected.
        chosen (shortWav);
        chosen (silentWav);
        chosen (text);
        chosen (tempHome.home().getChildFile ("gone.wav"));
        EXPECT_EQ (warnings.joinIntoString ("\n"), "Reference track: The track is shorter than 1 second.\n"
                                                   "Reference track: The track is silent.\n"
                                                   "Reference track: This file type can not be read (use WAV, AIFF, FLAC, OGG or MP3).");
        EXPECT_FALSE (proc->refLoaded.load());

        c->referenceMenuChosen (1);
        ASSERT_EQ (choosers.size(), 2);
        chosen (goodWav);
        EXPECT_TRUE (proc->refLoaded.load());
        // Loading a track also switches listening on.
        EXPECT_TRUE (proc->refOn.load());
        EXPECT_EQ (proc->refSpectrum.size(), 160u);
        // A walked menu is a copy of one moment, so it is built again after each change.
        items = walk (c->referenceMenu());
        EXPECT_EQ (items[0].text, "Reference: " + proc->refName);
        EXPECT_TRUE (proc->refName.contains ("Good Track"));
        EXPECT_TRUE (item (items, 2)->enabled);
        EXPECT_TRUE (item (items, 2)->ticked);
        EXPECT_TRUE (item (items, 3)->enabled);

        // REF in its three states, and its click toggles listening once a track is loaded.
        const auto colour = [&] { return c->refButton.findColour (juce::TextButton::textColourOffId); };
        // The button takes its colour in the timer callback, so a test has to tick before reading
        // it.
        c->timerCallback();
        EXPECT_EQ (colour(), zui::Colours::live);
        EXPECT_EQ (c->refButton.findColour (juce::TextButton::buttonColourId), zui::Colours::live.withAlpha (0.3f));
        c->refButton.triggerClick();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return ! proc->refOn.load(); }));
        // Moves the clock on by about one frame at 30 per second before the next tick.
        nowMs += 33.0;
        c->timerCallback();
        EXPECT_EQ (colour(), zui::Colours::text);
        EXPECT_FALSE (walk (c->referenceMenu())[2].ticked);
        c->referenceMenuChosen (2);
        EXPECT_TRUE (proc->refOn.load());
        c->referenceMenuChosen (3);
        EXPECT_FALSE (proc->refLoaded.load());
        nowMs += 33.0;
        c->timerCallback();
        EXPECT_EQ (colour(), zui::Colours::dimText);
        // Still the two choosers from before: with a track loaded, the REF click switched
        // listening and opened nothing.
        EXPECT_EQ (choosers.size(), 2);
    }

    TEST_F (ContentMenusTest, ReferenceAnalysisLeavesThePlaybackLockFree)
    {
        const auto c = make();
        // Forty seconds make the analysis long enough to tell apart from a brief hold of the lock.
        const auto longWav = writeWav (tempHome.home().getChildFile ("long.wav"), 40.0, false);

        // The audio side's view: how long the reference lock stays taken while a track is loaded.
        std::atomic<bool> stop { false };
        std::atomic<double> longestHeldMs { 0.0 };
        // Plays the audio thread: it never waits for the lock, it just tries it over and over.
        // While tries fail, heldSince keeps the time of the first failure, and the next success
        // closes the span. Failures at 10.0 and 10.4 ms with a success at 10.7 ms count as 0.7 ms.
        std::thread audio (
            [&]
            {
                double heldSince = -1.0;
                while (! stop.load())
                {
                    const double now = juce::Time::getMillisecondCounterHiRes();
                    if (proc->refLock.tryEnter())
                    {
                        proc->refLock.exit();
                        // Reading and then storing in two steps works because this thread is the
                        // sole writer.
                        if (heldSince >= 0.0)
                            longestHeldMs = std::max (longestHeldMs.load(), now - heldSince);
                        heldSince = -1.0;
                    }
                    else if (heldSince < 0.0)
                        heldSince = now;
                }
            });
        c->referenceChosen (longWav);
        // The thread is stopped and joined before the ASSERT below, because leaving the test with
        // a joinable std::thread would terminate the program.
        stop = true;
        audio.join();
        ASSERT_TRUE (proc->refLoaded.load());

        // Times the same analysis again on this machine, so the limit grows and shrinks with its
        // speed: an analysis of 80 ms allows a hold of under 40 ms. Holding the lock during the
        // whole analysis would fail.
        const double start = juce::Time::getMillisecondCounterHiRes();
        const auto spectrum = zui::Visualizer::averageSpectrum (proc->refBuffer, proc->refSampleRate);
        const double analysisMs = juce::Time::getMillisecondCounterHiRes() - start;
        // Exact equality is meant: the same function over the same buffer has to give the stored
        // result.
        EXPECT_EQ (spectrum, proc->refSpectrum);
        EXPECT_LT (longestHeldMs.load(), analysisMs / 2.0) << "analysis " << analysisMs << " ms";
    }

    TEST_F (ContentMenusTest, LearnMenuFollowsTheBindingAndQualityMenuTheParameter)
    {
        auto c = make();
        auto* param = proc->apvts.getParameter ("f_cutoff");
        ASSERT_NE (param, nullptr);
        const auto name = param->getName (40);

        auto items = walk (c->learnMenu ("f_cutoff"));
        EXPECT_TRUE (items[0].header);
        EXPECT_EQ (items[0].text, name);
        EXPECT_EQ (item (items, 1)->text, "MIDI Learn");
        // Forgetting one control needs a binding, whereas Forget all MIDI can be chosen without
        // one.
        EXPECT_FALSE (item (items, 2)->enabled);
        EXPECT_TRUE (item (items, 3)->enabled);
        EXPECT_EQ (item (items, 3)->text, "Forget all MIDI");
        // An unknown id gives an empty menu, and showLearnMenu() then shows nothing at all.
        EXPECT_EQ (c->learnMenu ("no_such_param").getNumItems(), 0);
        c->showLearnMenu (&c->menuButton, "no_such_param");
        EXPECT_TRUE (shown.empty());

        c->learnMenuChosen ("f_cutoff", 1);
        EXPECT_EQ (c->learnCaption, name);
        // The target holds a parameter index once learning is armed; a negative value would mean
        // nothing is waiting.
        EXPECT_GE (proc->learnTarget.load(), 0);
        // Stands in for a controller message arriving at the processor: it binds controller 21 to
        // the armed parameter.
        zavo::MidiLearn::bindController (proc->learnMap, proc->learnTarget, proc->learnChanged, 21,
                                         proc->getParameters().size());
        EXPECT_EQ (proc->ccForParam ("f_cutoff"), 21);
        items = walk (c->learnMenu ("f_cutoff"));
        EXPECT_EQ (items[0].text, name + "  (CC 21)");
        EXPECT_TRUE (item (items, 2)->enabled);
        // Closing the menu without a choice keeps the binding; 2 then removes it.
        c->learnMenuChosen ("f_cutoff", 0);
        EXPECT_EQ (proc->ccForParam ("f_cutoff"), 21);
        c->learnMenuChosen ("f_cutoff", 2);
        EXPECT_EQ (proc->ccForParam ("f_cutoff"), -1);

        // Each parameter is armed and bound before the next is armed, since there is one target at
        // a time. With 22 and 23 bound, choice 3 in the menu of one parameter clears both.
        c->learnMenuChosen ("f_cutoff", 1);
        zavo::MidiLearn::bindController (proc->learnMap, proc->learnTarget, proc->learnChanged, 22,
                                         proc->getParameters().size());
        c->learnMenuChosen ("f_reso", 1);
        zavo::MidiLearn::bindController (proc->learnMap, proc->learnTarget, proc->learnChanged, 23,
                                         proc->getParameters().size());
        EXPECT_EQ (proc->ccForParam ("f_reso"), 23);
        c->learnMenuChosen ("f_cutoff", 3);
        EXPECT_EQ (proc->ccForParam ("f_cutoff"), -1);
        EXPECT_EQ (proc->ccForParam ("f_reso"), -1);

        // Sound quality, both ways; the shown menu acts on the parameter even without the editor.
        for (const int id : {2, 1})
        {
            c->qualityMenuChosen (id);
            // High is chosen first and normal last, so the choice of 2 made after the content is
            // gone is a real change.
            items = walk (c->qualityMenu());
            EXPECT_EQ (item (items, 1)->ticked, id == 1);
            EXPECT_EQ (item (items, 2)->ticked, id == 2);
        }
        EXPECT_EQ (item (items, 2)->text, "High (4x oversampling, cleaner highs, more CPU)");
        c->showQualityMenu();
        // Unlike the main menu, this callback still does its work without the content, as it
        // changes a parameter of the processor.
        auto done = shown.back().done;
        c.reset();
        done (2);
        EXPECT_GT (proc->apvts.getParameter ("os_quality")->getValue(), 0.5f);
    }

    TEST_F (ContentMenusTest, RightClicksWalkUpToTheControlAndOtherPressesBeginUndoSteps)
    {
        const auto c = make();
        c->setPage (0);
        // Gives the component a native window, so the presses below pass through JUCE's own hit
        // testing and mouse listeners.
        c->addToDesktop (0);
        c->setVisible (true);
        auto* peer = c->getPeer();
        ASSERT_NE (peer, nullptr);
        juce::int64 time = juce::Time::currentTimeMillis();
        // Sends a press and a release straight to the window. The event times move on by 400 ms
        // before the press and 100 ms before the release, so two presses are 500 ms apart without
        // any waiting. The empty modifiers in the second event mean that no button is down.
        const auto press = [&] (juce::Point<int> at, bool right)
        {
            const juce::ModifierKeys mods (right ? juce::ModifierKeys::rightButtonModifier
                                                 : juce::ModifierKeys::leftButtonModifier);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time += 400);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), {},
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time += 100);
        };

        // Takes the first knob that is showing, which depends on the page chosen above and on the
        // window being visible.
        zui::Knob* knob = nullptr;
        for (auto& control : c->controls)
            if (auto* k = dynamic_cast<zui::Knob*> (control.get()); k != nullptr && k->isShowing() && knob == nullptr)
                knob = k;
        ASSERT_NE (knob, nullptr);
        const auto paramId = knob->getProperties()["paramId"].toString();
        // The press lands on the slider inside the knob, yet the menu's target is the knob: the
        // search goes up through the parents to the one with a parameter.
        press (c->getLocalPoint (&knob->slider, knob->slider.getLocalBounds().getCentre()), true);
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].target, knob);
        EXPECT_EQ (walk (shown[0].menu)[0].text, proc->apvts.getParameter (paramId)->getName (40));

        // The background: a right click opens nothing, a left click only begins a new undo step.
        const juce::Point<int> background (4, 600);
        // Makes sure that no child lies under the point, so the press really reaches the
        // background.
        ASSERT_EQ (c->getComponentAt (background), c.get());
        press (background, true);
        EXPECT_EQ (shown.size(), 1u);
        // A tree of its own, used just to put changes into the undo manager. Values 1 and 2 share
        // one step; the left press starts another for 3, so one undo goes back to 2. Without the
        // new step it would undo all three.
        juce::ValueTree tree ("T");
        tree.setProperty ("x", 1, &proc->undoManager);
        tree.setProperty ("x", 2, &proc->undoManager);
        press (background, false);
        tree.setProperty ("x", 3, &proc->undoManager);
        proc->undoManager.undo();
        EXPECT_EQ ((int) tree["x"], 2);

        // A right click on REF opens its menu and does not count as a click.
        press (c->refButton.getBounds().getCentre(), true);
        ASSERT_EQ (shown.size(), 2u);
        EXPECT_EQ (shown[1].target, &c->refButton);
        EXPECT_EQ (walk (shown[1].menu)[0].text, "Reference track");
        // Gives a click wrongly sent by the right press time to arrive. The left press after it
        // shows that a real click does open the chooser.
        ztest::pumpUntil ([] { return false; }, 50);
        EXPECT_TRUE (choosers.isEmpty());
        press (c->refButton.getBounds().getCentre(), false);
        ASSERT_TRUE (ztest::pumpUntil ([&] { return choosers.size() == 1; }));
        // Takes the window away before the content is destroyed.
        c->removeFromDesktop();
    }

    TEST_F (ContentMenusTest, RecStartsAndStopsAudioAndTheSwitcher)
    {
        const auto c = make();
        // Reads the file again at each call, so every check sees the newest lines.
        const auto logged = [&] { return zavo::logFile().loadFileAsString(); };

        c->recButton.triggerClick();
        // The button's click comes through the message loop, while toggleRec() acts at once; that
        // is why the later steps need no waiting.
        ASSERT_TRUE (ztest::pumpUntil ([&] { return proc->recorder.isRecording(); }));
        EXPECT_TRUE (logged().contains ("REC started (audio)"));
        // Without a connected switcher REC records audio alone and sends nothing to the link.
        EXPECT_TRUE (fake->calls.isEmpty());
        c->toggleRec();
        EXPECT_FALSE (proc->recorder.isRecording());
        EXPECT_TRUE (logged().contains ("REC stopped"));

        fake->isConnected = true;
        c->toggleRec();
        EXPECT_TRUE (proc->recorder.isRecording());
        EXPECT_EQ (fake->calls.joinIntoString (","), "setRecording 1");
        EXPECT_TRUE (logged().contains ("REC started (audio + ATEM)"));
        // Set by hand, as the switcher would report it. The next REC then stops both recordings.
        fake->isRecording = true;
        c->toggleRec();
        EXPECT_FALSE (proc->recorder.isRecording());
        EXPECT_EQ (fake->calls.joinIntoString (","), "setRecording 1,setRecording 0");

        // Only the switcher records: REC stops it and starts nothing.
        c->toggleRec();
        EXPECT_FALSE (proc->recorder.isRecording());
        // The fake still reports a recording switcher, so a second stop goes out, and the audio
        // recorder stays idle instead of starting.
        EXPECT_EQ (fake->calls.joinIntoString (","), "setRecording 1,setRecording 0,setRecording 0");
    }

    TEST_F (ContentMenusTest, LogsReportHasItsSectionsAndNeverAKey)
    {
        const auto c = make();
        // JUCE counts months from 0, so 4 is May: 3 May 2026, 17:05:09.
        const auto now = juce::Time (2026, 4, 3, 17, 5, 9);
        zavo::logFile().replaceWithText ("2026-05-03 17:00:00  Audio recording started\n");
        fake->statusText = "Connected to 127.0.0.1";
        fake->autoOn = true;
        fake->relayStatus = "Live on 2 platforms";
        fake->capStatus = "Idle";
        // The last argument asks for the 12-hour clock, which the check for pm below confirms.
        const auto head = "ZavoVST 2.9.0 - logs - " + now.toString (true, true, true, false) + "\n\n";
        const juce::String status = "STATUS\n"
                                    "  ATEM    : Connected to 127.0.0.1  (auto switch ON)\n"
                                    "  Restream: Live on 2 platforms\n"
                                    "  PC REC  : Idle\n"
                                    "  Audio REC: off\n\n"
                                    "EVENTS (zavovst-log.txt)\n"
                                    "2026-05-03 17:00:00  Audio recording started\n\n"
                                    "SOUND AFTER SILENCE (soundlog.txt)\n";
        // Compares the whole report, so any added, missing or moved line fails. There is no sound
        // log file yet, which gives the nothing logged line.
        EXPECT_EQ (c->logsText (now), head + status + "  nothing logged\n");
        EXPECT_TRUE (now.toString (true, true, true, false).containsIgnoreCase ("pm"));

        zavo::SoundLogLine::file().replaceWithText ("line one\nline two\n");
        EXPECT_EQ (c->logsText (now), head + status + "line one\nline two\n");

        // Keys in any copied text are masked: slot keys, a custom address, the relay key.
        fake->slots[0] = {true, 1, "live_sk_abc123", {}};
        fake->slots[1] = {true, zlive::RestreamRelay::customPlatform, "key-two-2", "rtmp://127.0.0.1/app/secretpath"};
        fake->key = "relay-key-77";
        // The keys and the custom address are planted in the status texts and the event log.
        // Masking therefore has to search the finished text, as leaving out the key fields would
        // not be enough.
        fake->relayStatus = "Waiting (key relay-key-77) for rtmp://127.0.0.1/app/secretpath";
        fake->statusText = "Streaming with live_sk_abc123";
        zavo::logFile().replaceWithText ("pushed rtmp://127.0.0.1/live/live_sk_abc123\n");
        const auto text = c->logsText (now);
        for (const auto* secret : {"live_sk_abc123", "secretpath", "relay-key-77"})
            EXPECT_FALSE (text.contains (secret)) << secret;
        EXPECT_TRUE (text.contains ("  Restream: Waiting (key ****) for ****\n"));
        // This address is not the custom one, so it stays readable and just the key behind it is
        // masked.
        EXPECT_TRUE (text.contains ("pushed rtmp://127.0.0.1/live/****\n"));

        // Recording: the file's name. A huge sound log gives only its last 256 kB, on whole lines.
        proc->startAudioRecording();
        EXPECT_TRUE (c->logsText (now).contains ("  Audio REC: recording " + proc->recorder.file.getFileName() + "\n"));
        proc->stopAudioRecording();
        {
            // The stream starts at the end of the existing file, so it goes back to 0 and cuts off
            // the old lines. Leaving the block closes it before the report reads the file.
            juce::FileOutputStream out (zavo::SoundLogLine::file());
            out.setPosition (0);
            out.truncate();
            for (int i = 0; i < 20000; ++i)
                out << "sound line " << juce::String (i).paddedLeft ('0', 6) << "\n"; // 18 bytes a line
        }
        // 20000 lines of 18 bytes make 360000, more than the 262144 allowed. The limit holds 14563
        // whole lines, or 262134 bytes, and the part of a line before them is dropped.
        const auto tail = c->logsText (now).fromFirstOccurrenceOf ("SOUND AFTER SILENCE (soundlog.txt)\n", false, false);
        EXPECT_LE (tail.getNumBytesAsUTF8(), (size_t) 256 * 1024);
        // The lower bound proves that less than one line is lost to the cut.
        EXPECT_GT (tail.getNumBytesAsUTF8(), (size_t) 256 * 1024 - 18);
        EXPECT_TRUE (tail.startsWith ("sound line "));
        EXPECT_TRUE (tail.endsWith ("sound line 019999\n"));

        // The written report: CR LF line ends, no byte-order mark.
        c->showLogs();
        // Read as raw bytes, because JUCE's text loading would hide a byte-order mark. The title
        // at the very start then proves that there is none.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder().getChildFile ("ZavoVST-logs.txt").loadFileAsData (bytes));
        const juce::String written (static_cast<const char*> (bytes.getData()), bytes.getSize());
        EXPECT_TRUE (written.startsWith ("ZavoVST 2.9.0 - logs - "));
        EXPECT_TRUE (written.contains ("\r\nSTATUS\r\n"));
        // With the CR LF pairs taken out, a line feed that is left over must have stood alone.
        EXPECT_FALSE (written.replace ("\r\n", "").containsChar ('\n'));
    }

    TEST_F (ContentMenusTest, ManualIsWrittenWhenMissingOrOfAnotherSizeAndTheWebToolNeedsAWebAddress)
    {
        const auto full = zui::manualData (true), publicOne = zui::manualData (false);
        // The anchor that the menu's manual item for changes jumps to has to exist in both
        // editions.
        for (const auto* data : {&full, &publicOne})
            EXPECT_TRUE (data->toString().contains ("id=\"wijzigingen\""));
        EXPECT_TRUE (full.toString().contains ("id=\"atem\""));
        EXPECT_TRUE (full.toString().contains ("id=\"stream\""));
        // The public edition leaves out the switcher and streaming chapters.
        EXPECT_FALSE (publicOne.toString().contains ("id=\"atem\""));
        EXPECT_FALSE (publicOne.toString().contains ("id=\"stream\""));

        // The call writes the file when needed and returns its path, so it can be read straight
        // afterwards.
        const auto file = zui::manualFile (true);
        EXPECT_EQ (file, folder().getChildFile ("Handleiding.html"));
        const auto onDisk = [&file]
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            return bytes;
        };
        EXPECT_EQ (onDisk(), full);
        zui::manualFile (false); // another size: rewritten
        EXPECT_EQ (onDisk(), publicOne);
        // One byte for each x gives a file of exactly the manual's size with other contents. It is
        // left alone, which shows that the size alone decides on rewriting.
        const juce::String same = juce::String::repeatedString ("x", (int) full.getSize());
        file.replaceWithText (same);
        zui::manualFile (true); // the same size: left alone
        EXPECT_EQ (file.loadFileAsString(), same);

        // The web tool: no address is built in; vizora-url.txt is used only when it starts with
        // "http", and only web addresses are opened.
        const auto c = make();
        EXPECT_EQ (ZavoVSTProcessor::vizoraUrl(), "");
        c->openWebTool();
        EXPECT_TRUE (opened.isEmpty());
        const auto urlFile = folder().getChildFile ("vizora-url.txt");
        // Space around the address is trimmed. The ftp address fails the http test; httpx passes
        // it, as it starts with http, but is no web address and so is not opened.
        const std::pair<const char*, const char*> cases[] = {
            {"  https://127.0.0.1:8443/vizora \n", "https://127.0.0.1:8443/vizora"},
            {"ftp://127.0.0.1/x", ""},
            {"httpx;rm -rf ~", ""},
            {"http://127.0.0.1/tool", "http://127.0.0.1/tool"},
        };
        for (const auto& [content, expected] : cases)
        {
            urlFile.replaceWithText (content);
            opened.clear();
            c->openWebTool();
            EXPECT_EQ (opened.joinIntoString (","), expected) << content;
        }
        // The file still holds the last row of the table, and the button below opens that same
        // address.
        EXPECT_EQ (ZavoVSTProcessor::vizoraUrl(), "http://127.0.0.1/tool");
        opened.clear();
        c->vizoraButton.triggerClick();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return opened.size() == 1; }));
        EXPECT_EQ (opened[0], "http://127.0.0.1/tool");
        // A scheme with nothing after it is refused, as are other schemes; capitals make no
        // difference.
        EXPECT_FALSE (zui::isWebAddress ("http://"));
        EXPECT_FALSE (zui::isWebAddress ("file:///etc/passwd"));
        EXPECT_TRUE (zui::isWebAddress ("HTTPS://127.0.0.1"));
    }

    TEST_F (ContentMenusTest, TopBarSwitcherAndRecButtonsUnderAnInjectedClock)
    {
        const auto c = make();
        const auto textOf = [] (juce::TextButton& b) { return b.findColour (juce::TextButton::textColourOffId); };
        const auto fillOf = [] (juce::TextButton& b) { return b.findColour (juce::TextButton::buttonColourId); };
        const juce::Colour face (zui::fixed::buttonFace);
        using C = zui::Colours;
        // Sets the clock and runs one timer round, so the button states read afterwards belong to
        // that moment.
        const auto tick = [&] (double at)
        {
            nowMs = at;
            c->timerCallback();
        };

        proc->playing = true; // keeps the timer at its full rate
        tick (1000.0);
        EXPECT_EQ (c->liveAutoButton.getButtonText(), "LIVE");
        EXPECT_EQ (c->recButton.getButtonText(), "REC");
        EXPECT_FALSE (c->undoButton.isEnabled());
        EXPECT_FALSE (c->redoButton.isEnabled());

        // LIVE AUTO blinks in 450 ms phases while automatic switching is on.
        fake->isConnected = true;
        fake->autoOn = true;
        // The lamp is lit in even phases: 900 / 450 is 2, so lit through 1349, 1350 starts phase 3
        // and is dark, and 1800 starts phase 4 and is lit again.
        const std::pair<double, bool> phases[] = {{900.0, true}, {1349.0, true}, {1350.0, false}, {1799.0, false}, {1800.0, true}};
        for (const auto& [at, lit] : phases)
        {
            tick (at);
            EXPECT_EQ (textOf (c->liveAutoButton), lit ? C::filter : C::text) << at;
            EXPECT_EQ (fillOf (c->liveAutoButton), lit ? C::filter.withAlpha (0.35f) : face) << at;
        }
        EXPECT_EQ (c->liveAutoButton.getButtonText(), "LIVE AUTO");
        fake->autoOn = false;
        // The same moment was lit a line ago. With automatic switching off it must not be, so the
        // blink depends on the state as well as on the clock.
        tick (1800.0);
        EXPECT_EQ (textOf (c->liveAutoButton), C::text);

        fake->isStreaming = true;
        fake->logoOn = true;
        tick (1833.0);
        EXPECT_EQ (textOf (c->streamButton), C::mod);
        EXPECT_EQ (fillOf (c->streamButton), C::mod.withAlpha (0.35f));
        EXPECT_EQ (textOf (c->logoButton), C::seq);
        EXPECT_EQ (fillOf (c->logoButton), C::seq.withAlpha (0.35f));
        fake->isStreaming = fake->logoOn = false;
        tick (1866.0);
        EXPECT_EQ (fillOf (c->streamButton), face);
        EXPECT_EQ (fillOf (c->logoButton), face);

        // Their clicks go through the link; without a switcher they are disabled.
        fake->autoOn = true;
        for (auto* b : {&c->logoButton, &c->streamButton, &c->liveAutoButton})
            b->triggerClick();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return fake->calls.size() == 3; }));
        // Each click asks for the opposite of what the link reports: the logo and the stream are
        // off, automatic switching is on.
        EXPECT_EQ (fake->calls.joinIntoString (","), "setLogo 1,setStreaming 1,setAutoSwitch 0");
        fake->switcher = false;
        tick (1900.0);
        for (auto* b : {&c->logoButton, &c->streamButton, &c->liveAutoButton})
            EXPECT_FALSE (b->isEnabled());
        fake->switcher = true;
        tick (1933.0);
        EXPECT_TRUE (c->logoButton.isEnabled());

        // REC: 125 s recorded at 48 kHz reads STOP 02:05 and blinks in 600 ms phases.
        ASSERT_TRUE (proc->startAudioRecording());
        // One sample short of 126 seconds at 48 kHz, so the display has to round down: 125 s is
        // 02:05.
        proc->recorder.samplesWritten = 125 * 48000 + 47999;
        // Even phases of 600 ms are lit: 2400 starts phase 4, 3000 phase 5 and 3600 phase 6.
        const std::pair<double, bool> recPhases[] = {{2400.0, true}, {2999.0, true}, {3000.0, false}, {3599.0, false}, {3600.0, true}};
        for (const auto& [at, lit] : recPhases)
        {
            tick (at);
            EXPECT_EQ (c->recButton.getButtonText(), "STOP 02:05");
            EXPECT_EQ (textOf (c->recButton), lit ? C::live : C::text) << at;
            EXPECT_EQ (fillOf (c->recButton), lit ? C::live.withAlpha (0.35f) : face) << at;
        }
        proc->stopAudioRecording();
        fake->isRecording = true;
        // With the switcher recording alone there is no audio length to show, so the text has no
        // time in it.
        tick (3633.0);
        EXPECT_EQ (c->recButton.getButtonText(), "STOP REC");
        fake->isRecording = false;
        tick (3666.0);
        EXPECT_EQ (c->recButton.getButtonText(), "REC");
        EXPECT_EQ (fillOf (c->recButton), face);

        // A/B: after B, B is tinted; COPY changes neither. UNDO follows the undo manager.
        c->bButton.triggerClick();
        // An abCurrent of 1 means that B is active.
        ASSERT_TRUE (ztest::pumpUntil ([&] { return proc->abCurrent == 1; }));
        tick (3700.0);
        c->copyButton.triggerClick();
        // Lets the COPY click arrive before the colours are read; otherwise the check would pass
        // without it having happened.
        ztest::pumpUntil ([] { return false; }, 50);
        tick (3733.0);
        EXPECT_EQ (textOf (c->bButton), C::filter);
        EXPECT_EQ (fillOf (c->bButton), C::filter.withAlpha (0.3f));
        EXPECT_EQ (textOf (c->aButton), C::text);
        EXPECT_EQ (fillOf (c->aButton), face);
        // The parameters B loaded are written into the state now: written by the state's timer
        // after the undo below, they would be a new step and clear the redo.
        proc->apvts.copyState();
        proc->undoManager.beginNewTransaction();
        // An unrelated tree is enough to give the undo manager a step, so no parameter has to
        // change for it.
        juce::ValueTree tree ("T");
        tree.setProperty ("x", 1, &proc->undoManager);
        tick (3766.0);
        EXPECT_TRUE (c->undoButton.isEnabled());
        c->undoButton.triggerClick();
        // The undo is done when the manager offers a redo; the button itself follows at the next
        // tick.
        ASSERT_TRUE (ztest::pumpUntil ([&] { return proc->undoManager.canRedo(); }));
        tick (3800.0);
        EXPECT_TRUE (c->redoButton.isEnabled());
    }

    TEST_F (ContentMenusTest, SnapshotOfTheEditorRecordingWithTheReferenceOnAndLearning)
    {
        useTheme (1);
        const auto c = make();
        c->referenceChosen (writeWav (tempHome.home().getChildFile ("Reference Mix.wav"), 2.0, false));
        ASSERT_TRUE (proc->refOn.load());
        // Arms learning without binding a controller, so the learn text is still up when the
        // picture is taken.
        c->learnMenuChosen ("f_cutoff", 1);
        ASSERT_TRUE (proc->startAudioRecording());
        proc->recorder.samplesWritten = 65 * 48000;
        // 1200 / 600 is phase 2, an even one, so REC is in its lit phase in the picture. The 65 s
        // set above read 01:05.
        nowMs = 1200.0;
        c->timerCallback();
        EXPECT_EQ (c->recButton.getButtonText(), "STOP 01:05");
        const auto image = ztest::saveSnapshot (*c, "instrument_editor_recording", ZavoContent::designWidth,
                                                ZavoContent::designHeight);
        ASSERT_TRUE (image.isValid());

        // The learn text is painted in the status area (in the live colour) and REC is lit.
        const auto area = c->layout.statusArea;
        // Counts pixels near the live colour. The wide tolerance takes in the softened edges of
        // letters, and the minimum of more than 20 keeps a few stray pixels from passing as text.
        int liveish = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (ztest::colourDistance (image.getPixelAt (x, y), zui::Colours::live) < 90)
                    ++liveish;
        EXPECT_GT (liveish, 20);
        // Ends the recording before the fixture takes the processor down.
        proc->stopAudioRecording();
    }
} // namespace
