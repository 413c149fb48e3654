// The song assistant's commands of the arrangement: new notes for a lead or acid track from the
// assistant's motif choosers, and a clip's notes remembered as liked or disliked.

#include "app/MainComponent.h"

#include "app/core/Lang.h"

namespace zdaw
{
    // Returns semitone steps above the root: 1 is Phrygian, 2 is major, and every other number
    // falls back to natural minor, so the result is never empty.
    std::vector<int> MainComponent::scaleDegrees (int scale)
    {
        switch (scale)
        {
            case 1: return { 0, 1, 3, 5, 7, 8, 10 };
            case 2: return { 0, 2, 4, 5, 7, 9, 11 };
            default: return { 0, 2, 3, 5, 7, 8, 10 };
        }
    }

    // Copies the motif every period beats until the clip is full. With period 4 and a clip of 8
    // beats, a note at beat 1 lands on 1 and 5; the copy that would begin at 8 is not made. Only
    // start times are tested, and note lengths are copied unchanged.
    std::vector<Note> MainComponent::repeatMotif (const std::vector<Note>& motif, double period, double clipBeats)
    {
        std::vector<Note> notes;
        // Without this test a period of 0 would never reach the clip's end and the loop would not
        // stop.
        if (period <= 0.0)
            return notes;
        for (int k = 0; k * period < clipBeats; ++k)
            for (const auto& n : motif)
                if (n.start + k * period < clipBeats)
                {
                    auto moved = n;
                    moved.start += k * period;
                    notes.push_back (moved);
                }
        return notes;
    }

    // Makes one motif for the whole track and writes it into each note clip from that clip's own
    // start, replacing the notes there. Audio and video clips are passed over.
    void MainComponent::aiRegenerateTrack (int index)
    {
        if (index < 0 || index >= trackCount())
            return;
        auto& track = *engine.tracks[(size_t) index];
        const bool lead = track.name.startsWith ("LEAD");

        juce::Random random;   // seeded from the clock: every press gives another line
        const auto request = ai.spec;
        const auto degrees = scaleDegrees (request.scale);
        // The double modulo keeps the key within 0 to 11 even when negative: -1 gives 11, so a
        // lead starts from pitch 71 and an acid line from 47.
        const int base = ((request.key % 12) + 12) % 12 + (lead ? 60 : 36);
        const auto motif = lead ? AIGenerator::leadMotif (request, degrees, base, random)
                                : AIGenerator::acidLearned (request, degrees, base, random);
        // Periods are in beats, and clip.len * 4.0 turns bars into beats. A clip of 8 bars thus
        // holds a lead motif once and an acid motif eight times.
        const double period = lead ? 32.0 : 4.0;

        for (auto& clip : track.clips)
        {
            if (! clip.noteClip)
                continue;
            clip.notes = repeatMotif (motif, period, clip.len * 4.0);
            // The new notes are the clip's own: a shape in force works on them from now on.
            clip.shapeBase.clear();
        }

        engine.syncTrack (index);
        arrange.repaint();
        piano.refresh();
        scheduleSnapshot();
        status (TR ("ZAVO AI: nieuwe ") + (lead ? "melodie" : "acid-lijn") + " op " + track.name
                + " (Ctrl+Z = de vorige terug)");
    }

    // Stores the clip's opening notes as a motif with its rating, in the style family now set in
    // the assistant. Indices out of range and clips without notes of their own kind end the call
    // silently.
    void MainComponent::rateClip (int trackIndex, int clipIndex, int rating)
    {
        if (trackIndex < 0 || trackIndex >= trackCount())
            return;
        const auto& track = *engine.tracks[(size_t) trackIndex];
        if (clipIndex < 0 || clipIndex >= (int) track.clips.size())
            return;
        const auto& clip = track.clips[(size_t) clipIndex];
        if (! clip.noteClip)
            return;

        // Any track whose name does not start with ACID is handled as a lead, both for the length
        // kept and for the list it joins.
        const bool acid = track.name.startsWith ("ACID");
        Motif motif;
        motif.family = AIMemory::family (ai.spec.style);
        motif.source = rating > 0 ? "goed" : "niet";
        motif.rating = rating;

        // Stored relative to the key: the mean pitch becomes its interval above the key's root.
        int mean = 60;
        if (! clip.notes.empty())
        {
            // Integer division drops the fraction: pitches 60, 63 and 67 average to 63.
            juce::int64 sum = 0;
            for (const auto& n : clip.notes)
                sum += n.pitch;
            mean = (int) (sum / (juce::int64) clip.notes.size());
        }
        const int root = ((ai.spec.key % 12) + 12) % 12;
        const int interval = (((mean - root) % 12) + 12) % 12;
        // One shift for all notes keeps their intervals intact. With root 9 and mean 63 the
        // interval is 6 and the shift -57, so 60, 63, 67 are stored as 3, 6, 10. Stored pitches
        // can be negative when a note lies well below the mean.
        const int shift = interval - mean;

        // The same lengths as the periods in aiRegenerateTrack. The mean above is taken over the
        // whole clip, but only notes starting before this beat are kept.
        const double limit = acid ? 4.0 : 32.0;
        for (const auto& n : clip.notes)
            if (n.start < limit)
            {
                auto kept = n;
                kept.pitch += shift;
                motif.notes.push_back (kept);
            }

        // Counted after the cut, so a long clip with fewer than three notes in its opening is
        // refused too, and memory stays untouched.
        if (motif.notes.size() < 3)
        {
            status (TR ("Te weinig noten om van te leren"));
            return;
        }

        auto& memory = aiMemory();
        // The motif is moved into memory here and must not be read afterwards.
        memory.add (! acid, std::move (motif));
        memory.save();
        ai.repaint();
        status (rating > 0 ? "ZAVO AI onthoudt deze " + juce::String (acid ? "acid-lijn" : "melodie") + " als GOED"
                           : juce::String ("ZAVO AI onthoudt: dit niet meer"));
    }
}
