/*
 * Drives ResolveLink, the Resolve page and the mini panel on a real X display, with separate
 * key-logging programs in the place of Resolve and other windows. A test starts its windows, sends
 * keys or a click, then polls the log files to see which window received what. The order in which
 * windows start matters, since it decides which is in front. Waiting runs the JUCE message loop,
 * so the module's own windows keep working meanwhile. Child programs outlive their handles and are
 * killed in TearDown.
 */
#include "tests/live/ui/ModuleFixture.h"

#include "live/ui/SvxResolvePage.h"
#include "platform/DesktopWindows.h"
#include "tests/support/Snapshot.h"

#include <thread>

using namespace ztest;
namespace desktop = zplat::desktop;

namespace
{
    // The key-logging stand-in for Resolve, started as a program of its own.
    struct KeyWindow
    {
        juce::File log;
        juce::ChildProcess process;
        desktop::WindowId id = 0;

        // Reads the whole log afresh on each call. The program flushes after every event, so
        // polling this sees new lines as they come.
        juce::StringArray lines() const
        {
            juce::StringArray l;
            l.addLines (log.loadFileAsString());
            l.removeEmptyStrings();
            return l;
        }
        // Leaves out the ready and focus lines, so counts and comparisons cover key events alone.
        juce::StringArray keys() const
        {
            juce::StringArray k;
            for (const auto& line : lines())
                if (line.startsWith ("press ") || line.startsWith ("release "))
                    k.add (line);
            return k;
        }
    };

    // Each case runs on a private display (the test's launcher starts one); a window manager only
    // where a case asks for it.
    struct DesktopTest : ModuleTest
    {
        juce::ChildProcess windowManager;
        std::vector<std::unique_ptr<KeyWindow>> windows;
        // Numbers the log files, so that two windows of one test never write to the same one.
        int logs = 0;

        void SetUp() override
        {
            // A skip in SetUp also keeps the test body from running.
            if (! desktop::available())
                GTEST_SKIP() << "no display with XTEST";
        }

        void TearDown() override
        {
            // Destroying a juce::ChildProcess does not end its program, and the key window loops
            // until it is killed.
            for (auto& w : windows)
                w->process.kill();
            windowManager.kill();
        }

        void startWindowManager (const juce::StringArray& extra = {})
        {
            juce::StringArray args { "openbox", "--sm-disable" };
            args.addArray (extra);
            // Stream flags of 0 leave the program's output uncaptured, so no unread pipe can fill
            // up and block it.
            ASSERT_TRUE (windowManager.start (args, 0));
            ASSERT_TRUE (waitFor ([] { return desktop::windowManagerRuns(); }, 10000)) << "openbox did not start";
            // The wait above shows that a manager has announced itself, not that it has finished
            // starting up.
            juce::Thread::sleep (700);
        }

        // The reference stays valid when more windows are started: the vector moves its
        // unique_ptrs, not the KeyWindow objects. If the program does not come up, the test is
        // marked failed and id stays 0.
        KeyWindow& startWindow (const juce::StringArray& extra = {})
        {
            auto w = std::make_unique<KeyWindow>();
            w->log = tempHome.home().getChildFile ("keys" + juce::String (++logs) + ".log");
            juce::StringArray args { ZTEST_KEYWINDOW, "--log", w->log.getFullPathName() };
            args.addArray (extra);
            EXPECT_TRUE (w->process.start (args, 0));
            const bool ready = waitFor ([&] { return w->lines().size() > 0 && w->lines()[0].startsWith ("ready "); }, 10000);
            EXPECT_TRUE (ready) << "the key window did not come up";
            if (ready)
                w->id = (desktop::WindowId) w->lines()[0].fromFirstOccurrenceOf (" ", false, false).getLargeIntValue();
            windows.push_back (std::move (w));
            return *windows.back();
        }

        // Checks the condition before the deadline, so one that already holds returns at once
        // without running the message loop. Otherwise each round dispatches messages for 10 ms,
        // which lets JUCE windows paint, move and take clicks while the test waits.
        static bool waitFor (std::function<bool()> condition, int timeoutMs = 5000)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (! condition())
            {
                if (juce::Time::getMillisecondCounter() > end)
                    return false;
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            }
            return true;
        }

