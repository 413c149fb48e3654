// The arrangement's selection, clipboard and group edits.

#include "editors/ArrangeView.h"

#include "app/core/Lang.h"
#include "editors/core/ArrangeRules.h"

#include <algorithm>
#include <cmath>

namespace zdaw
{
    namespace
    {
        // The order of the tests decides: a clip marked as a note clip counts as one even when it
        // also names a file, and a clip with neither is a pattern. paste() uses the answer to see
        // whether a track can take the clip.
        arrange::ClipKind kindOf (const Clip& clip)
        {
            if (clip.noteClip)
                return arrange::ClipKind::note;
            return clip.file.isNotEmpty() ? arrange::ClipKind::media : arrange::ClipKind::pattern;
        }

        // The clips of a list with room made for keep: what overlaps it is cut back to the
        // pieces outside it (a file clip's right piece moves its source offset as the engine
        // plays it), what it covers goes.
        std::vector<Clip> cutAround (const std::vector<Clip>& clips, const Clip& keep, double bpm)
        {
            // Ends are exclusive, so a clip at bar 4 with length 4 covers bars 4 to 7 and ends at
            // 8.
            const int keepEnd = keep.start + keep.len;
            std::vector<Clip> kept;
            // A clip that reaches past keep on both sides becomes two pieces, hence the one extra
            // place.
            kept.reserve (clips.size() + 1);
            for (const auto& c : clips)
            {
                const int end = c.start + c.len;
                // Clips that only touch don't overlap: with keep at 4 to 8, clips at 0 to 4 and 8
                // to 12 stay whole.
                if (! (c.start < keepEnd && keep.start < end))
                {
                    kept.push_back (c);
                    continue;
                }
                // Both tests can hold for one clip: a clip at 0 to 12 around keep at 4 to 8 leaves
                // 0 to 4 and 8 to 12. A clip at 5 to 7 meets neither test and is dropped. The left
                // piece keeps its start, so its source offset needs no move and 0.0 is passed.
                if (c.start < keep.start)
                    kept.push_back (trimClip (c, c.start, keep.start, 0.0));
                if (keepEnd < end)
                    kept.push_back (trimClip (c, keepEnd, end, arrange::fileSecondsPerBar (c.srcBpm, bpm)));
            }
            return kept;
        }
    } // namespace

    // Gives the (track, clip) index pairs an edit works on: the group selection when it still
    // holds, otherwise the single selected clip on the live track. The pairs are a copy, so
    // callers may change the selection while they walk through them, but the indices hold only
    // until clips are erased or reordered.
    std::vector<std::pair<int, int>> ArrangeView::targets() const
    {
        std::vector<std::pair<int, int>> list;
        if (! selectionStale())
            list.assign (selection.begin(), selection.end());
        const int t = engine.liveTrack.load();
        const int tracks = (int) engine.tracks.size();
        // The single clip counts only when the group gave nothing, so it is never added to a
        // group.
        if (list.empty() && t >= 0 && t < tracks && selectedClip >= 0 &&
            selectedClip < (int) engine.tracks[(size_t) t]->clips.size())
            list.push_back ({t, selectedClip});

        // Selected indices can outlive their clips, so pairs outside the present lists are dropped
        // here; callers index the tracks and clips without checking again.
        list.erase (std::remove_if (list.begin(), list.end(),
                                    [&] (const std::pair<int, int>& p)
                                    {
                                        return p.first < 0 || p.first >= tracks || p.second < 0 ||
                                               p.second >=
                                                   (int) engine.tracks[(size_t) p.first]->clips.size();
                                    }),
                    list.end());
        return list;
    }

    // Erases the given clips, syncs each touched track once and clears the selection, since the
    // remaining clips have moved to other indices. Telling onChanged is left to the callers.
    void ArrangeView::eraseTargets (const std::vector<std::pair<int, int>>& pairs)
    {
        auto sorted = pairs;
        // Within a track the highest index goes first, so an erase never shifts a clip still to be
        // erased: for clips 1 and 3, erasing 1 first would move clip 3 to index 2.
        std::sort (sorted.begin(), sorted.end(),
                   [] (const auto& a, const auto& b)
                   { return a.first != b.first ? a.first < b.first : a.second > b.second; });
        // A pair given twice would erase the clip that moved into the freed place as well.
        sorted.erase (std::unique (sorted.begin(), sorted.end()), sorted.end());
        std::set<int> touched;
        for (const auto& [t, c] : sorted)
        {
            if (t < 0 || t >= (int) engine.tracks.size())
                continue;
            auto& clips = engine.tracks[(size_t) t]->clips;
            if (c < 0 || c >= (int) clips.size())
                continue;
            clips.erase (clips.begin() + c);
            touched.insert (t);
        }
        for (const int t : touched)
            engine.syncTrack (t);
        selection.clear();
        selectedClip = -1;
    }

