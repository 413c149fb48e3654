#include "assistant/core/AIMemory.h"
#include "tests/support/TempHome.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace
{
    using zdaw::AIMemory;
    using zdaw::Motif;
    using zdaw::Note;

    const std::vector<int> minor { 0, 2, 3, 5, 7, 8, 10 };

    std::vector<int> pitchesOf (const std::vector<Note>& notes)
    {
        std::vector<int> p;
        for (const auto& n : notes)
            p.push_back (n.pitch);
        return p;
    }

    class AIMotifsTest : public ztest::TempHomeTest
    {
    protected:
        AIMemory memory;

        struct MidiNote
        {
            int channel;
            double beat, length;   // length 0: no note-off
            int pitch;
        };

        // Writes a MIDI file; each inner list is one track.
        juce::File writeMidi (const juce::String& name, const std::vector<std::vector<MidiNote>>& tracks, int type = 1,
                              bool smpte = false)
        {
            juce::MidiFile midi;
            const double ticks = smpte ? 480.0 : 96.0;
            if (smpte)
                midi.setSmpteTimeFormat (25, 40);   // the learner reads such files at 480 ticks per quarter
            else
                midi.setTicksPerQuarterNote (96);
            for (const auto& notes : tracks)
            {
                juce::MidiMessageSequence seq;
                for (const auto& n : notes)
                {
                    seq.addEvent (juce::MidiMessage::noteOn (n.channel, n.pitch, (juce::uint8) 100), n.beat * ticks);
                    if (n.length > 0.0)
                        seq.addEvent (juce::MidiMessage::noteOff (n.channel, n.pitch), (n.beat + n.length) * ticks);
                }
                seq.sort();
                midi.addTrack (seq);
            }
            auto file = tempHome.home().getChildFile (name);
            file.deleteFile();
            juce::FileOutputStream out (file);
            EXPECT_TRUE (midi.writeTo (out, type));
            return file;
        }

        static std::vector<MidiNote> melody (int beats, int channel = 1, int around = 60)
        {
            static const int steps[] = { 0, 3, 7, 3, 0, 5, 8, 7 };
            std::vector<MidiNote> notes;
            for (int b = 0; b < beats; ++b)
                notes.push_back ({ channel, (double) b, 1.0, around + steps[b % 8] });
            return notes;
        }
    };
}

TEST_F (AIMotifsTest, FeaturesOfSmallMotifs)
{
    const auto f = AIMemory::features ({ { 0, 0.5, 0, 100 }, { 1, 0.5, 2, 100 }, { 2, 0.5, 3, 100 }, { 3, 0.5, 0, 100 } }, 4.0);
    const float expected[] = { 4.0f / 12.0f, 0.25f, 6.0f / 3.0f / 12.0f, 0.0f, 0.0f, 3.0f / 24.0f, 0.5f, 0.0f };
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (f[i], expected[i], 1e-6) << i;

    for (float v : AIMemory::features ({}, 32.0))
        EXPECT_EQ (v, 0.0f);

    // Off the beat and eighth, repetition of the first two bars, caps at 1.
    const auto g = AIMemory::features ({ { 0.25, 4, 0, 100 }, { 0.5, 4, 40, 100 }, { 4.25, 4, 12, 100 }, { 4.75, 4, -20, 100 } }, 1.0);
    EXPECT_FLOAT_EQ (g[0], 4.0f / 12.0f);   // at least one bar counts
    EXPECT_EQ (g[1], 1.0f);
    EXPECT_EQ (g[2], 1.0f);
    EXPECT_FLOAT_EQ (g[3], 1.0f);
    EXPECT_FLOAT_EQ (g[4], 0.75f);
    EXPECT_EQ (g[5], 1.0f);
    EXPECT_FLOAT_EQ (g[6], 0.5f);           // 0 and 12 are roots; -20 is not
    EXPECT_FLOAT_EQ (g[7], 1.0f / 3.0f);    // slots 1 and 2 against 1 and 3
    EXPECT_EQ (AIMemory::features ({ { 40.0, 1, 0, 100 } }, 4.0)[7], 0.5f);   // no slot marked
    EXPECT_EQ (AIMemory::features ({ { 1.0e300, 1, 0, 100 } }, 4.0)[7], 0.5f);
}

