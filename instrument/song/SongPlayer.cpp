/*
 * Maps a beat position to a song block and turns that block into sources for the synth and the
 * drums, plus lane values. Both entry points give up when the song's lock is busy: applySong then
 * leaves its members from the previous call in place, and nextBlockStart reports no boundary. A
 * bar counts as four beats throughout, and a position belongs to the first block whose end lies
 * beyond it.
 */
#include "SongPlayer.h"

#include "instrument/song/SongRecorder.h"

#include <cmath>

namespace zavo
{
    namespace
    {
        double totalBeats (const Song& song) noexcept
        {
            double total = 0.0;
            for (const auto& b : song.blocks)
                total += 4.0 * b.bars;
            return total;
        }
    }

    bool SongPlayer::applySong (Song& song, const Context& context) noexcept
    {
        const bool playing = context.playing;
        // Set before the lock is tried, so the flag stays current even while the song is being
        // edited.
        song.active = song.on.load() && playing;

        if (! song.on.load())
        {
            synthSource = synthFromParameters;
            drumSource = drumsFromLivePattern;
            song.currentBlock = -1;
            return false;
        }

        const juce::SpinLock::ScopedTryLockType tryLock (song.lock);
        if (! tryLock.isLocked())
            return false; // the song is being edited: keep everything as it was for this block

        double c = std::isfinite (context.positionBeats) ? juce::jmax (0.0, context.positionBeats) : 0.0;
        const double total = totalBeats (song);

        if (total > 0.0)
        {
            if (song.loop.load())
            {
                c = std::fmod (c, total);
            }
            else if (c >= total)
            {
                if (playing)
                    song.position = c;
                synthSource = synthNone;
                drumSource = drumsNone;
                song.currentBlock = -1;
                // True for the internal clock alone; a host's transport runs on past the end with
                // both sources set to none.
                return playing && ! context.hostPlaying;
            }
        }

        if (playing)
            song.position = c;

        // Starting from the last index covers a list whose ends never pass c, and gives -1 for an
        // empty one. With blocks of 4 and 2 bars the ends are 16 and 24, so beat 16 already falls
        // in block 1.
        int index = (int) song.blocks.size() - 1;
        double end = 0.0;
        for (int i = 0; i < (int) song.blocks.size(); ++i)
        {
            end += 4.0 * song.blocks[(size_t) i].bars;
            if (end > c)
            {
                index = i;
                break;
            }
        }
        song.currentBlock = index;

        if (index < 0)
            return false;

        const auto& block = song.blocks[(size_t) index];

        if (block.synth < 0)
        {
            synthSource = synthNone;
        }
        else if (block.synth == context.seqSlot)
        {
            // The current slot plays from the live parameters, so edits sound without waiting for
            // the next slot copy.
            synthSource = synthFromLiveSteps;
        }
        else
        {
            const auto& copy = song.synthCopies[(size_t) juce::jmin (block.synth, Song::numSlots - 1)];
            if (copy.valid)
            {
                synthSource = synthFromSongSteps;
                steps = copy;
            }
            else
            {
                synthSource = synthFromLiveSteps;
            }
        }

        if (block.drums < 0)
        {
            drumSource = drumsNone;
        }
        else
        {
            drumSource = drumsFromSongPattern;
            if (block.drums == context.drumSlot)
            {
                drumPattern = {};
                if (context.livePattern != nullptr)
                    for (size_t r = 0; r < (size_t) DrumPattern::numRows; ++r)
                        drumPattern.rows[r] = (*context.livePattern)[r].load (std::memory_order_relaxed);
            }
            else
            {
                drumPattern = song.drumCopies[(size_t) juce::jmin (block.drums, Song::numSlots - 1)];
            }
        }

        // touchedCount is the number of parameters the recorder tracks, not of controls being
        // held; those are skipped lane by lane below.
        if (playing && song.autoPlay.load() && context.recorder != nullptr && context.recorder->touchedCount() > 0)
        {
            const double now = juce::Time::getMillisecondCounterHiRes();

            for (const auto& lane : song.lanes)
            {
                if (! lane.enabled || lane.raw == nullptr || lane.parameter == nullptr || lane.points.empty())
                    continue;
                if (context.recorder->isTouched (lane.paramIndex, now))
                    continue;

                const float v = lane.valueAt (c);
                // A negative value leaves the parameter alone. The lane's value is normalised
                // while raw takes the parameter's own units, and storing to the atomic calls no
                // listener, so playback is not recorded as a move.
                if (v >= 0.0f)
                    lane.raw->store (lane.parameter->convertFrom0to1 (v));
            }
        }

        return false;
    }

    double SongPlayer::nextBlockStart (Song& song, double positionBeats) noexcept
    {
        if (! song.on.load())
            return -1.0;

        const juce::SpinLock::ScopedTryLockType tryLock (song.lock);
        if (! tryLock.isLocked())
            return -1.0;

        const double total = totalBeats (song);
        if (total <= 0.0 || ! std::isfinite (positionBeats))
            return -1.0;

        // The loop's passes already played are whole multiples of the song (exact), and what is
        // left of the position lies within one pass.
        double c = juce::jmax (0.0, positionBeats);
        double passes = 0.0;
        if (song.loop.load())
        {
            // With blocks of 4 and 2 bars a pass is 24 beats: position 50 gives 2 passes and c =
            // 2, the first end beyond it is 16, and the result is 48 + 16 = 64.
            passes = std::floor (c / total);
            c -= passes * total;
        }
        else if (c >= total)
        {
            return -1.0;
        }

        double end = 0.0;
        for (const auto& b : song.blocks)
        {
            end += 4.0 * b.bars;
            // Strictly greater, so a position right on a boundary yields the following one and not
            // itself.
            if (end > c)
                return passes * total + end;
        }

        // Rounding left the position on the loop's end: the first block of the next pass ends next.
        return song.loop.load() && ! song.blocks.empty() ? (passes + 1.0) * total + 4.0 * song.blocks.front().bars : -1.0;
    }
}
