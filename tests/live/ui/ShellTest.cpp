/*
 * Drives the live module both from outside, through the zdaw entry functions that take a plain
 * component, and from inside, through the MainComponent that make() returns. The usual order is to
 * prepare the files in the data folder, build the module so that it reads them, change the state
 * of a service, call tick() by hand and compare the controls. Button clicks made with
 * triggerClick() and callbacks from other threads arrive as messages, so those tests pump the
 * message loop before they look. The layout test needs no module, because computeShellLayout only
 * turns a rectangle into rectangles.
 */
#include "ModuleFixture.h"

#include "tests/support/AllocationCounter.h"

#include <thread>

using namespace ztest;

namespace
{
    // Counts the calls a page receives, so a test can tell which pages a tick or a save reached.
    // The overrides do not call the base class, so the counters are their only effect.
    struct CountingPage : svx::Page
    {
        using svx::Page::Page;
        void refresh() override { ++refreshes; }
        void flush() override { ++flushes; }
        int refreshes = 0, flushes = 0;
    };
}

// Follows one module from creation to destruction through the entry functions. The calls with null
// or an unrelated component come first, because these functions must also cope with a component
// that holds no module.
TEST_F (ModuleTest, EntryFunctionsMakeFeedReportAndDeleteTheModule)
{
    EXPECT_EQ (zdaw::sorvantixStatus (nullptr), "Sorvantix  -  klik LIVE");
    juce::Component other;
    EXPECT_EQ (zdaw::sorvantixStatus (&other), "Sorvantix  -  klik LIVE");
    zdaw::sorvantixSave (&other);   // no module: nothing happens
    zdaw::sorvantixShowPage (nullptr, 3);

    seedAtem ("");   // the module made through the entry uses the default port: connect nowhere
    // The two callbacks capture these by reference and the module calls them for as long as it
    // lives, so they are declared before the holder and outlive it. They are atomic because the
    // test changes playing while the module may be reading it.
    std::atomic<double> beat { 12.5 };
    std::atomic<bool> playing { true };
    // The counter covers the whole process and earlier tests may have raised it, so only the
    // difference of one is checked.
    const int created = zdaw::sorvantixCreated();
    auto holder = zdaw::createSorvantix ([&] { return beat.load(); }, [&] { return playing.load(); });
    ASSERT_NE (holder, nullptr);
    EXPECT_EQ (zdaw::sorvantixCreated(), created + 1);
    // Borrowed from the holder: main, and the atem reference taken from it below, are valid only
    // until holder.reset().
    auto* main = zdaw::sorvantixModule (holder.get());
    ASSERT_NE (main, nullptr);
    EXPECT_EQ (zdaw::sorvantixModule (&other), nullptr);

    auto& atem = main->ctx.atem;
    // Nothing here calls the feeder. The values must arrive by themselves through the callbacks,
    // hence the wait instead of a direct check.
    EXPECT_TRUE (pumpUntil ([&] { return atem.extBeat.load() == 12.5 && atem.dawPlaying.load(); }));
    EXPECT_GT (atem.extBeatTime.load(), 0.0);
    playing = false;
    EXPECT_TRUE (pumpUntil ([&] { return ! atem.dawPlaying.load(); }));

    EXPECT_EQ (zdaw::sorvantixStatus (holder.get()), "Sorvantix  -  niet verbonden");
    // Set directly on the client, so the status text must read the flag at the time of the call.
    // The flag stays on until the holder goes, which the destruction check below relies on.
    atem.autoSwitch = true;
    EXPECT_EQ (zdaw::sorvantixStatus (holder.get()), "Sorvantix  -  niet verbonden  -  AUTO BEAT AAN");

    zdaw::sorvantixShowPage (holder.get(), 7);
    EXPECT_EQ (main->currentPage, 7);
    EXPECT_TRUE (main->pages[7]->isVisible());

    // Again a difference and not an absolute count. The page number read back from the session
    // proves that the save reached the file and did not just raise the counter.
    const int saved = zdaw::sorvantixSaved();
    zdaw::sorvantixSave (holder.get());
    EXPECT_EQ (zdaw::sorvantixSaved(), saved + 1);
    EXPECT_EQ (svx::MainComponent::session().getIntAttribute ("page"), 7);

    zdaw::sorvantixSetTheme (holder.get(), 3);
    EXPECT_EQ (svx::zui::theme, 3);
    EXPECT_EQ (svx::zui::dawTheme, 3);

    // The holder saves again and switches AUTO BEAT off as it goes.
    zdaw::sorvantixShowPage (holder.get(), 2);
    // Starts as false, so the check also fails if the hook is never called. The hook reads atem
    // while the module is being destroyed, when the client still exists; after reset() that read
    // would be invalid.
    bool autoOffAtDestruction = false;
    main->onDestroying = [&] { autoOffAtDestruction = ! atem.autoSwitch.load(); };
    holder.reset();
    EXPECT_TRUE (autoOffAtDestruction);
    // Page 2 was shown but not saved by the test, and the last explicit save wrote 7. Reading 2
    // here shows that the holder saved during its destruction.
    EXPECT_EQ (svx::MainComponent::session().getIntAttribute ("page"), 2);

    zdaw::sorvantixSetTheme (nullptr, 0);   // remembered even without a module
    EXPECT_EQ (svx::zui::dawTheme, 0);
}