        // An empty result means the window is not listed at all, which callers keep apart from one
        // that is listed but minimised or not yet shown.
        static std::optional<desktop::TopWindow> describe (desktop::WindowId id)
        {
            for (const auto& w : desktop::topWindows())
                if (w.id == id)
                    return w;
            return std::nullopt;
        }
    };

    constexpr const char* keyWindowProcess = "ztest_keywindow";
}

TEST_F (DesktopTest, KeysArriveInTheResolveWindowAsOneCombinationEach)
{
    auto& w = startWindow();
    svx::zavo::ResolveLink link;
    link.editorProcess = keyWindowProcess;
    ASSERT_EQ (link.findWindow(), w.id);

    EXPECT_TRUE (link.sendKey ("ctrl+1"));
    EXPECT_TRUE (link.sendKey ("Ctrl + Shift + F5"));
    // Only the character is given; the link has to add Shift itself, which is why Shift_L
    // surrounds question in the log below.
    EXPECT_TRUE (link.sendKey ("?"));   // a shifted character on this keyboard map
    EXPECT_TRUE (link.sendKey ("home"));
    // A modifier without a key and a key name that is not known both return false. The exact
    // comparison below also proves that they typed nothing, not even a lone Control.
    EXPECT_FALSE (link.sendKey ("ctrl+"));
    EXPECT_FALSE (link.sendKey ("pgup"));
    // The number is the X modifier state just before the event: Shift is 1, Control is 4, both
    // together 5. So pressing Control_L logs 0 and releasing it logs 4. Modifiers are released in
    // the reverse order of pressing.
    const juce::StringArray expected {
        "press Control_L 0", "press 1 4", "release 1 4", "release Control_L 4",
        "press Control_L 0", "press Shift_L 4", "press F5 5", "release F5 5", "release Shift_L 5", "release Control_L 4",
        "press Shift_L 0", "press question 1", "release question 1", "release Shift_L 1",
        "press Home 0", "release Home 0",
    };
    EXPECT_TRUE (waitFor ([&] { return w.keys().size() >= expected.size(); }));
    EXPECT_EQ (w.keys().joinIntoString ("\n"), expected.joinIntoString ("\n"));
    EXPECT_EQ (desktop::activeWindow(), w.id);
}

TEST_F (DesktopTest, OnlyTheEditorsOwnUnownedWindowTakesKeys)
{
    // Its title does start with "DaVinci Resolve", but it carries a process id, and the process
    // behind that id decides against it. The windows with --no-pid can be judged by their title
    // alone.
    auto& named = startWindow();                                           // names a process other than Resolve's
    auto& real = startWindow ({ "--no-pid", "--title", "Project - DaVinci Resolve" });
    startWindow ({ "--no-pid", "--title", "DaVinci Resolve - Sorvantix mini" });   // in front, the module's own
    startWindow ({ "--no-pid", "--owned", "--title", "DaVinci Resolve dialog" });  // a transient
    startWindow ({ "--no-pid", "--title", "davinci resolve" });                    // the test is case-sensitive

    svx::zavo::ResolveLink link;
    EXPECT_EQ (link.findWindow(), real.id);
    const auto found = svx::zavo::ResolveLink::findResolve (link.editorProcess);
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (found->title, "Project - DaVinci Resolve");
    EXPECT_TRUE (link.cam (2));
    EXPECT_EQ (link.currentCam.load(), 2);
    // One camera key makes four lines: Control down, digit down, digit up, Control up.
    EXPECT_TRUE (waitFor ([&] { return real.keys().size() == 4; }));
    EXPECT_TRUE (named.keys().isEmpty());

    // With the key window's program as the editor both qualify: the one in front wins.
    link.editorProcess = keyWindowProcess;
    EXPECT_EQ (link.findWindow(), real.id);
    real.process.kill();
    // The killed program's window takes a moment to leave the window list, hence the polling.
    EXPECT_TRUE (waitFor ([&] { return link.findWindow() == named.id; }));

    link.editorProcess = "resolve";
    EXPECT_TRUE (waitFor ([&] { return link.findWindow() == 0; }));
    EXPECT_FALSE (link.sendKey ("ctrl+1"));
    EXPECT_FALSE (link.cam (3));
    // The chosen camera is recorded even though no window took the key.
    EXPECT_EQ (link.currentCam.load(), 3);
}

