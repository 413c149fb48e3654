/*
 * Checks when the main component opens, reuses, replaces and closes its three kinds of plug-in
 * window. Instrument windows sit in edWindows by track and insert windows in fxWindows by
 * processor, while stripWindow with its stripEditor holds the one channel window. The tests open
 * windows through the main component, then change tracks or inserts through the engine, the
 * channel window's callbacks or the containers themselves, and compare what is left. A close
 * button only posts its request, so those tests must run the message loop before they look at the
 * result.
 */
#include "instrument/PluginEditor.h"
#include "tests/app/shell/PluginFixture.h"

namespace
{
    using ztest::PluginShellTest;

    class EditorWindowsTest : public PluginShellTest
    {
    protected:
        zdaw::MainComponent& startWithPlugins()
        {
            auto& m = start();
            scanTestPlugins (m, { ztest::TestPlugins::gain(), ztest::TestPlugins::synth(), ztest::TestPlugins::sidechain() });
            return m;
        }

        // Two gain inserts and a side-chain insert (which has no editor) on the track.
        void addInserts (zdaw::MainComponent& m, int track)
        {
            // Gives the chain gain at 0, gain at 1 and side-chain at 2, the indices the tests rely
            // on. A failed ASSERT leaves only this helper, not the test that called it.
            juce::String error;
            for (const char* name : { "ZTest Gain", "ZTest Gain", "ZTest Sidechain" })
                ASSERT_TRUE (m.engine.addInsert (track, known (m, name), error)) << error;
        }

        // Uses find, since operator[] would add an empty entry for an unknown processor and spoil
        // the window counts. Gives nullptr when the processor has no window.
        static juce::DocumentWindow* windowOf (zdaw::MainComponent& m, juce::AudioProcessor* p)
        {
            auto it = m.fxWindows.find (p);
            return it == m.fxWindows.end() ? nullptr : it->second.get();
        }
    };

    TEST_F (EditorWindowsTest, AnInstrumentHasOneWindowTitledAfterItsSoundSourceAndTrack)
    {
        auto& m = startWithPlugins();
        m.openZavoVST (0);
        ASSERT_EQ (m.edWindows.size(), 1u);
        auto* window = m.edWindows.begin()->second.get();
        EXPECT_EQ (window->getName(), "ZavoVST - " + m.engine.tracks[0]->name);
        EXPECT_TRUE (window->isVisible() && window->isOnDesktop());
        EXPECT_NE (dynamic_cast<ZavoVSTEditor*> (window->getContentComponent()), nullptr);
        // Opening the same instrument again must keep the window: the count stays 1 and the
        // address is the same.
        m.openZavoVST (0);
        EXPECT_EQ (m.edWindows.size(), 1u);
        EXPECT_EQ (m.edWindows.begin()->second.get(), window);

        juce::String error;
        auto* plug = m.engine.addPluginTrack (known (m, "ZTest Multi-Out Synth"), error);
        ASSERT_NE (plug, nullptr) << error;
        // Renamed before opening, because the title is expected to carry the name the track has at
        // that moment.
        plug->name = "LEAD";
        m.openZavoVST (m.engine.tracks.size() - 1);
        ASSERT_EQ (m.edWindows.count (plug), 1u);
        EXPECT_EQ (m.edWindows[plug]->getName(), "ZTest Multi-Out Synth - LEAD");

        // A plug-in without an editor of its own: no window.
        auto* plain = m.engine.addPluginTrack (known (m, "ZTest Sidechain"), error);
        ASSERT_NE (plain, nullptr) << error;
        m.openZavoVST (m.engine.tracks.size() - 1);
        EXPECT_EQ (m.statusText, "Deze plugin heeft geen eigen scherm");
        EXPECT_EQ (m.edWindows.count (plain), 0u);

        // A plug-in track whose plug-in was not found, and tracks without an instrument.
        auto* missing = m.engine.addTrack (zdaw::Track::pluginKind, "GONE", 2);
        missing->pluginName = "Serum";
        const auto before = m.edWindows.size();
        m.openZavoVST (m.engine.tracks.size() - 1);
        EXPECT_EQ (m.statusText, "Plugin \"Serum\" staat niet op deze pc (of is niet gescand)");
        // Cleared so that the isEmpty check below covers the next three calls: an audio track,
        // index -1 and index 99 must each be ignored without a message.
        m.status ("");
        m.engine.addTrack (zdaw::Track::audioKind, "AUDIO", 2);
        m.openZavoVST (m.engine.tracks.size() - 1);
        m.openZavoVST (-1);
        m.openZavoVST (99);
        EXPECT_TRUE (m.statusText.isEmpty());
        EXPECT_EQ (m.edWindows.size(), before);
    }