// The holder gives the module its width and the height of the page on view: all of its own where
// that is enough, and where the page needs more, that height, scrolled under a vertical bar.
TEST_F (ModuleTest, HolderGivesTheModuleItsWidthAndScrollsWhereThePageNeedsMoreHeight)
{
    seedAtem ("");
    auto holder = zdaw::createSorvantix ([] { return 0.0; }, [] { return false; });
    auto* main = zdaw::sorvantixModule (holder.get());
    ASSERT_NE (main, nullptr);
    auto* viewport = dynamic_cast<juce::Viewport*> (holder->getChildComponent (0));
    ASSERT_NE (viewport, nullptr);
    // A visible vertical bar takes this much from the width left for the module, so the expected
    // sizes below are computed with it.
    const int bar = viewport->getScrollBarThickness();
    struct Case
    {
        int width, height, page;
    };
    // One holder goes through the cases in turn, so each size and page must also be right when
    // coming from the previous one, for example a bar that has to appear or go away again.
    for (const auto& c : { Case { 1900, 1400, 0 }, Case { 960, 450, 0 }, Case { 1260, 650, 3 }, Case { 1260, 650, 1 },
                           Case { 960, 450, 7 }, Case { 940, 420, 4 } })
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " page " + juce::String (c.page));
        holder->setSize (c.width, c.height);
        zdaw::sorvantixShowPage (holder.get(), c.page);
        // Whether to scroll is decided with the full width, but the height is then asked again for
        // the width without the bar, since a narrower page may need more rows. At 960 x 450 a page
        // needing more than 450 gets 960 - bar wide and minimumHeight (960 - bar) high.
        const bool scrolls = main->minimumHeight (c.width) > c.height;
        EXPECT_EQ (main->getWidth(), scrolls ? c.width - bar : c.width);
        EXPECT_EQ (main->getHeight(), scrolls ? main->minimumHeight (c.width - bar) : c.height);
        EXPECT_EQ (viewport->getVerticalScrollBar().isVisible(), scrolls);
        EXPECT_FALSE (viewport->getHorizontalScrollBar().isVisible());
        // The page on view has every control inside it, down to the last row.
        auto* page = main->pages[c.page];
        EXPECT_TRUE (main->getLocalBounds().contains (page->getBounds()));
        for (auto* child : page->getChildren())
        {
            // Only controls on view have to fit; a hidden one may keep bounds that no longer
            // matter.
            if (! child->isVisible())
                continue;
            EXPECT_TRUE (page->getLocalBounds().contains (child->getBounds())) << child->getName();
        }
    }
    // The switcher announcing its keyers puts their panel on a row of its own: the module grows.
    holder->setSize (1300, 400);
    zdaw::sorvantixShowPage (holder.get(), 0);
    auto* switcher = dynamic_cast<svx::SwitcherPage*> (main->pages[0]);
    ASSERT_NE (switcher, nullptr);
    // The holder is only 400 high, so the module is already at its minimum height here. Otherwise
    // spare room could absorb the new row and the height would not change.
    const int before = main->getHeight();
    main->ctx.atem.uskCount.store (4);
    main->ctx.atem.dskCount.store (2);
    // The keyer counts are stored before the rebuild, and no setSize or tick follows. The 118
    // extra pixels must therefore come from the rebuild itself asking for a new layout.
    switcher->rebuild ({ 1, 2, 3, 4 }, {});
    EXPECT_EQ (main->getHeight(), before + 118);
    EXPECT_EQ (main->getHeight(), main->minimumHeight (main->getWidth()));
}

