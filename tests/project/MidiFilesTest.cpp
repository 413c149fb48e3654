#include "app/core/Settings.h"
#include "project/MidiFiles.h"
#include "tests/project/ProjectFixture.h"
#include "tests/project/SmfBuilder.h"

#include <unistd.h>

using zdaw::MidiFiles;
using ztest::SmfTrack;

namespace
{
    void setPlain (ZavoVSTProcessor& instrument, const char* id, float value)
    {
        auto* p = instrument.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // A file as the framework's reader sees it, ticks kept.
    struct ReadBack
    {
        juce::MidiFile midi;
        int type = -1;
        bool ok = false;

        explicit ReadBack (const juce::File& file)
        {
            juce::FileInputStream in (file);
            ok = in.openedOk() && midi.readFrom (in, true, &type);
        }

        const juce::MidiMessageSequence& track (int i) const { return *midi.getTrack (i); }
    };

    struct NoteSeen
    {
        int on, off, channel, key, vel;
    };

    std::vector<NoteSeen> notesOf (const juce::MidiMessageSequence& s)
    {
        std::vector<NoteSeen> notes;
        for (int i = 0; i < s.getNumEvents(); ++i)
        {
            const auto* e = s.getEventPointer (i);
            if (! e->message.isNoteOn())
                continue;
            const int off = e->noteOffObject != nullptr ? (int) e->noteOffObject->message.getTimeStamp() : -1;
            notes.push_back ({ (int) e->message.getTimeStamp(), off, e->message.getChannel(), e->message.getNoteNumber(),
                               e->message.getVelocity() });
        }
        return notes;
    }

    juce::String trackName (const juce::MidiMessageSequence& s)
    {
        for (int i = 0; i < s.getNumEvents(); ++i)
            if (s.getEventPointer (i)->message.isTrackNameEvent())
                return s.getEventPointer (i)->message.getTextFromTextMetaEvent();
        return {};
    }

    class MidiFilesTest : public ztest::ProjectTest
    {
    protected:
        juce::File exportFolder() const { return zdaw::Settings::exportFolder(); }

        juce::String logText() const { return zdaw::DawEngine::logFile().loadFileAsString(); }

        juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            const auto file = tempHome.home().getChildFile (name);
            EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            return file;
        }

        // Two synth tracks (notes, a pattern), drums playing a pattern, an audio track, a kick
        // track without clips, two sections (one without a tempo of its own).
        void buildSong()
        {
            engine.projectName = "Song";
            engine.bpm = 140.0;
            engine.sections.push_back ({ "Intro", 0, 8, 0, 0.0, 0.0 });
            engine.sections.push_back ({ "Drop", 8, 8, 1, 170.0, 180.0 });
            engine.rebuildTempo();
            engine.baseBpm = 140.0;

            auto* lead = engine.addTrack (0, "LEAD", 0);
            lead->clips.push_back (ztest::noteClip (1, 1, {
                                                           note (0.0, 1.0, 60, 100),
                                                           note (3.5, 2.0, 64, 0),     // runs past the end; velocity 0
                                                           note (1.0, 0.0, 67, 90),    // length 0
                                                           note (4.0, 1.0, 72, 90),    // starts at the clip's end
                                                           note (-0.5, 1.0, 71, 90),   // before its start
                                                       }));
            auto* bass = engine.addTrack (0, "BASS", 1);
            bass->instrument->slots.seqSlots[3] = "0 . . . . . . . . . . . . . . . L4";
            setPlain (*bass->instrument, "seq_root", 36.0f);
            bass->clips.push_back (ztest::patternClip (2, 1, 3));
            auto* drums = engine.addTrack (1, "DRUMS", 2);
            drums->instrument->slots.drumSlots[4].rows = {};
            drums->instrument->slots.drumSlots[4].set (0, 0, true);
            drums->clips.push_back (ztest::patternClip (0, 1, 4));
            auto* audio = engine.addTrack (2, "AUDIO", 3);
            zdaw::Clip a;
            a.file = "/geen/bestand.wav";
            audio->clips.push_back (a);
            engine.addTrack (3, "KICK", 4);
        }
    };
}