TEST_F (AIMotifsTest, ScoreMeasuresTheDistanceToTheTaste)
{
    const std::vector<Note> liked { { 0, 0.5, 0, 100 }, { 1, 0.5, 3, 100 }, { 2, 0.5, 7, 100 } };
    const std::vector<Note> far { { 0.25, 2, 0, 100 }, { 0.75, 2, 24, 100 }, { 1.25, 2, -24, 100 } };
    EXPECT_EQ (memory.score (liked, 4.0, "HARD", false), 0.0f);   // nothing of the family

    memory.add (false, { "HARD", "goed", 1, liked });
    memory.add (false, { "HARD", "goed", 1, liked });
    memory.add (false, { "TECHNO", "niet", -1, liked });
    EXPECT_FLOAT_EQ (memory.score (liked, 4.0, "HARD", false), 0.0f);
    EXPECT_LT (memory.score (far, 4.0, "HARD", false), -0.5f);
    EXPECT_EQ (memory.score (liked, 4.0, "HARD", true), 0.0f);   // leads are another list

    // Only disliked motifs: equal scores 0, far ones at most 0.6 x 0.8.
    EXPECT_FLOAT_EQ (memory.score (liked, 4.0, "TECHNO", false), 0.0f);
    EXPECT_FLOAT_EQ (memory.score (far, 4.0, "TECHNO", false), 0.48f);
}

TEST_F (AIMotifsTest, RecombineWalksTheLikedIntervals)
{
    const std::vector<int> oneRoot { 0 };
    juce::Random random (1);
    EXPECT_TRUE (memory.recombine ("HARD", true, minor, random).empty());
    EXPECT_TRUE (memory.vary ("HARD", true, minor, random).empty());

    memory.add (false, { "HARD", "niet", -1, { { 0, 1, 0, 100 }, { 1, 1, 2, 100 }, { 2, 1, 4, 100 } } });
    memory.add (false, { "HARD", "goed", 1, { { 0, 0.5, 5, 90 }, { 1, 0.5, 7, 91 } } });
    const auto two = memory.recombine ("HARD", false, minor, random);
    EXPECT_EQ (pitchesOf (two), (std::vector<int> { 5, 7 }));   // under three notes: unchanged
    EXPECT_EQ (two[1].vel, 91);

    // Previous pitch 15 and a step of 12 fold back to 15.
    AIMemory fold;
    fold.add (false, { "HARD", "goed", 1, { { 0, 1, 3, 100 }, { 1, 1, 15, 100 }, { 2, 1, 27, 100 } } });
    for (int seed = 0; seed < 20; ++seed)
    {
        juce::Random r (seed);
        EXPECT_EQ (pitchesOf (fold.recombine ("HARD", false, minor, r)), (std::vector<int> { 3, 15, 15 }));
    }

    // The draws: the template, then per note a chance and, when taken, an entry of the table.
    AIMemory walk;
    walk.add (true, { "TRANCE", "goed", 1, { { 0, 1, 0, 100 }, { 4, 1, 2, 100 }, { 8, 1, 4, 100 }, { 31, 1, 5, 100 } } });
    for (int seed = 0; seed < 20; ++seed)
    {
        juce::Random r (seed), replay (seed);
        const auto result = walk.recombine ("TRANCE", true, minor, r);
        ASSERT_EQ (result.size(), 4u);
        // Table {2: [2, 1]}: the third note takes 2 or 1 (4 or 3, both snap to 3); the fourth
        // follows a step of 1, which the table lacks, so the template's step is taken without a draw.
        replay.nextInt (1);
        if (replay.nextFloat() < 0.7f)
            replay.nextInt (2);
        EXPECT_EQ (pitchesOf (result), (std::vector<int> { 0, 2, 3, 0 })) << seed;   // a lead's last note at 30+ is the root
        EXPECT_EQ (r.nextInt (1 << 20), replay.nextInt (1 << 20)) << seed;
        EXPECT_EQ (result[2].start, 8.0);
    }

    // vary with a scale of only the root: every note on the nearest multiple of 12, moved or not.
    AIMemory roots;
    roots.add (true, { "HARD", "goed", 1, { { 0, 1, 6, 100 }, { 1, 1, 5, 100 }, { 2, 1, 7, 100 }, { 3, 1, -6, 100 }, { 4, 1, 18, 100 } } });
    for (int seed = 0; seed < 50; ++seed)
    {
        juce::Random r (seed);
        EXPECT_EQ (pitchesOf (roots.vary ("HARD", true, oneRoot, r)), (std::vector<int> { 0, 0, 12, -12, 12 }));
    }
}