// A window manager that ignores the request to activate Resolve's window, while a terminal has
// the keyboard: nothing is typed anywhere, the link says false and the page says why.
TEST_F (DesktopTest, KeysAreNeverTypedIntoAWindowThatIsNotResolves)
{
    // Because this program announces itself as a window manager, activating a window is left to
    // it, and it never answers.
    auto& deaf = startWindow ({ "--deaf-wm" });
    ASSERT_TRUE (waitFor ([] { return desktop::windowManagerRuns(); }));
    write ("resolve.xml", "<ZavoPanelResolve editor=\"ztest_keywindow\"/>");
    auto& resolve = startWindow();
    auto& terminal = startWindow ({ "--no-pid", "--title", "terminal", "--take-focus" });
    // The terminal must hold the keyboard before the first key is sent, or the test would not show
    // that typing into it is prevented.
    ASSERT_TRUE (waitFor ([&] { return desktop::activeWindow() == terminal.id; }));

    auto m = make();
    auto& link = m->ctx.resolve;
    ASSERT_EQ (link.findWindow(), resolve.id);
    EXPECT_FALSE (link.sendKey ("ctrl+z"));
    EXPECT_TRUE (link.keysRefused);
    EXPECT_FALSE (link.sendKey ("space"));
    EXPECT_FALSE (link.cam (2));
    EXPECT_EQ (link.currentCam.load(), 2);

    m->showPage (5);
    auto* page = dynamic_cast<svx::ResolvePage*> (m->pages[5]);
    ASSERT_NE (page, nullptr);
    // triggerClick() only posts a message, so the loop has to run before the logs say anything
    // about the click.
    page->buttons.transportButtons[1]->triggerClick();   // PLAY / STOP
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (terminal.keys().isEmpty()) << terminal.keys().joinIntoString (" | ");
    EXPECT_TRUE (resolve.keys().isEmpty());
    EXPECT_EQ (desktop::activeWindow(), terminal.id);

    // The label follows the link's refused state only when the module ticks.
    m->tick();
    EXPECT_EQ (page->statusLabel.getText(), svx::ResolvePage::keysRefusedText);
    EXPECT_EQ (page->statusLabel.findColour (juce::Label::textColourId), svx::zui::col::red);

    // Without that window manager Resolve's window is made active: the keys go in, and the page
    // says it is found again.
    deaf.process.kill();
    // The check window disappears with the program's X connection, after which no manager is
    // reported any more.
    ASSERT_TRUE (waitFor ([] { return ! desktop::windowManagerRuns(); }));
    EXPECT_TRUE (link.sendKey ("k"));
    EXPECT_EQ (desktop::activeWindow(), resolve.id);
    EXPECT_FALSE (link.keysRefused);
    // Exactly two lines, the press and release of k, also show that none of the refused keys was
    // held back and delivered late.
    EXPECT_TRUE (waitFor ([&] { return resolve.keys().size() == 2; }));
    m->tick();
    EXPECT_EQ (page->statusLabel.getText(), "Resolve gevonden:  DaVinci Resolve - test");
    EXPECT_TRUE (terminal.keys().isEmpty());
}

TEST_F (DesktopTest, AMinimisedResolveIsRestoredBeforeTheKeysAndAFrontOneIsNotWaitedFor)
{
    startWindowManager();
    auto& w = startWindow ({ "--iconic" });
    ASSERT_TRUE (waitFor ([&] {
        const auto d = describe (w.id);
        return d.has_value() && d->minimised;
    }));
    svx::zavo::ResolveLink link;
    link.editorProcess = keyWindowProcess;
    ASSERT_EQ (link.findWindow(), w.id);   // a minimised window is still Resolve's

    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (link.sendKey ("k"));
    // The first key has to restore the window, so it takes at least the foreground wait; the 1 ms
    // taken off allows for clock rounding.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - t0, (double) svx::zavo::ResolveLink::foregroundWaitMs - 1.0);
    EXPECT_EQ (link.foregroundWaits.load(), 1);
    EXPECT_TRUE (waitFor ([&] { return w.keys().size() == 2; }));
    EXPECT_EQ (w.keys()[0], "press k 0");
    const auto restored = describe (w.id);
    ASSERT_TRUE (restored.has_value());
    EXPECT_FALSE (restored->minimised);
    EXPECT_EQ (desktop::activeWindow(), w.id);

    // Already in front: no wait. Counted rather than timed: a loaded machine can take the
    // 150 ms that five waits would have taken without any of them.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (link.sendKey ("space"));
    EXPECT_EQ (link.foregroundWaits.load(), 1);
    // Two lines from k and two from each of the five spaces: 2 + 5 * 2 = 12.
    EXPECT_TRUE (waitFor ([&] { return w.keys().size() == 12; }));
}