    void ArrangeView::selectAll()
    {
        selection.clear();
        for (int i = 0; i < (int) engine.tracks.size(); ++i)
            for (int j = 0; j < (int) engine.tracks[(size_t) i]->clips.size(); ++j)
                selection.insert ({i, j});
        // The tracks' ids are stored with the selection because its pairs hold only positions in
        // the track list, which name other clips once tracks are moved or removed.
        selectionTracks = trackIds();
        repaint();
    }

    // Puts a copy of the whole group directly behind it and selects the copies, so repeating the
    // command keeps extending the song. With fewer than two clips selected it returns false and
    // adds nothing.
    bool ArrangeView::duplicateGroup()
    {
        forgetStaleSelection();
        if (selection.size() < 2)
            return false;
        const auto list = targets();
        if (list.empty())
            return false;
        // The shift is the length of the whole group, gaps included: clips at 2 to 4 and 6 to 10
        // give a span of 8, so the copies start at 10 and 14 with the same gap between them.
        int first = std::numeric_limits<int>::max(), last = std::numeric_limits<int>::min();
        for (const auto& [t, c] : list)
        {
            const auto& clip = engine.tracks[(size_t) t]->clips[(size_t) c];
            first = juce::jmin (first, (int) clip.start);
            last = juce::jmax (last, clip.start + clip.len);
        }
        const int span = last - first;

        selection.clear();
        std::set<int> touched;
        for (const auto& [t, c] : list)
        {
            auto& clips = engine.tracks[(size_t) t]->clips;
            // The copy is taken before push_back, which may move the list's storage. Adding at the
            // end leaves the indices still waiting in list valid.
            auto copy = clips[(size_t) c];
            copy.start += span;
            clips.push_back (std::move (copy));
            selection.insert ({t, (int) clips.size() - 1});
            touched.insert (t);
        }
        for (const int t : touched)
            engine.syncTrack (t);
        if (onChanged)
            onChanged();
        if (onStatus)
            onStatus (juce::String ((int) list.size()) + TR (" clips gedupliceerd (") + juce::String (span) +
                      TR (" maten verder)"));
        repaint();
        return true;
    }

    // Works on groups of two or more only; for less it returns false and removes nothing. The list
    // is taken before the erase because eraseTargets clears the selection, and its size is still
    // needed for the status text.
    bool ArrangeView::deleteGroup()
    {
        forgetStaleSelection();
        if (selection.size() < 2)
            return false;
        const auto list = targets();
        eraseTargets (list);
        if (onChanged)
            onChanged();
        if (onStatus)
            onStatus (juce::String ((int) list.size()) + TR (" clips verwijderd"));
        repaint();
        return true;
    }

    // Copies the group or the single selected clip, and with cut also removes it. With nothing to
    // copy it returns false and the clipboard keeps its earlier content.
    bool ArrangeView::copySelected (bool cut)
    {
        forgetStaleSelection();
        const auto list = targets();
        if (list.empty())
            return false;
        // Positions are stored relative to the topmost track and the earliest start: clips on
        // tracks 2 and 4 at bars 8 and 12 become track offsets 0 and 2 with starts 0 and 4.
        // paste() adds its own track and bar to these.
        int minTrack = std::numeric_limits<int>::max(), minStart = std::numeric_limits<int>::max();
        for (const auto& [t, c] : list)
        {
            minTrack = juce::jmin (minTrack, t);
            minStart = juce::jmin (minStart, (int) engine.tracks[(size_t) t]->clips[(size_t) c].start);
        }
        clipboard.clear();
        for (const auto& [t, c] : list)
        {
            const auto& track = *engine.tracks[(size_t) t];
            CBItem row;
            row.trackOffset = t - minTrack;
            // The source track's kind travels with the clip, because paste() checks it against the
            // target track even if the source is gone by then.
            row.trackKind = track.kind;
            row.clip = track.clips[(size_t) c];
            row.clip.start -= minStart;
            clipboard.push_back (std::move (row));
        }
        clipboardKind = clipboard.front().trackKind;
        if (cut)
        {
            // Erasing comes last: the rows above read the clips through the indices in list.
            eraseTargets (list);
            if (onChanged)
                onChanged();
        }
        repaint();
        return true;
    }

