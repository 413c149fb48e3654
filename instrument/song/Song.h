#pragma once

#include "instrument/patterns/DrumPattern.h"
#include "instrument/patterns/SynthSlot.h"
#include "instrument/song/AutoLane.h"
#include "instrument/song/SongBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <vector>

namespace zavo
{
    // The instrument's song: blocks of bars that name a synth and a drum slot, played in turn,
    // with up to 32 automation lanes. The spin lock guards the blocks, the slot copies and the
    // lanes: message-thread writers enter it for short edits and copies, the audio thread
    // (SongPlayer) only ever tries it once per block. The flags are atomics.
    class Song
    {
    public:
        static constexpr int maxBlocks = 64;
        static constexpr int maxLanes = 32;
        static constexpr int numSlots = 8;

        Song();

        juce::SpinLock lock;
        std::vector<SongBlock> blocks;
        std::array<SynthSlot, numSlots> synthCopies {};
        std::array<DrumPattern, numSlots> drumCopies {};
        std::vector<AutoLane> lanes;

        std::atomic<bool> on { false };
        std::atomic<bool> loop { true };
        std::atomic<bool> follow { false };
        std::atomic<bool> recordArmed { false };
        std::atomic<bool> autoPlay { true };
        std::atomic<double> playFromBeat { -1.0 };
        std::atomic<int> currentBlock { -1 };
        std::atomic<double> position { 0.0 };
        std::atomic<bool> active { false };

        // Counts the changes of the blocks and of the list of lanes (every edit below, a load,
        // a lane the recorder adds); the points of a lane count their own changes (AutoLane::
        // edits). Pictures of the song compare it instead of reading the song.
        std::atomic<juce::uint32> edits { 0 };

        //==============================================================================
        // Edits (message thread; each holds the lock for its whole work).

        // Inserts a block after block i (front for i < 0, end past the last): a copy of block
        // i's bars with its slots raised to at least 0, or {4, 0, 0}. Nothing at 64 blocks.
        void addBlock (int i);

        // Inserts an exact copy of block i after it. Nothing at 64 blocks.
        void duplicateBlock (int i);

        // Removes block i; the last block stays.
        void deleteBlock (int i);

        // Swaps blocks i and i + delta when both exist.
        void moveBlock (int i, int delta);

        // Sets block i, bars clamped to 1-64, slots to -1-7.
        void setBlock (int i, int bars, int synth, int drums);

        // Removes lane i.
        void clearLane (int i);

        // Removes every lane.
        void clearAll();

        // Draws a straight ramp into lane i from (beatA, valueA) to (beatB, valueB), eight
        // points a beat, replacing the points in between.
        void drawLane (int i, double beatA, double beatB, float valueA, float valueB);

        // The beat at which block i starts (all blocks for i past the end, 0 for i <= 0).
        double startBeatOf (int i);

        // The song page's "play from block i": asks the next audio block to start at block i's
        // first beat and, when no host is playing, starts the internal clock.
        void playFrom (int i, bool hostPlaying, std::atomic<bool>& clockRunning);

        // One name per lane: its parameter's name (at most 40 characters), else its id. Takes no
        // lock: every writer of the lanes runs on the message thread.
        juce::StringArray laneNames() const;

        // Replaces blocks and slot copies as the workstation's track synchronisation does: at
        // most 64 blocks, each with bars and slots clamped; an empty list gives {4, 0, 0}.
        void replaceBlocks (const std::vector<SongBlock>& newBlocks,
                            const std::array<SynthSlot, numSlots>& newSynthCopies,
                            const std::array<DrumPattern, numSlots>& newDrumCopies);

        //==============================================================================
        // The Song element of the instrument state.

        // The caller holds the lock.
        std::unique_ptr<juce::XmlElement> toXml() const;

        // Replaces flags, blocks and lanes from a Song element (null gives the defaults of an
        // empty song: one block {4, 0, 0}, no lanes). Lanes bind to the tree's parameters;
        // unknown ones are skipped. Takes the lock itself. Slot copies and run-time flags stay.
        void fromXml (const juce::XmlElement* element, juce::AudioProcessorValueTreeState& tree);

        static SongBlock clampBlock (SongBlock block) noexcept;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Song)
    };
}