TEST_F (ModuleTest, StatusOfAConnectedModuleNamesTheProgramAndAutoBeat)
{
    // The simulator sends this record once the client has said hello. Its last byte is the 2 that
    // the wait below expects as program and that the status shows as CAM 2.
    sim.setDumpAfterHello ({ { { "PrgI", AtemSimulator::bytesOf ({ 0, 0, 0, 2 }) } } });
    auto& entry = svx::MainComponent::entryOptions();
    // The entry options are shared by every module made through createSorvantix, so the test works
    // with a copy of the old values and puts them back after the holder is gone. A later test
    // would otherwise get this simulator's port.
    const auto savedOptions = entry;
    entry.port = sim.port();
    auto holder = zdaw::createSorvantix ([] { return 0.0; }, [] { return false; });
    auto* m = zdaw::sorvantixModule (holder.get());
    ASSERT_NE (m, nullptr);
    // The connection and the program record can arrive at different moments; the status text is
    // only settled when both are in.
    ASSERT_TRUE (pumpUntil ([&] { return m->ctx.atem.connected.load() && m->ctx.atem.program.load() == 2; }));
    EXPECT_EQ (zdaw::sorvantixStatus (holder.get()), "Sorvantix  -  PGM CAM 2");
    m->ctx.atem.setAutoSwitch (true);
    EXPECT_EQ (zdaw::sorvantixStatus (holder.get()), "Sorvantix  -  PGM CAM 2  -  AUTO BEAT AAN");
    // The entry status is composed on request, but the label inside the module changes on a tick,
    // so one is needed before reading it.
    m->tick();
    EXPECT_TRUE (m->statusLabel.getText().startsWith ("ATEM: "));
    EXPECT_EQ (m->statusLabel.findColour (juce::Label::textColourId), svx::zui::col::green);
    holder.reset();
    entry = savedOptions;
}

// feedBeat keeps no state itself: the caller passes in the playing flag of the previous step and
// stores the returned one for the next. The steps here go from false to true, true to false and
// false to false, and the flag is written only on the first two.
TEST_F (ModuleTest, TheFeederStepWritesBeatsWhilePlayingAndThePlayingFlagOnce)
{
    seedAtem ("");
    svx::zatem::AtemClient client (options());
    double beat = 7.25;
    // Built as std::function before the counter starts. A lambda passed straight to feedBeat would
    // be converted at the call, and that conversion could allocate and be counted.
    const std::function<double()> beats = [&] { return beat; };
    bool playing = true;
    const std::function<bool()> isPlaying = [&] { return playing; };

    AllocationCounter counter;
    bool last = svx::feedBeat (client, beats, isPlaying, false);
    EXPECT_EQ (counter.count(), 0);
    EXPECT_TRUE (last);
    EXPECT_EQ (client.extBeat.load(), 7.25);
    EXPECT_TRUE (client.dawPlaying.load());

    // Stopped: the beat stays at its last value and the flag is written once.
    playing = false;
    // Moved while stopped, so that a beat written by mistake would show up as 99 instead of 7.25.
    beat = 99.0;
    last = svx::feedBeat (client, beats, isPlaying, last);
    EXPECT_FALSE (last);
    EXPECT_FALSE (client.dawPlaying.load());
    EXPECT_EQ (client.extBeat.load(), 7.25);
    client.dawPlaying = true;   // someone else's write is left alone while nothing changes
    last = svx::feedBeat (client, beats, isPlaying, last);
    EXPECT_TRUE (client.dawPlaying.load());

    // An empty isPlaying counts as not playing and never calls beatPosition.
    client.dawPlaying = false;
    // Calling an empty std::function throws, so the plain return shows that the null beat callback
    // was not touched.
    EXPECT_FALSE (svx::feedBeat (client, nullptr, {}, false));
    EXPECT_EQ (client.extBeat.load(), 7.25);
}

