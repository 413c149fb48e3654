/*
 * Drives the shell's shortcuts, tap tempo and track deletion by calling their handlers directly.
 * The shortcut table is one continuous run on a single shell, so each row starts from the state
 * the previous rows left and their order matters. The undo tests compare the text of the whole
 * project before and after, which also catches side effects. Deleting a track passes through a
 * modal box, so that test answers the box and pumps messages before looking at the engine.
 */
#include "ShellFixture.h"

using ztest::ShellTest;

namespace
{
    using K = juce::KeyPress;
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
}

TEST_F (ShellTest, ShortcutsChangeTheModelAndKeysOutsideTheTableAreNotHandled)
{
    auto& m = start();
    auto& e = m.engine;
    e.playing.store (false);
    e.recording.store (false);
    e.metronome.store (false);
    e.countIn.store (false);
    e.loop.store (true);
    e.loopStart.store (8);   // bar 9 as shown

    struct Case
    {
        const char* what;
        K key;
        bool handled;
        // Runs after the key was sent; the lambdas capture by reference and so see the new state.
        std::function<bool()> check;
    };
    // With the loop on, Home goes to the loop start: bar index 8 times 4 beats is position 32.0,
    // and playback continues. The Shift+Space, Shift+L and Alt+T rows check that an unhandled key
    // leaves the state as it was.
    const Case cases[] = {
        { "Space starts", K (K::spaceKey), true, [&] { return e.playing.load(); } },
        { "Shift+Space is not Space", K (K::spaceKey, shift, 0), false, [&] { return e.playing.load(); } },
        { "Home with the loop on from bar 9", K (K::homeKey), true,
          [&] { return e.position.load() == 32.0 && e.playing.load(); } },
        { "Space pauses", K (K::spaceKey), true, [&] { return ! e.playing.load(); } },
        { "L toggles the loop", K ('l'), true, [&] { return ! e.loop.load(); } },
        { "Shift+L is not handled", K ('l', shift, 0), false, [&] { return ! e.loop.load(); } },
        { "upper-case L too", K ('L'), true, [&] { return e.loop.load(); } },
        { "L again", K ('l'), true, [&] { return ! e.loop.load(); } },
        { "Home with the loop off", K (K::homeKey), true, [&] { return e.position.load() == 0.0; } },
        { "R arms", K ('r'), true, [&] { return e.recording.load() && m.statusText.startsWith ("REC aan"); } },
        { "K switches the click", K ('k'), true, [&] { return e.metronome.load() && m.clickButton.lit; } },
        { "Alt+T is not handled", K ('t', alt, 0), false, [&] { return m.tapTimes.empty(); } },
        { "T taps", K ('t'), true, [&] { return m.tapTimes.size() == 1; } },
        { "Ctrl+A selects all", K ('a', ctrl, 0), true, [&] { return m.statusText == "Alle clips geselecteerd"; } },
        { "Escape empties the selection", K (K::escapeKey), true, [&] { return m.arrange.selection.empty(); } },
        { "Ctrl+C with nothing copied says nothing", K ('c', ctrl, 0), true,
          [&] { return m.statusText == "Alle clips geselecteerd"; } },
        { "Ctrl+V with nothing to paste", K ('v', ctrl, 0), true, [&] { return m.snapshotDue == 0.0; } },
        { "F1 opens help", K (K::F1Key), true, [&] { return m.view == 7; } },
        { "F1 again goes back", K (K::F1Key), true, [&] { return m.view == 0; } },
        { "Ctrl+Q is not handled", K ('q', ctrl, 0), false, [] { return true; } },
        { "a plain letter outside the table", K ('x'), false, [] { return true; } },
    };
    for (const auto& c : cases)
    {
        // Reset for each row, so that a value above 0 must come from this key, handled or not.
        e.lastActivityMs.store (0.0);
        EXPECT_EQ (m.keyPressed (c.key), c.handled) << c.what;
        const bool ok = c.check();
        EXPECT_TRUE (ok) << c.what;
        EXPECT_GT (e.lastActivityMs.load(), 0.0) << c.what;   // every key counts as activity
        // Later rows build on this state and would fail only as a consequence.
        if (! ok)
            break;
    }
    // The R row left recording armed.
    e.recording.store (false);
}