    TEST_F (EditorWindowsTest, TheCloseButtonIsPostedAndReopeningBuildsAFreshEditor)
    {
        auto& m = startWithPlugins();
        m.openZavoVST (0);
        auto* window = m.edWindows.begin()->second.get();
        // A SafePointer turns null when its component is deleted, so this proves that the editor
        // itself is destroyed and not merely dropped from the map.
        juce::Component::SafePointer<juce::Component> first (window->getContentComponent());
        window->closeButtonPressed();
        EXPECT_EQ (m.edWindows.size(), 1u);   // not inside its own handler
        ASSERT_TRUE (pumpFor ([&m] { return m.edWindows.empty(); }));
        EXPECT_EQ (first, nullptr);
        m.openZavoVST (0);
        ASSERT_EQ (m.edWindows.size(), 1u);
    }

    TEST_F (EditorWindowsTest, OneChannelWindowAtATimeAndNoneForVideo)
    {
        auto& m = startWithPlugins();
        m.openStrip (0);
        ASSERT_NE (m.stripWindow, nullptr);
        // A plain pointer would not do here: the new window could be allocated at the old one's
        // address and look like the same window.
        juce::Component::SafePointer<juce::Component> a (m.stripWindow.get());
        m.openStrip (1);
        EXPECT_EQ (a, nullptr);
        ASSERT_NE (m.stripEditor, nullptr);
        EXPECT_EQ (m.stripEditor->track, m.engine.tracks[1].get());
        EXPECT_EQ (m.stripWindow->getName(), "Kanaal - " + m.engine.tracks[1]->name);
        EXPECT_EQ (m.stripWindow->getContentComponent(), m.stripEditor);

        // The same track again: a new window.
        juce::Component::SafePointer<juce::Component> b (m.stripWindow.get());
        // Unlike openZavoVST, which keeps an open window, openStrip rebuilds it even for the track
        // already shown.
        m.openStrip (1);
        EXPECT_EQ (b, nullptr);
        ASSERT_NE (m.stripWindow, nullptr);

        // A video track never gets one; the open one stays.
        m.engine.addTrack (zdaw::Track::videoKind, "VIDEO", 1);
        m.openStrip ((int) m.engine.tracks.size() - 1);
        EXPECT_EQ (m.stripEditor->track, m.engine.tracks[1].get());

        // Its close button, posted.
        m.stripWindow->closeButtonPressed();
        EXPECT_NE (m.stripWindow, nullptr);
        ASSERT_TRUE (pumpFor ([&m] { return m.stripWindow == nullptr; }));
        // stripEditor is a plain pointer to the window's content, so it has to be cleared together
        // with the window or it would dangle.
        EXPECT_EQ (m.stripEditor, nullptr);
    }