TEST_F (ModuleTest, SessionPageIsClampedAndAMissingOrBrokenFileOpensTheSwitcher)
{
    struct Case
    {
        const char* file;   // null: no file
        int page;
    };
    // Page numbers are held within 0 to 7: 12 becomes 7 and -3 becomes 0. A file that cannot be
    // parsed counts as no file and gives 0, while the name of the root element is not checked, so
    // page 4 under another tag still counts.
    const Case cases[] = { { "<SorvantixSession page=\"12\"/>", 7 }, { "<SorvantixSession page=\"-3\"/>", 0 },
                           { "<SorvantixSession page=\"5\"/>", 5 },  { nullptr, 0 },
                           { "<SorvantixSession page=", 0 },         { "<Other page=\"4\"/>", 4 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file != nullptr ? c.file : "(none)");
        // Removed in every round, or the case without a file would read what the round before
        // left. The previous module is already destroyed by then, since m ends with each round.
        dataFolder().getChildFile ("session.xml").deleteFile();
        if (c.file != nullptr)
            write ("session.xml", c.file);
        auto m = make();
        EXPECT_EQ (m->currentPage, c.page);
        for (int i = 0; i < svx::MainComponent::pageCount; ++i)
        {
            EXPECT_EQ (m->pages[i]->isVisible(), i == c.page);
            EXPECT_EQ (m->tabs[i]->getToggleState(), i == c.page);
        }
    }
}

TEST_F (ModuleTest, SavingTwiceWritesTheSameFilesAndKeepsTheWindowState)
{
    write ("session.xml", "<SorvantixSession page=\"3\" window=\"10 20 800 600\"/>");
    auto m = make();
    // The blanks around the address must be gone after saving. The false keeps setText from
    // sending a change message, so saveAll() has to read the field itself.
    m->ipField.setText ("  127.0.0.9  ", false);
    m->saveAll();
    const auto read = [this] (const char* name) { return dataFolder().getChildFile (name).loadFileAsString(); };
    // Whole file contents are kept, so anything that grows, changes order or depends on the moment
    // of saving would make the second save differ.
    const juce::String first[] = { read ("session.xml"), read ("style.xml"), read ("atem.xml") };
    m->saveAll();
    EXPECT_EQ (read ("session.xml"), first[0]);
    EXPECT_EQ (read ("style.xml"), first[1]);
    EXPECT_EQ (read ("atem.xml"), first[2]);

    const auto session = svx::MainComponent::session();
    EXPECT_EQ (session.getTagName(), "SorvantixSession");
    EXPECT_EQ (session.getIntAttribute ("page"), 3);
    // No window exists in this test. The attribute has to be carried over from the file that was
    // read, because a save that built the session from nothing would lose it.
    EXPECT_EQ (session.getStringAttribute ("window"), "10 20 800 600");
    EXPECT_EQ (m->ctx.atem.getSettings().ip, "127.0.0.9");

    // An empty field keeps the stored address.
    m->ipField.setText ("   ", false);
    m->saveAll();
    EXPECT_EQ (m->ctx.atem.getSettings().ip, "127.0.0.9");
}

TEST_F (ModuleTest, TheOldFolderIsCopiedWithoutItsToolsOnlyWhenTheNewOneIsMissing)
{
    // The copy depends on the new folder being absent, so whatever the fixture put there has to go
    // before make().
    dataFolder().deleteRecursively();
    const auto old = tempHome.documents().getChildFile ("ZavoPanelLive");
    ASSERT_TRUE (old.getChildFile ("tools").createDirectory());
    ASSERT_TRUE (old.getChildFile ("tools/ffmpeg").replaceWithText ("not checked"));
    ASSERT_TRUE (old.getChildFile ("atem.xml").replaceWithText ("<ZavoPanelAtem ip=\"127.0.0.2\"/>"));
    // create() also makes the analyse folder, so this file shows that subfolders are copied along
    // and that tools is the exception.
    ASSERT_TRUE (old.getChildFile ("analyse/plan.txt").create());
    {
        auto m = make();
        EXPECT_EQ (m->ipField.getText(), "127.0.0.2");   // copied before the client read it
    }
    EXPECT_TRUE (dataFolder().getChildFile ("analyse/plan.txt").existsAsFile());
    EXPECT_FALSE (dataFolder().getChildFile ("tools").exists());
    EXPECT_TRUE (old.getChildFile ("tools/ffmpeg").existsAsFile());

    // Both folders: nothing is copied.
    ASSERT_TRUE (old.getChildFile ("extra.xml").replaceWithText ("<x/>"));
    // The first module left the new folder in place, so this one finds both. The extra file was
    // added to the old folder after that copy and must not appear in the new one.
    auto m = make();
    EXPECT_FALSE (dataFolder().getChildFile ("extra.xml").exists());
}

