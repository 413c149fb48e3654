/*
 * Drives an ArrangeView through handmade mouse, file-drag, browser-drag and menu calls, then
 * checks the tracks, clips and transport values in the engine and the selection in the view. The
 * helpers turn bars and rows into pixels, build juce::MouseEvents from them and pass these
 * straight to the view's handlers, so no real pointer input is needed. gtest builds a new fixture
 * object for each test, but the steps inside a test work on what the previous ones left behind, so
 * their order matters. Clips are addressed by track and index, and many checks are about those
 * indices staying right after an edit.
 */
#include "tests/editors/ui/ArrangeFixture.h"
#include "tests/support/Snapshot.h"
#include "tests/video/VideoFixtures.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
    using zdaw::ArrangeView;
    using zdaw::Track;

    // Rows: track t spans y 54 + 74 t .. 128 + 74 t; bar b starts at x 232 + 18 b.
    class ArrangeMouseTest : public ztest::RecordingArrangeTest
    {
    protected:
        // Holds for bars of 18 pixels without horizontal scroll: bar 5.5 lies at 232 + 99 = 331.
        // RubberBandSnapshot changes the bar width and therefore works out its own x values.
        static float xAt (double bar) { return 232.0f + 18.0f * (float) bar; }
        // dy counts from the top of the row, so yIn (1) is 54 + 74 + 30 = 158. From 74 on, dy
        // reaches past the row into its open lane. Lanes opened on rows above are not counted in.
        static float yIn (int track, float dy = 30.0f) { return 54.0f + 74.0f * (float) track + dy; }

        // p is where the pointer is now and down where the button was pressed; the view can get
        // the drag distance from the two. Pass the same point twice for a press. dragged tells
        // JUCE that the pointer has moved since the press, so drag steps and the release after
        // them must set it.
        juce::MouseEvent event (juce::Point<float> p, juce::Point<float> down, juce::ModifierKeys mods, int clicks = 1,
                                bool dragged = false)
        {
            // One time serves for both the event and its press, so the press always seems to have
            // lasted zero milliseconds.
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &view, &view, now, down, now, clicks, dragged);
        }

        // Adds the extra flags to a held left button. Right-click tests can't use this and build
        // their own ModifierKeys.
        static juce::ModifierKeys mods (int extra = 0)
        {
            return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
        }

        // Sends the press only. Tests use it to look at the state right after mouseDown; where the
        // release matters they send mouseUp themselves.
        void down (juce::Point<float> p, int extra = 0) { view.mouseDown (event (p, p, mods (extra))); }

        // Down at from, drag in steps to to, up at to.
        void drag (juce::Point<float> from, juce::Point<float> to, int extra = 0, int steps = 3)
        {
            view.mouseDown (event (from, from, mods (extra)));
            // Starts at 1 because the press already covered the starting point. With three steps
            // the pointer visits 1/3, 2/3 and then exactly the end point, so the last drag and the
            // release agree on the position.
            for (int i = 1; i <= steps; ++i)
                view.mouseDrag (event (from + (to - from) * ((float) i / (float) steps), from, mods (extra), 1, true));
            view.mouseUp (event (to, from, mods (extra), 1, true));
        }

        void doubleClick (juce::Point<float> p)
        {
            // The first click is sent in full, so whatever a single click does has happened before
            // the double click comes. mouseDoubleClick then arrives while the second press is
            // still held, and the last mouseUp ends that press.
            view.mouseDown (event (p, p, mods()));
            view.mouseUp (event (p, p, mods()));
            view.mouseDown (event (p, p, mods(), 2));
            view.mouseDoubleClick (event (p, p, mods(), 2));
            view.mouseUp (event (p, p, mods(), 2));
        }

        // Writes a one-track file with a tempo and four notes, one on each beat and half a beat
        // long. Use a new name for each file in a test, as a FileOutputStream on an existing file
        // adds to its end.
        juce::File writeMidi (const juce::String& name, double bpm)
        {
            juce::MidiMessageSequence seq;
            // MIDI stores microseconds per quarter note as a whole number: 90 BPM gives 666666
            // after the cut, which reads back as slightly more than 90. Tests must compare the
            // tempo with a tolerance.
            seq.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / bpm)), 0.0);
            for (int i = 0; i < 4; ++i)
            {
                seq.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), i * 96.0);
                // With 96 ticks to the quarter note, note i runs from tick 96 i to 96 i + 48.
                seq.addEvent (juce::MidiMessage::noteOff (1, 60 + i), i * 96.0 + 48.0);
            }
            seq.updateMatchedPairs();
            juce::MidiFile midi;
            midi.setTicksPerQuarterNote (96);
            midi.addTrack (seq);
            const auto file = tempHome.home().getChildFile (name);
            // The stream is flushed when it is destroyed at the end of the function, so the file
            // is complete before the caller hands it to the view.
            juce::FileOutputStream out (file);
            EXPECT_TRUE (out.openedOk());
            midi.writeTo (out);
            return file;
        }
    };

    //==============================================================================
    TEST_F (ArrangeMouseTest, LoopRangeAndPlayPositionFromTheRuler)
    {
        add (Track::instrumentKind, "LEAD");
        // Dragged from right to left on purpose: the ends are put in order, then the range grows
        // to whole bars, 2.2 down to 2 and 5.5 up to 6.
        drag ({ xAt (5.5), 40.0f }, { xAt (2.2), 40.0f }, juce::ModifierKeys::shiftModifier);
        EXPECT_TRUE (engine.loop.load());
        EXPECT_EQ (engine.loopStart.load(), 2);
        EXPECT_EQ (engine.loopEnd.load(), 6);

        // Shift works on the section strip at y 10 too. x 100 lies over the headers, at about bar
        // -7.3, and is held at 0, while 3.5 rounds up to 4.
        drag ({ xAt (3.5), 10.0f }, { 100.0f, 10.0f }, juce::ModifierKeys::shiftModifier);
        EXPECT_EQ (engine.loopStart.load(), 0);
        EXPECT_EQ (engine.loopEnd.load(), 4);

        down ({ xAt (3.7), 40.0f });
        view.mouseUp (event ({ xAt (3.7), 40.0f }, { xAt (3.7), 40.0f }, mods()));
        // The position is in beats and snaps to the start of the bar: 3.7 becomes bar 3, times 4
        // beats is 12. Dragging on to 9.9 gives 9 x 4 = 36.
        EXPECT_DOUBLE_EQ (engine.position.load(), 12.0);
        drag ({ xAt (3.7), 40.0f }, { xAt (9.9), 40.0f });
        EXPECT_DOUBLE_EQ (engine.position.load(), 36.0);

        // A plain click on the section strip moves nothing.
        down ({ xAt (7.0), 10.0f });
        EXPECT_DOUBLE_EQ (engine.position.load(), 36.0);
        EXPECT_EQ (view.dragMode, 0);
    }

    TEST_F (ArrangeMouseTest, HeaderButtonsAndKnobs)
    {
        auto& t = add (Track::instrumentKind, "LEAD");
        add (Track::audioKind, "LOOP");
        // The three switches lie side by side at x 20, 50 and 80 and act on the press itself, so
        // no release is sent.
        down ({ 20.0f, yIn (0, 40.0f) });
        EXPECT_TRUE (t.mute.load());
        down ({ 50.0f, yIn (0, 40.0f) });
        EXPECT_TRUE (t.solo.load());
        down ({ 80.0f, yIn (0, 40.0f) });
        EXPECT_TRUE (t.showLane);
        EXPECT_EQ (engine.liveTrack.load(), 0);
        // The lane switch does nothing without an instrument; the audio row is now lower.
        const float audioTop = 54.0f + 74.0f + 64.0f;
        // The lane opened on row 0 adds 64 pixels, so row 1 now starts at 192 instead of 128 and
        // yIn (1) would miss it.
        down ({ 80.0f, audioTop + 40.0f });
        EXPECT_FALSE (engine.tracks[1]->showLane);
        EXPECT_EQ (engine.liveTrack.load(), 1);

        // dy is the vertical drag in pixels, where negative is up, and start is the value the knob
        // has before it.
        struct Case
        {
            float x, dy, start, expected;
        };
        const Case cases[] = {
            { 110.0f, -130.0f, 0.8f, 1.2f },  // clamped above
            { 110.0f, -26.0f, 0.8f, 1.0f },
            { 110.0f, 400.0f, 0.8f, 0.0f },   // clamped below
            { 150.0f, -40.0f, 0.0f, 0.5f },   // pan
            { 150.0f, 400.0f, 0.0f, -1.0f },
        };
        for (const auto& c : cases)
        {
            // Both knobs go back to their start values, because each drag counts from the value at
            // the press. 26 pixels up add 0.2 to the volume, so 130 would give 1.8 and stop at
            // 1.2; 40 pixels up add 0.5 to the pan.
            t.vol = 0.8f;
            t.pan = 0.0f;
            drag ({ c.x, yIn (0, 40.0f) }, { c.x, yIn (0, 40.0f) + c.dy });
            // x 135 separates the volume knob at 110 from the pan knob at 150, so it picks the
            // value to check.
            EXPECT_NEAR (c.x < 135.0f ? t.vol.load() : t.pan.load(), c.expected, 1e-5) << c.x << " " << c.dy;
        }
    }

    TEST_F (ArrangeMouseTest, MovingAClipRoundsToBarsAndStaysAtZeroOrOnItsKind)
    {
        add (Track::instrumentKind, "LEAD");
        add (Track::audioKind, "LOOP");
        add (Track::instrumentKind, "BASS");
        auto& clips = engine.tracks[0]->clips;
        struct Case
        {
            double by;
            int start;
        };
        // The new start is rounded to the nearest bar: 4 + 2.4 = 6.4 gives 6, 4 + 2.6 = 6.6 gives
        // 7 and 4 - 2.6 = 1.4 gives 1. 4 - 9 would be below zero and stops at 0.
        for (const auto& c : { Case { 2.4, 6 }, Case { 2.6, 7 }, Case { -9.0, 0 }, Case { -2.6, 1 } })
        {
            clips = { clip (4, 2) };
            drag ({ xAt (4.5), yIn (0) }, { xAt (4.5 + c.by), yIn (0) });
            EXPECT_EQ (layout (0), juce::String (c.start) + ":2") << c.by;
        }
        EXPECT_GT (changes, 0);

        // Onto an audio track: stays; onto the other instrument track: moves and selects it.
        clips = { clip (4, 2) };
        drag ({ xAt (4.5), yIn (0) }, { xAt (6.5), yIn (1) });
        // The bar change still counts when the row is refused: the clip goes from 4 to 6 but
        // remains on track 0. The next drag therefore grabs it at 6.5.
        EXPECT_EQ (layout (0), "6:2");
        EXPECT_TRUE (engine.tracks[1]->clips.empty());
        drag ({ xAt (6.5), yIn (0) }, { xAt (6.5), yIn (2) });
        EXPECT_TRUE (engine.tracks[0]->clips.empty());
        EXPECT_EQ (layout (2), "6:2");
        EXPECT_EQ (engine.liveTrack.load(), 2);
        EXPECT_EQ (view.selectedClip, 0);
    }

    TEST_F (ArrangeMouseTest, ResizeAndAltCopy)
    {
        add (Track::instrumentKind, "LEAD");
        auto& clips = engine.tracks[0]->clips;
        clips = { clip (4, 2) };
        // Pressing 3 pixels inside the right edge grabs the end of the clip instead of moving it.
        // The end follows to bar 9, so the length becomes 9 - 4 = 5 and the start stays.
        drag ({ xAt (6.0) - 3.0f, yIn (0) }, { xAt (9.2), yIn (0) });
        EXPECT_EQ (layout (0), "4:5");
        drag ({ xAt (9.0) - 3.0f, yIn (0) }, { xAt (1.0), yIn (0) });
        // Dragging the end to the left of the start leaves one bar, the shortest length.
        EXPECT_EQ (layout (0), "4:1");
        drag ({ xAt (5.0) - 2.0f, yIn (0) }, { xAt (400.0), yIn (0) });
        // The length stops at 256 bars, far short of the 396 the pointer asks for.
        EXPECT_EQ (layout (0), "4:256");

        // Alt-drag leaves the clip and moves a copy, which wins over what it lands on.
        clips = { clip (0, 4), clip (8, 4) };
        drag ({ xAt (1.0), yIn (0) }, { xAt (7.0), yIn (0) }, juce::ModifierKeys::altModifier);
        // The copy moves 6 bars to 6:4 and covers bars 6 to 10, so the clip at 8:4 loses its first
        // two bars and becomes 10:2.
        EXPECT_EQ (sortedLayout (0), "0:4 6:4 10:2");
        // layout keeps the order in which the clips are stored, so this shows the copy at index 0,
        // which is the index selectedClip must hold.
        EXPECT_EQ (layout (0).upToFirstOccurrenceOf (" ", false, false), "6:4");
        EXPECT_EQ (view.selectedClip, 0);
    }

    TEST_F (ArrangeMouseTest, CtrlClickJoinsAndRubberBandSelects)
    {
        add (Track::instrumentKind, "LEAD");
        add (Track::instrumentKind, "BASS");
        engine.tracks[0]->clips = { clip (0, 2), clip (4, 2), clip (8, 2) };
        engine.tracks[1]->clips = { clip (2, 2) };

        down ({ xAt (0.5), yIn (0) });
        view.mouseUp (event ({ xAt (0.5), yIn (0) }, { xAt (0.5), yIn (0) }, mods()));
        EXPECT_EQ (view.selectedClip, 0);
        down ({ xAt (4.5), yIn (0) }, juce::ModifierKeys::ctrlModifier);
        // The first click only set selectedClip. The Ctrl-click takes that current clip into the
        // group along with the clicked one, hence two pairs of track and clip index.
        EXPECT_EQ (view.selection, (std::set<std::pair<int, int>> { { 0, 0 }, { 0, 1 } }));
        EXPECT_EQ (statuses[statuses.size() - 1], "2 clips geselecteerd (slepen = samen verplaatsen, Delete, Ctrl+C, Ctrl+D)");
        down ({ xAt (4.5), yIn (0) }, juce::ModifierKeys::ctrlModifier); // toggles back out
        EXPECT_EQ (view.selection, (std::set<std::pair<int, int>> { { 0, 0 } }));

        // A band over empty space to two clips on two tracks.
        statuses.clear();
        drag ({ xAt (3.5), yIn (0, 2.0f) }, { xAt (4.2), yIn (1, 10.0f) });
        // The band covers bars 3.5 to 4.2 on both rows. It overlaps the first track's clip at 4
        // and the last half bar of the second track's 2:2, so a clip needn't lie wholly inside.
        EXPECT_EQ (view.selection, (std::set<std::pair<int, int>> { { 0, 1 }, { 1, 0 } }));
        EXPECT_EQ (statuses[statuses.size() - 1],
                   "2 clips geselecteerd (slepen = samen verplaatsen, Alt+slepen = kopie, Delete, Ctrl+C, Ctrl+D)");

        // A band touching only one clip ends as a plain selection of it.
        drag ({ xAt (7.0), yIn (0, 10.0f) }, { xAt (8.5), yIn (0, 20.0f) });
        // A group holds two clips or more. With a single hit the set stays empty and the clip is
        // named by liveTrack and selectedClip instead.
        EXPECT_TRUE (view.selection.empty());
        EXPECT_EQ (engine.liveTrack.load(), 0);
        EXPECT_EQ (view.selectedClip, 2);

        // The band's edges are strict: touching a clip's top edge selects nothing.
        drag ({ xAt (3.0), yIn (1, -74.0f + 69.0f) - 10.0f }, { xAt (3.5), yIn (1, 5.0f) });
        // The band ends at y 133, 5 pixels into row 1, which is where the 2:2 clip above bar 3
        // begins. Its upper part lies in the gap between the first track's clips.
        EXPECT_TRUE (view.selection.empty());
    }

    TEST_F (ArrangeMouseTest, GroupMoveStopsAtBarZeroAndMovedClipsWinOnEveryTrack)
    {
        add (Track::instrumentKind, "LEAD");
        add (Track::instrumentKind, "BASS");
        engine.tracks[0]->clips = { clip (3, 2), clip (12, 4) };
        engine.tracks[1]->clips = { clip (0, 8), clip (6, 2) };

        view.selection = { { 0, 0 }, { 1, 1 } };
        drag ({ xAt (3.5), yIn (0) }, { xAt (-6.0), yIn (0) });
        // The pointer asks for 9.5 bars to the left, but the group's earliest clip starts at 3, so
        // the whole group moves by 3. That keeps the distance between its clips: 3 goes to 0 and 6
        // to 3.
        EXPECT_EQ (sortedLayout (0), "0:2 12:4");
        EXPECT_EQ (sortedLayout (1), "0:3 3:2 5:3"); // the moved clip cut the long one
        EXPECT_EQ (view.selection.size(), 2u);
        // Cutting the long clip in two can shift the indices, so the selection has to be renewed.
        // Only the moved clips are 2 bars long; the others are 3 or 4, so the length shows that
        // the pairs still point at the right ones.
        for (const auto& [t, c] : view.selection)
        {
            const auto& clip = engine.tracks[(size_t) t]->clips[(size_t) c];
            EXPECT_EQ (clip.len, 2);
        }

        // The current clip lies on the other track: the moved clips still win on both tracks.
        engine.tracks[0]->clips = { clip (0, 2), clip (8, 8) };
        engine.tracks[1]->clips = { clip (20, 2), clip (0, 2) };
        // Puts the current clip on track 1 while the drag starts on track 0, so that the result
        // can't depend on the grabbed clip's track being current.
        engine.liveTrack = 1;
        view.selectedClip = 1;
        view.selection = { { 0, 0 }, { 1, 1 } };
        // Start the drag without a click selecting another current clip.
        view.mouseDown (event ({ xAt (0.5), yIn (0) }, { xAt (0.5), yIn (0) }, mods()));
        // Makes sure the press took hold of the group; otherwise the layouts below would test a
        // single-clip move.
        ASSERT_EQ (view.dragMode, 8);
        view.mouseDrag (event ({ xAt (10.5), yIn (0) }, { xAt (0.5), yIn (0) }, mods(), 1, true));
        view.mouseUp (event ({ xAt (10.5), yIn (0) }, { xAt (0.5), yIn (0) }, mods(), 1, true));
        // The clip moves from 0 to 10 and covers 10 to 12 of the 8:8 clip, which leaves 8:2 in
        // front and 12:4 behind.
        EXPECT_EQ (sortedLayout (0), "8:2 10:2 12:4"); // 10:2 wins over 8:8
        EXPECT_EQ (sortedLayout (1), "10:2 20:2");

        // Alt: the copies move, the originals stay.
        engine.tracks[0]->clips = { clip (0, 2) };
        engine.tracks[1]->clips = { clip (0, 2) };
        view.selection = { { 0, 0 }, { 1, 0 } };
        drag ({ xAt (0.5), yIn (0) }, { xAt (4.5), yIn (0) }, juce::ModifierKeys::altModifier);
        EXPECT_EQ (sortedLayout (0), "0:2 4:2");
        EXPECT_EQ (sortedLayout (1), "0:2 4:2");
    }

    TEST_F (ArrangeMouseTest, DoubleClicksPerAreaAndKind)
    {
        add (Track::instrumentKind, "LEAD");
        add (Track::kickKind, "KICK");
        add (Track::audioKind, "LOOP");
        add (Track::drumsKind, "DRUMS");
        // Slot 3 is chosen beforehand so that the pattern clip made further down can show that it
        // takes the instrument's selected slot.
        engine.tracks[3]->instrument->slots.selectSlot (3);
        juce::StringArray calls;
        // Reads pendingBar inside the callback, so the view must have set it before it calls
        // onPickSample.
        view.onPickSample = [&] (int t) { calls.add ("sample " + juce::String (t) + "@" + juce::String (view.pendingBar)); };
        view.onOpenInstrument = [&] (int t) { calls.add ("open " + juce::String (t)); };

        doubleClick ({ xAt (5.5), yIn (1) });
        ASSERT_EQ (engine.tracks[1]->clips.size(), 1u);
        const auto& kicks = engine.tracks[1]->clips[0];
        EXPECT_TRUE (kicks.noteClip);
        EXPECT_EQ (kicks.start, 5);
        EXPECT_EQ (kicks.len, 4);
        // A kick track gets a note clip that is already filled: 4 bars of 4 beats with a note on
        // each beat, the last at beat 15.
        ASSERT_EQ (kicks.notes.size(), 16u);
        EXPECT_DOUBLE_EQ (kicks.notes[15].start, 15.0);
        EXPECT_EQ (kicks.notes[15].pitch, 36);
        EXPECT_EQ (kicks.notes[15].vel, 120);

        doubleClick ({ xAt (2.5), yIn (3) });
        ASSERT_EQ (engine.tracks[3]->clips.size(), 1u);
        EXPECT_FALSE (engine.tracks[3]->clips[0].noteClip);
        EXPECT_EQ (engine.tracks[3]->clips[0].slot, 3);

        // On the new pattern clip: open the instrument; an audio row's gap: pick a sample.
        doubleClick ({ xAt (3.5), yIn (3) });
        doubleClick ({ xAt (7.5), yIn (2) });
        EXPECT_EQ (calls.joinIntoString ("|"), "open 3|sample 2@7");

        // Header: the name area renames, below it the instrument opens; audio always renames.
        doubleClick ({ 60.0f, yIn (0, 10.0f) });
        EXPECT_EQ (dialogTitle(), "Naam van het spoor");
        // Each dialog is closed before the next step, so that dialogTitle can't report an earlier
        // one.
        ASSERT_TRUE (closeDialog());
        // Same row but 60 pixels down, below the name. The same spot on the audio row two steps on
        // gives the rename dialog instead.
        doubleClick ({ 200.0f, yIn (0, 60.0f) });
        EXPECT_EQ (calls[calls.size() - 1], "open 0");
        doubleClick ({ 200.0f, yIn (2, 60.0f) });
        EXPECT_EQ (dialogTitle(), "Naam van het spoor");
        ASSERT_TRUE (closeDialog());

        // The section strip: a new section; below the tracks: nothing.
        doubleClick ({ xAt (4.0), 10.0f });
        EXPECT_EQ (dialogTitle(), "Nieuwe sectie");
        ASSERT_TRUE (closeDialog());
        doubleClick ({ xAt (4.0), 650.0f });
        // Four rows end at 54 + 4 x 74 = 350, so 650 is empty space. The empty title means that no
        // dialog is open.
        EXPECT_EQ (dialogTitle(), "");
    }

    TEST_F (ArrangeMouseTest, AutomationDrawsThroughTheLane)
    {
        auto& t = add (Track::instrumentKind, "LEAD");
        t.showLane = true;
        // Without lanes a click in the lane does nothing.
        down ({ xAt (1.0), yIn (0, 74.0f + 10.0f) });
        EXPECT_EQ (view.dragMode, 0);

        t.instrument->song.lanes.emplace_back();
        t.instrument->song.lanes.back().param = "cutoff";
        // The lane starts 74 pixels below the row's top, so this draws from 10 to 50 pixels inside
        // it, downwards and to the right.
        drag ({ xAt (1.0), yIn (0, 74.0f + 10.0f) }, { xAt (5.0), yIn (0, 74.0f + 50.0f) });
        const auto& points = t.instrument->song.lanes[0].points;
        ASSERT_GE (points.size(), 2u);
        // Points are stored in beats: bar 1 is beat 4 and bar 5 is beat 20.
        EXPECT_NEAR (points.front().beat, 4.0, 1e-6);
        EXPECT_NEAR (points.back().beat, 20.0, 1e-6);
        EXPECT_GT (points.front().value, points.back().value); // higher up is a higher value
    }

    TEST_F (ArrangeMouseTest, RightClicksMakeTheClipCurrentAndOpenAMenuWithoutADrag)
    {
        add (Track::instrumentKind, "LEAD");
        engine.tracks[0]->clips = { clip (0, 2), clip (4, 2) };
        engine.tracks[0]->clips[1].slot = 5;
        const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
        const juce::Point<float> onClip { xAt (4.5), yIn (0) };
        view.mouseDown (event (onClip, onClip, right));
        EXPECT_EQ (view.selectedClip, 1);
        // Making a clip current also moves the instrument's sequencer to that clip's slot.
        EXPECT_EQ (engine.tracks[0]->instrument->slots.seqSlot, 5);
        EXPECT_EQ (view.dragMode, 0);
        // The menu is open at this point and has to go before the next press opens another.
        juce::PopupMenu::dismissAllActiveMenus();

        const juce::Point<float> empty { xAt (9.5), yIn (0) };
        view.mouseDown (event (empty, empty, right));
        // A right-click on a gap drops the current clip, with -1 standing for none.
        EXPECT_EQ (view.selectedClip, -1);
        EXPECT_EQ (view.dragMode, 0);
        juce::PopupMenu::dismissAllActiveMenus();
        // The menu press started no drag, so moving and releasing afterwards must neither draw a
        // band nor shift a clip.
        view.mouseDrag (event ({ xAt (12.0), yIn (0) }, empty, right, 1, true));
        view.mouseUp (event ({ xAt (12.0), yIn (0) }, empty, right, 1, true));
        EXPECT_EQ (layout (0), "0:2 4:2");
    }

    // The group stores track and clip indices. After an edit that renumbers either, old pairs
    // could name other clips, so the view has to empty the set.
    TEST_F (ArrangeMouseTest, EditsThatRenumberClipsOrTracksClearTheGroup)
    {
        add (Track::instrumentKind, "LEAD");
        add (Track::instrumentKind, "BASS");
        struct Case
        {
            const char* what;
            std::function<void()> edit;
        };
        const Case cases[] = {
            { "clip deleted", [this] { view.applyClipMenu (0, 0, 0.5, ArrangeView::cmDelete); } },
            { "track moved", [this] { view.applyTrackMenu (1, ArrangeView::tmUp); } },
            { "track duplicated", [this] { view.applyTrackMenu (0, ArrangeView::tmDuplicate); } },
            { "clip dragged to the other track", [this] { drag ({ xAt (0.5), yIn (0) }, { xAt (0.5), yIn (1) }); } },
            { "clip repeated", [this] { view.applyClipMenu (0, 0, 0.5, ArrangeView::cmRepeat2); } },
        };
        for (const auto& c : cases)
        {
            // Duplicating leaves a third track behind. Removing from the end brings each case back
            // to two tracks, and the clips and the group are then set afresh.
            while (engine.tracks.size() > 2)
                engine.removeTrack ((int) engine.tracks.size() - 1);
            engine.tracks[0]->clips = { clip (0, 2), clip (4, 2) };
            engine.tracks[1]->clips = { clip (8, 2) };
            view.selection = { { 0, 1 }, { 1, 0 } };
            c.edit();
            EXPECT_TRUE (view.selection.empty()) << c.what;
        }
    }

    //==============================================================================
    TEST_F (ArrangeMouseTest, FilesDroppedOnNoTrackFollowOneAnother)
    {
        const auto a = writeWav ("a.wav", 2.0, [] (double) { return 0.3f; });
        const auto b = writeWav ("b.WAV", 4.0, [] (double) { return 0.3f; });
        const auto c = writeWav ("c.wav", 2.0, [] (double) { return 0.3f; });
        const auto broken = tempHome.home().getChildFile ("broken.wav");
        broken.replaceWithText ("RIFF nonsense");
        const auto text = tempHome.home().getChildFile ("notes.txt");
        text.replaceWithText ("hello");

        // One usable file in the list is enough. The paths under /x need not exist, since the
        // extension decides, in upper or lower case.
        EXPECT_TRUE (view.isInterestedInFileDrag ({ text.getFullPathName(), b.getFullPathName() }));
        EXPECT_FALSE (view.isInterestedInFileDrag ({ text.getFullPathName() }));
        EXPECT_TRUE (view.isInterestedInFileDrag ({ "/x/clip.MKV" }));
        EXPECT_TRUE (view.isInterestedInFileDrag ({ "/x/song.midi" }));

        view.fileDragMove ({ a.getFullPathName() }, (int) xAt (8.5), 600);
        // x gives the bar under the pointer, 8.5 down to 8. y 600 is below the tracks, hence -1
        // for no track.
        EXPECT_EQ (view.dropBar, 8);
        EXPECT_EQ (view.dropTrack, -1);
        view.fileDragMove ({}, 40, 600); // over the header: the first bar
        EXPECT_EQ (view.dropBar, 0);

        view.filesDropped ({ a.getFullPathName(), broken.getFullPathName(), text.getFullPathName(), b.getFullPathName(),
                             c.getFullPathName() },
                           (int) xAt (8.5), 600);
        ASSERT_EQ (engine.tracks.size(), 1u);
        EXPECT_EQ (engine.tracks[0]->kind, Track::audioKind);
        // 2 s is one bar at 120 BPM, 4 s two.
        EXPECT_EQ (layout (0), "8:1 9:2 11:1");
        EXPECT_EQ (view.dropBar, -1);
        EXPECT_EQ (engine.liveTrack.load(), 0);
        EXPECT_EQ (view.selectedClip, 2);
        // The whole drop reports one change, not one for each file.
        EXPECT_EQ (changes, 1);
    }

    TEST_F (ArrangeMouseTest, DroppedVideosFollowOneAnotherOnAVideoTrackAndAudioMovesOn)
    {
        const auto film = ztest::video::timedVideo (4.0);   // two bars at 120 BPM
        ASSERT_TRUE (film.existsAsFile());
        const auto tone = writeWav ("tone.wav", 2.0, [] (double) { return 0.3f; });
        const auto missing = tempHome.home().getChildFile ("gone.mov");

        view.filesDropped ({ film.getFullPathName(), missing.getFullPathName(), tone.getFullPathName() },
                           (int) xAt (3.2), 600);
        ASSERT_EQ (engine.tracks.size(), 2u);
        EXPECT_EQ (engine.tracks[0]->kind, Track::videoKind);
        // A video that cannot be read still gets its eight bars, so what follows keeps its place.
        EXPECT_EQ (layout (0), "3:2 5:8");
        EXPECT_EQ (engine.tracks[1]->kind, Track::audioKind);
        // Audio goes to a track of its own but goes on counting from the videos: 3 + 2 + 8 = 13.
        EXPECT_EQ (layout (1), "13:1");
        EXPECT_EQ (engine.liveTrack.load(), 1);
        EXPECT_EQ (view.selectedClip, 0);
        EXPECT_EQ (changes, 1);

        // Dropped on the video track, a video joins it at the drop bar.
        view.filesDropped ({ film.getFullPathName() }, (int) xAt (20.0), (int) yIn (0));
        EXPECT_EQ (engine.tracks.size(), 2u);
        EXPECT_EQ (layout (0), "3:2 5:8 20:2");
        EXPECT_EQ (engine.liveTrack.load(), 0);
        // The new clip is the third on the existing video track, so its index is 2.
        EXPECT_EQ (view.selectedClip, 2);
    }

    TEST_F (ArrangeMouseTest, MidiDropsTakeTheTempoOnlyIntoAnEmptyProject)
    {
        const auto midi = writeMidi ("part.mid", 90.0);
        view.filesDropped ({ midi.getFullPathName() }, (int) xAt (2.0), 600);
        ASSERT_EQ (engine.tracks.size(), 1u);
        // The project had no tracks, so the file's tempo replaces the current one. The second drop
        // finds a track and leaves 90 as it is, although its file says 170.
        EXPECT_NEAR (engine.bpm.load(), 90.0, 0.01);
        ASSERT_EQ (engine.tracks[0]->clips.size(), 1u);
        EXPECT_EQ (engine.tracks[0]->clips[0].start, 2);
        EXPECT_EQ (engine.liveTrack.load(), 0);
        EXPECT_EQ (view.selectedClip, 0);

        const auto faster = writeMidi ("fast.mid", 170.0);
        view.filesDropped ({ faster.getFullPathName() }, (int) xAt (12.0), (int) yIn (0));
        EXPECT_NEAR (engine.bpm.load(), 90.0, 0.01);
    }

    TEST_F (ArrangeMouseTest, BrowserDragsDropTheBrowsersFiles)
    {
        const auto a = writeWav ("a.wav", 2.0, [] (double) { return 0.3f; });
        juce::Label source;
        // The description string decides whether a drag is accepted. It carries no paths; those
        // come from the browserFiles callback at the moment of the drop.
        const ArrangeView::SourceDetails ours ("zdfile", &source, { (int) xAt (4.0), 600 });
        const ArrangeView::SourceDetails other ("something", &source, { (int) xAt (4.0), 600 });
        EXPECT_TRUE (view.isInterestedInDragSource (ours));
        EXPECT_FALSE (view.isInterestedInDragSource (other));

        view.itemDragMove (ours);
        EXPECT_EQ (view.dropBar, 4);
        view.itemDragExit (ours);
        EXPECT_EQ (view.dropBar, -1);

        view.itemDropped (ours); // no browser files set: nothing
        EXPECT_TRUE (engine.tracks.empty());
        view.browserFiles = [a] { return juce::StringArray ({ a.getFullPathName() }); };
        view.itemDropped (ours);
        ASSERT_EQ (engine.tracks.size(), 1u);
        EXPECT_EQ (layout (0), "4:1");
    }

    TEST_F (ArrangeMouseTest, RubberBandSnapshot)
    {
        add (Track::instrumentKind, "LEAD", 0);
        add (Track::drumsKind, "DRUMS", 1);
        add (Track::audioKind, "LOOP", 2);
        engine.tracks[0]->clips = { clip (0, 4), clip (4, 4), clip (12, 4) };
        engine.tracks[1]->clips = { clip (0, 8), clip (8, 8) };
        engine.sections.push_back ({ "INTRO", 0, 8, 0, 0.0, 0.0 });
        engine.sections.push_back ({ "DROP", 8, 8, 1, 0.0, 0.0 });
        // Set straight on the field, so updateScroll is called by hand afterwards.
        view.barWidth = 40.0f;
        view.updateScroll();

        const juce::Point<float> from { 232.0f + 40.0f * 9.5f, 54.0f + 2.0f };
        const juce::Point<float> to { 232.0f + 40.0f * 3.5f, 54.0f + 74.0f + 40.0f };
        view.mouseDown (event (from, from, mods()));
        view.mouseDrag (event (to, from, mods(), 1, true));
        // The selection is already filled during the drag, before the release. The band runs up
        // and to the left over bars 9.5 to 3.5 and meets 0:4 and 4:4 on the first track and both
        // clips on the second; 12:4 lies outside.
        EXPECT_EQ (view.selection.size(), 4u);
        // Holds a file over the third row at bar 18 while the band is still open, so the picture
        // is taken with both in progress.
        view.fileDragMove ({ "/x/a.wav" }, (int) (232.0f + 40.0f * 18.0f), (int) yIn (2));
        const auto image = ztest::saveSnapshot (view, "ArrangeRubberBand", 1200, 400);
        EXPECT_EQ (image.getWidth(), 1200);
        view.mouseUp (event (to, from, mods(), 1, true));
        // The release must leave the group as the drag made it.
        EXPECT_EQ (view.selection.size(), 4u);
    }
} // namespace