TEST_F (MidiFilesTest, ProjectExportsConductorTempoMarkersAndOneTrackPerNoteTrack)
{
    buildSong();
    const auto result = MidiFiles::exportProject (engine);
    ASSERT_TRUE (result.written);
    EXPECT_EQ (result.file, exportFolder().getChildFile ("Song x01.mid"));
    EXPECT_EQ (result.status, "MIDI: Song x01.mid (3 sporen, met tempo en secties)");

    ReadBack file (result.file);
    ASSERT_TRUE (file.ok);
    EXPECT_EQ (file.type, 1);
    EXPECT_EQ (file.midi.getTimeFormat(), 960);
    ASSERT_EQ (file.midi.getNumTracks(), 4);   // conductor, LEAD, BASS, DRUMS: no audio, no empty kick

    // Conductor: project tempo and 4/4 at 0, then per section a marker and its tempo (the
    // project tempo for a section without one of its own).
    std::vector<std::tuple<int, juce::String, double>> seen;   // tick, marker or "tempo", bpm
    bool fourFour = false;
    for (int i = 0; i < file.track (0).getNumEvents(); ++i)
    {
        const auto& m = file.track (0).getEventPointer (i)->message;
        const int tick = (int) m.getTimeStamp();
        if (m.isTempoMetaEvent())
            seen.emplace_back (tick, "tempo", std::round (600.0 / m.getTempoSecondsPerQuarterNote()) / 10.0);
        else if (m.isTextMetaEvent() && m.getMetaEventType() == 6)
            seen.emplace_back (tick, m.getTextFromTextMetaEvent(), 0.0);
        else if (m.isTimeSignatureMetaEvent())
        {
            int n = 0, d = 0;
            m.getTimeSignatureInfo (n, d);
            fourFour = tick == 0 && n == 4 && d == 4;
        }
    }
    EXPECT_TRUE (fourFour);
    const std::vector<std::tuple<int, juce::String, double>> expected {
        { 0, "tempo", 140.0 }, { 0, "Intro", 0.0 }, { 0, "tempo", 140.0 }, { 30720, "Drop", 0.0 }, { 30720, "tempo", 170.0 } };
    EXPECT_EQ (seen, expected);

    // LEAD from bar 1 (tick 3840): the note past the clip end is cut there, the note of length 0
    // ends 10 ticks after it starts, velocity 0 is written as 1, notes at or after the end and
    // before the start are dropped.
    EXPECT_EQ (trackName (file.track (1)), "LEAD");
    const auto lead = notesOf (file.track (1));
    ASSERT_EQ (lead.size(), 3u);
    EXPECT_EQ (lead[0].on, 3840);
    EXPECT_EQ (lead[0].off, 3840 + 960);
    EXPECT_EQ (lead[1].on, 3840 + 960);
    EXPECT_EQ (lead[1].off, 3840 + 970);
    EXPECT_EQ (lead[1].key, 67);
    EXPECT_EQ (lead[2].on, 3840 + 3360);
    EXPECT_EQ (lead[2].off, 3840 + 3840);
    EXPECT_EQ (lead[2].vel, 1);
    for (const auto& n : lead)
        EXPECT_EQ (n.channel, 1);

    // BASS plays its four-step slot over the bar: steps 0, 4, 8 and 12.
    const auto bass = notesOf (file.track (2));
    ASSERT_EQ (bass.size(), 4u);
    for (size_t i = 0; i < bass.size(); ++i)
    {
        EXPECT_EQ (bass[i].on, 7680 + (int) i * 960);
        EXPECT_EQ (bass[i].off - bass[i].on, (int) std::lround (0.18 * 960));
        EXPECT_EQ (bass[i].key, 36);
        EXPECT_EQ (bass[i].channel, 1);
    }
    EXPECT_FALSE (engine.tracks[1]->clips[0].noteClip);   // the project keeps its pattern clip

    const auto drums = notesOf (file.track (3));
    ASSERT_EQ (drums.size(), 1u);   // the drum length is 16: one kick in the bar
    EXPECT_EQ (drums[0].channel, 10);
    EXPECT_EQ (drums[0].key, 36);
}

