/*
 * Turns the song's sections into a sorted list of tempo segments in beats and answers questions
 * about tempo and time from it. rebuildTempo swaps in a new list under tempoLock. The public
 * readers only try that lock and give a simpler answer when it is taken, so they never wait for a
 * rebuild. The functions ending in Locked take no lock themselves: the caller must hold tempoLock.
 * applyTempo writes the map's tempo at a beat into bpm, while baseBpm keeps the tempo for beats
 * outside the segments.
 */
#include "DawEngine.h"

#include <cmath>
#include <limits>

namespace zdaw
{
    void DawEngine::rebuildTempo()
    {
        // Filled and sorted before the lock is taken, so the spin lock covers only the swap and a
        // few stores.
        std::vector<TempoSeg> segs;
        segs.reserve (sections.size());
        for (const auto& section : sections)
        {
            // A tempo that is not a number (a damaged project) counts as no tempo of its own.
            if (! std::isfinite (section.bpm) || section.bpm <= 0.0)
                continue;

            TempoSeg seg;
            seg.startBeat = section.start * 4.0;
            // A bar is four beats: start 8 and len 4 give beats 32 to 48. The cast makes the sum a
            // double, so it can't overflow an integer.
            seg.endBeat = (static_cast<double> (section.start) + section.len) * 4.0;
            seg.bpmStart = section.bpm;
            seg.bpmEnd = std::isfinite (section.bpmEnd) && section.bpmEnd > 0.0 ? section.bpmEnd : section.bpm;
            segs.push_back (seg);
        }

        // Lookups take the first segment that holds a beat. The stable sort makes the earlier
        // section win when two start together.
        std::stable_sort (segs.begin(), segs.end(),
                          [] (const TempoSeg& a, const TempoSeg& b) { return a.startBeat < b.startBeat; });

        {
            const juce::SpinLock::ScopedLockType sl (tempoLock);
            tempoSegs.swap (segs);
            tempoCount.store (static_cast<int32_t> (tempoSegs.size()));
            if (tempoSegs.empty())
            {
                // Without a map bpm is the only tempo, so the tempo now in force becomes the base.
                // Equal values also keep applyTempo from taking it for a user change later.
                const double current = bpm.load();
                baseBpm.store (current);
                lastAppliedBpm.store (current);
            }
        }
        // The old map is freed here, after the lock.
    }

    double DawEngine::tempoAtLocked (double beat) const noexcept
    {
        for (const auto& seg : tempoSegs)
        {
            // The end is exclusive, so a shared edge belongs to the next segment. A ramp from 120
            // to 180 over beats 0 to 16 gives 120 + 4 * 60 / 16 = 135 at beat 4.
            if (seg.startBeat <= beat && beat < seg.endBeat)
                return seg.bpmStart + (beat - seg.startBeat) * (seg.bpmEnd - seg.bpmStart)
                                          / std::max (seg.endBeat - seg.startBeat, 1.0);
        }
        return baseBpm.load (std::memory_order_relaxed);
    }

    namespace
    {
        constexpr double slowestBpm = 20.0;

        // Seconds over [from, to) of a tempo that moves linearly in beats from `bpmFrom` to
        // `bpmTo`, never slower than the slowest tempo.
        double rampSeconds (double from, double to, double bpmFrom, double bpmTo) noexcept
        {
            const double beats = to - from;
            if (! (beats > 0.0))
                return 0.0;

            const double slope = (bpmTo - bpmFrom) / beats;
            // A flat tempo needs its own formula, since the one below divides by the slope.
            if (slope == 0.0 || ! std::isfinite (slope))
                return beats * 60.0 / std::max (bpmFrom, slowestBpm);

            // The beats below the slowest tempo run at it; the rest is the integral of
            // 60 / (tempo + slope x), where log1p keeps a gentle ramp exact.
            const double low = std::min (bpmFrom, bpmTo), high = std::max (bpmFrom, bpmTo);
            if (high <= slowestBpm)
                return beats * 60.0 / slowestBpm;

            // From 10 to 40 over 10 beats the slope is 3: the first 3.33 beats lie below 20 and
            // take 10 s, the other 6.67 take 60 / 3 * ln 2 = 13.86 s. Using the absolute slope and
            // the lower tempo works for falling ramps too, because a ramp lasts equally long in
            // either direction.
            const double slowBeats = low < slowestBpm ? (slowestBpm - low) / std::abs (slope) : 0.0;
            const double start = std::max (low, slowestBpm);
            const double fastBeats = beats - slowBeats;
            return slowBeats * 60.0 / slowestBpm + 60.0 / std::abs (slope) * std::log1p (std::abs (slope) * fastBeats / start);
        }
    }

