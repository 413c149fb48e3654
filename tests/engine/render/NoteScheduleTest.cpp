/*
 * Feeds a track with notes and checks the MIDI events that addArrangementNotes places for it,
 * chunk by chunk. setNotes installs one note clip and syncs the track; chunk moves the playhead,
 * runs the scheduler into a fresh buffer and returns the note events in buffer order. The calls
 * share state kept on the track (lastEnd and sounding), so their order matters: a chunk that
 * starts where the last one ended continues the play, while another start beat counts as a jump.
 */
#include "tests/engine/EngineFixture.h"
#include "tests/support/AllocationCounter.h"

#include <limits>

using zdaw::Clip;
using zdaw::Note;
using zdaw::Track;

namespace
{
    struct Event
    {
        bool on;
        int pitch;
        int sample;
        int vel;

        // Velocity counts for note-ons alone; off() stores 0, so a note-off matches whatever
        // velocity it carries.
        bool operator== (const Event& o) const { return on == o.on && pitch == o.pitch && sample == o.sample && (vel == o.vel || ! on); }
    };

    std::ostream& operator<< (std::ostream& os, const Event& e)
    {
        return os << (e.on ? "on " : "off ") << e.pitch << " @" << e.sample;
    }

    Event on (int pitch, int sample, int vel = 100) { return { true, pitch, sample, vel }; }
    Event off (int pitch, int sample) { return { false, pitch, sample, 0 }; }
}

// Chunks of 100 samples at 100 samples per beat: chunk k covers beats k .. k + 1.
class NoteScheduleTest : public ztest::EngineTest
{
protected:
    void SetUp() override
    {
        track = engine.addTrack (3, "KICK", 0);
        engine.beatsPerSample = 0.01;
    }

    void setNotes (std::vector<Note> notes)
    {
        Clip clip;
        clip.noteClip = true;
        clip.len = 16;
        clip.notes = std::move (notes);
        track->clips = { clip };
        // Syncs by index, so the track has to be the engine's first. Nothing in this method clears
        // the sounding notes, which lets a call between chunks stand for an edit during play.
        engine.syncTrack (0);
    }

    std::vector<Event> chunk (double startBeat, bool isPlaying = true, int n = 100)
    {
        engine.playheadBeat = startBeat;
        engine.playheadPlaying = isPlaying;
        juce::MidiBuffer midi;
        engine.addArrangementNotes (*track, midi, n, 10);

        std::vector<Event> events;
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            EXPECT_EQ (m.getChannel(), 10);
            EXPECT_LT (meta.samplePosition, n);
            // JUCE treats a note-on of velocity 0 as a note-off; messages of other kinds are left
            // out of the result.
            if (m.isNoteOn())
                events.push_back (on (m.getNoteNumber(), meta.samplePosition, m.getVelocity()));
            else if (m.isNoteOff())
                events.push_back (off (m.getNoteNumber(), meta.samplePosition));
        }
        return events;
    }

    using Events = std::vector<Event>;
    Track* track = nullptr;
};

TEST_F (NoteScheduleTest, NotesComeOutAtTheirSampleOffsets)
{
    // Beats times 100 give samples: pitch 36 starts at 0.25, sample 25, and ends at 1.75, sample
    // 75 of the second chunk.
    setNotes ({ { 0.25, 1.5, 36, 90 }, { 1.5, 0.2, 38, 127 } });
    EXPECT_EQ (chunk (0.0), (Events { on (36, 25, 90) }));
    EXPECT_EQ (chunk (1.0), (Events { on (38, 50, 127), off (38, 70), off (36, 75) }));
    EXPECT_EQ (chunk (2.0), Events {});
}

TEST_F (NoteScheduleTest, ANoteOffAlwaysFollowsItsNoteOn)
{
    // 0.001 beats is a tenth of a sample, so start and end would share sample 50 and the note-off
    // moves to 51.
    setNotes ({ { 0.5, 0.001, 36, 100 },       // shorter than a sample
                { 1.995, 0.01, 38, 100 } });   // its note-off would land on sample 100
    EXPECT_EQ (chunk (0.0), (Events { on (36, 50), off (36, 51) }));
    EXPECT_EQ (chunk (1.0), (Events { on (38, 99) }));
    EXPECT_EQ (chunk (2.0), (Events { off (38, 0) }));   // sample 0 of the next chunk
}