    // A close posted by a window that was replaced meanwhile leaves the new window alone.
    TEST_F (EditorWindowsTest, ALateCloseOfAReplacedWindowClosesNothingElse)
    {
        auto& m = startWithPlugins();
        m.openStrip (0);
        // The close is now pending, and openStrip (1) replaces the window before the message loop
        // can deliver it.
        m.stripWindow->closeButtonPressed();
        m.openStrip (1);
        m.openZavoVST (0);
        m.edWindows.begin()->second->closeButtonPressed();
        // Destroys the window whose close is still pending. The next one opens under the same
        // track key, so a close matched by track alone would hit the wrong window.
        m.edWindows.clear();
        m.openZavoVST (0);
        auto* reopened = m.edWindows.begin()->second.get();
        // Nothing should happen, so there is no condition to wait for: 20 rounds of 5 ms give the
        // late closes about 100 ms to arrive.
        for (int i = 0; i < 20; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        ASSERT_NE (m.stripEditor, nullptr);
        EXPECT_EQ (m.stripEditor->track, m.engine.tracks[1].get());
        ASSERT_EQ (m.edWindows.size(), 1u);
        EXPECT_EQ (m.edWindows.begin()->second.get(), reopened);
    }

    TEST_F (EditorWindowsTest, TheChannelWindowsCallbacksWorkOnItsOwnTrack)
    {
        auto& m = startWithPlugins();
        addInserts (m, 1);
        auto& inserts = m.engine.tracks[1]->inserts;
        m.openStrip (1);
        m.openInsert (1, 0);
        m.openInsert (1, 1);
        // These addresses identify the inserts after the chain changes. Once insert 0 is removed,
        // first serves only as a map key and must not be dereferenced.
        auto* first = inserts[0].get();
        auto* second = inserts[1].get();
        ASSERT_NE (windowOf (m, first), nullptr);
        ASSERT_NE (windowOf (m, second), nullptr);
        EXPECT_EQ (windowOf (m, first)->getName(), "ZTest Gain - " + m.engine.tracks[1]->name);
        auto* editor = m.stripEditor;

        // The track moved up: the callbacks still find it.
        m.engine.moveTrack (1, -1);
        // The track with the three inserts is now at index 0, so a callback that had kept index 1
        // would work on another track.
        ASSERT_EQ (m.engine.tracks[0]->inserts.size(), 3u);

        // Removing insert 0: its window is closed before the instance goes, the others stay.
        const auto snapshotBefore = m.snapshotDue;
        // Set to zero so that a value above zero afterwards can only come from the edit below.
        m.snapshotDue = 0.0;
        editor->onRemoveInsert (0);
        EXPECT_EQ (m.engine.tracks[0]->inserts.size(), 2u);
        EXPECT_EQ (m.fxWindows.count (first), 0u);
        EXPECT_NE (windowOf (m, second), nullptr);
        EXPECT_GT (m.snapshotDue, 0.0);
        juce::ignoreUnused (snapshotBefore);

        // Moving the first insert up changes nothing but still counts as an edit.
        m.snapshotDue = 0.0;
        editor->onMoveInsert (0, -1);
        EXPECT_EQ (m.engine.tracks[0]->inserts[0].get(), second);
        EXPECT_GT (m.snapshotDue, 0.0);
        // The chain goes from gain, side-chain to side-chain, gain.
        editor->onMoveInsert (0, 1);
        EXPECT_NE (m.engine.tracks[0]->inserts[0].get(), second);

        // Opening an insert through the window; one without an editor says so.
        m.status ("");
        // Index 5 lies past the two inserts left and must be ignored without a message.
        editor->onOpenInsert (5);
        EXPECT_TRUE (m.statusText.isEmpty());
        const int sidechain = m.engine.tracks[0]->inserts[0]->getName() == "ZTest Sidechain" ? 0 : 1;
        editor->onOpenInsert (sidechain);
        EXPECT_EQ (m.statusText, "ZTest Sidechain heeft geen eigen scherm");
        EXPECT_EQ (m.fxWindows.size(), 1u);
        // With the side-chain at 0 this is index 1, the gain whose window is already open.
        m.openInsert (0, 1 - sidechain);
        EXPECT_EQ (m.fxWindows.size(), 1u);   // the open one brought forward
    }

    TEST_F (EditorWindowsTest, ADeletedTracksWindowsAreGoneAtOnce)
    {
        auto& m = startWithPlugins();
        addInserts (m, 2);
        m.openZavoVST (2);
        m.openStrip (2);
        m.openInsert (2, 0);
        m.openInsert (2, 1);
        // A window on another track, there to show that the removal closes only the deleted
        // track's windows.
        m.openZavoVST (0);
        ASSERT_EQ (m.fxWindows.size(), 2u);
        ASSERT_EQ (m.edWindows.size(), 2u);

        m.engine.removeTrack (2);
        // Checked without running the message loop, so the windows must close within removeTrack
        // itself.
        EXPECT_TRUE (m.fxWindows.empty());
        EXPECT_EQ (m.stripWindow, nullptr);
        EXPECT_EQ (m.stripEditor, nullptr);
        EXPECT_EQ (m.edWindows.size(), 1u);
        EXPECT_EQ (m.edWindows.count (m.engine.tracks[0].get()), 1u);
    }

    TEST_F (EditorWindowsTest, AnInsertRemovedAnyWayClosesItsWindowFirst)
    {
        auto& m = startWithPlugins();
        addInserts (m, 0);
        m.openInsert (0, 0);
        m.openInsert (0, 1);
        m.openStrip (0);
        m.engine.removeInsert (0, 0);   // not through the channel window
        EXPECT_EQ (m.fxWindows.size(), 1u);
        EXPECT_NE (m.stripWindow, nullptr);
    }

    TEST_F (EditorWindowsTest, ThePeriodicCheckClosesWindowsWhoseInsertOrTrackVanishedOtherwise)
    {
        auto& m = startWithPlugins();
        addInserts (m, 0);
        m.openInsert (0, 0);
        m.openInsert (0, 1);
        m.openStrip (0);
        m.openZavoVST (0);

        // Taken out of the chain behind the window manager's back (kept alive here).
        auto& chain = m.engine.tracks[0]->inserts;
        // The processor must outlive its editor, so it is held until the check has closed the
        // window. The erase then removes only the emptied slot.
        auto held = std::move (chain[0]);
        chain.erase (chain.begin());
        m.checkFxWindows();
        EXPECT_EQ (m.fxWindows.size(), 1u);
        EXPECT_NE (m.stripWindow, nullptr);

        // The timer runs the check on every fifteenth tick; a vanished track takes its windows.
        auto track = std::move (m.engine.tracks[0]);
        m.engine.tracks.erase (m.engine.tracks.begin());
        // Fifteen ticks are enough to reach one check wherever the tick count stands. The loop
        // ends once edWindows is empty, so the other windows must have gone by that same tick.
        for (int i = 0; i < 15 && ! m.edWindows.empty(); ++i)
            m.timerCallback();
        EXPECT_TRUE (m.edWindows.empty());
        EXPECT_TRUE (m.fxWindows.empty());
        EXPECT_EQ (m.stripWindow, nullptr);
        EXPECT_EQ (m.stripEditor, nullptr);
        // Released only now, when no window refers to the insert or the track any more.
        held.reset();
        track.reset();
    }

    TEST_F (EditorWindowsTest, ReplacingTheProjectClosesEveryWindow)
    {
        auto& m = startWithPlugins();
        addInserts (m, 1);
        m.openZavoVST (0);
        m.openStrip (1);
        m.openInsert (1, 0);
        m.closeFxWindows();
        EXPECT_TRUE (m.fxWindows.empty());
        EXPECT_EQ (m.stripEditor, nullptr);
        EXPECT_EQ (m.edWindows.size(), 1u);   // instrument windows are not insert windows
        // Opened again so that emptyProject has both an insert window and an instrument window to
        // close.
        m.openInsert (1, 0);
        m.emptyProject (true);
        EXPECT_TRUE (m.edWindows.empty() && m.fxWindows.empty());
    }
}
