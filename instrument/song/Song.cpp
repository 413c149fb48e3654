/*
 * Holds a song as a list of blocks and automation lanes, edited under a spin lock that the audio
 * thread shares. Block edits are checked and clamped, and the list never becomes empty. Storage is
 * reserved up front and bulk changes are prepared outside the lock, which keeps lock times short.
 * edits rises with changes to blocks and to the list of lanes, while drawing shows only in the
 * lane's own counter. toXml and fromXml carry switches, blocks and lanes, not the slot copies.
 */
#include "Song.h"

#include "platform/TextInput.h"

#include <cmath>

namespace zavo
{
    namespace
    {
        constexpr SongBlock defaultBlock { 4, 0, 0 };

        // Any negative slot becomes -1 and anything above 7 becomes 7.
        int clampSlot (int slot) noexcept { return slot < 0 ? -1 : juce::jmin (slot, 7); }

        // An integer attribute; a missing, non-finite or unreadable value gives the default.
        int readInt (const juce::XmlElement& e, const char* name, int fallback)
        {
            if (! e.hasAttribute (name))
                return fallback;

            const auto text = e.getStringAttribute (name).trim();
            if (! text.containsAnyOf ("0123456789"))
                return fallback;

            const double value = zplat::numberFromText (text);
            if (! std::isfinite (value))
                return fallback;

            return (int) juce::jlimit (-1.0e9, 1.0e9, value);
        }
    }

    Song::Song()
    {
        // Reserved to the limits, so that inserting under the lock does not reallocate.
        blocks.reserve ((size_t) maxBlocks);
        blocks.push_back (defaultBlock);
        lanes.reserve ((size_t) maxLanes);
    }

    SongBlock Song::clampBlock (SongBlock block) noexcept
    {
        return { juce::jlimit (1, 64, block.bars), clampSlot (block.synth), clampSlot (block.drums) };
    }

    void Song::addBlock (int i)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        ++edits;
        if ((int) blocks.size() >= maxBlocks)
            return;

        SongBlock block = defaultBlock;
        if (juce::isPositiveAndBelow (i, (int) blocks.size()))
        {
            const auto& source = blocks[(size_t) i];
            // The new block takes over the length, but a slot of -1 becomes 0: {8, -1, 3} gives
            // {8, 0, 3}.
            block = { source.bars, juce::jmax (0, source.synth), juce::jmax (0, source.drums) };
        }

