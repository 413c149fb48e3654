#pragma once

#include "engine/Clip.h"
#include "instrument/PluginProcessor.h"
#include "instrument/song/SongBlock.h"

#include <vector>

namespace zdaw
{
    // The workstation's side of the built-in instrument on instrument and drum tracks: the
    // studio set-up of a new instrument, and the instrument's song rewritten from the track's
    // clips so that pattern clips play in step with the arrangement. Message thread.
    struct InstrumentTracks
    {
        // Studio mode: play mode "Keys", drum play off, song on without loop or follow.
        static void studioInit (ZavoVSTProcessor& instrument);

        // A synth track's instrument in "Sequencer" mode goes back to "Keys"; other modes stay.
        static void keepKeysMode (ZavoVSTProcessor& instrument);

        // Whether a synth track's clips need "Keys": in "Sequencer" mode the synth holds its
        // gates shut outside pattern clips, so note clips would be silent. A track with pattern
        // clips only keeps the mode it was given (the demo's acid lines run as sequencers);
        // a track without clips goes to "Keys" so that it plays what the keyboard sends.
        static bool needsKeys (const std::vector<Clip>& clips);

        // The song blocks of clips sorted by start: empty blocks for gaps, blocks of at most 64
        // bars for each clip's part after the earlier clips, and a closing empty block of 4 bars,
        // 64 blocks at most. Pattern clips name their slot (clamped to 0-7) as the synth slot, or
        // the drum slot on a drum track; note clips name none. When the list fills up inside a
        // gap the blocks end there, so no clip block ever starts before its clip.
        static std::vector<zavo::SongBlock> songBlocks (const std::vector<Clip>& sortedClips, bool drumTrack);

        // Replaces the instrument's song blocks and its snapshots of the eight synth and eight
        // drum slots (the playing slots from the live sources) under the song's lock, then
        // switches the song on without loop or follow.
        static void rewriteSong (ZavoVSTProcessor& instrument, const std::vector<zavo::SongBlock>& blocks);
    };
}
