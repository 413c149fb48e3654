/*
 * Builds MIDI files byte by byte, writes each to disk and runs it through importMidi, then judges
 * the engine from outside by its project text, its log and its tracks. SetUp gives every test one
 * synth track with one clip, plus a well-formed sample that the last test damages in many ways.
 * expectRefused checks a refusal, expectSane checks the numbers of an import, and undo takes the
 * engine back to one track. One engine serves all files within a test, so an accepted import is
 * undone where more files follow.
 */
#include "project/MidiFiles.h"
#include "tests/project/ProjectFixture.h"
#include "tests/project/SmfBuilder.h"
#include "tests/support/Mutations.h"

#include <cmath>

using zdaw::MidiFiles;
using ztest::SmfTrack;

// MIDI files that are damaged, cut off or hold absurd values: a refused file logs "MIDI niet
// leesbaar" and changes nothing in the project; an accepted one gives only sane clips.
namespace
{
    class MidiMalformedInput : public ztest::ProjectTest
    {
    protected:
        void SetUp() override
        {
            engine.projectName = "Proef";
            // One clip with one note, so an import that wipes or alters what was there shows up in
            // the project text.
            engine.addTrack (0, "SYNTH", 0)->clips.push_back (ztest::noteClip (0, 4, { note (0.0, 1.0, 60, 100) }));
            sample = validFile();
        }

        // A type-1 file with a conductor, a name, running status, a sysex and a controller: one
        // part, which goes onto the first track (so the variants cost no new instruments).
        static juce::MemoryBlock validFile()
        {
            SmfTrack conductor;
            // 500000 microseconds per quarter note is 120 bpm, and 1920 ticks at 480 per quarter
            // note is one bar of 4/4.
            conductor.tempo (0, 500000).text (0, 6, "Intro").ev (0, { 0xff, 0x58, 4, 4, 2, 24, 8 }).end (1920);
            SmfTrack notes;
            // The event {64, 90} has no status byte: it borrows the note-on status of the event
            // just before it, so nothing may be put between the two.
            notes.text (0, 3, "Lead").ev (0, { 0xf0, 3, 0x43, 0x12, 0xf7 }).on (0, 1, 60, 100).ev (0, { 64, 90 })
                .off (480, 1, 60).ev (0, { 0x80, 64, 0 }).ev (0, { 0xb0, 7, 100 }).on (0, 1, 36, 127).off (240, 1, 36).end();
            return ztest::smfFile (1, 480, { conductor.chunk(), notes.chunk() });
        }

        // The name is fixed because expectRefused looks for it in the log. A later call replaces
        // the file of the one before.
        juce::File write (const juce::MemoryBlock& bytes)
        {
            const auto file = tempHome.home().getChildFile ("kapot.mid");
            EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            return file;
        }

        // The whole project as text, so that one comparison catches a change in any part the
        // document holds.
        juce::String project() const { return zdaw::ProjectXml::toText (*engine.toXml()); }

        // The log grows during a test, so callers compare the counts before and after an import.
        // The search resumes one character past each hit; a text that is not there gives 0.
        int logCount (const juce::String& text) const
        {
            const auto log = zdaw::DawEngine::logFile().loadFileAsString();
            int count = 0;
            for (int at = log.indexOf (text); at >= 0; at = log.indexOf (at + 1, text))
                ++count;
            return count;
        }

        // Refused: nothing returned, nothing changed, one more "MIDI niet leesbaar" line.
        void expectRefused (const juce::MemoryBlock& bytes, const juce::String& what)
        {
            // Text and count are both taken before the import. Asking for lines + 1 afterwards
            // also fails on a refusal that logs twice or not at all.
            const auto before = project();
            const int lines = logCount ("MIDI niet leesbaar: kapot.mid");
            EXPECT_TRUE (engine.importMidi (write (bytes), 3, 0, true).empty()) << what;
            EXPECT_EQ (project(), before) << what;
            EXPECT_EQ (logCount ("MIDI niet leesbaar: kapot.mid"), lines + 1) << what;
        }

