#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

namespace
{
    // Recording: events go into the FIFO as the audio thread writes them, the drain runs as the
    // 30 Hz timer would, and each test checks the notes and clips event by event.
    class Recording : public ztest::EngineTest
    {
    protected:
        void SetUp() override
        {
            appendTrack (zdaw::Track::kickKind, "KICK");
            appendTrack (zdaw::Track::pluginKind, "SYNTH");
            engine.liveTrack = 1;
            engine.playing = true;
            engine.recording = true;
            engine.loop = false;
        }

        void push (int track, int note, int vel, double beat)
        {
            const auto scope = engine.recFifo.write (1);
            ASSERT_EQ (scope.blockSize1, 1);
            engine.recEvents[(size_t) scope.startIndex1] = { track, note, vel, beat };
        }

        // A note-on and its note-off, drained.
        void playNote (int track, int note, double on, double off, int vel = 100)
        {
            push (track, note, vel, on);
            push (track, note, 0, off);
            engine.drainRecording();
        }

        std::vector<zdaw::Clip>& clips (int track = 1) { return engine.tracks[(size_t) track]->clips; }

        static void expectNote (const zdaw::Note& n, double start, double len, int pitch, int vel)
        {
            EXPECT_NEAR (n.start, start, 1.0e-9);
            EXPECT_NEAR (n.len, len, 1.0e-9);
            EXPECT_EQ (n.pitch, pitch);
            EXPECT_EQ (n.vel, vel);
        }
    };
}

TEST_F (Recording, AFirstNoteMakesAClipThatFitsTheLoopAndTheTrack)
{
    struct Case { bool loop; double beat; bool patternAtBar; int start; int len; };
    const Case cases[] = {
        { true, 81.0, false, 16, 16 },   // bar 20 inside the loop 16..32: the loop exactly
        { true, 9.0, false, 2, 30 },     // bar 2, before the loop: up to the loop end
        { true, 161.0, false, 40, 1 },   // bar 40, past the loop
        { false, 9.0, false, 2, 4 },     // no loop: four bars
        { true, 81.0, true, 20, 1 },     // a pattern clip in the way: one bar
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beat);
        clips().clear();
        engine.loop = c.loop;
        if (c.patternAtBar)
        {
            zdaw::Clip pattern;
            pattern.start = 24;
            pattern.len = 4;
            clips().push_back (pattern);
        }

        playNote (1, 60, c.beat, c.beat + 1.5, 90);
        const auto& made = clips().back();
        EXPECT_TRUE (made.noteClip);
        EXPECT_EQ (made.start, c.start);
        EXPECT_EQ (made.len, c.len);
        ASSERT_EQ (made.notes.size(), 1u);
        expectNote (made.notes[0], c.beat - 4.0 * c.start, 1.5, 60, 90);

        // The play list has the note at its absolute beat.
        ASSERT_EQ (engine.tracks[1]->playNotes.size(), 1u);
        EXPECT_NEAR (engine.tracks[1]->playNotes[0].start, c.beat, 1.0e-9);

        engine.playing = false;
        engine.drainRecording();   // ends the take
        engine.playing = true;
    }
}

TEST_F (Recording, NotesLandAtTheirNoteOffWithTheirOwnTiming)
{
    push (1, 60, 100, 0.5);
    push (1, 64, 80, 0.75);
    engine.drainRecording();
    EXPECT_TRUE (clips().empty());   // still held
    EXPECT_EQ (engine.recHeld.size(), 2u);

    push (1, 64, 0, 1.0);
    push (1, 60, 0, 0.51);    // 0.01 beats: made 0.05
    push (1, 62, 0, 2.0);     // never switched on: ignored
    push (1, 67, 70, 3.0);
    push (1, 67, 0, 2.5);     // off before on: 0.25
    engine.drainRecording();

    ASSERT_EQ (clips().size(), 1u);
    const auto& notes = clips()[0].notes;
    ASSERT_EQ (notes.size(), 3u);
    expectNote (notes[0], 0.75, 0.25, 64, 80);
    expectNote (notes[1], 0.5, 0.05, 60, 100);
    expectNote (notes[2], 3.0, 0.25, 67, 70);
    EXPECT_TRUE (engine.recHeld.empty());

    // Recording adds: the same beats again make a second note, nothing is replaced.
    playNote (1, 60, 0.5, 1.5);
    EXPECT_EQ (clips()[0].notes.size(), 4u);
    EXPECT_EQ (clips().size(), 1u);
}