TEST_F (DesktopTest, MiniPanelClickedWhileResolveKeepsTheFocusSnapshot)
{
    startWindowManager();
    write ("resolve.xml", "<ZavoPanelResolve editor=\"ztest_keywindow\"/>");
    auto& w = startWindow();
    ASSERT_TRUE (waitFor ([&] { return desktop::activeWindow() == w.id; }));

    auto m = make();
    m->ctx.openMiniPanel();
    auto* panel = m->miniPanel.get();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getName(), "Sorvantix mini");
    EXPECT_EQ (panel->getWidth(), 620);
    EXPECT_EQ (panel->getHeight(), 220);
    EXPECT_TRUE (panel->isAlwaysOnTop());
    ASSERT_TRUE (waitFor ([&] {
        // On X11 JUCE's native handle is the window id carried in a pointer, hence the cast
        // through uintptr_t.
        const auto d = describe ((desktop::WindowId) (std::uintptr_t) panel->getPeer()->getNativeHandle());
        return d.has_value() && d->shown;
    }));
    EXPECT_EQ (desktop::activeWindow(), w.id);   // showing it took nothing
    // Focus changes from the start-up are already in the log; only lines from this index on belong
    // to the click.
    const int linesBeforeClick = w.lines().size();

    auto* three = panel->buttons.camButtons[2];
    juce::Point<int> centre;
    ASSERT_TRUE (waitFor ([&] {
        centre = three->getScreenBounds().getCentre();
        // Being shown is not enough: the button's screen position must also fall inside the native
        // window, or the click could land on something else.
        return three->isShowing() && panel->getPeer()->contains (panel->getPeer()->globalToLocal (centre), true);
    }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // Read again after the pause, since the window may have been moved meanwhile and the click
    // goes to absolute screen coordinates.
    centre = three->getScreenBounds().getCentre();
    ASSERT_TRUE (desktop::clickAt (centre.x, centre.y));
    ASSERT_TRUE (waitFor ([&] { return m->ctx.resolve.currentCam.load() == 3; }));
    EXPECT_TRUE (waitFor ([&] { return w.keys().size() == 4; }));
    // Index 2 is the third camera button, and its digit arrives with state 4, so Control was down.
    // Index 0 of the log is the press of Control itself.
    EXPECT_EQ (w.keys()[1], "press 3 4");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (desktop::activeWindow(), w.id);
    // The window kept its focus through the click (the whole log is printed when it did not,
    // to show where the focus went).
    const auto afterClick = w.lines();
    for (int i = linesBeforeClick; i < afterClick.size(); ++i)
        EXPECT_NE (afterClick[i], "focus out") << afterClick.joinIntoString (" | ");

    m->tick();
    EXPECT_TRUE (panel->buttons.camButtons[2]->getToggleState());
    EXPECT_FALSE (panel->buttons.camButtons[0]->getToggleState());
    auto* page = dynamic_cast<svx::ResolvePage*> (m->pages[5]);
    ASSERT_NE (page, nullptr);
    page->refresh();
    EXPECT_TRUE (page->buttons.camButtons[2]->getToggleState());

    // Closed, then asked for again: the same window at its last place and size.
    const auto bounds = panel->getBounds();
    // Closing hides the panel without destroying it, which is why the pointer can still be used
    // and compared below.
    panel->closeButtonPressed();
    EXPECT_FALSE (panel->isVisible());
    m->ctx.openMiniPanel();
    EXPECT_EQ (m->miniPanel.get(), panel);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), bounds);

    saveSnapshot (*panel, "MiniPanelSnapshot", 620, 220);
}

