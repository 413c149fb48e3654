/*
 * Turns projects and single clips into Standard MIDI files, and such files back into clips on
 * tracks. On the way out, notes become tick events that are sorted, added to a JUCE sequence and
 * written in memory before the target is replaced. On the way in, the bytes are parsed into one
 * part per channel of a track, the parts become notes in beats, and each gets a clip. Import does
 * all its checks before it changes the project, and it sets the tempo before it converts ticks,
 * since SMPTE timing depends on it. Bars count as four beats throughout.
 */
#include "project/MidiFiles.h"

#include "app/core/Lang.h"
#include "app/core/Settings.h"
#include "editors/core/PatternPreview.h"
#include "engine/DawEngine.h"
#include "project/Export.h"
#include "platform/Files.h"
#include "project/ProjectXml.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace zdaw
{
    namespace
    {
        // Counted in UTF-8 bytes, so a name with accented letters holds fewer than 180 characters.
        constexpr int maxNameBytes = 180;
        constexpr int64_t lastReadTick = std::numeric_limits<int32_t>::max();

        //==============================================================================
        // Writing

        // One note event of an exported track, in ticks.
        struct TickEvent
        {
            int tick = 0;
            bool on = false;
            int pitch = 0;
            int vel = 0;
        };

        // The format stores microseconds per quarter note in three bytes: 128 BPM becomes 468750.
        // The upper limit 0xffffff is about 3.58 BPM, so slower tempos are written as that.
        juce::MidiMessage tempoEvent (double bpm)
        {
            // Written as a negated test so that NaN, zero, negative and infinite tempos all end up
            // as 120.
            if (! (std::isfinite (bpm) && bpm > 0.0))
                bpm = 120.0;
            const auto micros = juce::jlimit (1.0, static_cast<double> (0xffffff), std::round (60000000.0 / bpm));
            return juce::MidiMessage::tempoMetaEvent (static_cast<int> (micros));
        }

        // Ticks of a beat position, or -1 when it is not a number or lies past the last tick.
        int ticksOf (double beats)
        {
            // At 960 ticks per quarter note, beat 1.5 is tick 1440.
            const double ticks = std::round (beats * MidiFiles::ticksPerQuarter);
            // NaN fails both comparisons and so lands here too. The range has to be tested before
            // the cast, because converting a double that does not fit an int is undefined.
            if (! (ticks >= 0.0 && ticks <= MidiFiles::maxTick))
                return -1;
            return static_cast<int> (ticks);
        }

        // A note from tick on to tick off (at least minNoteTicks later); false when it would end
        // past the last tick.
        bool addNote (std::vector<TickEvent>& events, int on, int off, int pitch, int vel)
        {
            // A note with on and off both at tick 960 ends at 970. Without the gap its note-off
            // would sort ahead of its own note-on in appendNotes.
            const auto end = std::max<int64_t> (off, static_cast<int64_t> (on) + MidiFiles::minNoteTicks);
            if (end > MidiFiles::maxTick)
                return false;
            pitch = juce::jlimit (0, 127, pitch);
            // A note-on with velocity 0 means note-off in MIDI, so the softest note is written
            // with 1.
            vel = juce::jlimit (1, 127, vel);
            events.push_back ({ on, true, pitch, vel });
            events.push_back ({ static_cast<int> (end), false, pitch, 0 });
            return true;
        }

        // The events in time order, note-offs before note-ons of the same tick (as readers pair
        // them), added after what the sequence holds; note-ons paired with their note-offs.
        void appendNotes (juce::MidiMessageSequence& sequence, std::vector<TickEvent>& events, int channel)
        {
            // When one note ends at tick 1920 and another of the same pitch starts there, the
            // note-off has to come first, or it would silence the new note. The stable sort keeps
            // the order of the notes for events that are otherwise equal.
            std::stable_sort (events.begin(), events.end(), [] (const TickEvent& a, const TickEvent& b) {
                if (a.tick != b.tick)
                    return a.tick < b.tick;
                return ! a.on && b.on;
            });

            for (const auto& e : events)
            {
                auto message = e.on ? juce::MidiMessage::noteOn (channel, e.pitch, static_cast<juce::uint8> (e.vel))
                                    : juce::MidiMessage::noteOff (channel, e.pitch);
                message.setTimeStamp (e.tick);
                // addEvent inserts by time stamp, behind events of the same time. The sorted order
                // therefore holds, and a name or tempo already at tick 0 stays ahead of the notes.
                sequence.addEvent (message);
            }
            // Where two notes of one pitch overlap, JUCE also inserts a note-off at the second
            // note-on here.
            sequence.updateMatchedPairs();
        }

        juce::String fileStem (const juce::File& file) { return file.getFileNameWithoutExtension(); }

        //==============================================================================
        // Reading

        // Bounds-checked reading of one chunk or the whole file.
        struct Bytes
        {
            // Borrowed from the caller, whose buffer has to outlive this reader and its copies.
            const uint8_t* data = nullptr;
            size_t size = 0;
            size_t pos = 0;

            // pos must never exceed size, or this unsigned subtraction would wrap to a huge
            // number. The readers below test left() before they move pos, and code that sets pos
            // directly has to keep to the same rule.
            size_t left() const noexcept { return size - pos; }

            bool u8 (uint32_t& v) noexcept
            {
                if (left() < 1)
                    return false;
                v = data[pos++];
                return true;
            }

            // Reads a big-endian number: the bytes 01 E0 give 480. More than four bytes would not
            // fit in v. On failure neither pos nor v changes.
            bool be (int bytes, uint32_t& v) noexcept
            {
                if (left() < static_cast<size_t> (bytes))
                    return false;
                v = 0;
                for (int i = 0; i < bytes; ++i)
                    v = (v << 8) | data[pos++];
                return true;
            }

            // A variable-length number of at most four bytes.
            bool vlq (uint32_t& v) noexcept
            {
                v = 0;
                for (int i = 0; i < 4; ++i)
                {
                    uint32_t b = 0;
                    if (! u8 (b))
                        return false;
                    // Each byte carries seven bits, and its high bit says that another follows: 83
                    // 60 gives 3 * 128 + 96 = 480.
                    v = (v << 7) | (b & 0x7f);
                    if ((b & 0x80) == 0)
                        return true;
                }
                // The fourth byte still asked for another one. The bytes read so far are used up,
                // so a caller cannot go on from here and has to give up.
                return false;
            }

            // Compares n with what is left rather than adding it to pos, so a huge length from the
            // file cannot wrap around.
            bool skip (size_t n) noexcept
            {
                if (left() < n)
                    return false;
                pos += n;
                return true;
            }
        };

        // Reads four bytes without a check; the caller makes sure they are there.
        bool tagIs (const uint8_t* p, const char* tag) noexcept
        {
            return p[0] == (uint8_t) tag[0] && p[1] == (uint8_t) tag[1] && p[2] == (uint8_t) tag[2] && p[3] == (uint8_t) tag[3];
        }

        // A text event's bytes as text: UTF-8 when they are valid UTF-8, else one character per
        // byte (Latin-1, as older programs wrote names); control characters dropped, trimmed.
        juce::String textOf (const uint8_t* p, size_t n)
        {
            n = std::min<size_t> (n, 255);
            // Lowering n also ends the loop, so the first zero byte is the one that counts.
            for (size_t i = 0; i < n; ++i)
                if (p[i] == 0)
                    n = i;   // the text ends at a zero byte
            juce::String text;
            if (zplat::isValidUtf8 (p, n))
            {
                text = juce::String::fromUTF8 (reinterpret_cast<const char*> (p), static_cast<int> (n));
            }
            else
            {
                for (size_t i = 0; i < n; ++i)
                    text += juce::String::charToString (static_cast<juce::juce_wchar> (p[i]));
            }

            juce::String clean;
            for (auto c : text)
                if (c >= 0x20 && ! (c >= 0x7f && c < 0xa0))
                    clean += juce::String::charToString (c);
            return clean.trim();
        }

        // One note-on or note-off waiting for the end of its tick: every note-off of a tick is
        // taken before its note-ons.
        struct KeyEvent
        {
            bool on = false;
            int channel = 0;   // 0..15
            int pitch = 0;
            int vel = 0;
        };

        // Reads one track chunk into notes per channel. Ticks, sounding keys and name start afresh
        // in each track, so parse makes a new reader for each. noteCount has to be set before read
        // is called, as flush writes through it.
        struct TrackReader
        {
            // One list per channel, in the order of the note-ons and therefore in time order.
            std::array<std::vector<MidiFiles::FileNote>, 16> notes;
            // For each channel and pitch, the index in notes of the note now sounding, or -1. An
            // index stays valid when push_back moves the list to new memory, which a pointer would
            // not.
            std::array<std::array<int, 128>, 16> open {};
            // The note events of the current tick, held back until flush.
            std::vector<KeyEvent> pending;
            // Absolute time from the start of the track. It has 64 bits because a single step may
            // be 0x0fffffff ticks, so a few of them already pass the 32-bit range.
            int64_t tick = 0;
            juce::String name;
            double firstTempo = 0.0;
            // Points at the count that parse keeps for the whole file, so the limit covers all
            // tracks together.
            size_t* noteCount = nullptr;

            TrackReader()
            {
                // The empty braces above fill open with 0, which would be a valid index, so it is
                // set to -1 before use.
                for (auto& channel : open)
                    channel.fill (-1);
            }

            // Ends the note sounding on this key. A note-off for a key that is not sounding has no
            // effect, and clearing the index keeps a second note-off from moving the end.
            void close (int channel, int pitch, int64_t at)
            {
                auto& index = open[(size_t) channel][(size_t) pitch];
                if (index >= 0)
                    notes[(size_t) channel][(size_t) index].off = std::min (at, lastReadTick);
                index = -1;
            }

            // Takes the events of one tick in two passes, note-offs first, whatever their order in
            // the file. A key that is released and struck again at tick 480 thus ends its old note
            // before the new one opens. False means the file holds too many notes, which ends the
            // whole parse.
            bool flush()
            {
                for (const auto& e : pending)
                    if (! e.on)
                        close (e.channel, e.pitch, tick);

                for (const auto& e : pending)
                {
                    if (! e.on)
                        continue;
                    close (e.channel, e.pitch, tick);   // a repeated note-on ends the sounding one
                    // Tested after the close above, so a note still sounding gets its end even
                    // when the new one is left out.
                    if (tick > lastReadTick)
                        continue;
                    if (++*noteCount > static_cast<size_t> (ProjectXml::maxNotes))
                        return false;
                    auto& list = notes[(size_t) e.channel];
                    // The size before push_back is the index the new note will have.
                    open[(size_t) e.channel][(size_t) e.pitch] = static_cast<int> (list.size());
                    list.push_back ({ tick, -1, e.pitch, e.vel });
                }
                pending.clear();
                return true;
            }

            // Walks the chunk as pairs of time step and event; false means malformed. For example
            // 00 90 3C 64 83 60 3C 00 is a note-on for pitch 60 at velocity 100, then 480 ticks
            // later the same status again, by running status, with velocity 0, which ends the
            // note. The chunk is a copy, so the position of the caller's reader is not touched.
            bool read (Bytes chunk)
            {
                uint32_t running = 0;
                while (chunk.left() > 0)
                {
                    uint32_t delta = 0;
                    if (! chunk.vlq (delta))
                        return false;
                    // A step of 0 stays within the same tick, so its events keep collecting in
                    // pending. Flushing has to come before tick moves on, as flush stamps the
                    // events with the current tick.
                    if (delta > 0)
                    {
                        if (! flush())
                            return false;
                        tick += delta;
                    }

                    uint32_t status = 0;
                    if (chunk.left() == 0)
                        return false;
                    // A byte with its high bit set is a status. Any other byte is left unread here
                    // and becomes the first data byte under the running status.
                    if (chunk.data[chunk.pos] & 0x80)
                        chunk.u8 (status);
                    else if (running != 0)
                        status = running;
                    else
                        return false;   // data without a status to run on

                    if (status < 0xf0)
                    {
                        // Just channel messages set this. Meta and system exclusive events leave
                        // it alone, so channel data after one of them may still rely on the
                        // earlier status.
                        running = status;
                        // The mask matches 0xc0 and 0xd0, program change and channel pressure,
                        // which carry one data byte. The other channel messages carry two.
                        const int count = (status & 0xe0) == 0xc0 ? 1 : 2;
                        uint32_t d[2] = { 0, 0 };
                        for (int i = 0; i < count; ++i)
                            if (! chunk.u8 (d[i]) || d[i] > 0x7f)
                                return false;

                        const uint32_t type = status & 0xf0;
                        const int channel = static_cast<int> (status & 0x0f);
                        // A note-on with velocity 0 falls through to the note-off branch.
                        // Controllers, pitch bend and the like match neither branch: their bytes
                        // are consumed and dropped.
                        if (type == 0x90 && d[1] > 0)
                            pending.push_back ({ true, channel, static_cast<int> (d[0]), static_cast<int> (d[1]) });
                        else if (type == 0x80 || type == 0x90)
                            pending.push_back ({ false, channel, static_cast<int> (d[0]), 0 });
                    }
                    else if (status == 0xff)
                    {
                        uint32_t metaType = 0, length = 0;
                        if (! chunk.u8 (metaType) || ! chunk.vlq (length) || chunk.left() < length)
                            return false;
                        // The length was checked against the chunk just above, so body has length
                        // readable bytes and the skip below succeeds. Skipping first lets meta
                        // types that are not handled pass by.
                        const uint8_t* body = chunk.data + chunk.pos;
                        chunk.skip (length);

                        // A chunk that simply runs out of bytes without this event is accepted as
                        // well.
                        if (metaType == 0x2f)
                            break;   // end of track: anything after it is not part of the track
                        // The first name that is not empty after textOf wins; later ones are
                        // ignored.
                        if (metaType == 0x03 && name.isEmpty())
                            name = textOf (body, length);
                        if (metaType == 0x51 && length >= 3 && firstTempo <= 0.0)
                        {
                            // Three bytes, highest first: 07 A1 20 is 500000 microseconds per
                            // quarter note, or 120 BPM.
                            const auto micros = (uint32_t (body[0]) << 16) | (uint32_t (body[1]) << 8) | body[2];
                            if (micros > 0)   // a tempo of 0 microseconds is no tempo
                                firstTempo = 60000000.0 / micros;
                        }
                    }
                    else if (status == 0xf0 || status == 0xf7)
                    {
                        // System exclusive data is stepped over by its length.
                        uint32_t length = 0;
                        if (! chunk.vlq (length) || ! chunk.skip (length))
                            return false;
                    }
                    else
                    {
                        return false;   // real-time and common messages have no place in a file
                    }
                }
                // The events of the last tick are still pending, both at the end of the chunk and
                // after an end-of-track event.
                return flush();
            }
        };
    }

    //==============================================================================
    juce::String MidiFiles::legalName (const juce::String& name)
    {
        juce::String kept;
        for (auto c : name)
            if (c >= 0x20 && c != 0x7f)
                kept += juce::String::charToString (c);

        // Dots and blanks may alternate, so the loops below take them one at a time: " . .Beat. "
        // ends up as "Beat".
        auto legal = juce::File::createLegalFileName (kept).trim();
        while (legal.startsWithChar ('.') || legal.startsWithChar (' '))
            legal = legal.substring (1);
        while (legal.endsWithChar ('.') || legal.endsWithChar (' '))
            legal = legal.dropLastCharacters (1);

        // Drops whole characters until the byte count fits, so no UTF-8 sequence is cut in half.
        while (legal.getNumBytesAsUTF8() > static_cast<size_t> (maxNameBytes))
            legal = legal.dropLastCharacters (1);
        // The cut may have left a blank at the end.
        legal = legal.trimEnd();

        return legal.isEmpty() ? juce::String ("ZavoStudio") : legal;
    }

    bool MidiFiles::isTaken (const juce::File& file)
    {
        // exists() follows a link and is false when its target is gone, so the link itself is
        // asked about too.
        return file.exists() || file.isSymbolicLink();
    }

    // The two functions below swap the ".wav" ending for ".mid", a name this search was not asked
    // about, so they have to test the result with isTaken.
    juce::File MidiFiles::numberedExportFile (const juce::String& name)
    {
        // The audio exports' numbering, so both kinds of export count alike.
        return ExportNames::nextFreeFile (Settings::exportFolder(), ExportNames::legalBase (name), ".wav");
    }

    // The name is looked up but not reserved: a file made between this call and the write could
    // still take it.
    juce::File MidiFiles::projectMidiFile (const juce::String& projectName)
    {
        const auto first = numberedExportFile (projectName).withFileExtension (".mid");
        if (! isTaken (first))
            return first;

        // With "Song x03.mid" taken, the next names tried are "Song x03-2.mid" and "Song
        // x03-3.mid".
        const auto stem = fileStem (first);
        for (int n = 2; n <= 9999; ++n)
        {
            const auto candidate = first.getSiblingFile (stem + "-" + juce::String (n) + ".mid");
            if (! isTaken (candidate))
                return candidate;
        }
        // All the names above are taken, so JUCE searches on for a free one.
        return first.getParentDirectory().getNonexistentChildFile (stem + "-", ".mid", false);
    }

    juce::File MidiFiles::clipMidiFile (const juce::String& projectName, const juce::String& trackName)
    {
        // Project and track name go through the numbering as one name, so the number follows both.
        const auto first = numberedExportFile (projectName + " " + trackName).withFileExtension (".mid");
        if (! isTaken (first))
            return first;

        const auto stem = fileStem (first);
        for (int n = 2; n <= 999; ++n)
        {
            const auto candidate = first.getSiblingFile (stem + " (" + juce::String (n) + ").mid");
            if (! isTaken (candidate))
                return candidate;
        }
        return first.getParentDirectory().getNonexistentChildFile (stem, ".mid", true);
    }

    //==============================================================================
    bool MidiFiles::writeFile (const juce::MidiFile& midi, const juce::File& file)
    {
        // The file is built in memory first, so a failure while converting it leaves the target
        // untouched.
        juce::MemoryOutputStream bytes;
        if (! midi.writeTo (bytes, 1))
            return false;

        // Into a folder that is there: an export never makes folders of its own.
        if (! file.getParentDirectory().isDirectory())
            return false;
        return zplat::replaceFileAtomically (file, bytes.getData(), bytes.getDataSize());
    }

    // Builds the conductor track first, then one track for each note track that has something to
    // play. exportProject relies on the conductor being there when it counts tracks.
    juce::MidiFile MidiFiles::projectMidi (DawEngine& engine)
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (ticksPerQuarter);

        // With tempo sections in use, baseBpm holds the tempo outside them, so that is the one for
        // the start of the file.
        const double projectTempo = engine.tempoCount.load() > 0 ? engine.baseBpm.load() : engine.bpm.load();

        juce::MidiMessageSequence conductor;
        // These two events keep time stamp 0. A section at bar 0 adds its tempo behind this one at
        // the same tick, so the section's tempo is the one that counts.
        conductor.addEvent (tempoEvent (projectTempo));
        conductor.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4));
        for (const auto& section : engine.sections)
        {
            // Bar 8 is beat 32, or tick 30720. A negative start counts as bar 0.
            const int tick = ticksOf (std::max (0, section.start) * 4.0);
            if (tick < 0)
                continue;
            auto marker = juce::MidiMessage::textMetaEvent (6, section.name);
            marker.setTimeStamp (tick);
            conductor.addEvent (marker);
            // A section without a tempo of its own still gets an event with the project tempo;
            // otherwise the tempo of the section before it would carry on.
            auto tempo = tempoEvent (std::isfinite (section.bpm) && section.bpm > 0.0 ? section.bpm : projectTempo);
            tempo.setTimeStamp (tick);
            conductor.addEvent (tempo);
        }
        midi.addTrack (conductor);

        for (auto& trackPointer : engine.tracks)
        {
            auto& track = *trackPointer;
            if (! Track::playsNotes (track.kind))   // audio and video tracks stay out
                continue;
            // Channels count from 1 here, and 10 is the General MIDI drum channel. The other
            // tracks share channel 1 and are told apart by their track chunks.
            const int channel = (track.kind == Track::drumsKind || track.kind == Track::kickKind) ? 10 : 1;

            std::vector<TickEvent> events;
            for (const auto& clip : track.clips)
            {
                // patternToNotes works on this copy, so the clip in the project stays a pattern
                // clip.
                auto copy = clip;
                if (! copy.noteClip)
                    patternToNotes (track, copy);
                if (! copy.noteClip)
                    continue;   // a pattern clip on a track without the built-in instrument

                // Clips are placed in bars, their notes in beats from the start of the clip.
                const double clipStart = copy.start * 4.0;
                const double clipBeats = copy.len * 4.0;
                for (const auto& note : copy.notes)
                {
                    if (! (note.start >= 0.0 && note.start < clipBeats))   // also drops non-finite starts
                        continue;
                    const double length = std::isfinite (note.len) ? note.len : 0.0;
                    const int on = ticksOf (clipStart + note.start);
                    if (on < 0)
                        continue;
                    // The end is cut at the end of the clip. In a one-bar clip at bar 2, a note at
                    // beat 3.5 lasting 2 beats runs from tick 11040 to 11520, not to 12960.
                    const int off = ticksOf (clipStart + std::min (clipBeats, note.start + std::max (0.0, length)));
                    addNote (events, on, std::max (off, on), note.pitch, note.vel);
                }
            }

            // A track without a single exported note gets no chunk, so the track count in the
            // status line can be lower than the number of note tracks in the project.
            if (events.empty())
                continue;

            juce::MidiMessageSequence sequence;
            // Meta type 3 is the track name. It goes in first, at tick 0, and so stays ahead of
            // the notes.
            sequence.addEvent (juce::MidiMessage::textMetaEvent (3, track.name));
            appendNotes (sequence, events, channel);
            midi.addTrack (sequence);
        }
        return midi;
    }

    MidiFiles::ProjectExport MidiFiles::exportProject (DawEngine& engine)
    {
        ProjectExport result;
        result.file = projectMidiFile (engine.projectName);
        const auto midi = projectMidi (engine);
        // The conductor is in the file but not in the count.
        result.tracks = midi.getNumTracks() - 1;
        // result.file names the intended file even when this fails, so callers have to look at
        // written before they use it.
        result.written = writeFile (midi, result.file);
        result.status = result.written ? TR ("MIDI: ") + result.file.getFileName() + " (" + juce::String (result.tracks)
                                             + TR (" sporen, met tempo en secties)")
                                       : TR ("MIDI-export mislukt");
        return result;
    }

    bool DawEngine::exportMidi (const Clip& clip, double bpm, bool drums, const juce::File& file)
    {
        // A pattern clip is refused here, not turned into notes as projectMidi does.
        if (! clip.noteClip)
            return false;

        std::vector<TickEvent> events;
        for (const auto& note : clip.notes)
        {
            // Times count from the start of the clip, so the file begins at tick 0 whatever bar
            // the clip stands on. Unlike in projectMidi, notes are not cut at the length of the
            // clip.
            const int on = ticksOf (note.start);
            if (on < 0)
                continue;
            const int off = ticksOf (note.start + (std::isfinite (note.len) ? std::max (0.0, note.len) : 0.0));
            addNote (events, on, std::max (off, on), note.pitch, note.vel);
        }

        juce::MidiMessageSequence sequence;
        // Tempo, meter and notes share the one track of this file. A tempo below 20 or not finite
        // is written as 20.
        sequence.addEvent (tempoEvent (std::isfinite (bpm) ? std::max (bpm, 20.0) : 20.0));
        sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4));
        appendNotes (sequence, events, drums ? 10 : 1);

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (MidiFiles::ticksPerQuarter);
        midi.addTrack (sequence);
        return MidiFiles::writeFile (midi, file);
    }

    //==============================================================================
    bool MidiFiles::parse (const void* data, size_t size, const juce::String& fallbackName, FileContents& contents)
    {
        // Starts from empty contents. When parse returns false they may already be partly filled,
        // so a caller must not use them then.
        contents = {};
        Bytes file { static_cast<const uint8_t*> (data), size, 0 };

        // A RIFF wrapper (RMID) holds the file in its data chunk: start at the header.
        if (size >= 12 && tagIs (file.data, "RIFF"))
        {
            // Looks for the header within the first 64 bytes. The bound on at + 4 keeps tagIs
            // inside the data. Without a match pos stays 0, and the test for "MThd" below turns
            // the file down.
            for (size_t at = 12; at + 4 <= std::min<size_t> (size, 64); ++at)
                if (tagIs (file.data + at, "MThd"))
                {
                    file.pos = at;
                    break;
                }
        }

        // Four bytes of tag, four of length and six of fields make 14. That, together with the
        // check of headerLength, is why the results of the be calls below need no test.
        if (file.left() < 14 || ! tagIs (file.data + file.pos, "MThd"))
            return false;
        file.skip (4);

        uint32_t headerLength = 0, format = 0, trackCount = 0, division = 0;
        file.be (4, headerLength);
        if (headerLength < 6 || headerLength > file.left())
            return false;
        // A header may be longer than its six known bytes; reading goes on behind all of it.
        const size_t headerEnd = file.pos + headerLength;
        file.be (2, format);
        file.be (2, trackCount);
        file.be (2, division);
        file.pos = headerEnd;

        // Type 0 must have exactly one track. The tracks of a type 2 file are read in the same way
        // as those of type 1.
        if (format > 2 || (format == 0 && trackCount != 1))
            return false;

        contents.format = static_cast<int32_t> (format);
        if (division & 0x8000)
        {
            // With the top bit set the timing is SMPTE: the high byte is the negative frame rate,
            // the low byte the ticks per frame. 0xE728 is 25 frames of 40 ticks, so 1000 ticks per
            // second.
            const int frames = -static_cast<int> (static_cast<int8_t> (division >> 8));
            const int perFrame = static_cast<int> (division & 0xff);
            if (frames <= 0 || perFrame <= 0)
                return false;
            // A rate of 29 stands for 29.97 frames per second, which is exactly 30000 / 1001.
            contents.ticksPerSecond = (frames == 29 ? 30000.0 / 1001.0 : static_cast<double> (frames)) * perFrame;
        }
        else
        {
            if (division == 0)
                return false;
            contents.ticksPerQuarter = static_cast<int32_t> (division);
        }

        // Shared by the readers of all tracks through their noteCount pointer.
        size_t noteCount = 0;
        uint32_t tracksRead = 0;
        while (tracksRead < trackCount)
        {
            // Every track the header counts must be in the file.
            uint32_t length = 0;
            // Each chunk starts with a four-byte tag and a four-byte length.
            if (file.left() < 8)
                return false;
            const bool isTrack = tagIs (file.data + file.pos, "MTrk");
            file.skip (4);
            file.be (4, length);
            if (length > file.left())
                return false;

            // The track gets a reader over its own bytes, so bad data in it cannot run into the
            // next chunk. The file position moves past the chunk whether or not it is used.
            Bytes chunk { file.data + file.pos, length, 0 };
            file.skip (length);
            if (! isTrack)
                continue;   // chunks of other kinds are skipped, as the format asks
            ++tracksRead;

            auto reader = std::make_unique<TrackReader>();
            reader->noteCount = &noteCount;
            if (! reader->read (chunk))
                return false;

            // A later track's tempo does not replace one already found.
            if (contents.tempo <= 0.0 && reader->firstTempo > 0.0)
                contents.tempo = reader->firstTempo;

            // Decides whether names need a channel number: "Piano" with notes on channels 1 and 2
            // gives "Piano 1" and "Piano 2", while on one channel it stays "Piano". Channel 10
            // goes without the number either way.
            int channelsWithNotes = 0;
            for (const auto& list : reader->notes)
                channelsWithNotes += list.empty() ? 0 : 1;

            for (int channel = 0; channel < 16; ++channel)
            {
                auto& list = reader->notes[(size_t) channel];
                if (list.empty())
                    continue;

                FilePart part;
                part.channel = channel + 1;
                if (reader->name.isNotEmpty())
                    part.name = reader->name;
                else
                    part.name = part.channel == 10 ? juce::String ("MIDI DRUMS") : fallbackName;
                if (channelsWithNotes > 1 && part.channel != 10)
                    part.name << " " << part.channel;
                part.notes = std::move (list);
                contents.parts.push_back (std::move (part));
            }
        }
        return true;
    }

    std::vector<Note> MidiFiles::partNotes (const FilePart& part, const FileContents& contents, double bpm)
    {
        // For SMPTE timing ticks become seconds and then beats: at 1000 ticks per second and 120
        // BPM a tick is 0.002 beat, so tick 500 is beat 1. The contents must come from a
        // successful parse, as otherwise both rates can be 0, and bpm has to be above 0.
        const double beatsPerTick = contents.ticksPerQuarter > 0 ? 1.0 / contents.ticksPerQuarter
                                                                 : bpm / 60.0 / contents.ticksPerSecond;
        std::vector<Note> notes;
        notes.reserve (part.notes.size());
        for (const auto& n : part.notes)
        {
            const double start = static_cast<double> (n.on) * beatsPerTick;
            const double end = n.off >= 0 ? static_cast<double> (n.off) * beatsPerTick : start + 0.25;
            const double length = end - start > 0.02 ? end - start : 0.02;
            notes.push_back ({ start, length, n.pitch, std::max (1, static_cast<int> (n.vel)) });
        }
        return notes;
    }

    //==============================================================================
    std::vector<Track*> DawEngine::importMidi (const juce::File& file, int bar, int trackIndex, bool takeTempo)
    {
        const auto fileName = file.getFileName();
        const auto unreadable = [&fileName] {
            log ("MIDI niet leesbaar: " + fileName);
            return std::vector<Track*>();
        };

        juce::MemoryBlock bytes;
        // The kind and size of the file are tested before it is loaded, so an oversized file is
        // never read into memory.
        if (! zplat::isRegularFile (file) || file.getSize() > MidiFiles::maxFileBytes || ! file.loadFileAsData (bytes))
            return unreadable();

        MidiFiles::FileContents contents;
        if (! MidiFiles::parse (bytes.getData(), bytes.getSize(), file.getFileNameWithoutExtension(), contents))
            return unreadable();

        if (contents.parts.empty())
        {
            log ("MIDI zonder noten: " + fileName);
            return {};
        }

        const auto& parts = contents.parts;
        // A single part goes onto the given track if that track is neither audio nor video. With
        // several parts, a negative index or one past the end, new tracks are made instead. The
        // range tests come before the two lookups that depend on them.
        const bool ontoTrack = trackIndex >= 0 && parts.size() == 1 && trackIndex < static_cast<int> (tracks.size())
                               && tracks[(size_t) trackIndex]->kind != Track::audioKind
                               && tracks[(size_t) trackIndex]->kind != Track::videoKind;
        // Tested for all parts at once, before the first track is added, so an import cannot stop
        // halfway at the track limit.
        if (! ontoTrack && tracks.size() + parts.size() > static_cast<size_t> (ProjectXml::maxTracks))
        {
            log ("MIDI niet leesbaar: " + fileName + " (" + juce::String ((int) parts.size()) + " delen, te veel sporen)");
            return {};
        }

        // Everything is known to fit: from here on the project changes.
        if (takeTempo && contents.tempo > 20.0 && contents.tempo < 400.0)
        {
            // The file holds whole microseconds, so 140 BPM is stored as 428571 and comes back as
            // 140.00014. Two decimals bring it back to 140.
            const double tempo = std::round (contents.tempo * 100.0) / 100.0;
            bpm = tempo;
            if (tempoCount.load() > 0)
                baseBpm = tempo;   // the tempo outside the tempo sections, which the map falls back to
        }

        // Leaves room for the longest clip, so an imported clip cannot end past maxBars.
        const int startBar = juce::jlimit (0, ProjectXml::maxBars - MidiFiles::maxClipBars, bar);
        // Four beats of 60 / bpm seconds: 2 seconds at 120 BPM. It is read after the tempo change
        // above, so it matches the tempo now in force.
        const double secondsPerBar = 240.0 / bpm.load();

        // Holds plain pointers. addTrack may grow the list of tracks, but the Track objects stay
        // where they are, as the list holds pointers to them.
        std::vector<Track*> result;
        for (const auto& part : parts)
        {
            Track* target = nullptr;
            if (ontoTrack)
            {
                target = tracks[(size_t) trackIndex].get();
            }
            else
            {
                const int kind = part.channel == 10 ? Track::drumsKind : Track::instrumentKind;
                target = addTrack (kind, part.name.toUpperCase().substring (0, 16), static_cast<int> (tracks.size() % 8));
            }

            // Melodic parts set the instrument's play_mode to its value 0; drum parts and tracks
            // without an instrument are passed over. JUCE parameters take a value normalised to
            // 0..1, hence the conversion.
            if (target->instrument != nullptr && part.channel != 10)
                if (auto* mode = target->instrument->apvts.getParameter ("play_mode"))
                    mode->setValueNotifyingHost (mode->convertTo0to1 (0.0f));

            Clip clip;
            clip.start = startBar;
            clip.noteClip = true;
            // The tempo matters just for SMPTE timing, and by now it is the one taken from the
            // file if that was asked for.
            clip.notes = MidiFiles::partNotes (part, contents, bpm.load());
            double lastEnd = 0.0;
            for (const auto& n : clip.notes)
                lastEnd = std::max (lastEnd, n.start + n.len);
            // Rounds up to whole bars. The small allowance keeps a last note ending at beat 16
            // plus a rounding error at 4 bars instead of 5, while an end at beat 17 does give 5.
            const double wholeBars = std::ceil (lastEnd / 4.0 - 0.000001);
            clip.len = static_cast<int32_t> (juce::jlimit (1.0, static_cast<double> (MidiFiles::maxClipBars), wholeBars));

            // The new clip wins: what earlier clips had under it goes, their head and tail stay.
            const int newStart = clip.start;
            // The end is exclusive, so a clip that merely touches the new one is kept whole. An
            // old clip over bars 0 to 8 with a new one over 2 to 4 leaves a head of 0 to 2 and a
            // tail of 4 to 8.
            const int newEnd = clip.start + clip.len;
            std::vector<Clip> rebuilt;
            rebuilt.reserve (target->clips.size() + 2);
            for (const auto& old : target->clips)
            {
                const int oldEnd = old.start + old.len;
                if (old.start >= newEnd || oldEnd <= newStart)
                {
                    rebuilt.push_back (old);
                    continue;
                }
                if (old.start < newStart)
                    rebuilt.push_back (trimClip (old, old.start, newStart, 0.0));
                if (oldEnd > newEnd)
                    rebuilt.push_back (trimClip (old, newEnd, oldEnd, secondsPerBar));
            }
            // The new clip goes last whatever its bar, so the list is not necessarily in bar order
            // afterwards.
            rebuilt.push_back (std::move (clip));
            target->clips = std::move (rebuilt);
            result.push_back (target);
        }

        // syncTrack takes an index while result holds pointers, so each track is looked up again.
        // This runs once all clips are in place.
        for (auto* track : result)
            for (size_t i = 0; i < tracks.size(); ++i)
                if (tracks[i].get() == track)
                {
                    syncTrack (static_cast<int> (i));
                    break;
                }

        // The tempo of the file is reported whether or not the project took it over.
        juce::String line ("MIDI: " + fileName + "  " + juce::String ((int) parts.size()) + " delen");
        if (contents.tempo > 0.0)
            line << ", " << juce::String (contents.tempo, 1) << " BPM in het bestand";
        log (line);
        return result;
    }
}