TEST_F (MidiFilesTest, ProjectExportNamesNeverReuseAFile)
{
    buildSong();
    for (const char* name : { "Song x01.mid", "Song x01-2.mid", "Song x01-3.mid" })
    {
        const auto result = MidiFiles::exportProject (engine);
        ASSERT_TRUE (result.written);
        EXPECT_EQ (result.file.getFileName(), name);
    }

    // A WAV export took x01 meanwhile: the next MIDI file follows its numbering.
    exportFolder().getChildFile ("Song x01.wav").replaceWithText ("");
    EXPECT_EQ (MidiFiles::projectMidiFile ("Song").getFileName(), "Song x02.mid");

    // A folder or a dangling link under a candidate's name counts as taken.
    exportFolder().getChildFile ("Song x02.mid").createDirectory();
    ASSERT_EQ (symlink ("/nergens/doel.mid", exportFolder().getChildFile ("Song x02-2.mid").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (MidiFiles::projectMidiFile ("Song").getFileName(), "Song x02-3.mid");

    // The clip export's " (n)" names run out at 999; after that it still finds a free name.
    const auto first = MidiFiles::clipMidiFile ("Song", "LEAD");
    EXPECT_EQ (first.getFileName(), "Song LEAD x01.mid");
    first.replaceWithText ("");
    for (int n = 2; n <= 999; ++n)
        first.getSiblingFile ("Song LEAD x01 (" + juce::String (n) + ").mid").replaceWithText ("");
    const auto last = MidiFiles::clipMidiFile ("Song", "LEAD");
    EXPECT_FALSE (last.exists());
    EXPECT_EQ (last.getParentDirectory(), exportFolder());
}

TEST_F (MidiFilesTest, NamesFromProjectsAndTracksStayLegalInsideTheExportFolder)
{
    const juce::String hostile[] = { "../../etc/passwd", "a/b\\c", "   ", "", "..", ".verborgen", "naam.", "con",
                                     "tab\there\nnieuw", "wild*?<>|:\"", juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 300),
                                     juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5") + juce::String::repeatedString ("x", 400) };
    for (const auto& name : hostile)
    {
        const auto legal = MidiFiles::legalName (name);
        EXPECT_TRUE (legal.isNotEmpty()) << name;
        EXPECT_LE (legal.getNumBytesAsUTF8(), 180u) << name;
        EXPECT_FALSE (legal.containsAnyOf ("/\\\t\n*?<>|:\"")) << name;
        EXPECT_FALSE (legal.startsWithChar ('.')) << name;

        engine.projectName = name;
        for (const auto& file : { MidiFiles::projectMidiFile (name), MidiFiles::clipMidiFile (name, name) })
        {
            EXPECT_EQ (file.getParentDirectory(), exportFolder()) << name;
            EXPECT_FALSE (file.exists()) << name;
        }
        const auto result = MidiFiles::exportProject (engine);
        EXPECT_TRUE (result.written) << name;
        EXPECT_EQ (result.file.getParentDirectory(), exportFolder()) << name;
    }
    EXPECT_EQ (MidiFiles::legalName ("   "), "ZavoStudio");
    EXPECT_EQ (MidiFiles::legalName ("Mijn song"), "Mijn song");
}

TEST_F (MidiFilesTest, ClipExportWritesTempoNotesAndChannel)
{
    const auto file = tempHome.home().getChildFile ("clip.mid");
    file.replaceWithText ("oud");
    auto clip = ztest::noteClip (3, 1, { note (0.5, 0.0, 200, 300), note (0.0, 1.0, 36, 100) });
    ASSERT_TRUE (zdaw::DawEngine::exportMidi (clip, 10.0, true, file));

    ReadBack back (file);
    ASSERT_TRUE (back.ok);
    EXPECT_EQ (back.type, 1);
    ASSERT_EQ (back.midi.getNumTracks(), 1);
    double bpm = 0.0;
    for (int i = 0; i < back.track (0).getNumEvents(); ++i)
        if (back.track (0).getEventPointer (i)->message.isTempoMetaEvent())
            bpm = 60.0 / back.track (0).getEventPointer (i)->message.getTempoSecondsPerQuarterNote();
    EXPECT_NEAR (bpm, 20.0, 1e-6);   // at least 20 BPM

    const auto notes = notesOf (back.track (0));
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].on, 0);   // clip start is tick 0
    EXPECT_EQ (notes[0].off, 960);
    EXPECT_EQ (notes[1].on, 480);
    EXPECT_EQ (notes[1].off, 490);   // length 0: the note-off still follows the note-on
    EXPECT_EQ (notes[1].key, 127);
    EXPECT_EQ (notes[1].vel, 127);
    for (const auto& n : notes)
        EXPECT_EQ (n.channel, 10);

    // A pattern clip has no notes of its own; an unwritable place leaves nothing behind.
    EXPECT_FALSE (zdaw::DawEngine::exportMidi (ztest::patternClip (0, 1, 0), 120.0, false, tempHome.home().getChildFile ("p.mid")));
    EXPECT_FALSE (tempHome.home().getChildFile ("p.mid").exists());
    EXPECT_FALSE (zdaw::DawEngine::exportMidi (clip, 120.0, false, tempHome.home().getChildFile ("geen/map/c.mid")));
}