TEST (ShellLayout, HeaderTabsAndPagesAtFullAndNarrowSizes)
{
    using R = juce::Rectangle<int>;
    const auto full = svx::computeShellLayout ({ 0, 0, 1360, 860 }, 8);
    EXPECT_EQ (full.header, R (0, 0, 1360, 70));
    // The controls are placed from the right, starting 18 pixels from the edge: 1360 - 18 - 90 =
    // 1252 for style, then 1252 - 8 - 110 = 1134 for vizora. The gap is 20 between logo and
    // connect and 12 between ip and status, which takes what remains.
    EXPECT_EQ (full.style, R (1252, 14, 90, 42));
    EXPECT_EQ (full.vizora, R (1134, 14, 110, 42));
    EXPECT_EQ (full.mini, R (996, 14, 130, 42));
    EXPECT_EQ (full.logo, R (898, 14, 90, 42));
    EXPECT_EQ (full.connect, R (748, 14, 130, 42));
    EXPECT_EQ (full.ip, R (570, 14, 170, 42));
    EXPECT_EQ (full.status, R (348, 14, 210, 42));
    ASSERT_EQ (full.tabs.size(), 8u);
    EXPECT_EQ (full.tabs[0], R (14, 78, 159, 38));   // (1332 - 56) / 8
    // The step is a tab plus its gap, 159 + 8 = 167. The division leaves half a pixel per tab,
    // which is dropped, so the last tab ends at 1342 and stays inside the margin.
    EXPECT_EQ (full.tabs[7], R (14 + 7 * 167, 78, 159, 38));
    EXPECT_EQ (full.pages, R (10, 130, 1340, 724));

    struct Case
    {
        int w, h;
    };
    // Sizes down to nothing, where subtracting margins and fixed widths would go negative without
    // a lower limit. The right edge may reach 18 even in a narrower window, since that is the left
    // margin itself.
    for (const auto& c : { Case { 700, 400 }, Case { 300, 60 }, Case { 40, 10 }, Case { 0, 0 } })
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        const auto l = svx::computeShellLayout ({ 0, 0, c.w, c.h }, 8);
        for (const auto& r : { l.header, l.logoArea, l.status, l.ip, l.connect, l.logo, l.mini, l.vizora, l.style, l.pages })
        {
            EXPECT_GE (r.getWidth(), 0);
            EXPECT_GE (r.getHeight(), 0);
            EXPECT_LE (r.getRight(), juce::jmax (c.w, 18));
        }
        for (const auto& t : l.tabs)
            EXPECT_GE (t.getWidth(), 0);
        EXPECT_LE (l.header.getHeight(), c.h);
    }
    // Narrower than the logo, a status line of 120 and the controls: the controls take a row of
    // their own under the logo and the status line, the tabs and pages move down with it.
    const auto narrow = svx::computeShellLayout ({ 0, 0, 960, 600 }, 8);
    // The second row adds 52 to everything below the first: header 70 to 122, controls 14 to 66,
    // tabs 78 to 130 and pages 130 to 182. The page height is what is left, 600 - 182 - 6 = 412.
    EXPECT_EQ (narrow.header, R (0, 0, 960, 122));
    EXPECT_EQ (narrow.logoArea, R (18, 14, 330, 42));
    EXPECT_EQ (narrow.status, R (360, 14, 582, 42));
    EXPECT_EQ (narrow.style, R (852, 66, 90, 42));
    EXPECT_EQ (narrow.ip, R (170, 66, 170, 42));
    EXPECT_EQ (narrow.tabs[0].getY(), 130);
    EXPECT_EQ (narrow.pages, R (10, 182, 940, 412));
    // The widest two-row header and the narrowest one-row one.
    EXPECT_EQ (svx::computeShellLayout ({ 0, 0, 1269, 800 }, 8).header.getHeight(), 122);
    // The status line gives up the width first: 210 at 1360 becomes 120 at 1270. One pixel less
    // would leave 119, which is below the minimum and brings the second row.
    EXPECT_EQ (svx::computeShellLayout ({ 0, 0, 1270, 800 }, 8).status.getWidth(), 120);
}