TEST_F (Recording, TheRememberedClipGrowsToTakeALaterBar)
{
    playNote (1, 60, 9.0, 10.0);             // a clip of bars 2..5
    ASSERT_EQ (clips().size(), 1u);
    ASSERT_EQ (clips()[0].start, 2);
    ASSERT_EQ (clips()[0].len, 4);
    playNote (1, 62, 8 * 4.0 + 1.0, 35.0);   // bar 8
    ASSERT_EQ (clips().size(), 1u);
    EXPECT_EQ (clips()[0].len, 7);
    expectNote (clips()[0].notes[1], 25.0, 2.0, 62, 100);

    // A note before the clip's start gets a clip of its own.
    playNote (1, 64, 1.0, 1.5);
    ASSERT_EQ (clips().size(), 2u);
    EXPECT_EQ (clips()[0].len, 7);
    EXPECT_EQ (clips()[1].start, 0);
    EXPECT_EQ (clips()[1].notes.size(), 1u);
}

TEST_F (Recording, HeldNotesCloseWhenTheTakeEnds)
{
    // Transport stops with two notes held: the next drain closes them at the position.
    push (1, 64, 90, 2.0);
    push (1, 60, 100, 3.0);
    engine.drainRecording();
    engine.playing = false;
    engine.position = 3.1;
    engine.drainRecording();

    ASSERT_EQ (clips().size(), 1u);
    const auto& notes = clips()[0].notes;
    ASSERT_EQ (notes.size(), 2u);
    expectNote (notes[0], 3.0, 0.25, 60, 100);   // rising note order, at least 0.25 beats
    expectNote (notes[1], 2.0, 1.1, 64, 90);
    EXPECT_TRUE (engine.recHeld.empty());
    EXPECT_EQ (engine.recClipTrack, -1);
    EXPECT_EQ (engine.recClipIndex, -1);

    // REC switched off while playing: the events are taken and the held note closed.
    engine.playing = true;
    engine.recording = false;
    engine.position = 12.0;
    push (1, 60, 0, 4.5);      // no longer held
    push (1, 48, 100, 10.0);
    engine.drainRecording();
    ASSERT_EQ (clips().size(), 1u);
    ASSERT_EQ (clips()[0].notes.size(), 3u);
    expectNote (clips()[0].notes[2], 10.0, 2.0, 48, 100);

    // REC on, playing, nothing new: held notes wait.
    engine.recording = true;
    push (1, 50, 100, 13.0);
    engine.drainRecording();
    engine.drainRecording();
    EXPECT_EQ (engine.recHeld.size(), 1u);
}

TEST_F (Recording, AudioTracksAndUnknownTracksTakeNoNotes)
{
    appendTrack (zdaw::Track::audioKind, "AUDIO");
    appendTrack (zdaw::Track::videoKind, "VIDEO");
    playNote (2, 60, 1.0, 2.0);
    playNote (3, 60, 1.0, 2.0);
    playNote (7, 60, 1.0, 2.0);
    playNote (-1, 60, 1.0, 2.0);
    for (const auto& t : engine.tracks)
        EXPECT_TRUE (t->clips.empty()) << t->name;
}

TEST_F (Recording, TheRememberedClipFollowsItsClipNotAStaleIndex)
{
    // Three note clips; recording goes into the second.
    zdaw::Clip a, b, c;
    a.noteClip = b.noteClip = c.noteClip = true;
    a.start = 0;
    b.start = 8;
    c.start = 20;
    a.len = b.len = c.len = 2;
    clips() = { a, b, c };
    playNote (1, 60, 33.0, 34.0);
    ASSERT_EQ (engine.recClipIndex, 1);

    // An editor deletes the first clip, so index 1 now names the third. A note past the end of
    // the clip that took the last one still grows that clip, not the one at its old index.
    clips().erase (clips().begin());
    playNote (1, 62, 97.0, 98.0);   // bar 24
    ASSERT_EQ (clips().size(), 2u);
    EXPECT_EQ (clips()[0].start, 8);
    EXPECT_EQ (clips()[0].len, 17);
    ASSERT_EQ (clips()[0].notes.size(), 2u);
    expectNote (clips()[0].notes[1], 65.0, 1.0, 62, 100);
    EXPECT_EQ (clips()[1].len, 2);
    EXPECT_TRUE (clips()[1].notes.empty());

    // The clip is turned into a pattern clip of the same bars: it takes no notes.
    clips()[0].noteClip = false;
    clips()[0].notes.clear();
    playNote (1, 64, 33.5, 34.0);   // bar 8
    EXPECT_TRUE (clips()[0].notes.empty());
    ASSERT_EQ (clips().size(), 3u);
    EXPECT_TRUE (clips()[2].noteClip);
    EXPECT_EQ (clips()[2].start, 8);
    EXPECT_EQ (clips()[2].len, 1);
    ASSERT_EQ (clips()[2].notes.size(), 1u);

    // A clip resized by an editor is not taken for the remembered one either.
    clips()[2].len = 3;
    playNote (1, 65, 45.0, 46.0);   // bar 11, past the resized clip
    EXPECT_EQ (clips()[2].len, 3);
    EXPECT_EQ (clips().size(), 4u);
}