        // With i at -1 a default block goes to the front; an i past the end appends one.
        const int at = juce::jlimit (0, (int) blocks.size(), i + 1);
        blocks.insert (blocks.begin() + at, block);
    }

    void Song::duplicateBlock (int i)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        ++edits;
        if (! juce::isPositiveAndBelow (i, (int) blocks.size()) || (int) blocks.size() >= maxBlocks)
            return;

        // An exact copy, -1 slots included, unlike addBlock.
        const auto copy = blocks[(size_t) i];
        blocks.insert (blocks.begin() + i + 1, copy);
    }

    void Song::deleteBlock (int i)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        ++edits;
        // The last block can not be deleted, since the song must keep at least one.
        if (juce::isPositiveAndBelow (i, (int) blocks.size()) && blocks.size() >= 2)
            blocks.erase (blocks.begin() + i);
    }

    void Song::moveBlock (int i, int delta)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        ++edits;
        const int n = (int) blocks.size();
        // Swaps two blocks and leaves those between alone: moving A in A B C by 2 gives C B A.
        if (juce::isPositiveAndBelow (i, n) && juce::isPositiveAndBelow (i + delta, n))
            std::swap (blocks[(size_t) i], blocks[(size_t) (i + delta)]);
    }

    void Song::setBlock (int i, int bars, int synth, int drums)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        ++edits;
        if (juce::isPositiveAndBelow (i, (int) blocks.size()))
            blocks[(size_t) i] = clampBlock ({ bars, synth, drums });
    }

    void Song::clearLane (int i)
    {
        std::vector<AutoPoint> removed; // freed after the lock is released
        const juce::SpinLock::ScopedLockType sl (lock);
        ++edits;
        if (juce::isPositiveAndBelow (i, (int) lanes.size()))
        {
            removed.swap (lanes[(size_t) i].points);
            lanes.erase (lanes.begin() + i);
        }
    }

    void Song::clearAll()
    {
        // Only the lanes go; the blocks stay. Declared before the lock, removed is destroyed after
        // its release, and the reserve also allocates outside it.
        std::vector<AutoLane> removed;
        removed.reserve ((size_t) maxLanes);
        const juce::SpinLock::ScopedLockType sl (lock);
        ++edits;
        removed.swap (lanes); // keeps the reserved capacity with the song
    }

    void Song::drawLane (int i, double beatA, double beatB, float valueA, float valueB)
    {
        // A NaN would break the sort order of the points, and an infinite beat would spoil the
        // step arithmetic.
        if (! std::isfinite (beatA) || ! std::isfinite (beatB) || ! std::isfinite (valueA) || ! std::isfinite (valueB))
            return;

        const juce::SpinLock::ScopedLockType sl (lock);
        if (! juce::isPositiveAndBelow (i, (int) lanes.size()))
            return;

        if (beatA > beatB)
        {
            std::swap (beatA, beatB);
            std::swap (valueA, valueB);
        }

        // The part before beat 0 is cut off; a stroke wholly before it collapses to beat 0.
        const double from = juce::jmax (0.0, beatA);
        const double to = juce::jmax (from, beatB);
        auto& lane = lanes[(size_t) i];
        // removePoints keeps a point exactly at its lower bound, so the bound is moved back a
        // little to clear one at from too.
        lane.removePoints (from - AutoLane::mergeDistance, to);

        // At most one point per eighth of a beat over at most the lane's capacity.
        const double n = std::ceil (8.0 * (to - from));
        // Beats 0 to 1 give 8 steps and 9 points; a span up to an eighth gives 1 step. The limit
        // is applied as a double, before the cast, so a huge span can not overflow int.
        const int steps = n >= 2.0 ? (int) juce::jmin (n, (double) AutoLane::maxPoints) : 1;

        for (int k = 0; k <= steps; ++k)
        {
            const double t = (double) k / steps;
            // When both ends are the same beat, the second point replaces the first, leaving
            // valueB.
            lane.insertPoint (from + (to - from) * t, juce::jlimit (0.0f, 1.0f, valueA + (float) t * (valueB - valueA)));
        }
    }

    double Song::startBeatOf (int i)
    {
        // SpinLock is not re-entrant, so callers must not hold the lock.
        const juce::SpinLock::ScopedLockType sl (lock);
        double sum = 0.0;
        // Four beats per bar: after blocks of 4 and 8 bars, index 2 starts at beat 48. An index
        // past the end gives the song's length.
        for (int b = 0; b < juce::jmin (i, (int) blocks.size()); ++b)
            sum += 4.0 * blocks[(size_t) b].bars;
        return sum;
    }

    void Song::playFrom (int i, bool hostPlaying, std::atomic<bool>& clockRunning)
    {
        // Set first, so the position is in place once the clock runs. While the host plays, the
        // clock flag is left as it was.
        playFromBeat = startBeatOf (i);
        if (! hostPlaying)
            clockRunning = true;
    }

    juce::StringArray Song::laneNames() const
    {
        juce::StringArray names;
        // Takes no lock, so no other thread may change the lanes meanwhile. An unbound lane shows
        // its id.
        for (const auto& lane : lanes)
            names.add (lane.parameter != nullptr ? lane.parameter->getName (40) : lane.param);
        return names;
    }

    void Song::replaceBlocks (const std::vector<SongBlock>& newBlocks,
                              const std::array<SynthSlot, numSlots>& newSynthCopies,
                              const std::array<DrumPattern, numSlots>& newDrumCopies)
    {
        std::vector<SongBlock> fresh;
        fresh.reserve ((size_t) maxBlocks);
        for (const auto& b : newBlocks)
        {
            if ((int) fresh.size() >= maxBlocks)
                break;
            fresh.push_back (clampBlock (b));
        }
        if (fresh.empty())
            fresh.push_back (defaultBlock);

        const juce::SpinLock::ScopedLockType sl (lock);
        // The workstation sends the blocks after every edit of the track: only a change counts.
        if (fresh != blocks)
        {
            blocks = fresh; // within the capacity reserved for 64 blocks
            ++edits;
        }

        // Replaced even when the blocks are the same, and without raising edits.
        synthCopies = newSynthCopies;
        drumCopies = newDrumCopies;
    }

    std::unique_ptr<juce::XmlElement> Song::toXml() const
    {
        auto song = std::make_unique<juce::XmlElement> ("Song");
        song->setAttribute ("on", on.load() ? 1 : 0);
        song->setAttribute ("loop", loop.load() ? 1 : 0);
        song->setAttribute ("follow", follow.load() ? 1 : 0);
        song->setAttribute ("autoPlay", autoPlay.load() ? 1 : 0);

        for (const auto& b : blocks)
        {
            auto* e = song->createNewChildElement ("Block");
            e->setAttribute ("bars", b.bars);
            e->setAttribute ("synth", b.synth);
            e->setAttribute ("drums", b.drums);
        }

        for (const auto& lane : lanes)
        {
            auto* e = song->createNewChildElement ("Lane");
            e->setAttribute ("param", lane.param);
            e->setAttribute ("enabled", lane.enabled ? 1 : 0);
            // A lane without points is still written, so its binding and enabled state survive.
            const auto text = lane.pointsText();
            if (text.isNotEmpty())
                e->addTextElement (text);
        }

        return song;
    }

    void Song::fromXml (const juce::XmlElement* element, juce::AudioProcessorValueTreeState& tree)
    {
        // Everything is read outside the lock and swapped in at once, so the audio thread
        // skips at most one block while a large song loads.
        std::vector<SongBlock> newBlocks;
        // The swap hands this storage to the song, so it needs the same reserve as in the
        // constructor.
        newBlocks.reserve ((size_t) maxBlocks);
        std::vector<AutoLane> newLanes;
        newLanes.reserve ((size_t) maxLanes);

        if (element != nullptr)
        {
            for (auto* b : element->getChildWithTagNameIterator ("Block"))
            {
                if ((int) newBlocks.size() >= maxBlocks)
                    break;
                newBlocks.push_back (clampBlock ({ readInt (*b, "bars", 4), readInt (*b, "synth", 0),
                                                   readInt (*b, "drums", 0) }));
            }

            for (auto* l : element->getChildWithTagNameIterator ("Lane"))
            {
                if ((int) newLanes.size() >= maxLanes)
                    break;

                AutoLane lane;
                // A lane whose parameter the tree does not know is skipped and does not count
                // towards the limit.
                if (! lane.bind (l->getStringAttribute ("param"), tree))
                    continue;
                lane.enabled = l->getBoolAttribute ("enabled", true);
                lane.readPointsText (l->getAllSubText());
                newLanes.push_back (std::move (lane));
            }
        }

        // Also reached with a null element, which resets blocks and lanes but leaves the four
        // switches as they are.
        if (newBlocks.empty())
            newBlocks.push_back (defaultBlock);

        {
            const juce::SpinLock::ScopedLockType sl (lock);
            if (element != nullptr)
            {
                on = element->getBoolAttribute ("on", false);
                loop = element->getBoolAttribute ("loop", true);
                follow = element->getBoolAttribute ("follow", false);
                autoPlay = element->getBoolAttribute ("autoPlay", true);
            }
            // The old contents move into the local vectors, which are freed only after the lock's
            // scope ends.
            blocks.swap (newBlocks);
            lanes.swap (newLanes);
            ++edits;
        }
    }
}
