/*
 * Exercises the engine's track list and the step that turns a track's clips into its flat play
 * lists. Cases fill track.clips by hand, call syncTrack with the track's position in the list, and
 * then read playNotes or playClips, whose times are in beats while clips count in bars of four
 * beats. The same fixture engine also shows which track is picked as the key, and that changes to
 * the track list clear the stored record clip.
 */
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestClips.h"

#include <sys/stat.h>

using zdaw::Clip;
using zdaw::Note;
using zdaw::Track;

namespace
{
    using ztest::noteClip;

    // Writes a mono 16-bit file at 44100 Hz holding a half-scale sine. The writer owns the stream
    // and is destroyed on return, which completes the file before a caller loads it.
    juce::File writeWav (const juce::File& file, int numSamples)
    {
        juce::AudioBuffer<float> buffer (1, numSamples);
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (0, i, 0.5f * std::sin (0.05f * static_cast<float> (i)));
        // A JUCE FileOutputStream appends to an existing file, so an old one has to go first.
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
        return file;
    }
}

class TracksTest : public ztest::EngineTest
{
protected:
    // The engine holds its tracks by pointer, so the returned reference stays good when more
    // tracks are added. The first track added has index 0 for syncTrack, the next 1, and so on.
    Track& add (int kind, const char* name = "T")
    {
        return *engine.addTrack (kind, name, 1);
    }
};

TEST_F (TracksTest, AddTrackGivesEachKindItsSoundSource)
{
    // Set before the tracks are added, because each work buffer is made two blocks long: 2 x 256 =
    // 512.
    engine.blockSize = 256;
    for (int kind = 0; kind <= 5; ++kind)
    {
        // Name and colour differ for each kind, so a value taken from the wrong track shows up.
        auto* track = engine.addTrack (kind, "K" + juce::String (kind), kind + 10);
        ASSERT_EQ (track, engine.tracks.back().get());
        EXPECT_EQ (track->kind, kind);
        EXPECT_EQ (track->name, "K" + juce::String (kind));
        EXPECT_EQ (track->colour, kind + 10);
        const bool builtIn = kind == 0 || kind == 1;
        EXPECT_EQ (track->work.getNumChannels(), builtIn ? 4 : 2); // the instrument's two stereo outputs
        EXPECT_EQ (track->work.getNumSamples(), 512);
        EXPECT_EQ (track->kick != nullptr, kind == 3) << kind;
        EXPECT_EQ (track->instrument != nullptr, builtIn) << kind;
        EXPECT_EQ (track->plugin, nullptr);
        EXPECT_FLOAT_EQ (track->vol.load(), 0.8f);
        EXPECT_DOUBLE_EQ (track->lastEnd, -1.0);
    }
    EXPECT_EQ (engine.tracks[3]->kick->params.preset, "GABBER");
    EXPECT_FLOAT_EQ (engine.tracks[3]->kick->params.tail.load(), 0.3f);   // the preset's row, not the bare defaults
    EXPECT_DOUBLE_EQ (engine.tracks[3]->kick->rate, 48000.0);
}

TEST_F (TracksTest, SyncIgnoresVideoTracksAndBadIndices)
{
    // The video track is index 0, so 1 is just past the end and -1 just before the start. Its note
    // clip must leave no play notes.
    auto& video = add (5);
    video.clips.push_back (noteClip (0, 1, { { 0.0, 1.0, 60, 100 } }));
    engine.syncTrack (0);
    engine.syncTrack (1);
    engine.syncTrack (-1);
    EXPECT_TRUE (video.playNotes.empty());
    EXPECT_TRUE (video.playClips.empty());
}

TEST_F (TracksTest, PlayNotesAreClampedToTheirClipAndRange)
{
    // The note's start is in beats from its clip, while start and end are beats on the timeline.
    // The clip starts at bar 1 and is one bar long, so it covers beats 4 to 8. A note at 3.0 with
    // length 4.0 starts at 4 + 3 = 7 and would end at 11, but is cut to 8.
    struct Case { Note note; bool kept; double start, end; int pitch, vel; };
    const Case cases[] = {
        { { 1.0, 0.0, 60, 100 }, true, 5.0, 5.01, 60, 100 },     // zero length plays 0.01 beat
        { { 3.0, 4.0, 60, 100 }, true, 7.0, 8.0, 60, 100 },      // cut at the clip end
        { { -0.5, 1.0, 60, 100 }, false, 0, 0, 0, 0 },            // negative start dropped
        { { 4.0, 1.0, 60, 100 }, false, 0, 0, 0, 0 },             // at the clip end dropped
        { { 0.0, 1.0, 200, 0 }, true, 4.0, 5.0, 127, 1 },         // pitch and velocity kept in range
        { { 0.5, 1.0, -3, 300 }, true, 4.5, 5.5, 0, 127 },
        { { 2.0, std::nan (""), 61, 90 }, true, 6.0, 6.01, 61, 90 },
        { { std::nan (""), 1.0, 61, 90 }, false, 0, 0, 0, 0 },
    };

    auto& track = add (3);
    for (const auto& c : cases)
    {
        // The same track is used for every case, so syncTrack must replace the old play notes and
        // not add to them.
        track.clips = { noteClip (1, 1, { c.note }) };
        engine.syncTrack (0);
        ASSERT_EQ (track.playNotes.size(), c.kept ? 1u : 0u) << c.note.start << " " << c.note.len;
        if (! c.kept)
            continue;
        const auto& play = track.playNotes[0];
        EXPECT_DOUBLE_EQ (play.start, c.start);
        EXPECT_DOUBLE_EQ (play.end, c.end);
        EXPECT_EQ (play.pitch, c.pitch);
        EXPECT_EQ (static_cast<int> (play.vel), c.vel);
    }
}