TEST_F (NoteScheduleTest, JumpsAndStopsEndSoundingNotesAtSampleZero)
{
    setNotes ({ { 0.5, 4.0, 36, 100 }, { 0.6, 4.0, 40, 100 } });
    chunk (0.0);
    EXPECT_EQ (chunk (8.0), (Events { off (36, 0), off (40, 0) }));   // locate
    EXPECT_EQ (chunk (8.0, false), Events {});

    chunk (0.0);
    EXPECT_EQ (chunk (1.0, false), (Events { off (36, 0), off (40, 0) }));   // stop
    EXPECT_DOUBLE_EQ (track->lastEnd, -1.0);
    EXPECT_EQ (chunk (0.0), (Events { on (36, 50), on (40, 60) }));         // restart plays again

    // A clock that went bad (a tempo of 0 or not a number) places nothing but ends what sounds.
    for (const double bad : { 0.0, std::numeric_limits<double>::quiet_NaN() })
    {
        // A good clock comes first in each round, so that both notes sound before it goes bad.
        engine.beatsPerSample = 0.01;
        chunk (0.0);
        engine.beatsPerSample = bad;
        EXPECT_EQ (chunk (1.0), (Events { off (36, 0), off (40, 0) })) << bad;
        EXPECT_EQ (chunk (2.0), Events {}) << bad;
    }
}

TEST_F (NoteScheduleTest, DeletedOrShortenedSoundingNotesStillEnd)
{
    struct Case { std::vector<Note> edited; double offChunk; int offSample; };
    const Case cases[] = {
        { {}, 2.0, 50 },                                 // deleted: ends at its scheduled end
        { { { 0.5, 1.2, 36, 100 } }, 1.0, 70 },          // shortened into the next chunk
        { { { 0.5, 0.1, 36, 100 } }, 1.0, 0 },           // shortened to an end already passed
        { { { 0.5, 6.0, 36, 100 } }, 6.0, 50 },          // lengthened: ends at its new end
    };

    for (const auto& c : cases)
    {
        setNotes ({ { 0.5, 2.0, 36, 100 } });
        // -1 is the value a stop leaves, so chunk (0.0) is a fresh start and not a jump back from
        // beat 8.
        track->lastEnd = -1.0;
        ASSERT_EQ (chunk (0.0), (Events { on (36, 50) }));
        setNotes (c.edited);

        for (double beat = 1.0; beat < 8.0; beat += 1.0)
        {
            const auto events = chunk (beat);
            if (beat == c.offChunk)
                EXPECT_EQ (events, (Events { off (36, c.offSample) })) << "beat " << beat;
            else
                EXPECT_EQ (events, Events {}) << "beat " << beat;
        }
        // No pitch may stay marked as sounding once the loop has passed the latest end, beat 6.5.
        EXPECT_EQ (track->sounding[0] | track->sounding[1], 0u);
    }
}

TEST_F (NoteScheduleTest, BusyPlayListStillEndsSoundingNotes)
{
    setNotes ({ { 0.5, 1.0, 36, 100 }, { 1.2, 1.0, 38, 100 } });
    chunk (0.0);
    // SpinLock is not re-entrant and chunk runs on this thread, so the scheduler may only try the
    // lock; waiting would hang here. The end at 1.5 has to come from what the track remembers.
    const juce::SpinLock::ScopedLockType held (track->playLock);
    EXPECT_EQ (chunk (1.0), (Events { off (36, 50) }));   // nothing new starts
}

TEST_F (NoteScheduleTest, RetriggerEndsTheEarlierNoteOnlyOnce)
{
    setNotes ({ { 0.0, 4.0, 36, 100 }, { 2.0, 4.0, 36, 80 } });
    EXPECT_EQ (chunk (0.0), (Events { on (36, 0) }));
    chunk (1.0);
    EXPECT_EQ (chunk (2.0), (Events { off (36, 0), on (36, 0, 80) }));
    chunk (3.0);
    EXPECT_EQ (chunk (4.0), Events {});   // the first note's end does not cut the second
    chunk (5.0);
    EXPECT_EQ (chunk (6.0), (Events { off (36, 0) }));
}

TEST_F (NoteScheduleTest, SchedulingAllocatesNothing)
{
    std::vector<Note> notes;
    // Starts are 0.25 apart and lengths 0.3, so neighbours overlap. 80 chunks of half a beat pass
    // about 160 notes, hence more than 300 events.
    for (int i = 0; i < 256; ++i)
        notes.push_back ({ i * 0.25, 0.3, 30 + i % 40, 100 });
    setNotes (notes);

    int events = 0;
    ztest::AllocationCounter counter;
    for (int k = 0; k < 80; ++k)
    {
        track->midi.clear();
        engine.playheadBeat = k * 0.5;
        engine.playheadPlaying = k != 40;   // one stop on the way
        engine.addArrangementNotes (*track, track->midi, 50, 1);
        events += track->midi.getNumEvents();
    }
    EXPECT_EQ (counter.count(), 0);
    EXPECT_GT (events, 300);
}