TEST_F (ShellTest, UndoRedoAndDeleteKeys)
{
    auto& m = start();
    auto& track = *m.engine.tracks[0];
    zdaw::Clip a, b;
    a.start = 0;
    b.start = 8;
    track.clips = { a, b };
    m.engine.syncTrack (0);
    // The clips were put in directly; this snapshot makes them the state that undo returns to.
    m.takeSnapshot (false);
    const auto before = m.projectText();

    // Delete removes only the selected clip, as an undo step.
    m.engine.liveTrack.store (0);
    m.arrange.selectedClip = 1;
    EXPECT_TRUE (m.keyPressed (K (K::deleteKey)));
    ASSERT_EQ (track.clips.size(), 1u);
    EXPECT_EQ (track.clips[0].start, 0);
    // -1 means no clip is selected; the old index 1 would now point past the only clip left.
    EXPECT_EQ (m.arrange.selectedClip, -1);
    EXPECT_EQ (m.statusText, "Clip verwijderd (Ctrl+Z = terug)");
    // The snapshot is only scheduled at this point, yet the Ctrl+Z below must already undo the
    // deletion.
    EXPECT_GT (m.snapshotDue, 0.0);
    const auto after = m.projectText();

    EXPECT_TRUE (m.keyPressed (K ('z', ctrl, 0)));
    EXPECT_EQ (m.projectText(), before);
    EXPECT_TRUE (m.keyPressed (K ('y', ctrl, 0)));
    EXPECT_EQ (m.projectText(), after);
    // A capital Z without Shift, as with Caps Lock, still undoes; only the Shift modifier turns it
    // into redo. The pair therefore ends where it began.
    EXPECT_TRUE (m.keyPressed (K ('Z', ctrl, 0)));
    EXPECT_TRUE (m.keyPressed (K ('z', ctrl | shift, 0)));
    EXPECT_EQ (m.projectText(), after);

    // Ctrl+D with one clip and no group falls back to the menu's duplicate.
    m.engine.tracks[0]->clips[0].len = 4;
    m.arrange.selectedClip = 0;
    EXPECT_TRUE (m.keyPressed (K ('d', ctrl, 0)));
    ASSERT_EQ (m.engine.tracks[0]->clips.size(), 2u);
    // The copy starts where the original ends: 0 + 4.
    EXPECT_EQ (m.engine.tracks[0]->clips[1].start, 4);

    // Delete without a selected clip asks about the whole track; nothing goes before the answer.
    m.arrange.selectedClip = -1;
    EXPECT_EQ (m.deleteSelectionQuestion (0), "\"" + m.engine.tracks[0]->name
                                                  + "\" en al zijn clips verwijderen? (Ctrl+Z zet het terug)");
    EXPECT_TRUE (m.keyPressed (K (K::deleteKey)));
    EXPECT_EQ (m.engine.tracks.size(), 3u);
    // Closes the open question without a yes, which must leave all three tracks in place.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_EQ (m.engine.tracks.size(), 3u);

    // No track at all: nothing happens.
    m.engine.clear();
    EXPECT_TRUE (m.keyPressed (K (K::deleteKey)));
    EXPECT_TRUE (m.engine.tracks.empty());
}

// The paste report names the bar the play head stands in, counted from 1.
TEST (PasteReport, NamesTheBarOfThePlayHead)
{
    // Four beats a bar, rounded down, plus 1: 18 / 4 = 4.5 gives bar 5, while 15.999 is still in
    // bar 4.
    EXPECT_EQ (zdaw::MainComponent::playheadBar (18.0), 5);   // the middle of bar 5
    EXPECT_EQ (zdaw::MainComponent::playheadBar (16.0), 5);   // exactly on its bar line
    EXPECT_EQ (zdaw::MainComponent::playheadBar (15.999), 4);
    EXPECT_EQ (zdaw::MainComponent::playheadBar (0.0), 1);
}