TEST_F (Recording, ARememberedClipOfATrackThatWasReplacedIsNotUsed)
{
    zdaw::Clip a, b;
    a.noteClip = b.noteClip = true;
    a.start = 0;
    b.start = 8;
    clips() = { a, b };
    playNote (1, 60, 33.0, 34.0);
    ASSERT_EQ (engine.recClipIndex, 1);

    // Something puts a new, empty track at that index without going through the track
    // operations: the remembered index names no clip of it.
    auto fresh = std::make_unique<zdaw::Track>();
    fresh->kind = zdaw::Track::pluginKind;
    engine.tracks[1] = std::move (fresh);
    playNote (1, 62, 97.0, 98.0);   // bar 24
    ASSERT_EQ (clips().size(), 1u);
    EXPECT_EQ (clips()[0].start, 24);
    ASSERT_EQ (clips()[0].notes.size(), 1u);
    expectNote (clips()[0].notes[0], 1.0, 1.0, 62, 100);
}

TEST_F (Recording, StructuralChangesPlacePendingNotesFirstAndForgetTheClip)
{
    appendTrack (zdaw::Track::kickKind, "KICK 2");
    playNote (1, 60, 1.0, 2.0);
    ASSERT_EQ (engine.recClipTrack, 1);

    // Events recorded on track 1 before it moves land on that track, not on its new neighbour.
    push (1, 62, 100, 2.0);
    push (1, 62, 0, 3.0);
    engine.moveTrack (1, 1);
    EXPECT_EQ (engine.recClipTrack, -1);
    EXPECT_EQ (engine.tracks[2]->name, "SYNTH");
    EXPECT_EQ (engine.tracks[2]->clips[0].notes.size(), 2u);
    EXPECT_TRUE (engine.tracks[1]->clips.empty());

    push (2, 64, 100, 4.0);
    push (2, 64, 0, 5.0);
    engine.removeTrack (0);
    EXPECT_EQ (engine.tracks[1]->name, "SYNTH");
    EXPECT_EQ (engine.tracks[1]->clips[0].notes.size(), 3u);

    // Clearing drops the old project's events and held notes: neither lands in the next one.
    push (1, 65, 100, 6.0);
    engine.drainRecording();
    push (0, 66, 100, 6.5);
    push (0, 66, 0, 7.0);
    engine.clear();
    EXPECT_TRUE (engine.recHeld.empty());
    EXPECT_EQ (engine.recFifo.getNumReady(), 0);
    appendTrack (zdaw::Track::kickKind, "NEW");
    engine.playing = false;
    engine.drainRecording();
    EXPECT_TRUE (engine.tracks[0]->clips.empty());
}

TEST_F (Recording, LiveNotesRenderedWhileRecordingBecomeClipNotes)
{
    engine.sampleRate = 48000.0;
    engine.bpm = 120.0;
    engine.playheadPlaying = true;
    engine.playheadBeat = 8.0;

    // A note-on at sample 480 and its note-off (as a velocity-0 note-on) at sample 12480: at 120
    // BPM that is 0.02 beats in and half a beat long.
    juce::MidiBuffer live;
    live.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 99), 480);
    live.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 0), 12480);
    std::vector<float> l (24576), r (24576);
    engine.renderChunk (l.data(), r.data(), 24576, true, live);

    ASSERT_EQ (engine.recFifo.getNumReady(), 2);
    engine.drainRecording();
    ASSERT_EQ (clips().size(), 1u);
    EXPECT_EQ (clips()[0].start, 2);
    ASSERT_EQ (clips()[0].notes.size(), 1u);
    expectNote (clips()[0].notes[0], 0.02, 0.5, 57, 99);

    // Without REC nothing is written.
    engine.recording = false;
    engine.renderChunk (l.data(), r.data(), 24576, true, live);
    EXPECT_EQ (engine.recFifo.getNumReady(), 0);
}