        // A failed ASSERT leaves this helper, not the test that called it, so what has to name the
        // file. With no tracks given, the track count and the tempo are still checked.
        void expectSane (const std::vector<zdaw::Track*>& tracks, const juce::String& what)
        {
            ASSERT_LE ((int) engine.tracks.size(), zdaw::ProjectXml::maxTracks) << what;
            ASSERT_TRUE (engine.bpm.load() >= 20.0 && engine.bpm.load() <= 400.0) << what;
            for (const auto* t : tracks)
            {
                ASSERT_LE (t->name.length(), 16) << what;
                for (const auto& c : t->clips)
                {
                    ASSERT_TRUE (c.start >= 0 && c.len >= 1 && c.len <= zdaw::ProjectXml::maxBars) << what;
                    // Infinity would pass the lower bounds, so finiteness is tested on its own.
                    for (const auto& n : c.notes)
                        ASSERT_TRUE (std::isfinite (n.start) && std::isfinite (n.len) && n.start >= 0.0 && n.len >= 0.02
                                     && n.pitch >= 0 && n.pitch <= 127 && n.vel >= 1 && n.vel <= 127) << what;
                }
            }
        }

        // Undoes an accepted import: the new tracks go, the first track's clips come back.
        void undo (const std::vector<zdaw::Clip>& clips)
        {
            // Tracks go from the last one down, so the first keeps its index. Its clips are then
            // written straight into the track, and syncTrack follows so that the engine takes up
            // the change.
            while (engine.tracks.size() > 1)
                engine.removeTrack ((int) engine.tracks.size() - 1);
            engine.tracks[0]->clips = clips;
            engine.syncTrack (0);
        }

        juce::MemoryBlock sample;
    };