// The button combines two facts: connecting, the user's wish, and connected, the state of the
// client. The text VERBREEK appears for either of them, the lit state only for a real connection.
// Each step changes one fact, runs a tick and reads the button.
TEST_F (ModuleTest, TheConnectButtonGoesIdleConnectingConnectedLostAndCancelled)
{
    seedAtem ("");
    auto m = make();
    auto& atem = m->ctx.atem;
    m->tick();
    EXPECT_EQ (m->connectButton.getButtonText(), "VERBIND");
    EXPECT_FALSE (m->connectButton.getToggleState());
    EXPECT_FALSE (m->connecting);

    m->ipField.setText ("127.0.0.1", false);
    m->connectButton.triggerClick();
    // triggerClick() posts the click, so the flag turns true only once the message loop runs.
    // Later steps call connectClicked() directly and need no wait.
    ASSERT_TRUE (pumpUntil ([&] { return m->connecting; }));
    m->tick();
    EXPECT_EQ (m->connectButton.getButtonText(), "VERBREEK");
    EXPECT_FALSE (m->connectButton.getToggleState());

    ASSERT_TRUE (passUntil (*m, [&] { return atem.connected.load() && atem.protocolVersion.load() != 0; }));   // the dump has come
    m->tick();
    EXPECT_FALSE (m->connecting);
    EXPECT_EQ (m->connectButton.getButtonText(), "VERBREEK");
    EXPECT_TRUE (m->connectButton.getToggleState());

    // Lost: the client keeps trying while the button offers a fresh connection.
    sim.silent = true;
    // The client's clock is the test's own, so moving it 100 ms past the limit makes the
    // connection count as lost without waiting. The simulator must be silent first, or a packet
    // would renew the connection.
    clockMs += svx::zatem::AtemClient::lossTimeoutMs + 100;
    ASSERT_TRUE (passUntil (*m, [&] { return ! atem.connected.load(); }));
    m->tick();
    EXPECT_EQ (m->connectButton.getButtonText(), "VERBIND");
    EXPECT_FALSE (m->connectButton.getToggleState());
    sim.silent = false;
    // Past the hello interval the next attempt is due, and the simulator answers again.
    clockMs += svx::zatem::AtemClient::helloIntervalMs + 100;
    ASSERT_TRUE (passUntil (*m, [&] { return atem.connected.load(); }));
    for (int i = 0; i < 50; ++i)   // the dump
        atem.runPass();
    m->tick();
    EXPECT_EQ (m->connectButton.getButtonText(), "VERBREEK");

    // Connected: a click disconnects.
    m->connectClicked();
    m->tick();
    EXPECT_FALSE (atem.connected.load());
    EXPECT_EQ (m->connectButton.getButtonText(), "VERBIND");

    // A click while connecting (nothing answers) cancels.
    sim.silent = true;
    // The same handler starts, cancels or disconnects depending on the state it finds. Here it is
    // idle, so the first click starts an attempt and the second, with no answer yet, ends it.
    m->connectClicked();
    m->tick();
    EXPECT_EQ (m->connectButton.getButtonText(), "VERBREEK");
    m->connectClicked();
    m->tick();
    EXPECT_FALSE (m->connecting);
    EXPECT_EQ (m->connectButton.getButtonText(), "VERBIND");

    // Return in the field connects without showing "VERBREEK" before the switcher answers.
    m->ipReturn();
    m->tick();
    EXPECT_FALSE (m->connecting);
    EXPECT_EQ (m->connectButton.getButtonText(), "VERBIND");

    // An empty address: the client stays idle, the button shows the wish.
    m->ctx.atem.disconnect();
    // The disconnect ends the attempt that Return started, so the click that follows begins from
    // idle with no address to go to.
    m->ipField.setText ("", false);
    m->connectClicked();
    m->tick();
    EXPECT_EQ (m->connectButton.getButtonText(), "VERBREEK");
    EXPECT_FALSE (atem.connected.load());
}

