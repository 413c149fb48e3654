#pragma once

#include "instrument/patterns/DrumPattern.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>

namespace zavo
{
    // The instrument's eight synth pattern slots and eight drum pattern slots, with the drum
    // pattern that plays.
    //
    // The current synth slot lives in the step parameters and seq_len, the current drum slot in
    // livePattern; their entries in the slot arrays may be stale and are refreshed from the live
    // source before every switch and every state capture. Everything but livePattern belongs to
    // the message thread; livePattern is written there and read by the audio thread one row at a
    // time (rows of an old and a new pattern may meet in one block).
    class PatternSlots
    {
    public:
        static constexpr int numSlots = 8;

        // Synth slots start empty; drum slot i holds drum preset min (i + 1, n) - 1 of the n
        // factory drum presets, and livePattern a copy of drum slot 0.
        explicit PatternSlots (juce::AudioProcessorValueTreeState& state);

        // Nine atomic stores, row 0 first; the slot array is not touched.
        void setLivePattern (const DrumPattern& pattern) noexcept;

        // Nine atomic loads. Safe on the audio thread.
        DrumPattern getLivePattern() const noexcept;

        // Drum slot switch: stores livePattern into the old slot and plays the new one.
        // Indices outside 0-7 are clamped.
        void selectSlot (int slot);

        // Synth slot switch: captures the steps into the old slot, then applies the new slot; an
        // empty slot becomes a copy of the pattern that plays. Indices outside 0-7 are clamped.
        void selectSeqSlot (int slot);

        // Reads "seqSlots" (eight slot texts joined with ";") and "seqSlot" from a state tree;
        // without "seqSlots" nothing changes. The step parameters are not touched.
        void restoreSeqSlots (const juce::ValueTree& tree);

        // Refreshes the current entries of both slot arrays from the live sources (the step
        // parameters and livePattern).
        void captureCurrentSlots();

        // Both slot arrays with their indices, the current entries taken from the live sources.
        struct Copy
        {
            std::array<juce::String, numSlots> seqSlots;
            int seqSlot = 0;
            std::array<DrumPattern, numSlots> drumSlots;
            int drumSlot = 0;
        };

        // Refreshes the current entries (as captureCurrentSlots) and returns a consistent copy,
        // for a state capture, which a host may ask for on a thread of its own while the message
        // thread loads a state or switches slots.
        Copy copyForState();

        // Held by the message thread while it writes the slot arrays and indices, and by a
        // state capture while it copies them. Never taken on the audio thread.
        juce::CriticalSection lock;

        juce::AudioProcessorValueTreeState& state;

        std::array<juce::String, numSlots> seqSlots;
        int seqSlot = 0;
        std::array<DrumPattern, numSlots> drumSlots;
        int drumSlot = 0;
        std::array<std::atomic<uint16_t>, DrumPattern::numRows> livePattern;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternSlots)
    };
}