TEST_F (MidiFilesTest, TypeZeroFileWithTwoChannelsBecomesASynthAndADrumTrack)
{
    engine.addTrack (2, "AUDIO", 0);
    SmfTrack t;
    t.on (0, 1, 60, 100).on (0, 10, 36, 110).off (96, 10, 36).off (0, 1, 60)
        .ev (0, { 0x99, 38, 90 }).ev (48, { 38, 0 })   // running status, note-on with velocity 0 as note-off
        .on (48, 1, 62, 80).end (96);
    const auto file = write ("groove beat.mid", ztest::smfFile (0, 96, { t.chunk() }));

    const auto result = engine.importMidi (file, 2, -1, false);
    ASSERT_EQ (result.size(), 2u);
    ASSERT_EQ (engine.tracks.size(), 3u);
    EXPECT_EQ (result[0], engine.tracks[1].get());
    EXPECT_EQ (result[0]->name, "GROOVE BEAT 1");
    EXPECT_EQ (result[0]->kind, 0);
    EXPECT_EQ (result[0]->colour, 1);
    EXPECT_EQ (result[1]->name, "MIDI DRUMS");
    EXPECT_EQ (result[1]->kind, 1);
    EXPECT_EQ (result[1]->colour, 2);

    ASSERT_EQ (result[0]->clips.size(), 1u);
    const auto& synth = result[0]->clips[0];
    EXPECT_EQ (synth.start, 2);
    EXPECT_EQ (synth.len, 1);
    EXPECT_TRUE (synth.noteClip);
    ASSERT_EQ (synth.notes.size(), 2u);
    EXPECT_DOUBLE_EQ (synth.notes[0].start, 0.0);
    EXPECT_DOUBLE_EQ (synth.notes[0].len, 1.0);
    EXPECT_DOUBLE_EQ (synth.notes[1].start, 2.0);
    EXPECT_DOUBLE_EQ (synth.notes[1].len, 0.25);   // no note-off
    EXPECT_EQ (synth.notes[1].pitch, 62);

    const auto& drums = result[1]->clips[0].notes;
    ASSERT_EQ (drums.size(), 2u);
    EXPECT_DOUBLE_EQ (drums[1].start, 1.0);
    EXPECT_DOUBLE_EQ (drums[1].len, 0.5);
    EXPECT_EQ (drums[1].pitch, 38);
    EXPECT_FALSE (result[1]->playNotes.empty());   // published
    EXPECT_TRUE (logText().contains ("MIDI: groove beat.mid  2 delen\r\n"));
}