TEST_F (ModuleTest, LogoSendsTheOppositeOfTheKeyerAndLightsFromTheMirror)
{
    auto m = make();
    ASSERT_TRUE (passUntil (*m, [&] { return m->ctx.atem.connected.load() && m->ctx.atem.sessionReady.load(); }));
    // Drops the traffic of the handshake, so that a record found below can only come from the
    // click.
    sim.clear();
    m->logoButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] {
        for (const auto& d : sim.received())
            for (const auto& r : d.records)
                if (r.code == "CDsL")
                    return r.payload.size() >= 2 && r.payload[1] == 1;
        return false;
    }));
    EXPECT_FALSE (m->logoButton.getToggleState());   // lit only when the switcher reports it
    // Sets the mirror by hand in place of a report from the switcher. The click alone left the
    // button dark, so it is this value that the tick turns into light.
    m->ctx.atem.dskOnAir[0] = true;
    m->tick();
    EXPECT_TRUE (m->logoButton.getToggleState());
}

// The first tick only remembers the program, so opening the module on camera 3 sends no key. After
// that a change to a camera sends one, as 4 gives ctrl+4.
TEST_F (ModuleTest, ResolveFollowsTheProgramAfterTheFirstTickOnlyForCameras)
{
    seedAtem ("");
    auto m = make();
    juce::StringArray keys;
    m->ctx.resolve.onSendKey = [&] (const juce::String& k) {
        keys.add (k);
        return true;
    };
    m->ctx.resolve.mirror = true;
    m->ctx.atem.program = 3;
    m->tick();
    EXPECT_TRUE (keys.isEmpty());
    EXPECT_EQ (m->lastProgram, 3);
    m->ctx.atem.program = 4;
    m->tick();
    EXPECT_EQ (keys, juce::StringArray ("ctrl+4"));
    EXPECT_EQ (m->ctx.resolve.currentCam.load(), 4);
    // Neither value is a camera. lastProgram still follows them, so that a later return to a
    // camera counts as a change, but the key count stays at one.
    for (int p : { 1000, 0 })
    {
        m->ctx.atem.program = p;
        m->tick();
        EXPECT_EQ (m->lastProgram, p);
    }
    EXPECT_EQ (keys.size(), 1);
    m->ctx.resolve.mirror = false;
    // A real change of camera with mirroring off, so the unchanged count is due to the switch and
    // not to an unchanged program.
    m->ctx.atem.program = 2;
    m->tick();
    EXPECT_EQ (keys.size(), 1);
}

TEST_F (ModuleTest, OnlyTheVisiblePageIsRefreshedAndEveryPageFlushed)
{
    seedAtem ("");
    auto m = make();
    std::vector<CountingPage*> counting;
    for (int i = 0; i < m->pages.size(); ++i)
    {
        auto* p = new CountingPage (m->ctx);
        m->pages.set (i, p);
        // addChildComponent adds the page hidden, so visibility seen later is the work of
        // showPage().
        m->addChildComponent (p);
        counting.push_back (p);
    }
    m->showPage (2);
    for (int t = 0; t < 3; ++t)
        m->tick();
    m->showPage (5);
    m->tick();
    // One showPage() and three ticks give exactly three refreshes: a refresh comes from the tick,
    // not from opening the page.
    EXPECT_EQ (counting[2]->refreshes, 3);
    EXPECT_EQ (counting[5]->refreshes, 1);
    EXPECT_EQ (counting[0]->refreshes, 0);
    EXPECT_TRUE (counting[5]->isVisible());
    EXPECT_FALSE (counting[2]->isVisible());

    m->showPage (12);   // outside: every page hidden, no tab lit, nothing refreshed
    m->tick();
    for (int i = 0; i < m->pages.size(); ++i)
    {
        EXPECT_FALSE (m->pages[i]->isVisible());
        EXPECT_FALSE (m->tabs[i]->getToggleState());
    }
    m->tabs[4]->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return m->currentPage == 4; }));
    EXPECT_TRUE (m->tabs[4]->getToggleState());

    m->saveAll();
    for (auto* p : counting)
        EXPECT_EQ (p->flushes, 1);
}

