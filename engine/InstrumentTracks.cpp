/*
 * Keeps the song inside an instrument in step with the clips on its track. studioInit puts a new
 * instrument in its starting modes. After that, songBlocks lays the sorted clips out as a run of
 * blocks without holes, and rewriteSong hands those blocks over together with copies of the
 * pattern slots. The block limit shapes the layout: clips that no longer fit are cut short or left
 * out.
 */
#include "engine/InstrumentTracks.h"
#include "instrument/patterns/PatternText.h"

#include <algorithm>

namespace zdaw
{
    namespace
    {
        constexpr int maxBlockBars = 64;

        // Room rules of the block list (at most 64 blocks): a new clip starts only below 62
        // blocks, gaps and continuation blocks are added up to 63, the first block of a clip and
        // the closing block fit in what is left.
        constexpr size_t clipRoom = 61;
        // Both limits are compared with the count before a block is added, so size() <= 62 still
        // lets the 63rd in.
        constexpr size_t fillRoom = 62;

        // Takes the value in the parameter's own units and converts it to the 0 to 1 range that
        // JUCE expects. An id that doesn't exist is ignored.
        void setPlain (ZavoVSTProcessor& instrument, const char* id, float value)
        {
            if (auto* p = instrument.apvts.getParameter (id))
                p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        // The minimum is taken in 64 bits, so the cast can't overflow. Repeated calls split 150
        // bars into 64, 64 and 22.
        int32_t barsOf (juce::int64 remaining)
        {
            return static_cast<int32_t> (std::min<juce::int64> (remaining, maxBlockBars));
        }
    }

    void InstrumentTracks::studioInit (ZavoVSTProcessor& instrument)
    {
        setPlain (instrument, "play_mode", 0.0f);
        setPlain (instrument, "dm_play", 0.0f);
        instrument.song.loop = false;
        instrument.song.follow = false;
        instrument.song.on = true;
    }

    // Only mode 1 is changed to 0; any other mode stays as it is.
    void InstrumentTracks::keepKeysMode (ZavoVSTProcessor& instrument)
    {
        if (const auto* mode = instrument.apvts.getRawParameterValue ("play_mode"))
            if (juce::roundToInt (mode->load()) == 1)
                setPlain (instrument, "play_mode", 0.0f);
    }

    bool InstrumentTracks::needsKeys (const std::vector<Clip>& clips)
    {
        return clips.empty() || std::any_of (clips.begin(), clips.end(), [] (const Clip& c) { return c.noteClip; });
    }

    // The clips must be sorted by start, as cursor only moves forward and marks the bar up to
    // which blocks are laid. A single clip over bars 2 to 102 gives an empty block of 2, then 64
    // and 36 with its slot, then the closing 4.
    std::vector<zavo::SongBlock> InstrumentTracks::songBlocks (const std::vector<Clip>& sortedClips, bool drumTrack)
    {
        std::vector<zavo::SongBlock> blocks;
        blocks.reserve (zavo::Song::maxBlocks);
        juce::int64 cursor = 0;

        for (const auto& clip : sortedClips)
        {
            if (blocks.size() > clipRoom)
                break;

            // Where clips overlap the earlier one wins: after a clip over bars 0 to 8, one over 4
            // to 12 only gets 8 to 12. A clip that is wholly covered is skipped.
            const juce::int64 from = std::max<juce::int64> (clip.start, cursor);
            const juce::int64 to = static_cast<juce::int64> (clip.start) + clip.len;
            if (to <= from)
                continue;

            auto gap = from - cursor;
            while (gap > 0 && blocks.size() <= fillRoom)
            {
                blocks.push_back ({ barsOf (gap), -1, -1 });
                gap -= blocks.back().bars;
            }

            if (gap > 0)
                return blocks; // full inside the gap: the clip cannot start at its bar

            const int32_t slot = juce::jlimit (0, zavo::Song::numSlots - 1, static_cast<int> (clip.slot));
            // A note clip gets -1 for both, like a gap: its block only fills the time, and its
            // notes are in the track's play list.
            const int32_t synth = (clip.noteClip || drumTrack) ? -1 : slot;
            const int32_t drums = (clip.noteClip || ! drumTrack) ? -1 : slot;

            auto remaining = to - from;
            blocks.push_back ({ barsOf (remaining), synth, drums });
            remaining -= blocks.back().bars;

            while (remaining > 0 && blocks.size() <= fillRoom)
            {
                blocks.push_back ({ barsOf (remaining), synth, drums });
                remaining -= blocks.back().bars;
            }

            cursor = to;
        }

        // Added for an empty clip list too, so the result always has at least one block.
        if (blocks.size() <= fillRoom)
            blocks.push_back ({ 4, -1, -1 });

        return blocks;
    }

    void InstrumentTracks::rewriteSong (ZavoVSTProcessor& instrument, const std::vector<zavo::SongBlock>& blocks)
    {
        auto& slots = instrument.slots;
        std::array<zavo::SynthSlot, zavo::Song::numSlots> synthCopies;
        std::array<zavo::DrumPattern, zavo::Song::numSlots> drumCopies;

        for (int i = 0; i < zavo::Song::numSlots; ++i)
        {
            const auto index = static_cast<size_t> (i);
            // The slot in use is captured from the live parameters, and the drum slot in use from
            // the live pattern, so current edits go along. The other slots come from their stored
            // versions.
            synthCopies[index] = zavo::parseSynthSlot (i == slots.seqSlot ? zavo::captureSlot (instrument.apvts)
                                                                           : slots.seqSlots[index]);
            drumCopies[index] = i == slots.drumSlot ? slots.getLivePattern() : slots.drumSlots[index];
        }

        instrument.song.replaceBlocks (blocks, synthCopies, drumCopies);
        instrument.song.on = true;
        instrument.song.loop = false;
        instrument.song.follow = false;
    }
}