TEST_F (MidiFilesTest, TicksSmpteAndTempoEventsGiveTheRightBeats)
{
    // Type 1 at 480 ticks: a conductor with a tempo change does not move the notes' beats;
    // a long track name is cut to 16 characters in upper case.
    SmfTrack conductor;
    conductor.tempo (0, 342865).tempo (1920, 500000).end();   // 174.996 BPM, then 120
    SmfTrack notes;
    notes.text (0, 3, "  Lead synth line one  ").on (960, 3, 70, 64).off (3840, 3, 70).end();
    const auto file = write ("lied.mid", ztest::smfFile (1, 480, { conductor.chunk(), notes.chunk() }));

    engine.bpm = 128.0;
    auto result = engine.importMidi (file, -5, -1, false);
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 128.0);   // not taken
    ASSERT_EQ (result.size(), 1u);
    EXPECT_EQ (result[0]->name, "LEAD SYNTH LINE ");
    EXPECT_EQ (result[0]->clips[0].start, 0);
    ASSERT_EQ (result[0]->clips[0].notes.size(), 1u);
    EXPECT_DOUBLE_EQ (result[0]->clips[0].notes[0].start, 2.0);
    EXPECT_DOUBLE_EQ (result[0]->clips[0].notes[0].len, 8.0);
    EXPECT_EQ (result[0]->clips[0].len, 3);   // ends at beat 10
    EXPECT_TRUE (logText().contains ("MIDI: lied.mid  1 delen, 175.0 BPM in het bestand"));

    // Taken, it also becomes the tempo outside the tempo sections, which the map falls back to.
    engine.sections.push_back ({ "Snel", 8, 8, 0, 190.0, 0.0 });
    engine.rebuildTempo();
    result = engine.importMidi (file, 0, -1, true);
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 175.0);
    EXPECT_DOUBLE_EQ (engine.baseBpm.load(), 175.0);
    EXPECT_DOUBLE_EQ (engine.tempoAt (0.0), 175.0);
    engine.sections.clear();
    engine.rebuildTempo();

    // SMPTE: 25 frames of 40 ticks, 1000 ticks a second, at the project's 120 BPM two beats a
    // second. A tempo of 0 microseconds and one above 400 BPM are never taken.
    engine.bpm = 120.0;
    SmfTrack smpte;
    smpte.tempo (0, 0).tempo (0, 100000).on (1000, 1, 60, 100).off (500, 1, 60).end();
    const auto timed = write ("tijd.mid", ztest::smfFile (0, ztest::smpteDivision (25, 40), { smpte.chunk() }));
    result = engine.importMidi (timed, 0, -1, true);
    ASSERT_EQ (result.size(), 1u);
    EXPECT_DOUBLE_EQ (engine.bpm.load(), 120.0);
    const auto& n = result[0]->clips[0].notes.at (0);
    EXPECT_NEAR (n.start, 2.0, 1e-9);
    EXPECT_NEAR (n.len, 1.0, 1e-9);
}

TEST_F (MidiFilesTest, ClipLengthsFollowTheLastNoteEnd)
{
    struct Case
    {
        uint32_t endTick;   // at 96 ticks per beat
        int bars;
    };
    for (const auto& c : { Case { 96 * 16, 4 }, Case { 96 * 16 + 1, 5 }, Case { 1, 1 }, Case { 96 * 4 * 600, 512 } })
    {
        SmfTrack t;
        t.on (0, 1, 60, 100).off (c.endTick, 1, 60).end();
        const auto file = write ("len.mid", ztest::smfFile (0, 96, { t.chunk() }));
        const auto result = engine.importMidi (file, 0, -1, false);
        ASSERT_EQ (result.size(), 1u);
        EXPECT_EQ (result[0]->clips[0].len, c.bars) << c.endTick;
        EXPECT_EQ (result[0]->clips[0].notes.size(), 1u);   // kept, also past bar 512
    }
}

