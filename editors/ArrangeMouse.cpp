// The arrangement's mouse editing (loop range, play position, header buttons and knobs, clip
// moves and resizes, group moves, the rubber band, automation drawing, double clicks) and the
// drops of files from the system and from the main window's browser.

#include "editors/ArrangeView.h"

#include "app/core/Lang.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // Longest clip, in bars, that a resize in mouseDrag can produce. The shortest is one bar.
        constexpr int maxClipBars = 256;
        // Pixels below the row's top. The rubber band tests against this span rather than the
        // whole row, so a band that stays in the strip above or below the body picks nothing.
        constexpr int clipBodyTop = 5, clipBodyBottom = 69; // a clip's body inside its row
        constexpr int resizeGrip = 8;                       // pixels left of a clip's end

        // hasExtension splits these lists at the semicolons and compares with a lowercased
        // extension, so entries must be lowercase and have no dot.
        const char* const audioExtensions = "wav;aif;aiff;flac;mp3;ogg";
        const char* const videoExtensions = "mp4;mov;m4v;mkv;avi;mts;wmv";
        const char* const midiExtensions = "mid;midi";

        // Judges a path by its name only and never opens the file. "Take.WAV" becomes "wav" and
        // matches the audio list; a path without an extension matches no list.
        bool hasExtension (const juce::String& path, const char* list)
        {
            const auto ext = juce::File (path).getFileExtension().fromFirstOccurrenceOf (".", false, false).toLowerCase();
            return ext.isNotEmpty() && juce::StringArray::fromTokens (list, ";", {}).contains (ext);
        }

        // Rounds to the nearest bar, halves away from zero: 2.5 gives 3 and -0.5 gives -1. Moves
        // and resizes use this, while clicks that point at a bar use floor.
        int roundBars (double bars) { return (int) std::lround (bars); }
    }

    // Puts the state of a single drag back to idle. mouseDown calls it before choosing a mode and
    // mouseUp after finishing one, so values of an earlier drag never reach the next. The group
    // items and the rubber band's points are not touched here.
    void ArrangeView::resetDrag()
    {
        // Modes set by mouseDown: 0 none, 1 loop range, 2 play position, 3 volume, 4 pan, 5 clip
        // move, 6 clip resize, 7 automation drawing, 8 group move, 9 rubber band. mouseDrag and
        // mouseUp branch on these numbers, so a new mode needs a place in all three and in
        // mouseDrag's range check.
        dragMode = 0;
        dragTrack = -1;
        dragClip = -1;
        dragStart = 0;
        dragLen = 0;
        dragGrab = 0.0;
        autoBeat = 0.0;
        dragValue = 0.0f;
        autoValue = 0.0f;
    }

    // Clips are addressed by index, and indices shift when a list changes, so drags ask this again
    // before each access. Negative values such as the idle -1 give false. The track is tested
    // first because the second test indexes the track list with it.
    bool ArrangeView::validClip (int track, int clip) const
    {
        return juce::isPositiveAndBelow (track, (int) engine.tracks.size())
               && juce::isPositiveAndBelow (clip, (int) engine.tracks[(size_t) track]->clips.size());
    }

    //==============================================================================
    void ArrangeView::mouseDown (const juce::MouseEvent& e)
    {
        // Runs before anything below reads selection or selectedClip.
        forgetStaleSelection();
        resetDrag();
        const float x = (float) e.x;
        const int y = e.y;
        const double b = barAt (x);
        const bool right = e.mods.isPopupMenu();

        // The top band right of the headers. From rulerTop down a plain click sets the play
        // position; above it a plain click starts nothing, which leaves that strip to the double
        // click that adds a section.
        if (y < rulerHeight && x > (float) headerWidth)
        {
            if (right)
            {
                sectionMenu (b);
                return;
            }
            const int bar = (int) std::floor (b);
            if (e.mods.isShiftDown())
            {
                // Shift starts a loop of one bar at the click. The end is exclusive, so a click in
                // bar 5 stores 5 and 6, and dragging widens the range from dragStart.
                dragMode = 1;
                dragStart = bar;
                engine.loopStart.store (bar);
                engine.loopEnd.store (bar + 1);
                engine.loop.store (true);
            }
            else if (y >= rulerTop)
            {
                dragMode = 2;
                // The engine's position is in beats, four to a bar: bar 3 becomes 12.0.
                engine.position.store (juce::jmax (0.0, bar * 4.0));
            }
            repaint();
            return;
        }

        const int track = trackAt (y);
        // Outside the rows nothing is selected and no drag starts; dragMode stays 0, so the
        // mouseDrag calls that follow return at once.
        if (track < 0)
            return;
        // Any click on a row makes its track the current one, whichever button or area is hit,
        // before the menus and clip code below use it.
        select (track);
        auto& t = *engine.tracks[(size_t) track];
        const int dy = y - rowTop (track);

        if (x < (float) headerWidth)
        {
            if (right)
            {
                trackMenu (track);
                return;
            }
            // Three buttons of 28 pixels each, starting at x 14. A click at x 50 gives (50 - 14) /
            // 28 = 1.28, cut to 1, which is solo. The third one does something only on a track
            // with an instrument.
            if (dy >= 30 && dy <= 51 && x >= 14.0f && x < 98.0f)
            {
                const int k = (int) ((x - 14.0f) / 28.0f);
                if (k == 0)
                    t.mute.exchange (! t.mute.load());
                else if (k == 1)
                    t.solo.exchange (! t.solo.load());
                else if (t.instrument != nullptr)
                {
                    t.showLane = ! t.showLane;
                    // Showing or hiding the lane changes the height of this track's row, so the
                    // scroll range is worked out again.
                    updateScroll();
                }
            }
            else if (dy >= 25 && dy <= 56 && x >= 100.0f && x < 134.0f)
            {
                dragMode = 3;
                dragTrack = track;
                // The value at the press is kept, and mouseDrag computes from it and the total
                // distance, so rounding or clamping along the way does not add up.
                dragValue = t.vol.load();
            }
            else if (dy >= 25 && dy <= 56 && x >= 136.0f && x < 170.0f)
            {
                dragMode = 4;
                dragTrack = track;
                dragValue = t.pan.load();
            }
            repaint();
            return;
        }

        // Below rowHeight lies the automation lane. Such a click ends here even when the
        // instrument has no lanes, so it can't reach the clips.
        if (t.showLane && dy >= rowHeight && t.instrument != nullptr)
        {
            if (t.instrument->songLaneNames().size() > 0)
            {
                dragMode = 7;
                dragTrack = track;
                autoBeat = b * 4.0;
                autoValue = autoVal (track, (float) y);
                // Both ends of the segment are the same point, so a click without a drag already
                // draws a value. autoBeat and autoValue then serve as the start of the first
                // segment in mouseDrag.
                t.instrument->songDrawLane (laneFor (t), autoBeat, autoBeat, autoValue, autoValue);
            }
            repaint();
            return;
        }

        const int c = clipAt (t, b);
        if (c < 0)
        {
            // Empty space: no clip is current any more. The right button opens the menu for this
            // bar, the left one starts a rubber band.
            selectedClip = -1;
            if (right)
            {
                emptyMenu (track, (int) std::floor (b));
                return;
            }
            // With Ctrl the band adds to the clips already selected; without it the band starts
            // from nothing.
            if (! e.mods.isCtrlDown())
                selection.clear();
            dragMode = 9;
            bandStart = bandEnd = e.position;
            // Taken after the possible clear above. mouseDrag starts from this set on every move.
            bandBase = selection;
            repaint();
            return;
        }

        if (! right)
        {
            if (e.mods.isCtrlDown())
            {
                // The first Ctrl+click also takes in the clip that was already current on this
                // track, so clicking one clip and then Ctrl+clicking another gives a selection of
                // two.
                if (selection.empty() && selectedClip >= 0 && selectedClip != c && validClip (track, selectedClip))
                    selection.insert ({ track, selectedClip });
                const std::pair<int, int> pair { track, c };
                // Ctrl+click toggles: a clip that is already in the set leaves it. No drag mode is
                // set, so moving the mouse after this does nothing.
                if (selection.count (pair) > 0)
                    selection.erase (pair);
                else
                    selection.insert (pair);
                selectedClip = c;
                if (onStatus)
                    onStatus (juce::String ((int) selection.size())
                              + TR (" clips geselecteerd (slepen = samen verplaatsen, Delete, Ctrl+C, Ctrl+D)"));
                repaint();
                return;
            }
            // Pressing on a member of a selection of two or more drags the whole selection. Any
            // other plain left press falls through to the clear below and handles a single clip.
            if (selection.size() >= 2 && selection.count ({ track, c }) > 0)
            {
                dragMode = 8;
                dragGrab = b;
                groupItems.clear();
                if (e.mods.isAltDown())
                {
                    // The copies move; the clips they were copied from stay.
                    std::set<std::pair<int, int>> copies;
                    for (const auto& [st, sc] : selection)
                    {
                        if (! validClip (st, sc))
                            continue;
                        auto& clips = engine.tracks[(size_t) st]->clips;
                        // Copies go at the end of the list, so the indices still to be visited in
                        // selection keep pointing at the right clips.
                        clips.push_back (clips[(size_t) sc]);
                        copies.insert ({ st, (int) clips.size() - 1 });
                    }
                    // From here the copies are the selection, so the items gathered below are the
                    // copies and not the originals.
                    selection = copies;
                }
                // Each clip's start at the press is stored. mouseDrag adds one common shift to
                // these, which keeps the distances between the clips.
                for (const auto& [st, sc] : selection)
                    if (validClip (st, sc))
                        groupItems.push_back ({ st, sc, (int) engine.tracks[(size_t) st]->clips[(size_t) sc].start });
                return;
            }
            // Reached only with the left button; a right click keeps the group selection for the
            // menu.
            selection.clear();
        }

        selectedClip = c;
        showSlot (t, t.clips[(size_t) c].slot);
        if (right)
        {
            clipMenu (track, c, b);
            return;
        }

        const auto& clip = t.clips[(size_t) c];
        // The last 8 pixels of a clip resize it, the rest moves it. For a clip that ends at x 400,
        // x 393 resizes and x 392 moves.
        dragMode = x > xOfBar (clip.start + clip.len) - (float) resizeGrip ? 6 : 5;
        dragTrack = track;
        dragClip = c;
        dragStart = clip.start;
        dragLen = clip.len;
        dragGrab = b;
        // Alt+drag leaves the original in place and moves a copy. Alt has no effect on a resize.
        if (dragMode == 5 && e.mods.isAltDown())
        {
            // Growing the list may move its clips in memory, after which the reference "clip" is
            // no longer valid. That is why its start and length were read above and nothing below
            // uses it.
            t.clips.push_back (clip);
            dragClip = selectedClip = (int) t.clips.size() - 1;
        }
        repaint();
    }

    void ArrangeView::mouseDrag (const juce::MouseEvent& e)
    {
        // Presses that started no drag, such as a button click or a Ctrl+click, end here.
        if (dragMode < 1 || dragMode > 9)
            return;
        const double b = barAt ((float) e.x);
        const bool trackValid = juce::isPositiveAndBelow (dragTrack, (int) engine.tracks.size());

        switch (dragMode)
        {
            case 1:
            {
                const int f = (int) std::floor (b);
                // The bar of the press always stays inside the loop, in both directions. From bar
                // 5 dragged back to bar 2 the loop runs from 2 to 6; dragged on to bar 7 it runs
                // from 5 to 8.
                engine.loopStart.store (juce::jmax (0, juce::jmin (dragStart, f)));
                engine.loopEnd.store (juce::jmax (dragStart, f) + 1);
                break;
            }
            case 2: engine.position.store (juce::jmax (0.0, std::floor (b)) * 4.0); break;
            case 3:
            case 4:
                if (trackValid)
                {
                    auto& t = *engine.tracks[(size_t) dragTrack];
                    const float dy = (float) e.getDistanceFromDragStartY();
                    // Up is negative in y, so dragging up raises the value: 13 pixels up adds 0.1
                    // to the volume. For the pan, 80 pixels go from the centre to one side.
                    if (dragMode == 3)
                        t.vol.exchange (juce::jlimit (0.0f, 1.2f, dragValue - dy / 130.0f));
                    else
                        t.pan.exchange (juce::jlimit (-1.0f, 1.0f, dragValue - dy / 80.0f));
                }
                break;
            case 5:
            {
                if (! validClip (dragTrack, dragClip))
                    break;
                auto& clips = engine.tracks[(size_t) dragTrack]->clips;
                // The shift is counted from where the clip was grabbed, so it does not jump to the
                // pointer. A clip at bar 5 grabbed at 6.3 and dragged to 8.1 shifts by 1.8,
                // rounded to 2, and starts at 7.
                clips[(size_t) dragClip].start = juce::jmax (0, dragStart + roundBars (b - dragGrab));
                const int over = trackAt (e.y);
                // A clip can change tracks only between tracks of the same kind. Over another kind
                // it stays on its track and still follows the pointer sideways.
                if (over >= 0 && over != dragTrack
                    && engine.tracks[(size_t) over]->kind == engine.tracks[(size_t) dragTrack]->kind)
                {
                    // A real copy, because the erase below destroys the clip in the list.
                    const auto copy = clips[(size_t) dragClip];
                    clips.erase (clips.begin() + dragClip);
                    // The track that lost the clip is synced here, since dragTrack is about to
                    // change; the sync after this block then covers the new track.
                    engine.syncTrack (dragTrack);
                    // The erase shifted the indices of later clips on the old track, so stored
                    // pairs could point at the wrong clip.
                    selection.clear();
                    auto& target = engine.tracks[(size_t) over]->clips;
                    target.push_back (copy);
                    dragTrack = over;
                    dragClip = (int) target.size() - 1;
                    select (over);
                    // Set after select, so the new index is the one that stands.
                    selectedClip = dragClip;
                }
                engine.syncTrack (dragTrack);
                break;
            }
            case 6:
                if (validClip (dragTrack, dragClip))
                {
                    auto& clip = engine.tracks[(size_t) dragTrack]->clips[(size_t) dragClip];
                    // The right edge snaps to the nearest bar line. With a start of 4 and the
                    // pointer at 9.6 the edge is 10 and the length 6; dragging left of the start
                    // leaves one bar.
                    clip.len = juce::jlimit (1, maxClipBars, roundBars (b) - clip.start);
                    engine.syncTrack (dragTrack);
                }
                break;
            case 7:
                if (trackValid && engine.tracks[(size_t) dragTrack]->instrument != nullptr)
                {
                    auto& t = *engine.tracks[(size_t) dragTrack];
                    const float v = autoVal (dragTrack, (float) e.y);
                    const double beat = b * 4.0;
                    // Draws from the previous point to this one, so a fast mouse leaves no gaps
                    // between events. This point then becomes the start of the next segment.
                    t.instrument->songDrawLane (laneFor (t), autoBeat, beat, autoValue, v);
                    autoBeat = beat;
                    autoValue = v;
                }
                break;
            case 8:
            {
                if (groupItems.empty())
                    break;
                // The earliest clip limits the whole group. With starts 2 and 5 and a drag of -4,
                // the shift becomes -2 and the clips land at 0 and 3; clamping each clip by itself
                // would change their spacing.
                int lowest = groupItems.front().start;
                for (const auto& item : groupItems)
                    lowest = juce::jmin (lowest, item.start);
                const int delta = juce::jmax (roundBars (b - dragGrab), -lowest);
                // Several items can share a track; the set makes each track sync once per move.
                std::set<int> touched;
                for (const auto& item : groupItems)
                    if (validClip (item.track, item.clip))
                    {
                        engine.tracks[(size_t) item.track]->clips[(size_t) item.clip].start = item.start + delta;
                        touched.insert (item.track);
                    }
                for (const int t : touched)
                    engine.syncTrack (t);
                break;
            }
            case 9:
            {
                bandEnd = e.position;
                // Rebuilt on every move, so a clip the band no longer touches drops out again,
                // while those selected before the band stay.
                selection = bandBase;
                // Built from two corners, so the band may be dragged in any direction.
                const auto band = juce::Rectangle<float> (bandStart, bandEnd);
                if (band.getWidth() > 0.0f && band.getHeight() > 0.0f)
                    for (int t = 0; t < (int) engine.tracks.size(); ++t)
                    {
                        const float top = (float) rowTop (t);
                        const auto& clips = engine.tracks[(size_t) t]->clips;
                        for (int c = 0; c < (int) clips.size(); ++c)
                        {
                            const float left = xOfBar (clips[(size_t) c].start);
                            const float width = (float) clips[(size_t) c].len * barWidth;
                            if (! (width > 0.0f))
                                continue;
                            // Any overlap with the clip's body counts; the clip needn't lie wholly
                            // inside the band. Edges that merely touch do not count.
                            if (band.getX() < left + width && band.getRight() > left
                                && band.getY() < top + (float) clipBodyBottom && band.getBottom() > top + (float) clipBodyTop)
                                selection.insert ({ t, c });
                        }
                    }
                break;
            }
            default: break;
        }
        // The rubber band is drawn over the rows; the rest the view finds changed itself.
        if (dragMode == 9)
            repaint();
        else
            refresh();
    }

    void ArrangeView::mouseUp (const juce::MouseEvent&)
    {
        if (dragMode == 5 || dragMode == 6)
        {
            // Overlaps are settled only on release, so a clip can be dragged across others without
            // changing them on the way.
            resolveOverlaps (dragTrack);
            if (onChanged)
                onChanged();
        }
        else if (dragMode == 8)
        {
            struct Placed
            {
                int track, start, len;
            };
            // Resolving may change the clip lists and with them the indices, so the selected clips
            // are remembered by track, start and length and looked up again afterwards.
            std::vector<Placed> placed;
            for (const auto& [t, c] : selection)
                if (validClip (t, c))
                {
                    const auto& clip = engine.tracks[(size_t) t]->clips[(size_t) c];
                    placed.push_back ({ t, clip.start, clip.len });
                }

            // The current clip is found again by its bars after the tracks were resolved.
            const int live = engine.liveTrack.load();
            std::optional<std::pair<int, int>> current;
            if (validClip (live, selectedClip))
                current = std::pair<int, int> { (int) engine.tracks[(size_t) live]->clips[(size_t) selectedClip].start,
                                                (int) engine.tracks[(size_t) live]->clips[(size_t) selectedClip].len };

            // Groups the moved clips by track, so each track is resolved once with all its moved
            // clips together.
            std::map<int, std::vector<int>> moved;
            for (const auto& item : groupItems)
                if (validClip (item.track, item.clip))
                    moved[item.track].push_back (item.clip);
            for (const auto& [t, clips] : moved)
                resolveGroupOverlaps (t, clips);

            // Gives the first clip with exactly these bars, or -1. Clips on one track with the
            // same start and length cannot be told apart here.
            auto findClip = [this] (int t, int start, int len)
            {
                const auto& clips = engine.tracks[(size_t) t]->clips;
                for (int c = 0; c < (int) clips.size(); ++c)
                    if (clips[(size_t) c].start == start && clips[(size_t) c].len == len)
                        return c;
                return -1;
            };
            selectedClip = current.has_value() && juce::isPositiveAndBelow (live, (int) engine.tracks.size())
                               ? findClip (live, current->first, current->second)
                               : -1;
            selection.clear();
            for (const auto& p : placed)
            {
                // A clip whose start or length was changed by the resolving is not found and
                // leaves the selection.
                const int c = findClip (p.track, p.start, p.len);
                if (c >= 0)
                    selection.insert ({ p.track, c });
            }
            if (onChanged)
                onChanged();
        }
        else if (dragMode == 9)
        {
            // A band around one clip makes it the current clip instead of a group of one, just as
            // a click would.
            if (selection.size() == 1)
            {
                // The pair is copied, so it is still there after the set is cleared.
                const auto [t, c] = *selection.begin();
                select (t);
                selectedClip = c;
                selection.clear();
            }
            else if (selection.size() >= 2 && onStatus)
                onStatus (juce::String ((int) selection.size())
                          + TR (" clips geselecteerd (slepen = samen verplaatsen, Alt+slepen = kopie, Delete, Ctrl+C, Ctrl+D)"));
        }
        groupItems.clear();
        resetDrag();
        repaint();
    }

    void ArrangeView::mouseDoubleClick (const juce::MouseEvent& e)
    {
        const float x = (float) e.x;
        const double b = barAt (x);
        // Only the strip above rulerTop adds a section; the ruler below it keeps to the play
        // position.
        if (e.y < rulerTop && x > (float) headerWidth)
        {
            addSection ((int) std::floor (b));
            return;
        }
        const int track = trackAt (e.y);
        if (track < 0)
            return;
        auto& t = *engine.tracks[(size_t) track];
        const int dy = e.y - rowTop (track);
        if (x < (float) headerWidth)
        {
            // The top 26 pixels of a header rename the track, and on an audio track the whole
            // header does. Elsewhere on the header the instrument is asked for.
            if (dy < 26 || t.kind == Track::audioKind)
                renameTrack (track);
            else if (onOpenInstrument)
                onOpenInstrument (track);
            return;
        }
        if (dy >= rowHeight)
            return;

        const int bar = (int) std::floor (b);
        const int c = clipAt (t, b);
        if (t.kind == Track::videoKind || t.kind == Track::audioKind)
        {
            if (c >= 0)
                return;
            // Stored before the picker is called, because the callbacks get only the track and not
            // the bar.
            pendingBar = bar;
            if (t.kind == Track::videoKind && onPickVideo)
                onPickVideo (track);
            if (t.kind == Track::audioKind && onPickSample)
                onPickSample (track);
            return;
        }
        if (c >= 0)
        {
            selectedClip = c;
            if (t.clips[(size_t) c].noteClip)
            {
                if (onChanged)
                    onChanged();
            }
            else if (onOpenInstrument)
                onOpenInstrument (track);
            return;
        }

        // Empty space on the other kinds of track gets a new clip of four bars: with an instrument
        // it plays a slot, without one it carries its own notes.
        Clip clip;
        clip.start = juce::jmax (0, bar);
        clip.len = 4;
        if (t.instrument != nullptr)
        {
            const auto& slots = t.instrument->slots;
            clip.slot = t.kind == Track::drumsKind ? slots.drumSlot : slots.seqSlot;
        }
        else
        {
            clip.noteClip = true;
            if (t.kind == Track::kickKind)
                for (int beat = 0; beat < 16; ++beat)
                    clip.notes.push_back ({ (double) beat, 0.25, 36, 120 });
        }
        if (engine.liveTrack.load() != track)
            select (track);
        t.clips.push_back (std::move (clip));
        selectedClip = (int) t.clips.size() - 1;
        resolveOverlaps (track);
        if (onChanged)
            onChanged();
        repaint();
    }

    //==============================================================================
    int ArrangeView::dropBarAt (int x) const
    {
        // An x over the headers counts as their right edge, so a drop there lands on the first
        // visible bar. At 20 pixels per bar and firstBar 4, a drop 65 pixels right of the headers
        // gives 3.25 + 4, so bar 7.
        return (int) std::floor ((double) (juce::jmax (x, headerWidth) - headerWidth) / (double) barWidth + firstBar());
    }

    bool ArrangeView::isInterestedInFileDrag (const juce::StringArray& files)
    {
        // One usable file is enough to accept the drag; filesDropped passes over the others.
        for (const auto& f : files)
            if (hasExtension (f, audioExtensions) || hasExtension (f, videoExtensions) || hasExtension (f, midiExtensions))
                return true;
        return false;
    }

    void ArrangeView::fileDragMove (const juce::StringArray&, int x, int y)
    {
        // The same conversions as in filesDropped, so the marked place is where the files will
        // land.
        dropBar = dropBarAt (x);
        dropTrack = trackAt (y);
        repaint();
    }

    void ArrangeView::fileDragExit (const juce::StringArray&)
    {
        dropBar = -1;
        repaint();
    }

    void ArrangeView::filesDropped (const juce::StringArray& files, int x, int y)
    {
        // Both change during the loop: media files are laid one after another, each starting where
        // the last one ended.
        int bar = dropBarAt (x);
        int track = trackAt (y);
        for (const auto& path : files)
        {
            const juce::File file (path);
            if (hasExtension (path, midiExtensions))
            {
                // Asked for each file, so only a MIDI file that arrives while there are no tracks
                // at all may set the tempo.
                const bool takeTempo = engine.tracks.empty();
                const auto got = engine.importMidi (file, bar, track, takeTempo);
                if (! got.empty())
                {
                    selection.clear();
                    // The engine gives back tracks while the view works with indices, so the track
                    // is looked up by its uid.
                    const int index = indexOfTrack (got.front()->uid);
                    if (index >= 0)
                    {
                        select (index);
                        selectedClip = (int) got.front()->clips.size() - 1;
                    }
                }
            }
            else if (hasExtension (path, videoExtensions) || hasExtension (path, audioExtensions))
            {
                // A video always gets a clip (of 8 bars when the file cannot be read); an audio
                // file only when it decodes.
                auto* got = hasExtension (path, videoExtensions) ? engine.addVideoClip (track, file, bar)
                                                                 : engine.addAudioClip (track, file, bar);
                if (got == nullptr || got->clips.empty())
                    continue;
                const int index = indexOfTrack (got->uid);
                if (index < 0)
                    continue;
                select (index);
                selectedClip = (int) got->clips.size() - 1;
                // The next file goes to this same track, behind this clip. Two audio files of 4
                // and 2 bars dropped at bar 8 start at 8 and 12, and a third would start at 14.
                // MIDI files do not move the bar.
                track = index;
                bar += got->clips.back().len;
            }
            // Other files are skipped.
        }
        dropBar = -1;
        updateScroll();
        // Reported once for the whole drop and not per file.
        if (onChanged)
            onChanged();
        repaint();
    }

    bool ArrangeView::isInterestedInDragSource (const SourceDetails& details)
    {
        // The description only marks the drag as coming from the browser; the paths themselves are
        // fetched through browserFiles when the item is dropped.
        return details.description.toString() == "zdfile";
    }

    void ArrangeView::itemDragMove (const SourceDetails& details)
    {
        // The file list may be empty here because fileDragMove uses only the position.
        fileDragMove ({}, details.localPosition.x, details.localPosition.y);
    }

    void ArrangeView::itemDragExit (const SourceDetails&)
    {
        dropBar = -1;
        repaint();
    }

    void ArrangeView::itemDropped (const SourceDetails& details)
    {
        // From here a browser drop takes the same path as a drop from the system. Without a
        // browserFiles callback the drop does nothing.
        if (browserFiles)
            filesDropped (browserFiles(), details.localPosition.x, details.localPosition.y);
    }
}