    // Takes ints so that values such as 0xff need no cast in a list; each is cut to its low 8
    // bits.
    juce::MemoryBlock bytes (std::initializer_list<int> list)
    {
        juce::MemoryOutputStream out;
        for (int b : list)
            out.writeByte ((char) (uint8_t) b);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock join (juce::MemoryBlock a, const juce::MemoryBlock& b)
    {
        a.append (b.getData(), b.getSize());
        return a;
    }
}

TEST_F (MidiMalformedInput, BrokenStructureIsRefusedAndChangesNothing)
{
    SmfTrack ok;
    ok.on (0, 1, 60, 100).off (96, 1, 60).end();
    const auto track = ok.chunk();

    // The events go in as raw bytes, without ev or end, so a case holds just the broken sequence
    // it lists.
    const auto trackOf = [] (std::initializer_list<int> events) {
        SmfTrack t;
        t.bytes.write (bytes (events).getData(), events.size());
        return t.chunk();
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock file;
    };
    // The numbers behind some cases: a header chunk is 14 bytes, so 12 cuts off the division. The
    // length 0x7ffffff0 plus the 22 bytes of headers before the data passes 2^31 - 1, so a sum in
    // 32-bit int would overflow. Taking 3 bytes off removes the end-of-track event FF 2F 00. A
    // delta may take at most four bytes. The sysex length 8F FF FF 7F reads as 2^25 - 1, with one
    // byte behind it.
    const Case cases[] = {
        { "empty", {} },
        { "not a MIDI file", bytes ({ 'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E' }) },
        { "header cut short", juce::MemoryBlock (ztest::smfFile (0, 96, {}).getData(), 12) },
        { "header length past the file", join (bytes ({ 'M', 'T', 'h', 'd', 0x7f, 0xff, 0xff, 0xff, 0, 0, 0, 1, 0, 96 }), track) },
        { "format 3", ztest::smfFile (3, 96, { track }) },
        { "format 0 with two tracks", ztest::smfFile (0, 96, { track, track }) },
        { "more tracks counted than the file holds", ztest::smfFile (1, 96, { track }, 3) },
        { "65535 tracks counted", ztest::smfFile (1, 96, { track }, 0xffff) },
        { "track length past the file", ztest::smfFile (0, 96, { ok.chunk (0x7ffffff0) }) },
        { "track cut off", juce::MemoryBlock (ztest::smfFile (0, 96, { track }).getData(), ztest::smfFile (0, 96, { track }).getSize() - 3) },
        { "0 ticks per quarter note", ztest::smfFile (0, 0, { track }) },
        { "SMPTE with 0 ticks per frame", ztest::smfFile (0, ztest::smpteDivision (25, 0), { track }) },
        { "five-byte delta", ztest::smfFile (0, 96, { trackOf ({ 0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 100 }) }) },
        { "delta at the track's end", ztest::smfFile (0, 96, { trackOf ({ 0x00, 0x90, 60, 100, 0x10 }) }) },
        { "running status with no status", ztest::smfFile (0, 96, { trackOf ({ 0x00, 60, 100 }) }) },
        { "status byte as note data", ztest::smfFile (0, 96, { trackOf ({ 0x00, 0x90, 0x90, 100 }) }) },
        { "note cut off", ztest::smfFile (0, 96, { trackOf ({ 0x00, 0x90, 60 }) }) },
        { "meta length past the track", ztest::smfFile (0, 96, { trackOf ({ 0x00, 0xff, 0x03, 0x7f, 'a' }) }) },
        { "sysex length past the track", ztest::smfFile (0, 96, { trackOf ({ 0x00, 0xf0, 0x8f, 0xff, 0xff, 0x7f, 1 }) }) },
        { "real-time byte in a track", ztest::smfFile (0, 96, { trackOf ({ 0x00, 0xf8, 0x00, 0x90, 60, 100 }) }) },
    };

    for (const auto& c : cases)
        expectRefused (c.file, c.what);
}

TEST_F (MidiMalformedInput, AbsurdValuesAreRefusedOrClampedBeforeTheModel)
{
    // Notes past 2^31 - 1 ticks are left out; a note-off there ends its note at that tick.
    SmfTrack far;
    far.on (0, 1, 60, 100);
    // At one tick per quarter note a tick is a beat. The texts end at 8 x 268435455 = 2147483640,
    // still 7 below the limit; the note-off and the note-on for 61 then lie at 2415919095.
    for (int i = 0; i < 8; ++i)
        far.ev (0x0fffffff, { 0xff, 0x01, 0x00 });   // 8 x (2^28 - 1) ticks of empty text
    far.off (0x0fffffff, 1, 60).on (0, 1, 61, 100).end();
    auto result = engine.importMidi (write (ztest::smfFile (0, 1, { far.chunk() })), 0, -1, false);
    ASSERT_EQ (result.size(), 1u);
    ASSERT_EQ (result[0]->clips[0].notes.size(), 1u);
    EXPECT_DOUBLE_EQ (result[0]->clips[0].notes[0].len, 2147483647.0);
    // The note keeps its huge length; the clip's length in bars has a cap of its own.
    EXPECT_EQ (result[0]->clips[0].len, MidiFiles::maxClipBars);
    expectSane (result, "far");
    // The clips passed are the first track's own, so the assignment in undo changes nothing and
    // just the added tracks go.
    undo (engine.tracks[0]->clips);

    // More note-ons than a project may hold, and more parts than it has room for tracks.
    SmfTrack many;
    // This event sets the status and the bare pairs in the loop reuse it: 1 + maxNotes note-ons,
    // one over the limit.
    many.ev (0, { 0x90, 60, 100 });
    for (int i = 0; i < zdaw::ProjectXml::maxNotes; ++i)
        many.ev (0, { 60, 100 });
    expectRefused (ztest::smfFile (0, 96, { many.chunk() }), "too many notes");

    std::vector<juce::MemoryBlock> chunks;
    // 40 tracks with a note on each of 16 channels make 640 parts.
    for (int t = 0; t < 40; ++t)
    {
        SmfTrack wide;
        for (int ch = 1; ch <= 16; ++ch)
            wide.on (0, ch, 60, 100);
        chunks.push_back (wide.end().chunk());
    }
    expectRefused (ztest::smfFile (1, 96, chunks), "too many tracks");

    // Names of any bytes: invalid UTF-8 is read byte by byte, control characters go.
    SmfTrack named;
    // 0xc3 opens a two-byte UTF-8 character that never gets its second byte. Read as a single byte
    // it is U+00C3, which is C3 83 in UTF-8; the letters come out in capitals.
    named.meta (0, 3, bytes ({ 'a', 0x01, '\n', 'b', 0xc3 })).on (0, 1, 60, 100).end();
    result = engine.importMidi (write (ztest::smfFile (0, 96, { named.chunk() })), 0, -1, false);
    ASSERT_EQ (result.size(), 1u);
    EXPECT_EQ (result[0]->name, juce::String::fromUTF8 ("AB\xc3\x83"));
}

TEST_F (MidiMalformedInput, MutatedFilesImportSaneOrChangeNothing)
{
    // A copy, not a reference: an import may change the track's own clips, and undo needs the old
    // ones.
    const auto clips = engine.tracks[0]->clips;
    int accepted = 0;
    for (const auto& damaged : ztest::Mutations::ofBytes (sample, 71, 400))
    {
        const auto before = project();
        const auto result = engine.importMidi (write (damaged), 1, 0, true);
        if (result.empty())
        {
            ASSERT_EQ (project(), before);
            continue;
        }
        ++accepted;
        expectSane (result, "mutation " + juce::String (accepted));
        // undo puts back tracks and clips but not the tempo, so bpm is set here, before the next
        // round takes its text.
        engine.bpm = 150.0;
        undo (clips);
    }
    EXPECT_GT (accepted, 20);   // the mutations reach the note reader, not only the header checks
}