// Under a window manager the mini panel opens in the middle of the screen that holds the
// module, whether it stays on top or not, and not where the window manager would put it.
TEST_F (DesktopTest, MiniPanelOpensCentredOnTheModulesScreen)
{
    // Openbox's own placement set to the top-left corner of the free area, as many desktops have it.
    const auto rc = tempHome.home().getChildFile ("openbox-rc.xml");
    rc.replaceWithText (juce::File ("/etc/xdg/openbox/rc.xml").loadFileAsString().replace ("<center>yes</center>", "<center>no</center>"));
    startWindowManager ({ "--config-file", rc.getFullPathName() });
    for (const char* onTop : { "0", "1" })
    {
        SCOPED_TRACE (onTop);
        // Written before make(), so that each round's module starts with its own on-top setting.
        write ("resolve.xml", juce::String ("<ZavoPanelResolve ontop=\"") + onTop + "\"/>");
        auto m = make();
        m->setBounds (100, 100, 900, 600);
        m->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        m->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        m->ctx.openMiniPanel();
        auto* panel = m->miniPanel.get();
        ASSERT_NE (panel, nullptr);
        const auto id = (desktop::WindowId) (std::uintptr_t) panel->getPeer()->getNativeHandle();
        ASSERT_TRUE (waitFor ([&] {
            const auto d = describe (id);
            return d.has_value() && d->shown;
        }));
        // The manager may still move the window after it is first shown, so the position is
        // measured only after a pause.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (m->getScreenBounds())->userArea;
        // The bounds are asked of the display rather than of the component, so they show where the
        // window manager really left the window.
        const auto placed = desktop::screenBounds (panel->getPeer() != nullptr ? (desktop::WindowId) (std::uintptr_t) panel->getPeer()->getNativeHandle() : id);
        EXPECT_EQ (placed.getWidth(), 620);
        EXPECT_LE (std::abs (placed.getCentreX() - screen.getCentreX()), 30) << placed.toString() << " on " << screen.toString();
        EXPECT_LE (std::abs (placed.getCentreY() - screen.getCentreY()), 30) << placed.toString() << " on " << screen.toString();

        // Closed and opened again: where it was, not where the window manager would put it.
        panel->setBounds (placed.translated (-200, 150));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        // The place to come back to is the measured one, not the requested one, so any adjustment
        // by the manager is part of the expectation.
        const auto moved = desktop::screenBounds (id);
        panel->closeButtonPressed();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        m->ctx.openMiniPanel();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        // The handle is taken from the peer again, in case reopening gave the panel a new native
        // window and id no longer names it.
        EXPECT_EQ (desktop::screenBounds ((desktop::WindowId) (std::uintptr_t) panel->getPeer()->getNativeHandle()), moved);
        // The panel goes before its module leaves the desktop, and the next round begins with a
        // new module and a new panel.
        m->miniPanel.reset();
        m->removeFromDesktop();
    }
}

TEST_F (DesktopTest, PageSnapshotWithResolveFound)
{
    write ("resolve.xml", "<ZavoPanelResolve editor=\"ztest_keywindow\" mirror=\"1\"/>");
    startWindow();
    auto m = make();
    m->showPage (5);
    m->setSize (1360, 860);
    // Set directly, this marks camera 2 as current without sending a key to the window.
    m->ctx.resolve.currentCam = 2;
    m->tick();
    auto* page = dynamic_cast<svx::ResolvePage*> (m->pages[5]);
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->statusLabel.getText(), "Resolve gevonden:  DaVinci Resolve - test");
    EXPECT_EQ (page->statusLabel.findColour (juce::Label::textColourId), svx::zui::col::green);
    // The follow button reflects mirror="1" from the settings; the cut button is expected on
    // although the settings do not mention it.
    EXPECT_TRUE (page->followButton.getToggleState());
    EXPECT_TRUE (page->cutButton.getToggleState());
    saveSnapshot (*m, "ResolvePageSnapshot", 1360, 860);
}