TEST_F (AIMotifsTest, LearnMidiCutsMelodiesIntoPieces)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<MidiNote>> tracks;
        int type;
        bool smpte;
        int expected;
        size_t leads, acids;
    };

    auto drums = [] (int hits)
    {
        std::vector<MidiNote> notes;
        for (int i = 0; i < hits; ++i)
            notes.push_back ({ 10, i * 0.5, 0.1, 36 });
        return notes;
    };
    auto mixed = [&] (int melodic, int hits)
    {
        auto notes = melody (melodic, 1, 40);
        for (auto& d : drums (hits))
            notes.push_back (d);
        return notes;
    };

    const std::vector<Case> cases = {
        { "drums only", { drums (40) }, 1, false, 0, 0, 0 },
        { "five notes", { melody (5) }, 1, false, 0, 0, 0 },
        { "33 beats", { melody (33) }, 1, false, 1, 1, 0 },
        { "56 beats", { melody (56) }, 1, false, 2, 2, 0 },
        { "low melody: acid pieces", { melody (8, 1, 40) }, 1, false, 2, 0, 2 },
        { "type 0, more drums", { mixed (8, 9) }, 0, false, 0, 0, 0 },
        { "type 0, as many drums", { mixed (8, 8) }, 0, false, 2, 0, 2 },
        { "SMPTE", { melody (33) }, 1, true, 1, 1, 0 },
        { "twelve per track", { melody (32 * 14) }, 1, false, 12, 12, 0 },
    };

    for (const auto& c : cases)
    {
        AIMemory m;
        const auto file = writeMidi ("x.mid", c.tracks, c.type, c.smpte);
        juce::String report;
        EXPECT_EQ (m.learnMidi (file, "HARD", report), c.expected) << c.what;
        EXPECT_EQ (report, "x.mid: " + juce::String (c.expected) + " stukjes geleerd") << c.what;
        EXPECT_EQ (m.leads.size(), c.leads) << c.what;
        EXPECT_EQ (m.acids.size(), c.acids) << c.what;
        for (const auto* list : { &m.leads, &m.acids })
            for (const auto& motif : *list)
            {
                EXPECT_EQ (motif.family, "HARD");
                EXPECT_EQ (motif.source, "midi");
                EXPECT_EQ (motif.rating, 1);
            }
    }
}

TEST_F (AIMotifsTest, LearnMidiStoresPitchesFromTheRootAndPairsNotes)
{
    // A minor around A4 (69): the root A sits at or just below the median, so A notes store as 0.
    std::vector<MidiNote> notes;
    const int line[] = { 69, 72, 76, 74, 69, 67, 69, 72 };
    for (int b = 0; b < 32; ++b)
        notes.push_back ({ 2, (double) b, 0.75, line[b % 8] });
    // A chord on beat 32 keeps its top note; a note-on without note-off lasts a quarter beat.
    notes.push_back ({ 2, 32.0, 0.5, 60 });
    notes.push_back ({ 2, 32.0, 0.5, 64 });
    const auto file = writeMidi ("melodie.mid", { notes });

    juce::String report;
    ASSERT_EQ (memory.learnMidi (file, "TRANCE", report), 1);
    const auto& piece = memory.leads[0].notes;
    ASSERT_EQ (piece.size(), 32u);
    for (size_t i = 0; i < piece.size(); ++i)
    {
        EXPECT_EQ (piece[i].pitch, line[i % 8] - 69) << i;
        EXPECT_DOUBLE_EQ (piece[i].start, (double) i);
        EXPECT_NEAR (piece[i].len, 0.75, 1e-9);
        EXPECT_EQ (piece[i].vel, 100);
    }

    // Same-key note-ons without note-offs: each ends at the next one of its key.
    std::vector<MidiNote> open;
    for (int i = 0; i < 8; ++i)
        open.push_back ({ 1, i * 0.5, 0.0, i % 2 == 0 ? 40 : 43 });
    AIMemory m;
    ASSERT_EQ (m.learnMidi (writeMidi ("open.mid", { open }), "HARD", report), 1);
    ASSERT_EQ (m.acids[0].notes.size(), 8u);
    EXPECT_NEAR (m.acids[0].notes[0].len, 1.0, 1e-9);
    EXPECT_NEAR (m.acids[0].notes[7].len, 0.25, 1e-9);   // the last: unpaired
}