    double DawEngine::secondsBetweenLocked (double fromBeat, double toBeat) const noexcept
    {
        double base = baseBpm.load (std::memory_order_relaxed);
        if (! (base >= slowestBpm))
            base = slowestBpm;   // also a tempo that is not a number

        double seconds = 0.0;
        // Each pass moves x to a later beat, so the walk ends. With base 120 and a flat 60 over
        // beats 8 to 16, going from 4 to 12 adds 2 s and then 4 s. A toBeat at or before fromBeat
        // gives 0.
        double x = fromBeat;
        while (x < toBeat)
        {
            // The segment in force at x (the first that holds it) lasts to its end; without one,
            // the base tempo lasts to the next segment's start.
            const TempoSeg* in = nullptr;
            double next = toBeat;
            for (const auto& seg : tempoSegs)
            {
                if (seg.startBeat <= x && x < seg.endBeat)
                {
                    in = &seg;
                    break;
                }
                if (seg.startBeat > x && seg.endBeat > seg.startBeat)
                    next = std::min (next, seg.startBeat);
            }

            if (in == nullptr)
            {
                seconds += (next - x) * 60.0 / base;
                x = next;
                continue;
            }

            const double y = std::min (in->endBeat, toBeat);
            // The same slope as in tempoAtLocked. Where segments overlap, x can enter one past its
            // start, and the tempo is then already partway along the ramp.
            const double slope = (in->bpmEnd - in->bpmStart) / std::max (in->endBeat - in->startBeat, 1.0);
            seconds += rampSeconds (x, y, in->bpmStart + (x - in->startBeat) * slope,
                                    in->bpmStart + (y - in->startBeat) * slope);
            x = y;
        }
        return seconds;
    }

    double DawEngine::secondsBetween (double fromBeat, double toBeat) const
    {
        // When a rebuild holds the lock, the whole distance is estimated at the current tempo.
        const juce::SpinLock::ScopedTryLockType sl (tempoLock);
        if (! sl.isLocked() || tempoCount.load (std::memory_order_relaxed) <= 0)
            return (toBeat - fromBeat) * 60.0 / std::max (bpm.load (std::memory_order_relaxed), slowestBpm);
        return secondsBetweenLocked (fromBeat, toBeat);
    }

    // Finds the first segment start or end after the beat; infinity means none, or that the lock
    // was taken. With segments 0 to 16 and 32 to 48, beat 4 gives 16 and beat 16 gives 32.
    double DawEngine::nextTempoEdge (double beat) const noexcept
    {
        double edge = std::numeric_limits<double>::infinity();
        if (tempoCount.load (std::memory_order_relaxed) <= 0)
            return edge;

        const juce::SpinLock::ScopedTryLockType sl (tempoLock);
        if (! sl.isLocked())
            return edge;

        for (const auto& seg : tempoSegs)
        {
            if (! (seg.endBeat > seg.startBeat))
                continue;
            if (seg.startBeat > beat)
                edge = std::min (edge, seg.startBeat);
            else if (seg.endBeat > beat)
                edge = std::min (edge, seg.endBeat);
        }
        return edge;
    }

    double DawEngine::tempoAt (double beat) const
    {
        const juce::SpinLock::ScopedTryLockType sl (tempoLock);
        if (! sl.isLocked())
            return bpm.load (std::memory_order_relaxed);
        return tempoAtLocked (beat);
    }

    void DawEngine::applyTempo (double beat)
    {
        if (tempoCount.load (std::memory_order_relaxed) <= 0)
            return;

        // bpm is both read and written here, so a difference from the last applied value means
        // that something else set it. This check must come before the store below. If the map says
        // 150 and the user sets 128, bpm returns to 150 and 128 applies outside the segments.
        const double current = bpm.load (std::memory_order_relaxed);
        if (std::abs (current - lastAppliedBpm.load (std::memory_order_relaxed)) > 0.000001)
            baseBpm.store (current, std::memory_order_relaxed);   // the user changed the tempo

        const double tempo = tempoAt (beat);
        bpm.store (tempo, std::memory_order_relaxed);
        lastAppliedBpm.store (tempo, std::memory_order_relaxed);
    }
}