    // Places the clipboard with its top left corner at the given track and bar. Rows that fall
    // below the last track or don't fit their target are skipped and counted while the others go
    // in; true means at least one clip was placed.
    bool ArrangeView::paste (int track, int bar)
    {
        const int tracks = (int) engine.tracks.size();
        if (track < 0 || clipboard.empty() || track >= tracks)
            return false;
        selection.clear();
        int pasted = 0, skipped = 0;
        // Clips are first gathered per target track and the tracks stay untouched meanwhile, so
        // the cutting below sees only the clips that were there before.
        std::map<int, std::vector<Clip>> placed;
        for (const auto& row : clipboard)
        {
            const int target = track + row.trackOffset;
            if (target >= tracks)
            {
                ++skipped;
                continue;
            }
            const auto& t = *engine.tracks[(size_t) target];
            if (! arrange::pasteFits (kindOf (row.clip), row.trackKind, t.kind, t.instrument != nullptr))
            {
                ++skipped;
                continue;
            }
            auto clip = row.clip;
            // A negative bar can't push a clip before the start of the song: start 2 pasted at bar
            // -3 lands on 0.
            clip.start = juce::jmax (0, row.clip.start + bar);
            placed[target].push_back (std::move (clip));
            ++pasted;
        }

        // On every target track the pasted clips win over the clips that were there, each cut
        // around like a moved clip; pasted clips never trim each other.
        const double bpm = engine.bpm.load();
        for (auto& [t, clips] : placed)
        {
            auto& list = engine.tracks[(size_t) t]->clips;
            for (const auto& p : clips)
                list = cutAround (list, p, bpm);
            // Moved in only after the cutting is finished, since the loop above still reads them.
            for (auto& p : clips)
                list.push_back (std::move (p));
            engine.syncTrack (t);
        }
        selection.clear();

        if (pasted > 0)
        {
            if (skipped > 0 && onStatus)
                onStatus (juce::String (pasted) + TR (" geplakt, ") + juce::String (skipped) +
                          TR (" pasten niet op die sporen"));
            selectedClip = -1;
            if (onChanged)
                onChanged();
            repaint();
            return true;
        }
        if (onStatus)
            onStatus (TR ("Deze clip past niet op dit soort spoor"));
        return false;
    }

    bool ArrangeView::pasteAtPlayhead()
    {
        // Four beats make a bar here: position 13.5 gives 3.375, so the paste starts at bar 3, the
        // start of the bar under the playhead. A live track outside the list is turned down by
        // paste().
        return paste (engine.liveTrack.load(), (int) std::floor (engine.position.load() * 0.25));
    }

    // Makes room for the selected clip on its track by cutting back the others. selectedClip is
    // read as an index into this track's list, so the caller has to pass the track that clip is
    // on. Without a valid selected clip nothing is cut, but the track is still synced.
    void ArrangeView::resolveOverlaps (int track)
    {
        if (track < 0 || track >= (int) engine.tracks.size())
            return;
        auto& clips = engine.tracks[(size_t) track]->clips;
        const int k = selectedClip;
        if (k >= 0 && k < (int) clips.size())
        {
            // A copy and not a reference, as the list it comes from is replaced below.
            const auto keep = clips[(size_t) k];
            std::vector<Clip> others;
            others.reserve (clips.size());
            for (int i = 0; i < (int) clips.size(); ++i)
                if (i != k)
                    others.push_back (clips[(size_t) i]);
            auto rest = cutAround (others, keep, engine.bpm.load());
            std::vector<Clip> list;
            list.reserve (rest.size() + 1);
            // The kept clip goes first, which gives it the known index 0 however many pieces the
            // others fall into.
            list.push_back (keep);
            for (auto& c : rest)
                list.push_back (std::move (c));
            clips = std::move (list);
            selectedClip = 0;
            // The clips have new indices: a group selection would name clips nobody picked.
            selection.clear();
        }
        engine.syncTrack (track);
    }

    // The group form of resolveOverlaps: the clips whose indices are in keep stay whole, even
    // where they overlap each other, and the rest is cut around them. Indices in keep that don't
    // exist match no clip and have no effect.
    void ArrangeView::resolveGroupOverlaps (int track, const std::vector<int>& keep)
    {
        if (track < 0 || track >= (int) engine.tracks.size())
            return;
        auto& clips = engine.tracks[(size_t) track]->clips;
        std::vector<Clip> kept, others;
        for (int i = 0; i < (int) clips.size(); ++i)
            (std::find (keep.begin(), keep.end(), i) != keep.end() ? kept : others).push_back (clips[(size_t) i]);
        const double bpm = engine.bpm.load();
        // Each pass cuts what the last one left: a clip at 0 to 16 around kept clips at 4 to 6 and
        // 10 to 12 becomes 0 to 4 and 6 to 16, then 0 to 4, 6 to 10 and 12 to 16.
        for (const auto& k : kept)
            others = cutAround (others, k, bpm);
        // The kept clips move to the front in their old order, so indices taken before this call
        // no longer hold and the selection is cleared.
        kept.insert (kept.end(), others.begin(), others.end());
        clips = std::move (kept);
        selection.clear();
        engine.syncTrack (track);
    }
} // namespace zdaw