TEST_F (ShellTest, TapTempoAveragesTheLastSixTapsWithinTwoSeconds)
{
    auto& m = start();
    struct Case
    {
        const char* what;
        std::vector<double> gaps;   // ms between taps
        double bpm;
    };
    // The tempo is 60000 divided by the average gap: 470 ms gives 127.66, rounded to 127.7. In the
    // last case the six kept taps span five gaps of 400 ms, so 150; counting the first gap as well
    // would give 120. After a 3 s gap only one tap remains, which sets no tempo.
    const Case cases[] = {
        { "four taps 500 ms apart", { 500, 500, 500 }, 120.0 },
        { "100 ms apart: the upper limit", { 100, 100, 100 }, 300.0 },
        { "1.6 s apart: 37.5 limited to 40", { 1600 }, 40.0 },
        { "a 3 s gap forgets the first tap", { 3000 }, 133.0 },
        { "one decimal", { 470, 470 }, 127.7 },
        { "seven taps use the last six", { 1000, 400, 400, 400, 400, 400 }, 150.0 },
    };
    for (const auto& c : cases)
    {
        m.tapTimes.clear();
        // No case computes 133, so finding it afterwards means the tempo was left alone.
        m.engine.bpm.store (133.0);
        clockMs += 10000.0;
        m.tapTempo();
        for (double gap : c.gaps)
        {
            // Moving the fixture's clock instead of waiting makes the gaps exact.
            clockMs += gap;
            m.tapTempo();
        }
        EXPECT_DOUBLE_EQ (m.engine.bpm.load(), c.bpm) << c.what;
        EXPECT_LE (m.tapTimes.size(), 6u) << c.what;
    }
}

// Delete without a selected clip, and menu 310, ask about the whole track; the answer deletes
// the track asked about (found again by identity) and brings it back with Ctrl+Z.
TEST_F (ShellTest, DeletingTheSelectedTrackAsksFirstAndIsOneUndoStep)
{
    auto& m = start();
    m.setVisible (true);
    m.addToDesktop (0);
    // Ends the open alert box with the given result and returns its title, or an empty string if
    // there is none. The title is read first because the box may be deleted once its modal state
    // ends.
    auto answerBox = [] (int result) {
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        if (box == nullptr)
            return juce::String();
        const auto text = box->getName();
        box->exitModalState (result);
        return text;
    };
    const auto before = m.projectText();

    m.engine.liveTrack.store (1);
    m.arrange.selectedClip = 0;
    m.menuItemSelected (310, 2);   // the clip selection is dropped first: the track is asked about
    m.engine.moveTrack (1, 1);     // the list changes while the box is open
    EXPECT_EQ (answerBox (1), "Spoor verwijderen");
    ASSERT_TRUE (ztest::pumpUntil ([&m] { return m.engine.tracks.size() == 2; }));
    // A delete by the remembered index would have removed whichever track stands at 1 after the
    // move.
    EXPECT_EQ (m.engine.tracks[0]->name, "ACID 303");
    EXPECT_EQ (m.engine.tracks[1]->name, "DRUMS 909");
    EXPECT_GT (m.snapshotDue, 0.0);

    m.keyPressed (K ('z', ctrl, 0));
    // The text dates from before both the move and the deletion, so one Ctrl+Z has to bring back
    // both.
    EXPECT_EQ (m.projectText(), before);

    // Cancelled: nothing goes.
    m.arrange.selectedClip = -1;
    m.keyPressed (K (K::deleteKey));
    EXPECT_TRUE (answerBox (0).isNotEmpty());
    ztest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    // Runs on a little after the box has closed, so that a late deletion would still show up in
    // the count.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (m.engine.tracks.size(), 3u);
    m.removeFromDesktop();
}
