#pragma once

#include "instrument/patterns/PatternSlots.h"
#include "instrument/song/Song.h"
#include "instrument/song/SongRecorder.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

namespace zavo
{
    // The message-thread side of song mode, ticking 30 times a second: applies recorded moves to
    // the lanes, mirrors the current slots for the audio thread, refreshes the song's slot copies
    // five times a second, and lets the editors' current slots follow the playing block. It
    // listens to every parameter of the processor to feed the recorder. Create it last, once the
    // processor's parameters exist; it unregisters itself when destroyed.
    class SongHelper : private juce::AudioProcessorParameter::Listener,
                       private juce::Timer
    {
    public:
        SongHelper (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& tree, Song& song,
                    SongRecorder& recorder, PatternSlots& slots,
                    std::atomic<int>& songSeqSlot, std::atomic<int>& songDrumSlot);
        ~SongHelper() override;

        // One tick of the timer's work (message thread).
        void tick();

    private:
        void parameterValueChanged (int index, float newValue) override;
        void parameterGestureChanged (int, bool) override {}
        void timerCallback() override { tick(); }

        void refreshCopies();
        void followPlayingBlock();

        juce::AudioProcessor& processor;
        juce::AudioProcessorValueTreeState& tree;
        Song& song;
        SongRecorder& recorder;
        PatternSlots& slots;
        std::atomic<int>& songSeqSlot;
        std::atomic<int>& songDrumSlot;
        int ticks = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongHelper)
    };
}
