/*
 * Ties the parameters, the pattern slots and the song together on a timer. Parameter changes go
 * straight to the recorder, and a tick first drains its queues, then publishes the slot numbers,
 * the copies and the followed slots. Locks nest slots first, song second; followPlayingBlock lets
 * go of the song's lock before it calls into the slots, which keeps that order.
 */
#include "SongHelper.h"

#include "instrument/patterns/PatternText.h"

namespace zavo
{
    SongHelper::SongHelper (juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& t, Song& s,
                            SongRecorder& r, PatternSlots& ps,
                            std::atomic<int>& seqMirror, std::atomic<int>& drumMirror)
        : processor (p), tree (t), song (s), recorder (r), slots (ps),
          songSeqSlot (seqMirror), songDrumSlot (drumMirror)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
        startTimerHz (30);
    }

    SongHelper::~SongHelper()
    {
        stopTimer();
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    void SongHelper::parameterValueChanged (int index, float newValue)
    {
        recorder.parameterMoved (index, newValue);
    }

    void SongHelper::tick()
    {
        recorder.drain (tree);

        songSeqSlot = slots.seqSlot;
        songDrumSlot = slots.drumSlot;

        // Counting up before the test puts the first refresh at tick 6, about 200 ms after the
        // start.
        if (++ticks % 6 == 0)
            refreshCopies();

        followPlayingBlock();
    }

    void SongHelper::refreshCopies()
    {
        std::array<SynthSlot, Song::numSlots> synth;
        std::array<DrumPattern, Song::numSlots> drums;

        // A state capture on a host's thread refreshes the current entries meanwhile.
        const juce::ScopedLock slotsLock (slots.lock);
        for (size_t i = 0; i < (size_t) Song::numSlots; ++i)
        {
            synth[i] = parseSynthSlot (slots.seqSlots[i]);
            drums[i] = (int) i == slots.drumSlot ? slots.getLivePattern() : slots.drumSlots[i];
        }

        // The parsing is finished by now, so the song's lock is held for two assignments only.
        const juce::SpinLock::ScopedLockType sl (song.lock);
        song.synthCopies = synth;
        song.drumCopies = drums;
    }

    void SongHelper::followPlayingBlock()
    {
        if (! song.follow.load() || ! song.active.load())
            return;

        const int index = song.currentBlock.load();
        int synth = -1, drums = -1;
        {
            const juce::SpinLock::ScopedLockType sl (song.lock);
            // The index is -1 once a song without loop has ended, and the list may have shrunk
            // since the audio thread stored it.
            if (! juce::isPositiveAndBelow (index, (int) song.blocks.size()))
                return;
            synth = song.blocks[(size_t) index].synth;
            drums = song.blocks[(size_t) index].drums;
        }

        if (synth >= 0 && synth != slots.seqSlot)
        {
            slots.selectSeqSlot (synth);
            // Mirrored at once, so the audio thread need not wait for the next tick to learn the
            // new slot.
            songSeqSlot = slots.seqSlot;
        }

        if (drums >= 0 && drums != slots.drumSlot)
        {
            slots.selectSlot (juce::jmin (drums, 7));
            songDrumSlot = slots.drumSlot;
        }
    }
}