// The services write their stop and destructor calls to a shared log, which is the only way to see
// the order after the module is gone. They are put in use first, with a meter running, a MIDI
// callback and AUTO BEAT on.
TEST_F (ModuleTest, ShutDownStopsServicesInOrderThenDestroysThemInReverse)
{
    seedAtem ("");
    auto m = make();
    m->ctx.openMiniPanel();
    ASSERT_NE (m->miniPanel, nullptr);
    EXPECT_TRUE (m->miniPanel->isVisible());
    m->ctx.resolve.currentCam = 3;
    m->tick();
    // Cameras count from 1 and buttons from 0, so camera 3 lights index 2.
    EXPECT_TRUE (m->miniPanel->buttons.camButtons[2]->getToggleState());
    EXPECT_FALSE (m->miniPanel->buttons.camButtons[0]->getToggleState());

    m->ctx.meter.running = true;
    m->ctx.midi.onAction = [] (int, float) {};
    m->ctx.atem.setAutoSwitch (true);
    svx::zavo::shutdownLog().clear();
    m.reset();
    // The panel goes first because it shows the state of the services. The stops and closeAll come
    // before the first service is destroyed, so none is still working while another disappears.
    const juce::StringArray expected { "~MiniPanel", "ScreenClient::stop", "ScreenServer::stop", "AudioMeter::stop",
                                       "MidiControl::closeAll", "~MidiControl", "~AudioMeter", "~NetCams",
                                       "~ScreenClient", "~ScreenServer", "~UsbPreview", "~ResolveLink" };
    EXPECT_EQ (svx::zavo::shutdownLog().joinIntoString (", "), expected.joinIntoString (", "));
}

TEST_F (ModuleTest, AutoBeatChoicesReachResolveOnlyWhenItIsATargetAndVizoraOpensOnlyHttps)
{
    seedAtem ("");
    auto m = make();
    juce::StringArray keys;
    m->ctx.resolve.onSendKey = [&] (const juce::String& k) {
        keys.add (k);
        return true;
    };
    // Target 0 leaves resolve out, 1 and 2 include it. The camera differs per case, so a key left
    // from the case before cannot pass for the new one.
    for (const auto& [target, cam, sent] : { std::tuple { 0, 3, false }, std::tuple { 1, 5, true }, std::tuple { 2, 2, true } })
    {
        auto s = m->ctx.atem.getSettings();
        s.target = target;
        m->ctx.atem.setSettings (s);
        const int before = keys.size();
        // The callback runs on another thread and may only post its work, so the key is checked
        // after the join and a short run of the message loop. The capture c = cam is needed
        // because C++17 lambdas cannot capture a structured binding directly.
        std::thread switcherThread ([&, c = cam] { m->ctx.atem.onAutoCamera (c); });   // as the switcher thread calls it
        switcherThread.join();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (keys.size(), before + (sent ? 1 : 0)) << target;
        if (sent)
        {
            EXPECT_EQ (keys[keys.size() - 1], "ctrl+" + juce::String (cam));
            EXPECT_EQ (m->ctx.resolve.currentCam.load(), cam);
        }
    }
    // Work posted after the module is gone is dropped.
    auto forward = m->ctx.atem.onAutoCamera;
    m->ctx.resolve.onSendKey = nullptr;
    forward (4);
    m.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    auto again = make();
    svx::setWebToolAddress ("javascript:alert(1)");
    again->vizoraButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // A refused address leaves nothing to wait for, so the loop simply runs 20 ms to let the
    // posted click be handled before the list is checked.
    EXPECT_TRUE (opened.isEmpty());
    svx::setWebToolAddress ("https://127.0.0.1/vizora?x=1;rm -rf");
    again->vizoraButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (opened.isEmpty());   // blanks are refused outright
    // Blanks at the ends are trimmed, one in the middle is not repaired. The size of 1 also
    // confirms that the two refused addresses opened nothing later on.
    svx::setWebToolAddress (" https://127.0.0.1/vizora?x=1;y ");
    again->vizoraButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return opened.size() == 1; }));
    EXPECT_EQ (opened[0], "https://127.0.0.1/vizora?x=1;y");
}
