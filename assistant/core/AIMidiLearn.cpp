/*
 * Learns short motifs from a Standard MIDI File and adds them to the taste memory. The raw bytes
 * first pass a structural walk, and JUCE's reader only sees them when that walk ends exactly on
 * the last byte. Each track is then treated on its own: notes get their lengths, chords are
 * thinned to one line, a root is estimated from weighted pitch classes, and the line is cut into
 * pieces on a fixed beat grid. Pieces go in through add(), so the memory's caps hold.
 */
#include "AIMemory.h"

#include "platform/Files.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

// Learning motifs from the user's Standard MIDI Files.
namespace zdaw
{
    namespace
    {
        // Needs four readable bytes at p, which callers check first. The bytes 00 00 01 E0 give
        // 480. The casts come before the shifts so that a first byte of 0x80 or more does not
        // shift into the sign bit of an int.
        uint32_t bigEndian32 (const uint8_t* p)
        {
            return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3];
        }

        // A variable-length number of at most four bytes, wholly inside [p, end).
        bool readVarLength (const uint8_t*& p, const uint8_t* end, uint32_t& value)
        {
            value = 0;
            for (int i = 0; i < 4; ++i)
            {
                if (p >= end)
                    return false;
                const auto byte = *p++;
                // Each byte adds seven bits, highest first, and a clear top bit ends the number:
                // 0x83 0x60 gives 3 * 128 + 96 = 480.
                value = (value << 7) | (byte & 0x7fu);
                if ((byte & 0x80u) == 0)
                    return true;
            }
            // Four bytes with the top bit set are no valid number. Stopping here also keeps the
            // value within 28 bits.
            return false;
        }

        // Every event of a track chunk lies wholly inside it, with a status byte in force and
        // 7-bit data bytes.
        bool trackEventsFit (const uint8_t* p, const uint8_t* end)
        {
            // Zero stands for "no status in force"; it cannot clash with a real status, which is
            // 0x80 or higher.
            uint8_t running = 0;
            while (p < end)
            {
                uint32_t delta = 0;
                if (! readVarLength (p, end, delta) || p >= end)
                    return false;
                uint8_t status = *p;
                // A byte below 0x80 is already the first data byte of an event that reuses the
                // last channel status, so p stays on it. In 90 3C 64 00 3E 64 the second event is
                // delta 0 with data 3E 64 under status 90.
                if (status >= 0x80)
                    ++p;
                else if (running == 0)
                    return false;
                else
                    status = running;

                if (status == 0xff)
                {
                    uint32_t length = 0;
                    if (p >= end)
                        return false;
                    ++p;   // meta type
                    // The length is compared with the bytes left before p moves, so p never passes
                    // end, however large the stated length is.
                    if (! readVarLength (p, end, length) || length > (uint32_t) (end - p))
                        return false;
                    p += length;
                    // A meta event ends the running status, so the next event must bring its own
                    // status byte. The system exclusive branch below does the same.
                    running = 0;
                }
                else if (status == 0xf0 || status == 0xf7)
                {
                    uint32_t length = 0;
                    if (! readVarLength (p, end, length) || length > (uint32_t) (end - p))
                        return false;
                    p += length;
                    running = 0;
                }
                else if (status >= 0xf0)
                {
                    return false;   // real-time and common messages have no place in a file
                }
                else
                {
                    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the
                    // other channel messages two.
                    const uint32_t dataBytes = ((status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0) ? 1u : 2u;
                    if (dataBytes > (uint32_t) (end - p))
                        return false;
                    for (uint32_t i = 0; i < dataBytes; ++i)
                        if (p[i] >= 0x80)
                            return false;   // data bytes are 7-bit: a note or velocity of 128+ is damage
                    p += dataBytes;
                    running = status;
                }
            }
            return true;
        }

        // The byte structure of a Standard MIDI File (optionally in a RIFF wrapper): a header,
        // then chunks that fill the rest exactly, track chunks made of whole events. Checked
        // before the framework's reader sees the bytes.
        bool isWholeMidiFile (const juce::MemoryBlock& bytes)
        {
            const auto* p = static_cast<const uint8_t*> (bytes.getData());
            const auto* end = p + bytes.getSize();
            // The smallest header takes 14 bytes: type, length and six bytes of content.
            if (bytes.getSize() < 14)
                return false;
            if (std::memcmp (p, "RIFF", 4) == 0)
            {
                const auto* q = p + 4;
                bool found = false;
                // Tries eight positions in steps of four bytes from offset 4, so "MThd" is found
                // at offsets 4 to 32. In the usual wrapper it stands at offset 20, the fifth try.
                for (int i = 0; i < 8 && end - q >= 4; ++i, q += 4)
                    if (std::memcmp (q, "MThd", 4) == 0)
                    {
                        found = true;
                        break;
                    }
                if (! found)
                    return false;
                p = q;
            }
            // Tested again because the search above may have moved p close to the end.
            if (end - p < 14 || std::memcmp (p, "MThd", 4) != 0)
                return false;
            const auto headerLength = bigEndian32 (p + 4);
            if (headerLength < 6 || headerLength > (uint32_t) (end - p - 8))
                return false;
            const int format = (p[8] << 8) | p[9];
            const int tracks = (p[10] << 8) | p[11];
            // Format 0 must state exactly one track; formats 1 and 2 may state any number, even
            // none.
            if (format > 2 || (format == 0 && tracks != 1))
                return false;
            p += 14;   // the framework reads six header bytes whatever the stated length

            for (int t = 0; t < tracks; ++t)
            {
                if (end - p < 8)
                    return false;
                const auto length = bigEndian32 (p + 4);
                // A chunk of another type still counts as one of the stated tracks, but is skipped
                // by its length without a look inside.
                const bool isTrack = std::memcmp (p, "MTrk", 4) == 0;
                p += 8;
                if (length > (uint32_t) (end - p))
                    return false;
                if (isTrack && ! trackEventsFit (p, p + length))
                    return false;
                p += length;
            }
            // Bytes left after the last counted chunk reject the file.
            return p == end;
        }

        // Start and length are in quarter-note beats, pitch is the MIDI note number.
        struct LearnNote
        {
            double start = 0.0, len = 0.0;
            int pitch = 0, vel = 0;
        };
    }

