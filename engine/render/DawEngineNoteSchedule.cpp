#include "engine/DawEngine.h"

// The note scheduler runs on the audio thread: it allocates nothing, only try-locks the track's
// play list, and keeps what sounds in the track's fixed 128-bit mask and end-beat arrays.

namespace zdaw
{
    namespace
    {
        bool isSounding (const Track& t, int p) noexcept
        {
            return (t.sounding[p >> 6] >> (p & 63)) & 1u;
        }

        void setSounding (Track& t, int p) noexcept
        {
            t.sounding[p >> 6] |= uint64_t { 1 } << (p & 63);
        }

        void clearSounding (Track& t, int p) noexcept
        {
            t.sounding[p >> 6] &= ~(uint64_t { 1 } << (p & 63));
        }

        struct ChunkClock
        {
            double start;            // beat of sample 0
            double beatsPerSample;
            int numSamples;

            // The sample of a beat, truncated toward zero and kept inside the chunk.
            int clampedIndex (double beat) const noexcept
            {
                const double raw = (beat - start) / beatsPerSample;
                if (! (raw > 0.0))
                    return 0;
                if (raw >= static_cast<double> (numSamples - 1))
                    return numSamples - 1;
                return static_cast<int> (raw);
            }
        };
    }

    void DawEngine::addArrangementNotes (Track& track, juce::MidiBuffer& buffer, int numSamples, int channel) noexcept
    {
        const double c = playheadBeat.load (std::memory_order_relaxed);
        const bool isPlaying = playheadPlaying.load (std::memory_order_relaxed);
        const double b = beatsPerSample.load (std::memory_order_relaxed);
        if (numSamples <= 0)
            return;

        // Without a usable clock nothing can be placed; what sounds still ends, so that a stop
        // (or a tempo gone bad) leaves no note hanging.
        const bool hasClock = b > 0.0 && std::isfinite (b) && std::isfinite (c);
        const double f = c + numSamples * b;
        const ChunkClock clock { c, b, numSamples };

        // A jump (loop wrap, locate) or a stop ends everything that sounds, at sample 0.
        const bool continues = track.lastEnd < 0.0 || std::abs (track.lastEnd - c) <= 0.000001;
        if (! (continues && isPlaying && hasClock))
        {
            for (int p = 0; p < 128; ++p)
                if (isSounding (track, p))
                    buffer.addEvent (juce::MidiMessage::noteOff (channel, p), 0);
            track.sounding[0] = track.sounding[1] = 0;
            track.lastEnd = isPlaying && hasClock ? f : -1.0;
            if (! (isPlaying && hasClock))
                return;
        }
        else
        {
            track.lastEnd = f;
        }

        {
            const juce::SpinLock::ScopedTryLockType sl (track.playLock);
            if (sl.isLocked())
            {
                const auto& notes = track.playNotes;
                size_t i = 0;

                // Notes that started earlier: a sounding one follows edits of its end.
                for (; i < notes.size() && notes[i].start < c; ++i)
                {
                    const auto& note = notes[i];
                    if (isSounding (track, note.pitch)
                        && std::abs (track.soundingStart[static_cast<size_t> (note.pitch)] - note.start) < 1.0e-9)
                        track.soundingEnd[static_cast<size_t> (note.pitch)] = note.end;
                }

                // Notes that start in this chunk.
                for (; i < notes.size() && notes[i].start < f; ++i)
                {
                    const auto& note = notes[i];
                    const auto p = static_cast<size_t> (note.pitch);
                    if (isSounding (track, note.pitch))   // retrigger, or an end not yet sent
                    {
                        const double offBeat = std::min (track.soundingEnd[p], note.start);
                        buffer.addEvent (juce::MidiMessage::noteOff (channel, note.pitch), clock.clampedIndex (offBeat));
                    }

                    buffer.addEvent (juce::MidiMessage::noteOn (channel, note.pitch, note.vel), clock.clampedIndex (note.start));
                    setSounding (track, note.pitch);
                    track.soundingStart[p] = note.start;
                    track.soundingEnd[p] = note.end;
                }
            }
        }

        // Every sounding pitch whose end falls before the chunk end stops now, whatever the play
        // list holds; a note-off follows its note-on by at least one sample, and one that would
        // fall past the chunk goes to sample 0 of the next.
        for (size_t w = 0; w < 2; ++w)
        {
            uint64_t bits = track.sounding[w];
            while (bits != 0)
            {
                const int bit = __builtin_ctzll (bits);
                bits &= bits - 1;
                const int p = static_cast<int> (w) * 64 + bit;
                const auto pi = static_cast<size_t> (p);
                const double end = track.soundingEnd[pi];
                if (! (end < f))
                    continue;

                int offAt = clock.clampedIndex (end);
                if (track.soundingStart[pi] >= c)
                    offAt = std::max (offAt, clock.clampedIndex (track.soundingStart[pi]) + 1);
                if (offAt >= numSamples)
                    continue;

                buffer.addEvent (juce::MidiMessage::noteOff (channel, p), offAt);
                clearSounding (track, p);
            }
        }
    }
}
