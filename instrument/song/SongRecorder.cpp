/*
 * Carries parameter moves from whichever thread makes them to the song's lanes. parameterMoved
 * stamps a move with the song position and queues it without waiting; drain later takes the song's
 * lock and lets record find or create the lane, clear the stretch the gesture covered and insert
 * the new point. The touch times bypass the queues as atomics, so the audio thread sees a held
 * control before its move has been drained.
 */
#include "SongRecorder.h"

namespace zavo
{
    bool AutoQueue::push (const AutoEvent& event) noexcept
    {
        // The scope publishes the slot when it is destroyed, after the event has been stored, so
        // the reader cannot see a half-written move. The fifo keeps one slot free, which leaves
        // room for 4095 moves.
        const auto scope = fifo.write (1);
        if (scope.blockSize1 < 1)
            return false;
        events[(size_t) scope.startIndex1] = event;
        return true;
    }

    SongRecorder::SongRecorder (juce::AudioProcessor& p, Song& s)
        : processor (p), song (s), numTouched (p.getParameters().size())
    {
        const int entries = juce::jmax (numTouched, 1);
        touchedUntil = std::make_unique<std::atomic<double>[]> ((size_t) entries);
        for (int i = 0; i < entries; ++i)
            touchedUntil[(size_t) i].store (0.0);
    }

    void SongRecorder::parameterMoved (int index, float newValue)
    {
        if (! song.recordArmed.load() || ! song.active.load() || index < 0)
            return;

        const auto& params = processor.getParameters();
        if (index >= numTouched || index >= params.size()
            || dynamic_cast<juce::AudioParameterFloat*> (params.getUnchecked (index)) == nullptr)
            return;

        // Each move renews the hold: one at 1000 ms pauses the lane until 1350 ms, even if the
        // queue then drops the move.
        touchedUntil[(size_t) index].store (juce::Time::getMillisecondCounterHiRes() + touchHoldMs);

        // The beat is taken here and not in drain, so points keep their own positions although
        // many may be applied together.
        const AutoEvent event { index, newValue, song.position.load() };

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            queues[0].push (event);
            return;
        }

        const juce::SpinLock::ScopedTryLockType tryLock (otherThreads);
        if (tryLock.isLocked())
            queues[1].push (event);
    }

    bool SongRecorder::isTouched (int index, double nowMs) const noexcept
    {
        return index >= 0 && index < numTouched && touchedUntil[(size_t) index].load() > nowMs;
    }

    void SongRecorder::drain (juce::AudioProcessorValueTreeState& tree)
    {
        drainQueue (queues[0], tree);
        drainQueue (queues[1], tree);
    }

    void SongRecorder::drainQueue (AutoQueue& queue, juce::AudioProcessorValueTreeState& tree)
    {
        const int ready = queue.fifo.getNumReady();
        if (ready <= 0)
            return;

        const auto scope = queue.fifo.read (ready);
        // One time serves the whole batch, so gesture gaps are measured between drains, not
        // between the moves themselves.
        const double now = juce::Time::getMillisecondCounterHiRes();
        const juce::SpinLock::ScopedLockType sl (song.lock);

        for (int i = 0; i < scope.blockSize1; ++i)
            record (queue.events[(size_t) (scope.startIndex1 + i)], now, tree);
        // The part that wrapped round: 5 moves from index 4094 are read as 4094 and 4095, then 0
        // to 2.
        for (int i = 0; i < scope.blockSize2; ++i)
            record (queue.events[(size_t) (scope.startIndex2 + i)], now, tree);
    }

    void SongRecorder::record (const AutoEvent& event, double now, juce::AudioProcessorValueTreeState& tree)
    {
        if (! std::isfinite (event.beat) || ! std::isfinite (event.value))
            return;

        AutoLane* lane = nullptr;
        for (auto& l : song.lanes)
            if (l.paramIndex == event.index)
                lane = &l;

        if (lane == nullptr)
        {
            if ((int) song.lanes.size() >= Song::maxLanes)
                return;

            const auto& params = processor.getParameters();
            if (! juce::isPositiveAndBelow ((int) event.index, params.size()))
                return;

            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params.getUnchecked (event.index));
            if (ranged == nullptr)
                return;

            AutoLane fresh;
            if (! fresh.bind (ranged->getParameterID(), tree))
                return;

            song.lanes.push_back (std::move (fresh));
            ++song.edits;
            // Taken after push_back, because growing the vector may relocate the lanes.
            lane = &song.lanes.back();
        }

        // A gesture that carries on forward replaces what it swept over; a new gesture, or one
        // after the position jumped back, replaces only a short window before the move.
        if (now - lane->lastTime < gestureGapMs && lane->lastBeat >= 0.0 && event.beat >= lane->lastBeat)
            lane->removePoints (lane->lastBeat, event.beat);
        else
            lane->removePoints (event.beat - jumpWindowBeats, event.beat);

        // Inserted after the clearing, whose range ends at this very beat. A gesture going from
        // beat 4.0 to 4.1 clears that span first; after a loop back from 15.9 to 0.1 only 0.08 to
        // 0.1 is cleared.
        lane->insertPoint (event.beat, event.value);
        lane->lastBeat = event.beat;
        lane->lastTime = now;
    }
}
