#include "DawEngine.h"

#include <cmath>

namespace zdaw
{
    void DawEngine::rebuildTempo()
    {
        std::vector<TempoSeg> segs;
        segs.reserve (sections.size());
        for (const auto& section : sections)
        {
            // A tempo that is not a number (a damaged project) counts as no tempo of its own.
            if (! std::isfinite (section.bpm) || section.bpm <= 0.0)
                continue;

            TempoSeg seg;
            seg.startBeat = section.start * 4.0;
            seg.endBeat = (static_cast<double> (section.start) + section.len) * 4.0;
            seg.bpmStart = section.bpm;
            seg.bpmEnd = std::isfinite (section.bpmEnd) && section.bpmEnd > 0.0 ? section.bpmEnd : section.bpm;
            segs.push_back (seg);
        }

        std::stable_sort (segs.begin(), segs.end(),
                          [] (const TempoSeg& a, const TempoSeg& b) { return a.startBeat < b.startBeat; });

        {
            const juce::SpinLock::ScopedLockType sl (tempoLock);
            tempoSegs.swap (segs);
            tempoCount.store (static_cast<int32_t> (tempoSegs.size()));
            if (tempoSegs.empty())
            {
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
            if (seg.startBeat <= beat && beat < seg.endBeat)
                return seg.bpmStart + (beat - seg.startBeat) * (seg.bpmEnd - seg.bpmStart)
                                          / std::max (seg.endBeat - seg.startBeat, 1.0);
        }
        return baseBpm.load (std::memory_order_relaxed);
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

        const double current = bpm.load (std::memory_order_relaxed);
        if (std::abs (current - lastAppliedBpm.load (std::memory_order_relaxed)) > 0.000001)
            baseBpm.store (current, std::memory_order_relaxed);   // the user changed the tempo

        const double tempo = tempoAt (beat);
        bpm.store (tempo, std::memory_order_relaxed);
        lastAppliedBpm.store (tempo, std::memory_order_relaxed);
    }
}