    int AIMemory::learnMidi (const juce::File& source, const juce::String& fam, juce::String& report)
    {
        const auto name = source.getFileName();
        // Set before any check, so each early return leaves the failure text in place.
        report = name + ": geen MIDI";

        juce::MemoryBlock bytes;
        // The size is tested on disk first, so that an oversized file is not loaded, and once more
        // on the loaded bytes, since the file can change in between.
        if (! zplat::isRegularFile (source) || source.getSize() > maxMidiBytes || ! source.loadFileAsData (bytes)
            || (juce::int64) bytes.getSize() > maxMidiBytes || ! isWholeMidiFile (bytes))
            return 0;

        juce::MidiFile midi;
        // The stream reads straight from `bytes` without a copy, so `bytes` has to outlive it.
        juce::MemoryInputStream stream (bytes, false);
        if (! midi.readFrom (stream, false))
            return 0;

        const int timeFormat = midi.getTimeFormat();
        // A positive time format is the number of ticks per quarter note. A frame-based file has a
        // negative one; 480 then stands in, which also keeps the divisions below away from zero.
        const double ticksPerQuarter = timeFormat > 0 ? timeFormat : 480.0;
        int learned = 0;

        for (int t = 0; t < midi.getNumTracks(); ++t)
        {
            const auto& track = *midi.getTrack (t);
            const int numEvents = track.getNumEvents();

            // A note ends at the next note-on or note-off of its key and channel (the
            // framework's pairing), found in one pass from the back.
            std::vector<double> endTick ((size_t) numEvents, -1.0);
            // One slot for each channel and key, so channel 2 with note 60 uses 1 * 128 + 60 =
            // 188. Walking backwards, a slot holds the time of the next event of that key, or -1
            // when there is none.
            std::array<double, 16 * 128> nextOfKey;
            nextOfKey.fill (-1.0);
            for (int i = numEvents - 1; i >= 0; --i)
            {
                const auto& m = track.getEventPointer (i)->message;
                if (! m.isNoteOnOrOff())
                    continue;
                const auto slot = (size_t) (((m.getChannel() - 1) & 15) * 128 + (m.getNoteNumber() & 127));
                // The slot must be read before it is overwritten with this event's own time. JUCE
                // does not count a note-on with velocity 0 as a note-on, so such an event ends a
                // note and starts none.
                if (m.isNoteOn())
                    endTick[(size_t) i] = nextOfKey[slot];
                nextOfKey[slot] = m.getTimeStamp();
            }

            std::vector<LearnNote> notes;
            int drumHits = 0;
            for (int i = 0; i < numEvents; ++i)
            {
                const auto& m = track.getEventPointer (i)->message;
                if (! m.isNoteOn())
                    continue;
                // Channel 10 is the General MIDI drum channel: its hits are only counted, to
                // recognise drum tracks below.
                if (m.getChannel() == 10)
                {
                    ++drumHits;
                    continue;
                }
                LearnNote n;
                n.start = m.getTimeStamp() / ticksPerQuarter;
                // A note that is never ended gets a quarter beat, and a very short one is raised
                // to 0.05 beat.
                const double end = endTick[(size_t) i] >= 0.0 ? endTick[(size_t) i] / ticksPerQuarter : n.start + 0.25;
                n.len = juce::jmax (end - n.start, 0.05);
                n.pitch = m.getNoteNumber();
                n.vel = m.getVelocity();
                notes.push_back (n);
            }
            if (notes.size() < 6 || (int) notes.size() < drumHits)
                continue;

            // At equal starts the higher pitch comes first, so the thinning below keeps the top
            // note of a chord.
            std::stable_sort (notes.begin(), notes.end(), [] (const LearnNote& a, const LearnNote& b)
                              { return a.start < b.start || (a.start == b.start && a.pitch > b.pitch); });
            std::vector<LearnNote> line { notes.front() };
            // Compares with the last kept note, not the previous one: of starts 1.00, 1.01 and
            // 1.03 the first and last stay.
            for (size_t i = 1; i < notes.size(); ++i)
                if (notes[i].start > line.back().start + 0.02)
                    line.push_back (notes[i]);

            std::array<double, 12> weight {};
            for (const auto& n : line)
            {
                // Notes on a bar line, taking four beats a bar and 0.01 beat of slack on both
                // sides, weigh three times their length.
                const double inBar = std::fmod (n.start, 4.0);
                const bool onBar = inBar <= 0.01 || inBar >= 4.0 - 0.01;
                weight[(size_t) (n.pitch % 12)] += n.len * (onBar ? 3.0 : 1.0);
            }
            weight[(size_t) (line.back().pitch % 12)] += 2.0;
            weight[(size_t) (line.front().pitch % 12)] += 1.0;
            int root = 0;
            double bestFit = -1.0;
            for (int r = 0; r < 12; ++r)
            {
                auto w = [&] (int offset) { return weight[(size_t) ((r + offset) % 12)]; };
                // The offsets form the natural minor scale, with the root counted 2.5 times. With
                // weights A 3, C 1 and E 1, root A scores 7.5 + 1 + 1 = 9.5 and root E 2.5 + 3 + 1
                // = 6.5. On a tie the lowest pitch class stays.
                const double fit = 2.5 * w (0) + w (2) + w (3) + w (5) + w (7) + w (8) + w (10);
                if (fit > bestFit)
                {
                    bestFit = fit;
                    root = r;
                }
            }

            std::vector<int> pitches;
            for (const auto& n : line)
                pitches.push_back (n.pitch);
            std::sort (pitches.begin(), pitches.end());
            const int median = pitches[pitches.size() / 2];
            // The median decides for the whole track: 52 and up is learned as leads, lower as
            // acids.
            const bool isLead = median >= 52;
            const double pieceBeats = isLead ? 32.0 : 4.0;
            const size_t minNotes = isLead ? 6 : 4;
            // Makes pitches relative to a root note and brings the median into 0..11. With median
            // 69 and root 4 the shift is -69 + 5 = -64, so the median becomes 5 and note 64
            // becomes 0. The double remainder keeps the result positive when the median lies below
            // the root.
            const int shift = -median + ((median - root) % 12 + 12) % 12;

            const double end = line.back().start + line.back().len + 0.01;
            // The line must reach three quarters of the first piece: 24 beats for a lead, 3 for an
            // acid.
            if (end < 0.75 * pieceBeats)
                continue;

            int fromTrack = 0;
            size_t next = 0;   // the first note not yet in a piece
            for (double k = 0.0; fromTrack < 12;)
            {
                // Both borders lie a hair early, so a note that rounding put just before a grid
                // line still falls in the piece it opens. Neighbouring windows share a border, so
                // no note lands in two pieces.
                const double from = k * pieceBeats - 0.000001, to = (k + 1.0) * pieceBeats - 0.000001;
                while (next < line.size() && line[next].start < from)
                    ++next;
                // Rating 1 makes a learned piece count as liked.
                Motif m { fam, "midi", 1, {} };
                for (size_t i = next; i < line.size() && line[i].start < to; ++i)
                {
                    const auto& n = line[i];
                    // A note is cut at the end of its piece: in a lead, one at beat 31.5 lasting 2
                    // beats keeps 0.5.
                    m.notes.push_back ({ n.start - k * pieceBeats, juce::jmin (n.len, (k + 1.0) * pieceBeats - n.start),
                                         n.pitch + shift, n.vel });
                }
                if (m.notes.size() >= minNotes)
                {
                    add (isLead, std::move (m));
                    ++fromTrack;
                    ++learned;
                }

                // The next piece holding a note: empty stretches between notes are passed over.
                while (next < line.size() && line[next].start < to)
                    ++next;
                if (next >= line.size())
                    break;
                // Jumps to the piece holding the next note: in a lead with the next start at beat
                // 100, k becomes 3. Taking at least k + 1 makes sure the loop moves on.
                k = juce::jmax (k + 1.0, std::floor ((line[next].start + 0.000001) / pieceBeats));
                if (end < k * pieceBeats + 0.75 * pieceBeats)
                    break;
            }
        }

        // A valid file can end here with 0 learned; only the report tells that apart from a
        // refused one.
        report = name + ": " + juce::String (learned) + " stukjes geleerd";
        return learned;
    }
}