TEST_F (MidiFilesTest, ImportOntoATrackSplitsTheClipsItLandsOn)
{
    auto* synth = engine.addTrack (0, "SYNTH", 0);
    synth->clips.push_back (ztest::noteClip (0, 8, { note (1.0, 1.0, 50, 100), note (9.0, 1.0, 51, 100), note (22.0, 1.0, 52, 100) }));
    synth->clips.push_back (ztest::patternClip (10, 2, 1));
    engine.addTrack (2, "AUDIO", 1);

    SmfTrack t;   // one part whose notes end exactly at beat 12: three bars
    t.on (0, 1, 60, 100).off (96 * 12, 1, 60).end();
    const auto file = write ("deel.mid", ztest::smfFile (0, 96, { t.chunk() }));

    setPlain (*synth->instrument, "play_mode", 2.0f);   // arpeggiator: notes from a file play as keys
    auto result = engine.importMidi (file, 2, 0, false);
    ASSERT_EQ (result.size(), 1u);
    EXPECT_EQ (result[0], synth);
    EXPECT_EQ (juce::roundToInt (synth->instrument->apvts.getRawParameterValue ("play_mode")->load()), 0);
    ASSERT_EQ (synth->clips.size(), 4u);
    const auto& head = synth->clips[0];
    const auto& tail = synth->clips[1];
    EXPECT_EQ (head.start, 0);
    EXPECT_EQ (head.len, 2);
    ASSERT_EQ (head.notes.size(), 1u);
    EXPECT_EQ (head.notes[0].pitch, 50);
    EXPECT_EQ (tail.start, 5);
    EXPECT_EQ (tail.len, 3);
    ASSERT_EQ (tail.notes.size(), 1u);
    EXPECT_EQ (tail.notes[0].pitch, 52);
    EXPECT_DOUBLE_EQ (tail.notes[0].start, 2.0);
    EXPECT_EQ (synth->clips[2].start, 10);   // outside: untouched
    EXPECT_EQ (synth->clips[3].start, 2);
    EXPECT_EQ (synth->clips[3].len, 3);

    // Onto an audio track a one-part file makes a new track instead.
    result = engine.importMidi (file, 0, 1, false);
    ASSERT_EQ (result.size(), 1u);
    EXPECT_EQ (result[0], engine.tracks[2].get());
    EXPECT_EQ (result[0]->name, "DEEL");
    EXPECT_TRUE (engine.tracks[1]->clips.empty());
}

TEST_F (MidiFilesTest, ExportedProjectImportsBackNoteForNote)
{
    buildSong();
    const auto exported = MidiFiles::exportProject (engine);
    ASSERT_TRUE (exported.written);

    zdaw::DawEngine other;
    const auto result = other.importMidi (exported.file, 0, -1, true);
    ASSERT_EQ (result.size(), 3u);
    EXPECT_EQ (result[0]->name, "LEAD");
    EXPECT_EQ (result[2]->name, "DRUMS");
    EXPECT_EQ (result[2]->kind, 1);
    EXPECT_DOUBLE_EQ (other.bpm.load(), 140.0);
    const auto& lead = result[0]->clips[0].notes;
    ASSERT_EQ (lead.size(), 3u);
    EXPECT_DOUBLE_EQ (lead[0].start, 4.0);   // bar 1 of the song
    EXPECT_DOUBLE_EQ (lead[1].len, 0.02);   // 10 ticks, read back as the shortest note
    EXPECT_EQ (lead[2].vel, 1);
}
