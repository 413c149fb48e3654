#pragma once

#include "instrument/patterns/DrumPattern.h"
#include "instrument/patterns/SynthSlot.h"
#include "instrument/song/Song.h"

#include <array>
#include <atomic>

namespace zavo
{
    class SongRecorder;

    // The audio-thread side of song mode: once per audio block it picks the song block at the
    // play position, decides where the synth steps and drum pattern come from, and plays the
    // automation lanes into the parameters' raw values. Owned and called by the processor's
    // block processing; it never blocks (one try of the song's lock) and never allocates.
    class SongPlayer
    {
    public:
        // Where the synth's 16 steps come from for this block.
        enum SynthSource
        {
            synthFromParameters = 0, // song off: the synth runs as its parameters say
            synthFromSongSteps = 1,  // the steps and length of `steps`, play mode Sequencer
            synthNone = 2,           // no synth pattern: in Sequencer mode every gate is off
            synthFromLiveSteps = 3   // play mode Sequencer, the live step parameters
        };

        // Where the drum clock's pattern comes from for this block.
        enum DrumSource
        {
            drumsFromLivePattern = 0, // song off
            drumsFromSongPattern = 1, // `drumPattern`
            drumsNone = 2             // no drum steps trigger
        };

        // What the processor hands in for one block.
        struct Context
        {
            double positionBeats = 0.0;  // the host's or the internal clock's position
            bool playing = false;        // either clock runs
            bool hostPlaying = false;    // the host's transport runs
            int seqSlot = 0;             // the mirror of the current synth slot
            int drumSlot = 0;            // the mirror of the current drum slot
            const std::array<std::atomic<uint16_t>, DrumPattern::numRows>* livePattern = nullptr;
            const SongRecorder* recorder = nullptr; // controls the user is moving, or null
        };

        // Updates the sources, the song's position, current block and active flag, and the lane
        // values. Returns true when the internal clock must stop (the end of a song without loop
        // was reached while only the internal clock runs).
        bool applySong (Song& song, const Context& context) noexcept;

        // The beat (on the position's own count, looping included) at which the next song block
        // after the position starts, or -1 when the song is off, over or its lock is busy. Lets
        // the block processing split an audio block where the song moves on to the next block.
        // The beat is a whole multiple of the song's bars, exact in doubles.
        static double nextBlockStart (Song& song, double positionBeats) noexcept;

        int synthSource = synthFromParameters;
        int drumSource = drumsFromLivePattern;
        SynthSlot steps;
        DrumPattern drumPattern;
    };
}