TEST_F (TracksTest, OverlappingNoteClipsMergeIntoOneSortedList)
{
    auto& track = add (1);
    Clip pattern;   // a pattern clip gives no play notes
    pattern.notes = { { 0.0, 1.0, 40, 100 } };
    // Both the clips and the notes inside them are given out of order. The clip at bar 2 starts at
    // beat 8 and gives 14 and 8; the one at bar 1 starts at beat 4 and gives 9 and 4. Joining the
    // clips in start order is not enough, since 8 falls between 4 and 9.
    track.clips = { noteClip (2, 4, { { 6.0, 1.0, 62, 100 }, { 0.0, 1.0, 60, 100 } }),
                    pattern,
                    noteClip (1, 4, { { 5.0, 1.0, 61, 100 }, { 0.0, 1.0, 59, 100 } }) };
    engine.syncTrack (0);

    std::vector<double> starts;
    for (const auto& n : track.playNotes)
        starts.push_back (n.start);
    EXPECT_EQ (starts, (std::vector<double> { 4.0, 8.0, 9.0, 14.0 }));
}

TEST_F (TracksTest, AudioPlayClipsShareTheCachedSample)
{
    const auto wav = writeWav (tempHome.home().getChildFile ("hit.wav"), 4410);
    auto& track = add (2);
    Clip a;
    a.start = 8;
    a.len = 2;
    a.file = wav.getFullPathName();
    a.gain = 0.5f;
    a.offset = 1.5;
    Clip b = a;
    b.start = 0;
    Clip missing;
    missing.start = 4;
    missing.file = tempHome.home().getChildFile ("none.wav").getFullPathName();
    Clip empty;
    empty.start = 2;
    // Play clips come out by start, whatever the order here: b at bar 0, empty at 2, missing at 4,
    // a at 8. That is why a, given first, is checked at index 3 with start beat 8 x 4 = 32.
    track.clips = { a, missing, b, empty };
    engine.syncTrack (0);

    ASSERT_EQ (track.playClips.size(), 4u);
    EXPECT_DOUBLE_EQ (track.playClips[0].startBeat, 0.0);
    EXPECT_DOUBLE_EQ (track.playClips[0].endBeat, 8.0);
    EXPECT_EQ (track.playClips[1].sample, nullptr);   // clip without a file still plays its place
    EXPECT_EQ (track.playClips[2].sample, nullptr);   // unreadable file
    EXPECT_DOUBLE_EQ (track.playClips[3].startBeat, 32.0);
    ASSERT_NE (track.playClips[0].sample, nullptr);
    // The same pointer, not just equal audio: two clips of one file use one loaded sample.
    EXPECT_EQ (track.playClips[0].sample, track.playClips[3].sample);
    EXPECT_FLOAT_EQ (track.playClips[3].gain, 0.5f);
    EXPECT_DOUBLE_EQ (track.playClips[3].offset, 1.5);
    EXPECT_TRUE (track.playNotes.empty());
}

TEST_F (TracksTest, ProjectPathsOpenOnlyRegularFiles)
{
    const auto fifo = tempHome.home().getChildFile ("pipe.wav");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so the
    // file type has to be checked before the open.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    auto& track = add (2);
    Clip clip;
    clip.file = fifo.getFullPathName();
    track.clips = { clip };
    engine.syncTrack (0);   // must not block on the pipe
    ASSERT_EQ (track.playClips.size(), 1u);
    EXPECT_EQ (track.playClips[0].sample, nullptr);
    EXPECT_EQ (engine.loadSample (tempHome.home()), nullptr);
}

TEST_F (TracksTest, KeyTrackPrefersTheSettingThenKickThenDrums)
{
    EXPECT_EQ (engine.keyTrack(), -1);
    add (0);
    add (1);
    EXPECT_EQ (engine.keyTrack(), 1);
    add (3);
    add (3);
    // Only four tracks exist, so 5 names none and the choice falls back to the first kick, index
    // 2. The setting 0 is a real track and wins over both kicks.
    engine.scKey = 5;
    EXPECT_EQ (engine.keyTrack(), 2);
    engine.scKey = 0;
    EXPECT_EQ (engine.keyTrack(), 0);
    engine.scKey = -1;
    EXPECT_EQ (engine.keyTrack(), 2);
}

TEST_F (TracksTest, TrackOperationsForgetTheRecordClip)
{
    add (0);
    add (0);
    for (int op = 0; op < 3; ++op)
    {
        // Set again in each round, since the operation before has just reset both to -1.
        engine.recClipTrack = 1;
        engine.recClipIndex = 0;
        if (op == 0)
            engine.moveTrack (0, 1);
        else if (op == 1)
            engine.removeTrack (0);
        else
            engine.clear();
        EXPECT_EQ (engine.recClipTrack, -1) << op;
        EXPECT_EQ (engine.recClipIndex, -1) << op;
    }
}