TEST_F (AIMotifsTest, LearnMidiRefusesWhatIsNoMidiFile)
{
    juce::String report;
    const auto missing = tempHome.home().getChildFile ("weg.mid");
    EXPECT_EQ (memory.learnMidi (missing, "HARD", report), 0);
    EXPECT_EQ (report, "weg.mid: geen MIDI");

    const auto text = tempHome.home().getChildFile ("tekst.mid");
    text.replaceWithText ("MThd is geen MIDI");
    EXPECT_EQ (memory.learnMidi (text, "HARD", report), 0);
    EXPECT_EQ (report, "tekst.mid: geen MIDI");

    EXPECT_EQ (memory.learnMidi (tempHome.home(), "HARD", report), 0);   // a folder
    EXPECT_TRUE (report.endsWith (": geen MIDI"));

    // A valid file grown past 8 MiB by a chunk of another kind, which readers pass over.
    const auto big = writeMidi ("groot.mid", { melody (40) });
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (big.loadFileAsData (bytes));
        bytes[11] = (char) (bytes[11] + 1);   // one chunk more
        juce::MemoryOutputStream out (bytes, true);
        out.writeIntBigEndian ((int) juce::ByteOrder::bigEndianInt ("XFIL"));
        out.writeIntBigEndian (8 << 20);
        out.writeRepeatedByte (0, (size_t) 8 << 20);
        out.flush();
        ASSERT_TRUE (big.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    EXPECT_GT (big.getSize(), AIMemory::maxMidiBytes);
    EXPECT_EQ (memory.learnMidi (big, "HARD", report), 0);
    EXPECT_EQ (report, "groot.mid: geen MIDI");
    EXPECT_TRUE (memory.leads.empty());
}

TEST_F (AIMotifsTest, LearnMidiPassesOverLongSilences)
{
    // A melody, then one note a million beats later: the pieces between are skipped, not walked.
    auto notes = melody (40);
    notes.push_back ({ 1, 1.0e6, 1.0, 60 });
    for (int i = 1; i < 30; ++i)
        notes.push_back ({ 1, 1.0e6 + i, 1.0, 62 });
    juce::String report;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (memory.learnMidi (writeMidi ("stil.mid", { notes }), "HARD", report), 3);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
    ASSERT_EQ (memory.leads.size(), 3u);
    EXPECT_EQ (memory.leads[1].notes.size(), 8u);     // 32..39
    EXPECT_EQ (memory.leads[2].notes.size(), 30u);    // the late phrase, from the start of its piece
    EXPECT_DOUBLE_EQ (memory.leads[2].notes[0].start, 0.0);
}

TEST_F (AIMotifsTest, LearnMidiChecksTheByteStructureFirst)
{
    // Eight quarter notes as one track chunk; each case damages one part of it.
    auto track = [] (std::vector<uint8_t> events)
    {
        std::vector<uint8_t> bytes { 'M', 'T', 'r', 'k', 0, 0, 0, (uint8_t) events.size() };
        for (auto b : events)
            bytes.push_back (b);
        return bytes;
    };
    auto notes = [] (uint8_t pitch)
    {
        std::vector<uint8_t> e;
        for (int i = 0; i < 8; ++i)
        {
            for (uint8_t b : { 0x00, 0x90, 40 + i, 0x64, 0x60, 0x80, 40 + i, 0x00 })
                e.push_back (b);
        }
        e[2] = pitch;
        e[6] = pitch;
        for (uint8_t b : { 0x00, 0xff, 0x2f, 0x00 })
            e.push_back (b);
        return e;
    };
    const std::vector<uint8_t> header { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96 };

    struct Case
    {
        const char* what;
        std::vector<uint8_t> body;
        bool learns;
    };
    auto runningAtStart = notes (40);
    runningAtStart.erase (runningAtStart.begin() + 1);   // a data byte with no status before it
    auto metaPastEnd = notes (40);
    metaPastEnd.back() = 0x40;                           // end-of-track meta claims 64 bytes
    auto goodTrack = track (notes (40));
    auto trailing = goodTrack;
    trailing.push_back (0);
    auto chunkPastEnd = goodTrack;
    chunkPastEnd[6] = 0x10;                              // a track chunk of 4 kB more than the file holds
    auto realTime = notes (40);
    realTime[1] = 0xf8;

    const std::vector<Case> cases = {
        { "whole", goodTrack, true },
        { "data byte of 128 or more", track (notes (0xc8)), false },
        { "running status before any status", track (runningAtStart), false },
        { "meta event past the chunk", track (metaPastEnd), false },
        { "real-time message in a file", track (realTime), false },
        { "bytes after the last chunk", trailing, false },
        { "chunk past the end of the file", chunkPastEnd, false },
    };
    for (const auto& c : cases)
    {
        auto bytes = header;
        for (auto b : c.body)
            bytes.push_back (b);
        const auto file = tempHome.home().getChildFile ("x.mid");
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        AIMemory m;
        juce::String report;
        const int learned = m.learnMidi (file, "HARD", report);
        EXPECT_EQ (learned > 0, c.learns) << c.what;
        EXPECT_EQ (report, c.learns ? "x.mid: " + juce::String (learned) + " stukjes geleerd" : juce::String ("x.mid: geen MIDI")) << c.what;
    }
}
