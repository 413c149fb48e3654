/*
 * Draws the arrangement, with tracks as rows and clips along an axis of bars, and turns the mouse
 * wheel into scrolling and zooming. Rows are painted into kept tiles and header pictures, held
 * with a hash of what they were painted from; compose() draws the outdated ones into one composite
 * picture the size of the view. paint() shows that composite, over an underlay if one is set, and
 * adds the top band, lane titles, meters and play line itself. refresh() composes first and then
 * asks for a repaint of the changed areas, so the paint that follows need not compose again.
 * Whatever a tile or header painter reads must also be mixed into its key, or an old picture stays
 * on screen.
 */
#include "editors/ArrangeView.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/ui/PictureKey.h"
#include "editors/core/ArrangeRules.h"
#include "editors/core/PatternPreview.h"
#include "instrument/params/Params.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <set>

namespace zdaw
{
    namespace
    {
        const juce::Colour litText (0xff0b0c0f); // text on a lit pad or a clip's title strip

        // The panel transparency, capped at 0.15 in the see-through theme.
        float panelAlpha()
        {
            return look().theme == 2 ? juce::jmin (look().panelAlpha, 0.15f) : look().panelAlpha;
        }

        bool seeThrough()
        {
            return look().theme == 2;
        }

        // Faint dividers: the outline colour at an alpha, white at 0.16 in the see-through theme.
        juce::Colour faintLine (float alpha)
        {
            return seeThrough() ? juce::Colours::white.withAlpha (0.16f) : look().pal.line.withAlpha (alpha);
        }

        juce::Font monoFont (float size, bool bold)
        {
            return juce::Font (juce::Font::getDefaultMonospacedFontName(), size,
                               bold ? juce::Font::bold : juce::Font::plain);
        }

        juce::Rectangle<float> box (double x, double y, double w, double h)
        {
            return {(float) x, (float) y, (float) w, (float) h};
        }

        // Holding an instrument is not enough: the kind must be 0 or 1 as well. paintHeader leaves
        // out the A pad and the pattern number where this is false.
        bool hasInstrument (const Track& t)
        {
            return t.instrument != nullptr && (t.kind == 0 || t.kind == 1);
        }

        // Counted from 0; the header shows it plus one. Drums and synth slots are stored apart in
        // the instrument, so the track's kind decides which of the two counts. Without an
        // instrument it gives 0, which lets headerKey ask for any track.
        int currentSlot (const Track& t)
        {
            if (t.instrument == nullptr)
                return 0;
            return t.kind == Track::drumsKind ? t.instrument->slots.drumSlot : t.instrument->slots.seqSlot;
        }

        // The parameters the preview of the slot a synth plays is read from: each step's gate,
        // note, accent and slide, and the length.
        const std::vector<juce::String>& liveSlotParameters()
        {
            // Put together on the first call and kept: 16 steps times 4 parts plus the length make
            // 65 names. rowKey goes through them for each row whose clips show the playing synth
            // slot, so they are not built again there.
            static const auto ids = []
            {
                std::vector<juce::String> names;
                for (int step = 0; step < 16; ++step)
                    for (const char* part : {"gate", "note", "acc", "slide"})
                        names.push_back (zavo::stepId (step, part));
                names.push_back ("seq_len");
                return names;
            }();
            return ids;
        }

        juce::String laneTitle (const zavo::AutoLane& lane)
        {
            // A lane whose parameter pointer is null shows the stored parameter id, so it still
            // has a title.
            const auto name = lane.parameter != nullptr ? lane.parameter->getName (30) : lane.param;
            return name.toUpperCase();
        }
    } // namespace

    namespace
    {
        // Stands for the look and the language alone. When it changes, the meter pictures are made
        // again and changedAreas asks for the whole view.
        uint64_t lookKey()
        {
            PictureKey mix;
            mix.lookAndLanguage();
            return mix.h;
        }
    } // namespace

    // Static, so all views of this class share one clipboard and what it holds outlives any of
    // them.
    std::vector<ArrangeView::CBItem> ArrangeView::clipboard;
    int ArrangeView::clipboardKind = -1;

    ArrangeView::ArrangeView (DawEngine& e) : thumbs (ThumbCache::shared()), engine (e)
    {
        for (auto* bar : {&hScroll, &vScroll})
            addAndMakeVisible (*bar);
        // A sideways scroll leaves the headers where they are, so the timeline's part is enough; a
        // vertical scroll moves the headers too and needs the whole view.
        hScroll.onMoved = [this] { repaintTimeline(); };
        vScroll.onMoved = [this] { repaint(); };
        hScroll.setAutoHide (false);
        vScroll.setAutoHide (true);
        retryTimer.tick = [this] { retryMissing(); };
        frameTimer.tick = [this] { refresh(); };
    }

    // Both ticks capture this, so the timers are stopped before any member they use is destroyed.
    ArrangeView::~ArrangeView()
    {
        retryTimer.stopTimer();
        frameTimer.stopTimer();
        thumbs.reset();
    }

    //==============================================================================
    double ArrangeView::firstBar() const
    {
        // On whole pixels, so that a scroll moves the kept row pictures by whole pixels.
        return std::round (hScroll.getCurrentRangeStart() * (double) barWidth) / (double) barWidth;
    }

    // Takes the whole-pixel first bar, so it agrees with the composite. At 40 pixels a bar, a
    // scroll to bar 2.51 is 100.4 pixels, rounded to 100, which makes bar 2.5 the left edge; bar
    // 4.5 then lies 80 pixels to the right of the headers.
    float ArrangeView::xOfBar (double bar) const
    {
        return (float) ((double) barWidth * (bar - firstBar()) + headerWidth);
    }

    // The inverse of xOfBar. It is not limited to the timeline: an x over the headers gives a bar
    // before the first one shown, which can be negative.
    double ArrangeView::barAt (float x) const
    {
        return ((double) x - headerWidth) / (double) barWidth + firstBar();
    }

    // The lane's height follows showLane alone, with or without an instrument. An index outside
    // the track list gives 0, so it adds nothing to a sum.
    int ArrangeView::rowHeightOf (int track) const
    {
        if (track < 0 || track >= (int) engine.tracks.size())
            return 0;
        return engine.tracks[(size_t) track]->showLane ? rowHeight + laneHeight : rowHeight;
    }

    // The heights of all rows above, from under the ruler and less the scroll. A row scrolled up
    // gets a top above the ruler or a negative one, and an index past the end gives the bottom of
    // the last row. The scroll start is cut to an integer, which keeps rows on whole pixels.
    int ArrangeView::rowTop (int track) const
    {
        int y = rulerHeight - (int) vScroll.getCurrentRangeStart();
        for (int i = 0; i < track && i < (int) engine.tracks.size(); ++i)
            y += rowHeightOf (i);
        return y;
    }

    // Walks the rows as rowTop adds them up. A row owns its top line but not the line at top + h,
    // so neighbouring rows do not both match; below the last row the result is -1. A y over the
    // ruler can still find a row scrolled under it.
    int ArrangeView::trackAt (int y) const
    {
        int top = rulerHeight - (int) vScroll.getCurrentRangeStart();
        for (int i = 0; i < (int) engine.tracks.size(); ++i)
        {
            const int h = rowHeightOf (i);
            if (top <= y && y < top + h)
                return i;
            top += h;
        }
        return -1;
    }

    int ArrangeView::totalRowsHeight() const
    {
        int total = 0;
        for (int i = 0; i < (int) engine.tracks.size(); ++i)
            total += rowHeightOf (i);
        return total;
    }

    // Fits both scroll bars to the view size, the zoom and the song. Sideways the range ends at
    // the song's bar count or 8 bars past the last used one, whichever is more: 64 bars with the
    // last at 60 give 68. The range is at least as long as what is visible, so a short song still
    // fills the bar.
    void ArrangeView::updateScroll()
    {
        const double visibleBars = (double) (getWidth() - headerWidth - barThickness) / (double) barWidth;
        const double totalBars = juce::jmax ((double) engine.bars.load(), (double) engine.lastBar() + 8.0);
        // Read before the limits change, because setting the limits can itself move the current
        // range. The start is then put back together with the new visible length, and the scroll
        // bar clips it if the song has become shorter.
        const double start = hScroll.getCurrentRangeStart();
        // No notification here or below: paint() calls this, and onMoved would ask for another
        // repaint from within it.
        hScroll.setRangeLimits (0.0, juce::jmax (visibleBars, totalBars), juce::dontSendNotification);
        hScroll.setCurrentRange (start, visibleBars, juce::dontSendNotification);

        const double visibleHeight = (double) (getHeight() - rulerHeight - barThickness);
        const double totalHeight = (double) totalRowsHeight();
        const double top = vScroll.getCurrentRangeStart();
        vScroll.setRangeLimits (0.0, juce::jmax (visibleHeight, totalHeight), juce::dontSendNotification);
        vScroll.setCurrentRange (top, visibleHeight, juce::dontSendNotification);
    }

    // The two bars leave the square where they would meet free. The visible lengths come from the
    // component's size, so the ranges are set again after the bars are placed.
    void ArrangeView::resized()
    {
        hScroll.setBounds (headerWidth, getHeight() - barThickness, getWidth() - headerWidth - barThickness,
                           barThickness);
        vScroll.setBounds (getWidth() - barThickness, rulerHeight, barThickness,
                           getHeight() - rulerHeight - barThickness);
        updateScroll();
    }

    //==============================================================================
    int ArrangeView::laneFor (Track& track) const
    {
        // Gives 0 both for the first lane and for no lane at all, so callers test that lanes is
        // not empty before they index with it.
        if (track.instrument == nullptr)
            return 0;
        const int count = (int) track.instrument->song.lanes.size();
        if (count == 0)
            return 0;
        // The remembered choice can be older than the lane list, so it is limited to what exists
        // now: choice 5 with 3 lanes left gives lane 2. A track without a choice shows lane 0.
        const auto chosen = laneChoice.find (&track);
        return juce::jlimit (0, count - 1, chosen != laneChoice.end() ? chosen->second : 0);
    }

    // Searches from the last clip to the first, since clips are painted in list order and a later
    // one covers an earlier one; the clip found is the one seen on top. A clip at bar 4 with
    // length 2 covers 4 up to but not including 6. Without a hit it gives -1.
    int ArrangeView::clipAt (Track& track, double bar)
    {
        for (size_t i = track.clips.size(); i-- > 0;)
        {
            const auto& c = track.clips[i];
            if (c.start <= bar && bar < (double) c.start + c.len)
                return (int) i;
        }
        return -1;
    }

    // The inverse of yOf in paintTimeline: value 1 lies 5 pixels below the lane's top and 0 lies
    // 57 below it. A y of 31 pixels below the top gives (57 - 31) / 52 = 0.5, and positions beyond
    // either end are limited to 0 or 1. Change both together, or dragged points no longer sit
    // under the mouse.
    float ArrangeView::autoVal (int track, float y) const
    {
        const float t = (float) (rowTop (track) + rowHeight);
        return juce::jlimit (0.0f, 1.0f, (t + 57.0f - y) / 52.0f);
    }

    // selectedClip is an index into the live track's clips, so it is cleared before another track
    // becomes live; kept, it would mark the clip with the same index there. Choosing the same
    // track again keeps the clip but still runs the callback.
    void ArrangeView::select (int track)
    {
        if (track != engine.liveTrack.load())
            selectedClip = -1;
        engine.liveTrack.exchange (track);
        if (onSelectTrack)
            onSelectTrack (track);
    }

    // A slot that is already playing is not selected again. The callback runs in any case, also
    // for an audio track, and gets the engine's live track rather than the track passed in.
    void ArrangeView::showSlot (Track& track, int slot)
    {
        if (track.kind != Track::audioKind && track.instrument != nullptr)
        {
            auto& slots = track.instrument->slots;
            if (track.kind == Track::drumsKind)
            {
                if (slot != slots.drumSlot)
                    slots.selectSlot (slot);
            }
            else if (slot != slots.seqSlot)
            {
                slots.selectSeqSlot (slot);
            }
        }
        if (onSelectTrack)
            onSelectTrack (engine.liveTrack.load());
    }

    // A tempo of 0 leaves the bare name. With a tempo of 120 and an end tempo of 140 the name is
    // followed by both numbers with > between them and BPM; an end tempo within 0.01 of the start
    // counts as no change and is left out.
    juce::String ArrangeView::sectionLabel (const Section& s)
    {
        auto label = s.name;
        if (s.bpm > 0.0)
        {
            label << "   " << numText (s.bpm, 2);
            if (s.bpmEnd > 0.0 && std::abs (s.bpmEnd - s.bpm) > 0.01)
                label << " > " << numText (s.bpmEnd, 2);
            label << " BPM";
        }
        return label;
    }

    //==============================================================================
    std::vector<uint64_t> ArrangeView::trackIds() const
    {
        // In row order, so that adding, removing or moving a track all change the list.
        std::vector<uint64_t> ids;
        ids.reserve (engine.tracks.size());
        for (const auto& t : engine.tracks)
            ids.push_back (t->uid);
        return ids;
    }

    // The selection stores track indexes, which point at other tracks once the list changes. It is
    // stale when the uids noted with it differ from today's; without a noted list there is nothing
    // to compare, so it counts as valid.
    bool ArrangeView::selectionStale() const
    {
        return ! selection.empty() && selectionTracks.has_value() && *selectionTracks != trackIds();
    }

    // Keeps selection and selectionTracks in step: no noted uids without a selection, and the uids
    // noted the first time this finds one. paint() and changedAreas() call it before they compose,
    // because the row keys and the clip outlines read the selection.
    void ArrangeView::forgetStaleSelection()
    {
        if (selectionStale())
            selection.clear();
        if (selection.empty())
            selectionTracks.reset();
        else if (! selectionTracks.has_value())
            selectionTracks = trackIds();
    }

    //==============================================================================
    std::shared_ptr<Sample> ArrangeView::cachedSample (const juce::String& path)
    {
        // Looks in the engine's cache and does not load, so a paint does not wait for the disk. A
        // file that is not there is noted in missing, the timer is started and the caller gets
        // null until retryMissing has loaded it.
        if (path.isEmpty())
            return {};
        // Absolute paths are brought to the full form that retryMissing compares with. Any other
        // path is used as it stands; retryMissing matches absolute paths alone and drops such an
        // entry at its next tick.
        const auto key = juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName() : path;
        if (const auto found = engine.sampleCache.find (key);
            found != engine.sampleCache.end() && found->second != nullptr)
            return found->second;
        // The time is that of the last attempt, 0 for none yet. emplace leaves an existing entry
        // alone, so repaints do not reset the wait between attempts.
        missing.emplace (key, 0.0);
        if (! retryTimer.isTimerRunning())
            retryTimer.startTimer (500);
        return {};
    }

    void ArrangeView::retryMissing()
    {
        if (missing.empty())
        {
            retryTimer.stopTimer();
            return;
        }
        // One pass over the audio clips: the tracks that show each missing file.
        std::map<juce::String, std::set<int>> users;
        // The inner set holds a track once however many of its clips use the file, so that track
        // is synced once after the load.
        for (int i = 0; i < (int) engine.tracks.size(); ++i)
        {
            const auto& t = *engine.tracks[(size_t) i];
            if (t.kind != Track::audioKind)
                continue;
            for (const auto& c : t.clips)
                if (c.file.isNotEmpty() && juce::File::isAbsolutePath (c.file))
                    if (const auto path = juce::File (c.file).getFullPathName(); missing.count (path) > 0)
                        users[path].insert (i);
        }

        const double now = nowMs();
        bool loaded = false;
        for (auto it = missing.begin(); it != missing.end();)
        {
            const auto found = users.find (it->first);
            // A file no clip shows any more is forgotten.
            if (found == users.end())
            {
                it = missing.erase (it);
                continue;
            }
            // An entry at 0 has not been tried and goes ahead at once. Others wait until
            // retryIntervalMs has passed, though the timer ticks more often than that.
            if (it->second > 0.0 && now - it->second < retryIntervalMs)
            {
                ++it;
                continue;
            }
            // Noted before the load, so that a failed attempt also starts the wait.
            it->second = now;
            if (engine.loadSample (juce::File (it->first)) == nullptr)
            {
                ++it;
                continue;
            }
            // Erased after its path was last used. The track set belongs to users, a separate map,
            // so found stays valid for the loop below.
            it = missing.erase (it);
            for (const int i : found->second)
                engine.syncTrack (i);
            loaded = true;
        }
        if (missing.empty())
            retryTimer.stopTimer();
        // One repaint for all files loaded in this tick. The sample's address is part of the tile
        // key, so the tiles with these clips are painted again.
        if (loaded)
            repaint();
    }

    //==============================================================================
    void ArrangeView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        const auto x = (float) e.x;
        if (e.mods.isCtrlDown())
        {
            // From the scroll's own start, not the whole-pixel one shown, so that steps of the
            // wheel do not drift.
            const double b = ((double) x - headerWidth) / (double) barWidth + hScroll.getCurrentRangeStart();
            // The bar under the mouse, b, keeps its place through the zoom. With 40 pixels a bar,
            // the mouse 200 pixels into the timeline and the scroll at bar 10, b is 15; at 50
            // pixels a bar the start becomes 15 - 200 / 50 = 11.
            barWidth = juce::jlimit (minBarWidth, maxBarWidth,
                                     wheel.deltaY > 0.0f ? barWidth * zoomStep : barWidth / zoomStep);
            // Before the new start is set: the visible length and the limits depend on barWidth,
            // and the scroll bar would limit the start by the old ones.
            updateScroll();
            hScroll.setCurrentRangeStart (
                juce::jmax (0.0, b - ((double) x - headerWidth) / (double) barWidth),
                juce::dontSendNotification);
        }
        else if (e.mods.isShiftDown())
        {
            // A wheel step of 0.25 moves by 4 bars. No notification is sent, so the repaint has to
            // be asked for at the end of the method.
            hScroll.setCurrentRangeStart (firstBar() - 16.0 * wheel.deltaY, juce::dontSendNotification);
        }
        else
        {
            // In pixels: a wheel step of 0.25 moves the rows by 30. The headers move as well,
            // hence the whole repaint and the early return past repaintTimeline().
            vScroll.setCurrentRangeStart (vScroll.getCurrentRangeStart() - 120.0 * wheel.deltaY,
                                          juce::dontSendNotification);
            repaint();
            return;
        }
        repaintTimeline();
    }

    void ArrangeView::repaintTimeline()
    {
        // The play line's glow reaches 61 pixels to the left of it, into the headers.
        const int left = headerWidth - 61;
        repaint (left, 0, getWidth() - left, getHeight());
    }

    //==============================================================================
    void ArrangeView::paint (juce::Graphics& g)
    {
        // First, since composing reads the selection. updateScroll() comes next because firstBar()
        // and the rows' tops are taken from the scroll bars.
        forgetStaleSelection();
        updateScroll();
        const auto& pal = look().pal;
        const float w = (float) getWidth();
        const float h = (float) getHeight();
        const double f = firstBar();
        const double l = (double) (w - headerWidth) / (double) barWidth + f;
        const auto accent = pal.lime;

        // Right after a refresh, a paint of what it asked for shows what it composed.
        if (! (composedFor.has_value() && *composedFor == viewState() && asked.contains (g.getClipBounds())))
            compose (false);
        // Good for one paint. A later one without a refresh composes again, because clips, levels
        // or names may have changed while the view stayed in place.
        composedFor.reset();
        // Three ways to the same rows. Without an underlay the composite is drawn over whatever
        // lies beneath the component. With one, paintFrame() has already blended the composite in,
        // so paintRows() adds titles and meters alone. If the underlay does not cover the view,
        // the background is filled first, as an opaque component must paint all its pixels.
        if (underlay == nullptr)
        {
            paintRows (g, true);
        }
        else if (paintFrame (g))
        {
            paintRows (g, false);
        }
        else
        {
            // Opaque without what lies under it: the theme's background stands for it.
            g.fillAll (pal.bg);
            paintRows (g, true);
        }

        // Top band. Painted with what it showed at the last refresh or not, the next refresh
        // paints it whole again.
        if (g.clipRegionIntersects ({0, 0, getWidth(), rulerHeight}))
        {
            // This paint may cover just a part of the band while its content has changed. Setting
            // the key to 0 makes the next changedAreas() see a difference and ask for the whole
            // band.
            if (bandKey() != seen.band)
                seen.band = 0;
            g.setColour (pal.panel2.withAlpha (panelAlpha()));
            g.fillRect (0.0f, 0.0f, w, (float) rulerHeight);
            g.setColour (lineColour());
            g.fillRect (0.0f, (float) rulerHeight - 1.0f, w, 1.0f);

            g.saveState();
            // Keeps the loop, the sections and the ruler out of the corner above the headers, also
            // when they begin left of the view.
            g.reduceClipRegion (headerWidth, 0, getWidth() - headerWidth, rulerHeight);
            if (engine.loop.load())
            {
                const float x0 = xOfBar (engine.loopStart.load());
                const float x1 = xOfBar (engine.loopEnd.load());
                g.setColour (accent.withAlpha (0.18f));
                g.fillRect (x0, (float) rulerTop, x1 - x0, 24.0f);
                g.setColour (accent);
                g.fillRoundedRectangle (x0, (float) rulerTop, x1 - x0, 4.0f, 2.0f);
            }

            for (const auto& s : engine.sections)
            {
                // One pixel is left free at either end, so sections that follow each other show a
                // gap of 2. At 40 pixels a bar a section of 4 bars is 158 wide.
                const float x0 = xOfBar (s.start) + 1.0f;
                const float sw = (float) s.len * barWidth - 2.0f;
                if (x0 > w || x0 + sw < (float) headerWidth)
                    continue;
                if (! g.clipRegionIntersects (juce::Rectangle<float> (x0 - 1.0f, 4.0f, sw + 2.0f, 24.0f)
                                                  .getSmallestIntegerContainer()))
                    continue;
                const auto colour = trackColour (s.colour);
                const juce::Rectangle<float> pill (x0, 5.0f, juce::jmax (0.0f, sw), 22.0f);
                g.setGradientFill (juce::ColourGradient::vertical (colour.withAlpha (0.3f), 5.0f,
                                                                   colour.withAlpha (0.1f), 27.0f));
                g.fillRoundedRectangle (pill, 6.0f);
                g.setColour (colour);
                g.drawRoundedRectangle (pill, 6.0f, 1.0f);
                g.fillEllipse (x0 + 4.0f, 10.0f, 6.0f, 6.0f);
                g.setFont (juce::Font (10.5f, juce::Font::bold));
                zfit::drawText (g, sectionLabel (s), box (x0 + 18.0f, 5.0, juce::jmax (0.0f, sw - 18.0f), 22.0),
                                juce::Justification::centredLeft, true);
            }

            const int every = arrange::majorBarEvery (barWidth);
            const auto clip = g.getClipBounds();
            const auto rulerFont = monoFont (10.0f, false);
            // Starts at the bar partly hidden on the left and goes one past the right edge. Bars
            // are counted from 0 here and shown from 1.
            for (int i = (int) std::floor (f); i <= (int) std::floor (l) + 1; ++i)
            {
                const float x = xOfBar (i);
                // A label begins 4 pixels after its line and is 40 wide, so a bar whose line lies
                // left of the clip region still matters for 44 pixels.
                if (x + 44.0f < (float) clip.getX() || x - 1.0f > (float) clip.getRight())
                    continue;
                if (i % every == 0)
                {
                    g.setColour (lineColour());
                    g.fillRect (x, 34.0f, 1.0f, 20.0f);
                    g.setColour (pal.dim);
                    g.setFont (rulerFont);
                    zfit::drawText (g, juce::String (i + 1), box (x + 4.0f, 36.0, 40.0, 16.0),
                                    juce::Justification::centredLeft, false);
                }
                else
                {
                    g.setColour (faintLine (0.45f));
                    g.fillRect (x, 44.0f, 1.0f, 10.0f);
                }
            }
            g.restoreState();

            // Header corner.
            g.setColour (pal.panel2.withAlpha (panelAlpha()));
            g.fillRect (0.0f, 0.0f, (float) headerWidth, (float) rulerHeight);
        }
        if (g.clipRegionIntersects ({0, 0, headerWidth, rulerHeight}))
        {
            g.setColour (pal.dim);
            g.setFont (juce::Font (10.0f, juce::Font::bold));
            zfit::drawText (g, TR ("SPOREN  ") + juce::String ((int) engine.tracks.size()),
                            juce::Rectangle<int> (12, 8, 120, 14), juce::Justification::centredLeft, true);
            g.setFont (juce::Font (9.5f));
            zfit::drawFitting (g, TR ("dubbelklik = clip  |  shift-sleep liniaal = loop"),
                               juce::Rectangle<int> (12, 26, 212, 22).toFloat(), juce::Justification::centredLeft,
                               2);
        }
        g.setColour (lineColour());
        g.fillRect ((float) headerWidth - 1.0f, 0.0f, 1.0f, h);

        // Play position. Drawn anywhere but where the last refresh found it, the next refresh
        // paints its columns again too.
        const double position = engine.position.load();
        const bool playing = engine.playing.load();
        // All that is drawn for the play line has to stay within playArea(), since a refresh asks
        // for just those columns: up to 60 pixels of glow or 7 of the arrow head on the left, and
        // 7 on the right.
        const float px = playX (position);
        if (px >= (float) headerWidth && px <= w && g.clipRegionIntersects (playArea (position, playing)))
        {
            if ((position != seen.position || playing != seen.playing) &&
                (strays.empty() || strays.back() != std::pair<double, bool> (position, playing)))
            {
                // Paints with no refresh between them keep the last 64.
                if (strays.size() >= 64)
                    strays.erase (strays.begin());
                strays.push_back ({position, playing});
            }
            if (look().glow && playing)
            {
                g.setGradientFill (juce::ColourGradient::horizontal (accent.withAlpha (0.0f), px - 60.0f,
                                                                     accent.withAlpha (0.1f), px));
                g.fillRect (px - 60.0f, (float) rulerHeight, 60.0f, h - (float) rulerHeight);
                g.setColour (accent.withAlpha (0.3f));
                g.fillRect (px - 2.0f, 0.0f, 5.0f, h);
            }
            g.setColour (accent);
            g.fillRect (px - 1.0f, 0.0f, 2.0f, h);
            juce::Path head;
            head.addTriangle (px - 7.0f, 43.0f, px + 7.0f, 43.0f, px, (float) rulerHeight);
            g.fillPath (head);
        }
    }

    // What places the rows and the timeline, compared exactly: size, zoom, first bar, vertical
    // scroll, and the tracks' order and heights. Equal states mean that what refresh() composed
    // still fits the view. firstBar() is rounded to pixels, so a scroll of less than that does not
    // count as a move.
    std::pair<std::array<double, 5>, uint64_t> ArrangeView::viewState() const
    {
        PictureKey tracks;
        tracks (engine.tracks.size());
        for (int i = 0; i < (int) engine.tracks.size(); ++i)
        {
            tracks (engine.tracks[(size_t) i]->uid);
            tracks (rowHeightOf (i));
        }
        return {{(double) getWidth(), (double) getHeight(), (double) barWidth, firstBar(), vScroll.getCurrentRangeStart()},
                tracks.h};
    }

    // The position is in beats, four to a bar: position 10 is bar 2.5.
    float ArrangeView::playX (double position) const
    {
        return (float) ((double) barWidth * (position / 4.0 - firstBar()) + headerWidth);
    }

    // The columns the play line and its glow cover at a position; empty where it is not drawn.
    juce::Rectangle<int> ArrangeView::playArea (double position, bool playing) const
    {
        const float px = playX (position);
        // Written as a negated test, so a px that is not a number also gives the empty area.
        if (! (px >= (float) headerWidth && px <= (float) getWidth()))
            return {};
        const float left = px - (look().glow && playing ? 60.0f : 7.0f) - 1.0f;
        // Rounded outwards to whole columns. With the glow on and px at 300.5, the left edge is
        // floor (239.5) = 239 and the right ceil (308.5) = 309, which makes 70 columns.
        const auto x0 = (int) std::floor (left);
        const auto x1 = (int) std::ceil (px + 8.0f);
        return juce::Rectangle<int> (x0, 0, x1 - x0, getHeight()).getIntersection (getLocalBounds());
    }

    // Drawn after the children, so the selection band also lies over the scroll bars. It is there
    // in drag mode 9 alone; the rectangle is made from two corners that may come in either order.
    void ArrangeView::paintOverChildren (juce::Graphics& g)
    {
        if (dragMode != 9)
            return;
        const auto band = juce::Rectangle<float> (bandStart, bandEnd);
        g.setColour (look().pal.lime.withAlpha (0.12f));
        g.fillRect (band);
        g.setColour (look().pal.lime.withAlpha (0.8f));
        g.drawRect (band, 1.0f);
    }

    // Paints one row straight into g, with neither tiles nor the composite. The clip region keeps
    // the timeline out of the headers and is undone before the header is painted.
    void ArrangeView::paintTrack (juce::Graphics& g, int i, double f, double)
    {
        const int r = rowTop (i);
        if (r > getHeight() || r + rowHeightOf (i) <= rulerHeight - 1)
            return;
        g.saveState();
        g.reduceClipRegion (headerWidth, r, getWidth() - headerWidth, rowHeightOf (i));
        paintTimeline (g, i, f, (float) headerWidth, (float) getWidth(), (float) r, true);
        g.restoreState();
        paintHeader (g, i, (float) r);
    }

    // The row's timeline from left to right, startBar at left, the row's top at top; clipped to
    // that band by the caller. The lane's title, fixed to the view, only with titles.
    void ArrangeView::paintTimeline (juce::Graphics& g, int i, double startBar, float left, float right, float top,
                                     bool titles)
    {
        // Serves both a row in the view and a single tile: a tile passes left 0, its own first bar
        // and titles off. Whatever is read here has to be in rowKey() or, for the clips, in
        // tileKey(); otherwise a tile keeps its old look after a change.
        auto& track = *engine.tracks[(size_t) i];
        const auto& pal = look().pal;
        const auto accent = pal.lime;
        const int rh = rowHeightOf (i);
        const float rf = top;
        const auto colour = trackColour (track.colour);
        const bool isSelectedTrack = i == engine.liveTrack.load();
        const auto xAt = [&] (double bar) { return (float) ((double) barWidth * (bar - startBar) + left); };
        const double endBar = startBar + (double) (right - left) / (double) barWidth;

        if (i % 2 == 0)
        {
            g.setColour (pal.bg.withAlpha (seeThrough() ? 0.08f : panelAlpha() * 0.55f));
            g.fillRect (left, rf, right - left, (float) rh);
        }
        // Lines stand at every fourth bar, stronger at every sixteenth. The range goes one bar
        // past the right edge, so that a line on the edge is not lost to rounding.
        for (int b = (int) std::floor (startBar); b <= (int) std::floor (endBar) + 1; ++b)
        {
            if (b % 4 != 0)
                continue;
            g.setColour (b % 16 == 0 ? faintLine (0.45f)
                                     : (seeThrough() ? juce::Colours::white.withAlpha (0.16f)
                                                     : pal.line.withAlpha (0.15f)));
            g.fillRect (xAt (b), rf, 1.0f, (float) rh);
        }
        g.setColour (faintLine (0.45f));
        g.fillRect (left, rf + (float) rh - 1.0f, right - left, 1.0f);

        // Clips.
        const double play = engine.position.load() / 4.0;
        const bool playing = engine.playing.load();
        for (int c = 0; c < (int) track.clips.size(); ++c)
        {
            const auto& clip = track.clips[(size_t) c];
            const float x = xAt (clip.start) + 1.0f;
            const float cw = (float) clip.len * barWidth - 2.0f;
            // clipReach allows for what a clip paints outside its body, such as the glow, which
            // can reach into the next tile. tileKey() makes the same test with the same numbers;
            // if they differ, a tile can show a clip that its key knows nothing of.
            if (x > right + clipReach || x + cw < left - clipReach)
                continue;
            const juce::Rectangle<float> body (x, rf + 5.0f, cw, 64.0f);
            const bool clipPlaying = playing && clip.start <= play && play < (double) clip.start + clip.len;
            // The single clip counts just while there is no multiple selection, so the two kinds
            // of selection are not shown together.
            const bool selected =
                (isSelectedTrack && c == selectedClip && selection.empty()) || selection.count ({i, c}) > 0;

            // Before the body, so that the glow lies behind the clip.
            if (clipPlaying)
                glowRect (g, body, colour, 8.0f, 7.0f);
            const float a0 = clipPlaying ? 0.36f : 0.22f;
            const float a1 = clipPlaying ? 0.16f : 0.08f;
            g.setGradientFill (juce::ColourGradient::vertical (colour.withAlpha (a0), rf + 5.0f,
                                                               colour.withAlpha (a1), rf + 69.0f));
            g.fillRoundedRectangle (body, 7.0f);

            juce::Path strip;
            // The flags round the two upper corners alone; the lower edge of the strip meets the
            // clip's body in a straight line.
            strip.addRoundedRectangle (x, rf + 5.0f, cw, 17.0f, 7.0f, 7.0f, true, true, false, false);
            g.setGradientFill (juce::ColourGradient::vertical (colour.brighter (0.3f), rf + 5.0f,
                                                               colour.darker (0.25f), rf + 22.0f));
            g.fillPath (strip);

            juce::String title;
            if (track.kind == Track::videoKind)
                title = juce::File::createFileWithoutCheckingPath (clip.file).getFileNameWithoutExtension();
            else if (track.kind == Track::audioKind)
                title = juce::File::createFileWithoutCheckingPath (clip.file).getFileNameWithoutExtension() +
                        (clip.fit    ? "  FIT"
                         : clip.loop ? "  LOOP"
                                     : "");
            else if (clip.noteClip)
                title = TR ("NOTEN  ") + juce::String ((int) clip.notes.size());
            else
                title = "PAT " + juce::String (clip.slot + 1);
            g.setColour (litText);
            g.setFont (juce::Font (10.0f, juce::Font::bold));
            clipText (g, title, box (x + 6.0f, rf + 5.0f, juce::jmax (0.0f, cw - 12.0f), 17.0),
                      juce::Justification::centredLeft);

            // The content starts 3 pixels under the title strip, which ends at rf + 22, and stays
            // 3 pixels inside the clip on either side.
            paintClipContent (g, track, clip, box (x + 3.0f, rf + 25.0f, juce::jmax (0.0f, cw - 6.0f), 41.0),
                              colour);

            if (clip.fadeIn > 0.0 || clip.fadeOut > 0.0)
            {
                // Pixels in a beat, as fades are measured in beats: at 40 pixels a bar a fade of 2
                // beats curves over 20 pixels.
                const float q = barWidth / 4.0f;
                g.setColour (pal.text.withAlpha (0.7f));
                if (clip.fadeIn > 0.0)
                {
                    juce::Path p;
                    p.startNewSubPath (x, rf + 69.0f);
                    p.quadraticTo (x, rf + 22.0f, x + (float) clip.fadeIn * q, rf + 22.0f);
                    g.strokePath (p, juce::PathStrokeType (1.3f));
                }
                if (clip.fadeOut > 0.0)
                {
                    juce::Path p;
                    p.startNewSubPath (x + cw - (float) clip.fadeOut * q, rf + 22.0f);
                    p.quadraticTo (x + cw, rf + 22.0f, x + cw, rf + 69.0f);
                    g.strokePath (p, juce::PathStrokeType (1.3f));
                }
            }

            if (clip.srcBpm > 0.0)
            {
                g.setColour (pal.text.withAlpha (0.8f));
                g.setFont (juce::Font (8.5f, juce::Font::bold));
                clipText (g, numText (clip.srcBpm, 2) + " BPM",
                          box (x + 5.0f, rf + 24.0f, juce::jmax (0.0f, cw - 10.0f), 43.0),
                          juce::Justification::bottomRight);
            }

            if (selected)
            {
                g.setColour (pal.text);
                g.drawRoundedRectangle (body, 7.0f, 2.0f);
            }
            else
            {
                g.setColour (colour.withAlpha (clipPlaying ? 1.0f : 0.6f));
                g.drawRoundedRectangle (body, 7.0f, 1.0f);
            }
        }

        // Automation lane.
        if (track.showLane && track.instrument != nullptr)
        {
            // The lane hangs under the clips' part of the row, so all its heights are counted from
            // here.
            const float t = rf + (float) rowHeight;
            g.setColour (juce::Colours::black.withAlpha (seeThrough() ? 0.2f : 0.45f));
            g.fillRect (left, t, right - left, 62.0f);
            g.setColour (lineColour());
            g.fillRect (left, t, right - left, 1.0f);
            const auto& lanes = track.instrument->song.lanes;
            if (! lanes.empty())
            {
                const auto& lane = lanes[(size_t) laneFor (track)];
                // Leaves 5 pixels above value 1 and below value 0, in a lane drawn 62 high.
                // autoVal() turns this round for the mouse.
                const auto yOf = [t] (float v) { return t + 57.0f - 52.0f * v; };
                if (! lane.points.empty())
                {
                    juce::Path curve;
                    // The first value holds from the left edge to the first point and the last one
                    // from the last point on. The curve is drawn whole in every tile and cut by
                    // the tile's edge, which is why the points belong to the row's key.
                    curve.startNewSubPath (left, yOf (lane.points.front().value));
                    for (const auto& p : lane.points)
                        curve.lineTo (xAt (p.beat / 4.0), yOf (p.value));
                    curve.lineTo (right, yOf (lane.points.back().value));
                    // A copy, taken before the shape is closed along the bottom: the fill needs
                    // the closed shape, while the stroke follows the curve alone.
                    auto area = curve;
                    area.lineTo (right, t + 62.0f);
                    area.lineTo (left, t + 62.0f);
                    area.closeSubPath();
                    g.setColour (accent.withAlpha (0.1f));
                    g.fillPath (area);
                    g.setColour (accent);
                    g.strokePath (curve, juce::PathStrokeType (2.0f));
                }
            }
        }

        // Drop marker.
        if (dropBar >= 0 && dropTrack == i)
        {
            // The marker is 4 bars wide and covers the clips' part of the row, not its lane.
            const auto marker = box (xAt (dropBar), rf, 4.0f * barWidth, (double) rowHeight);
            g.setColour (accent.withAlpha (0.25f));
            g.fillRect (marker);
            g.setColour (accent);
            g.drawRect (marker, 2.0f);
        }

        // Tiles go without, since a title painted into one would move along with the scroll.
        if (titles)
            paintLaneTitle (g, i, top, right);
    }

    // The lane's title, at its place in the view whatever the scroll: over the lane, under the
    // meters.
    void ArrangeView::paintLaneTitle (juce::Graphics& g, int i, float top, float right)
    {
        // Without any lane a hint on how to record one takes the title's place. The text depends
        // on the view's width and the row's place, so titleKey(), not the tile's key, tells
        // whether it has changed.
        auto& track = *engine.tracks[(size_t) i];
        if (! track.showLane || track.instrument == nullptr)
            return;
        const float t = top + (float) rowHeight;
        const auto& lanes = track.instrument->song.lanes;
        if (lanes.empty())
        {
            g.setColour (look().pal.dim);
            g.setFont (juce::Font (11.0f));
            zfit::drawText (g,
                            TR ("Geen automation: open ZavoVST (dubbelklik naam), zet in SONG op REC en "
                                "draai aan een knop tijdens het spelen"),
                            box (242.0, t, juce::jmax (0.0f, right - 252.0f), 62.0), juce::Justification::centredLeft,
                            true);
            return;
        }
        g.setColour (look().pal.lime);
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        zfit::drawText (g, TR ("AUTOMATION  ") + laneTitle (lanes[(size_t) laneFor (track)]),
                        box (240.0, t + 4.0f, juce::jmax (0.0f, right - 248.0f), 54.0), juce::Justification::topLeft,
                        true);
    }

    // The row's header (x 0 .. headerWidth) with its top at top, and the row's bottom line under it.
    void ArrangeView::paintHeader (juce::Graphics& g, int i, float top)
    {
        // Everything read here has to be in headerKey(), apart from the meters, which the composed
        // picture leaves out.
        auto& track = *engine.tracks[(size_t) i];
        const auto& pal = look().pal;
        const auto accent = pal.lime;
        const int rh = rowHeightOf (i);
        const float rf = top;
        const auto colour = trackColour (track.colour);
        const bool isSelectedTrack = i == engine.liveTrack.load();

        g.setColour (faintLine (0.45f));
        g.fillRect (0.0f, rf + (float) rh - 1.0f, (float) headerWidth, 1.0f);

        // Header.
        g.setColour ((isSelectedTrack ? pal.panel : pal.panel2).withAlpha (panelAlpha()));
        g.fillRect (0.0f, rf, (float) headerWidth - 1.0f, (float) rh - 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.04f));
        g.fillRect (0.0f, rf, (float) headerWidth, 1.0f);
        if (look().glow)
        {
            g.setColour (colour.withAlpha (0.35f));
            g.fillRoundedRectangle (0.0f, rf + 3.0f, 9.0f, (float) rh - 8.0f, 3.0f);
        }
        g.setGradientFill (
            juce::ColourGradient::vertical (colour, rf, colour.darker (0.45f), rf + (float) rh));
        g.fillRoundedRectangle (0.0f, rf + 4.0f, 5.0f, (float) rh - 10.0f, 2.5f);

        g.setColour (seeThrough()
                         ? juce::Colours::black.withAlpha (0.35f)
                         : juce::Colours::black.withAlpha (juce::jmin (0.9f, panelAlpha() * 0.6f + 0.25f)));
        g.fillRoundedRectangle (14.0f, rf + 8.0f, 22.0f, 14.0f, 3.0f);
        g.setColour (colour);
        g.setFont (monoFont (9.5f, true));
        zfit::drawText (g, arrange::trackBadge (i), box (14.0, rf + 8.0f, 22.0, 14.0),
                        juce::Justification::centred, false);

        g.setColour (pal.text);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        zfit::drawText (g, track.name, box (42.0, rf + 6.0f, 120.0, 18.0), juce::Justification::centredLeft,
                        true);
        g.setColour (pal.dim);
        g.setFont (juce::Font (10.5f));
        zfit::drawText (g, arrange::kindLabel (track.kind, track.plugin != nullptr),
                        box (152.0, rf + 6.0f, 70.0, 18.0), juce::Justification::centredRight, true);

        const bool withInstrument = hasInstrument (track);
        const char* letters[] = {"M", "S", "A"};
        // The pads are mute, solo and the lane. They stand 28 pixels apart and are 25 wide; the
        // third is skipped on a track without an instrument of its own.
        for (int k = 0; k < 3; ++k)
        {
            if (k == 2 && ! withInstrument)
                continue;
            const bool lit = k == 0 ? track.mute.load() : k == 1 ? track.solo.load() : track.showLane;
            const auto r0 = box (14.0 + 28.0 * k, rf + 30.0f, 25.0, 21.0);
            drawPad (g, r0, lit, k == 2 ? accent : pal.yellow, false, 4.0f);
            g.setColour (lit ? litText : pal.text.withAlpha (0.85f));
            g.setFont (juce::Font (9.5f, juce::Font::bold));
            zfit::drawText (g, letters[k], r0, juce::Justification::centred, false);
        }

        // Knobs take 0 to 1. The volume runs to 1.2, so 1.0 stands at 0.83 of the turn; the pan
        // runs from -1 to 1, so the centre stands at 0.5.
        drawKnob (g, box (104.0, rf + 27.0f, 26.0, 26.0), track.vol.load() / 1.2f, colour, false);
        drawKnob (g, box (140.0, rf + 27.0f, 26.0, 26.0), (track.pan.load() + 1.0f) / 2.0f, colour, true);
        g.setColour (pal.dim);
        g.setFont (juce::Font (7.5f, juce::Font::bold));
        zfit::drawText (g, TR ("VOL"), box (104.0, rf + 53.0f, 26.0, 9.0), juce::Justification::centred,
                        false);
        zfit::drawText (g, TR ("PAN"), box (140.0, rf + 53.0f, 26.0, 9.0), juce::Justification::centred,
                        false);

        // Off while compose() paints the kept header: levels change all the time and would outdate
        // that picture at once. paintMeterPictures() puts the meters over it instead.
        if (paintMeters)
            paintMetersOf (g, i);

        if (withInstrument)
        {
            g.setColour (pal.dim);
            g.setFont (juce::Font (8.5f, juce::Font::bold));
            zfit::drawText (g, TR ("PAT"), box (198.0, rf + 30.0f, 26.0, 10.0), juce::Justification::centred,
                            false);
            g.setColour (colour);
            g.setFont (monoFont (14.0f, true));
            zfit::drawText (g, juce::String (currentSlot (track) + 1), box (198.0, rf + 40.0f, 26.0, 18.0),
                            juce::Justification::centred, false);
        }
    }

    // Draws at the same places and with the same factor of 1.2 as paintMeterPictures() and
    // meterLevels(). A level of 0.5 shows as 0.6, and from about 0.83 on the meter is full.
    void ArrangeView::paintMetersOf (juce::Graphics& g, int i)
    {
        const auto& track = *engine.tracks[(size_t) i];
        const float rf = (float) rowTop (i);
        drawSegments (g, box (176.0, rf + 30.0f, 6.0, 32.0), juce::jmin (1.0f, track.meterL.load() * 1.2f),
                      10, true);
        drawSegments (g, box (186.0, rf + 30.0f, 6.0, 32.0), juce::jmin (1.0f, track.meterR.load() * 1.2f),
                      10, true);
    }


    // Division rounded down, also below zero, for a positive b. With b = 256, -1 gives -(256 /
    // 256) = -1 and -257 gives -(512 / 256) = -2, where plain division gives 0 and -1. So a -
    // floorDiv (a, b) * b lies in 0 to b - 1, the form used to wrap columns round.
    int64_t ArrangeView::floorDiv (int64_t a, int64_t b)
    {
        return a >= 0 ? a / b : -((-a + b - 1) / b);
    }

    uint64_t ArrangeView::headerKey (int i)
    {
        // Everything paintHeader reads, apart from the meters.
        PictureKey mix;
        auto& track = *engine.tracks[(size_t) i];
        mix (rowTop (i)); // a picture painted at another height differs in its last bits
        mix (rowHeightOf (i));
        mix (i);
        mix.lookAndLanguage();
        // Whether this row is live, not which row is: choosing another track outdates two headers
        // instead of all of them.
        mix (i == engine.liveTrack.load());
        mix (track.uid);
        mix.text (track.name);
        mix (track.kind);
        mix (track.colour);
        mix (track.mute.load());
        mix (track.solo.load());
        mix (track.showLane);
        mix (track.vol.load());
        mix (track.pan.load());
        mix (track.plugin != nullptr);
        mix (track.instrument != nullptr);
        mix (currentSlot (track));
        return mix.h;
    }

    uint64_t ArrangeView::rowKey (int i)
    {
        // What paintTimeline reads of the row in every tile: the row, the look, the selection
        // and drop marker, the pattern previews of the clips and the lane, which crosses every
        // tile.
        PictureKey mix;
        auto& track = *engine.tracks[(size_t) i];
        mix (rowTop (i));
        mix (rowHeightOf (i));
        mix (barWidth);
        // The row's number counts just through the shading of every other row.
        mix (i % 2);
        mix.lookAndLanguage();

        const bool isSelectedTrack = i == engine.liveTrack.load();
        // -2 stands for a row this does not concern. It differs from any clip index and from -1,
        // the value for no clip.
        mix (isSelectedTrack && selection.empty() ? selectedClip : -2);
        for (const auto& [t, c] : selection)
            if (t == i)
                mix (c);
        mix (dropTrack == i ? dropBar : -2);
        mix (engine.playing.load());
        // The tempo sets how many seconds a clip lasts, and with it the waveform and the film
        // frames drawn in it.
        mix (engine.bpm.load());

        mix (track.kind);
        mix (track.colour);
        mix (track.instrument != nullptr);
        mix (track.showLane);

        if (track.kind != Track::audioKind && track.kind != Track::videoKind)
        {
            // Slots used by several clips are read once, and in a fixed order, so the same clips
            // give the same key.
            std::set<int> slots;
            for (const auto& clip : track.clips)
                if (! clip.noteClip)
                    slots.insert (clip.slot);
            // What previewFor reads for each slot (the stored slot, or the live pattern or the
            // step parameters of the slot the instrument plays), rather than the preview itself.
            if (track.instrument != nullptr)
                for (const int slot : slots)
                {
                    auto& held = track.instrument->slots;
                    // Limited to the slots that exist, since a clip's number is used as an index
                    // here.
                    const auto stored = (size_t) juce::jlimit (0, zavo::PatternSlots::numSlots - 1, slot);
                    mix (slot);
                    if (track.kind == Track::drumsKind)
                    {
                        // The drum slot being played is read from the live pattern, so that edits
                        // show at once; the others come from their stored patterns.
                        mix ((slot == held.drumSlot ? held.getLivePattern() : held.drumSlots[stored]).rows);
                    }
                    else if (slot == held.seqSlot)
                    {
                        // Marks the live case, so that its parameter values are told apart from a
                        // stored pattern's text.
                        mix (-1);
                        for (const auto& id : liveSlotParameters())
                        {
                            const auto* value = track.instrument->apvts.getRawParameterValue (id);
                            mix (value != nullptr ? value->load() : -1.0f);
                        }
                    }
                    else
                    {
                        mix.text (held.seqSlots[stored]);
                    }
                }
        }

        if (track.showLane && track.instrument != nullptr)
        {
            const auto& lanes = track.instrument->song.lanes;
            mix (lanes.size());
            if (! lanes.empty())
            {
                const int shown = laneFor (track);
                const auto& lane = lanes[(size_t) shown];
                mix (shown);
                mix (lane.points.size());
                for (const auto& p : lane.points)
                {
                    // All points of the shown lane, also those outside the view, because the curve
                    // runs through every tile.
                    mix (p.beat);
                    mix (p.value);
                }
            }
        }
        return mix.h;
    }

    uint64_t ArrangeView::tileKey (int i, int64_t tile, double startBar, uint64_t row)
    {
        // The row's key, and the clips that reach into the tile, each with whether it plays.
        PictureKey mix;
        auto& track = *engine.tracks[(size_t) i];
        // Measured from the tile's left edge, as paintTimeline() does with left 0. startBar must
        // be the tile's own first bar, not the view's.
        const auto xAt = [&] (double bar) { return (float) ((double) barWidth * (bar - startBar)); };
        mix (row);
        mix (tile);
        const double play = engine.position.load() / 4.0;
        const bool playing = engine.playing.load();
        for (int c = 0; c < (int) track.clips.size(); ++c)
        {
            const auto& clip = track.clips[(size_t) c];
            const float x = xAt (clip.start) + 1.0f;
            const float cw = (float) clip.len * barWidth - 2.0f;
            // The same test as in paintTimeline(). Clips outside the tile are left out of its key,
            // so an edit elsewhere in the row does not repaint it.
            if (x > (float) tileWidth + clipReach || x + cw < -clipReach)
                continue;
            mix (c);
            // Whether the clip plays, rather than the position: a tile is painted again when the
            // play line enters or leaves one of its clips, not at each step in between.
            mix (playing && clip.start <= play && play < (double) clip.start + clip.len);
            mix (clip.start);
            mix (clip.len);
            mix (clip.slot);
            mix.text (clip.file);
            mix (clip.gain);
            mix (clip.loop);
            mix (clip.fit);
            mix (clip.fadeIn);
            mix (clip.fadeOut);
            mix (clip.srcBpm);
            mix (clip.offset);
            mix (clip.noteClip);
            mix (clip.notes.size());
            for (const auto& note : clip.notes)
            {
                mix (note.start);
                mix (note.len);
                mix (note.pitch);
                mix (note.vel);
            }
            if (track.kind == Track::audioKind)
            {
                // The sample's address is null until it is loaded, so a load changes the key and
                // the waveform replaces the message. The call also puts a missing file on the list
                // for retryMissing().
                mix ((uintptr_t) cachedSample (clip.file).get());
            }
            else if (track.kind == Track::videoKind)
            {
                const auto entry =
                    thumbs != nullptr && clip.file.isNotEmpty() ? thumbs->get (clip.file) : nullptr;
                // The entry can stay the same object while its frames come in, so ready and failed
                // are mixed in beside its address.
                mix ((uintptr_t) entry.get());
                mix (entry != nullptr && entry->ready.load());
                mix (entry != nullptr && entry->failed.load());
            }
        }
        return mix.h;
    }

    // Brings the composite up to date in a fixed order: find the rows and tiles in view, then
    // start afresh, stretch or shift the old picture, then draw changed headers and tiles, then
    // some of those a zoom left waiting. If no tile had to be painted, it prepares tiles just
    // outside the view and the overviews. fromRefresh tells the timed refresh from a paint, which
    // leaves waiting tiles alone unless it is itself a zoom step.
    void ArrangeView::compose (bool fromRefresh)
    {
        const int width = getWidth();
        const int height = getHeight();
        const int timelineWidth = width - headerWidth;
        rows.clear();
        if (width <= 0 || height <= rulerHeight)
            return;
        const double f = firstBar();
        // The view's left edge in pixels from bar 0, a whole number thanks to firstBar(). With
        // offset 100, a timeline 900 wide and tiles of 256, the tiles in view are 0 to 3, as 999 /
        // 256 rounds down to 3. Without any timeline the last tile is -1, so the loops below do
        // nothing.
        const auto offset = (int64_t) std::llround (f * (double) barWidth);
        const int64_t firstTile = timelineWidth > 0 ? floorDiv (offset, tileWidth) : 0;
        const int64_t lastTile = timelineWidth > 0 ? floorDiv (offset + timelineWidth - 1, tileWidth) : -1;

        // The rows in view, and what places them.
        PictureKey layout;
        // Zoom and sideways scroll are not part of the layout: for them the old picture is
        // stretched or shifted instead of thrown away. A vertical scroll changes the rows' tops
        // and so starts a new composite.
        layout (width);
        layout (height);
        for (int i = 0; i < (int) engine.tracks.size(); ++i)
        {
            const int r = rowTop (i);
            const int rh = rowHeightOf (i);
            if (r > height || r + rh <= rulerHeight - 1)
                continue;
            rows.push_back ({i, r, rh, engine.tracks[(size_t) i]->uid});
            layout (engine.tracks[(size_t) i]->uid);
            layout (r);
            layout (rh);
        }
        // Pictures are kept by track uid, and those of rows that have left the view are dropped.
        for (auto it = rowPictures.begin(); it != rowPictures.end();)
            it = std::any_of (rows.begin(), rows.end(), [&] (const Row& row) { return row.uid == it->first; })
                     ? std::next (it)
                     : rowPictures.erase (it);

        auto& c = composite;
        bool zoomed = false;
        const juce::Rectangle<int> below (0, rulerHeight, width, height - rulerHeight);
        const juce::Rectangle<int> timeline (headerWidth, rulerHeight, timelineWidth, height - rulerHeight);
        if (! c.image.isValid() || c.image.getWidth() != width || c.image.getHeight() != height ||
            c.layout != layout.h)
        {
            noteComposed (below);
            c.image = juce::Image (juce::Image::ARGB, width, height, true);
            c.layout = layout.h;
            c.barWidth = barWidth;
            c.offset = offset;
            c.approximate = false;
            // The new composite is empty, so all headers and tiles have to be drawn in again. The
            // tiles themselves stay, and one whose key still fits is copied without being painted.
            for (auto& [uid, pictures] : rowPictures)
            {
                pictures.headerShown = false;
                pictures.shown.clear();
            }
        }
        else if (c.barWidth != barWidth)
        {
            // With an underlay the stretched rows go into the frame as they are made, so that the
            // paint need not read them again.
            std::optional<Underlay> under;
            // The frame can take the stretched rows directly just when it already fits this
            // underlay and this view. In any other case it is brought up to date as a whole later,
            // and under is cleared.
            if (underlay != nullptr)
                if (under = underlay(); ! underlayCovers (*under) || ! opaqueFrame.image.isValid() ||
                                        opaqueFrame.image.getBounds() != getLocalBounds() ||
                                        opaqueFrame.key != frameKey (*under, ! rows.empty()))
                    under.reset();
            const auto fresh = stretchComposite (offset, under.has_value() ? &*under : nullptr);
            // This marks the whole timeline stale in the frame, and the next line takes out what
            // the stretch has already written there. The other way round, that work would be
            // marked stale again.
            noteComposed (timeline);
            opaqueFrame.stale.subtract (fresh);
            zoomed = true;
            ++stretches;
        }
        else if (c.offset != offset)
        {
            shiftComposite (offset);
            noteComposed (timeline);
        }
        // While the zoom goes on (a step since the last refresh) a refresh leaves the tiles to
        // the paints of the steps.
        const bool zooming = zoomed || (fromRefresh && stretches != stretchesRefreshed);
        // The next refresh compares with this count: if no zoom step came in between, the zoom has
        // come to rest and the waiting tiles may be painted.
        if (fromRefresh)
            stretchesRefreshed = stretches;

        std::optional<juce::Graphics> cg;
        const auto drawIn = [&] (const juce::Image& picture, juce::Rectangle<int> area, int x, int y)
        {
            // Rows can be scrolled partly under the ruler; nothing of them is drawn there.
            area = area.getIntersection (below);
            if (area.isEmpty())
                return;
            if (! cg.has_value())
                cg.emplace (c.image);
            noteComposed (area);
            // A stretch of the view can lie in two pieces in the composite. Each is cleared first,
            // because the pictures are partly transparent and would otherwise blend with the old
            // content.
            for (const auto& [kept, dx] : keptAreas (area))
            {
                c.image.clear (kept);
                cg->saveState();
                cg->reduceClipRegion (kept);
                cg->drawImageAt (picture, x + dx, y);
                cg->restoreState();
            }
        };

        // Tiles left stretched after a zoom: painted again a few a frame, those over columns
        // with nothing yet first.
        struct Waiting
        {
            size_t row;
            int64_t tile;
            bool blank;
        };
        std::vector<Waiting> waiting;
        // Kept for the whole call: the waiting tiles and those prepared ahead need the same row
        // keys as the tiles in view.
        std::vector<uint64_t> rowKeys (rows.size());

        const auto tileArea = [&] (const Row& row, int64_t k)
        {
            // With tiles 256 wide and offset 100, tile 1 starts 156 pixels into the timeline and
            // tile 0 starts 100 pixels before it; the intersection cuts off what lies outside.
            const int x = headerWidth + (int) (k * tileWidth - offset);
            return juce::Rectangle<int> (x, row.top, tileWidth, row.height)
                .getIntersection ({headerWidth, row.top, timelineWidth, row.height});
        };
        int painted = 0;
        const auto paintTile = [&] (const Row& row, int64_t k, uint64_t key,
                                    bool inOverview = false) -> Picture&
        {
            // Gives the kept tile, painted again first if its key or height no longer fits. For an
            // overview barWidth must already be set to the smallest scale, because the tile's
            // first bar and all drawing depend on it.
            auto& pictures = rowPictures[row.uid];
            auto& tile = inOverview ? pictures.overview[k] : pictures.tiles[k];
            if (! tile.image.isValid() || tile.key != key || tile.image.getHeight() != row.height)
            {
                if (tile.image.isValid() && tile.image.getHeight() == row.height)
                    tile.image.clear (tile.image.getBounds());
                else
                    tile.image = juce::Image (juce::Image::ARGB, tileWidth, row.height, true);
                juce::Graphics tileG (tile.image);
                // Moves the row's top to the picture's first line, while the drawing keeps the
                // row's height in the view.
                tileG.setOrigin (0, -row.top);
                const double startBar = (double) (k * tileWidth) / (double) barWidth;
                paintTimeline (tileG, row.index, startBar, 0.0f, (float) tileWidth, (float) row.top, false);
                tile.key = key;
                // Counted so that the work ahead at the end runs just in a call that had no tile
                // to paint.
                ++painted;
            }
            return tile;
        };
        const auto showTile = [&] (size_t n, int64_t k, uint64_t key, std::optional<juce::Rectangle<int>> part = {})
        {
            const auto& row = rows[n];
            auto& pictures = rowPictures[row.uid];
            // Painting and placing are separate: the tile is made whole, while part can limit what
            // is copied to the columns a scroll has exposed.
            const auto& tile = paintTile (row, k, key);
            const auto area = part.value_or (tileArea (row, k));
            drawIn (tile.image, area, headerWidth + (int) (k * tileWidth - offset), row.top);
            // Noted as the key the composite now shows for this tile; the next compose() compares
            // against it and skips the tile if it is equal.
            pictures.shown[k] = key;
            if (c.approximate && pictures.columns.size() == (size_t) timelineWidth)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    pictures.columns[(size_t) (x - headerWidth)] = stretched;
        };

        // While a zoom's stretched picture is painted again, a tile over columns that all hold
        // something waits its turn (noted with whether any of them shows nothing yet); one over
        // a column a scroll left empty is drawn at once.
        const auto waitsItsTurn = [&] (size_t n, const Row& row, const RowPictures& pictures, int64_t k)
        {
            // Outside a zoom no tile waits. A result of true has also put the tile on the waiting
            // list, so the caller must not draw it as well.
            if (! c.approximate || pictures.columns.size() != (size_t) timelineWidth)
                return false;
            const auto area = tileArea (row, k);
            bool anyEmpty = false, anyBlank = false;
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto column = pictures.columns[(size_t) (x - headerWidth)];
                anyEmpty = anyEmpty || column == empty;
                anyBlank = anyBlank || column == blank;
            }
            if (anyEmpty)
                return false;
            waiting.push_back ({n, k, anyBlank});
            return true;
        };

        for (size_t n = 0; n < rows.size(); ++n)
        {
            const auto& row = rows[n];
            const int i = row.index;
            auto& pictures = rowPictures[row.uid];

            // The header picture is made again when its key or height changes, but drawn into the
            // composite just when headerShown is off, after such a change or for a new composite.
            const auto keyOfHeader = headerKey (i);
            auto& header = pictures.header;
            if (! header.image.isValid() || header.key != keyOfHeader ||
                header.image.getHeight() != row.height)
            {
                header.image = juce::Image (juce::Image::ARGB, headerWidth, row.height, true);
                juce::Graphics headerG (header.image);
                headerG.setOrigin (0, -row.top);
                // Keeps the levels out of the kept picture; switched back on directly afterwards.
                paintMeters = false;
                paintHeader (headerG, i, (float) row.top);
                paintMeters = true;
                header.key = keyOfHeader;
                pictures.headerShown = false;
            }
            if (! pictures.headerShown)
            {
                drawIn (header.image, {0, row.top, headerWidth, row.height}, 0, row.top);
                pictures.headerShown = true;
            }

            rowKeys[n] = rowKey (i);
            for (auto k = firstTile; k <= lastTile; ++k)
            {
                const double startBar = (double) (k * tileWidth) / (double) barWidth;
                // What the composite holds for this tile. No entry means it was not drawn since
                // the composite was last made or stretched.
                const auto held = pictures.shown.find (k);
                // A tile waiting after a zoom is keyed when it is painted.
                if (held == pictures.shown.end() && waitsItsTurn (n, row, pictures, k))
                    continue;
                const auto keyOfTile = tileKey (i, k, startBar, rowKeys[n]);
                if (held != pictures.shown.end() && held->second == keyOfTile)
                {
                    // Held: only what a scroll brought into view is drawn in.
                    if (const auto part = tileArea (row, k).getIntersection (c.exposed); ! part.isEmpty())
                        showTile (n, k, keyOfTile, part);
                    continue;
                }
                if (waitsItsTurn (n, row, pictures, k))
                    continue;
                showTile (n, k, keyOfTile);
            }
            auto& tiles = pictures.tiles;
            // Tiles stay for keptTiles places on either side of the view, so a small scroll back
            // finds them still painted.
            for (auto it = tiles.begin(); it != tiles.end();)
                it = it->first >= firstTile - keptTiles && it->first <= lastTile + keptTiles
                         ? std::next (it)
                         : tiles.erase (it);
        }

        if (c.approximate)
        {
            // Blank tiles first, each frame from the next row on, so that every row fills in.
            const size_t turn = rows.empty() ? 0 : (size_t) (c.turn++ % rows.size());
            // How far the row is from the one whose turn it is. With 4 rows and turn 3, row 3 gets
            // 0, row 0 gets 1 and row 2 gets 3.
            const auto order = [&] (const Waiting& item)
            { return (item.row + rows.size() - turn) % rows.size(); };
            // Stable, so the tiles of one row stay in the order they were added, from left to
            // right.
            std::stable_sort (waiting.begin(), waiting.end(),
                              [&] (const Waiting& a, const Waiting& b)
                              { return a.blank != b.blank ? a.blank : order (a) < order (b); });
            // While the zoom goes on only what shows nothing is worth painting: the next step
            // stretches the rest again. The tiles are painted again by the refreshes once it
            // rests, a few each, not by the paints between them.
            const auto budget = (size_t) (zoomed ? tilesWhileZooming : zooming || ! fromRefresh ? 0 : tilesAfterZoom);
            size_t done = 0;
            // During a zoom step the loop ends at the first tile that is not blank; the sort has
            // put the blank ones in front, so none is missed.
            for (; done < waiting.size() && done < budget && (! zoomed || waiting[done].blank); ++done)
            {
                const auto& item = waiting[done];
                const auto& row = rows[item.row];
                const double startBar = (double) (item.tile * tileWidth) / (double) barWidth;
                showTile (item.row, item.tile, tileKey (row.index, item.tile, startBar, rowKeys[item.row]));
            }
            // Nothing is stretched any more, and the notes about the columns are no longer needed.
            // Otherwise the timer below keeps calling refresh(), and each call paints some more of
            // the tiles.
            if (done == waiting.size())
            {
                c.approximate = false;
                for (auto& [uid, pictures] : rowPictures)
                    pictures.columns.clear();
            }
            else if (! frameTimer.isTimerRunning())
            {
                frameTimer.startTimerHz (60);
            }
        }
        // The drawing context is closed before paint() or a later stretch reads the composite's
        // pixels.
        cg.reset();
        c.exposed = {};

        // A frame that painted no tile paints one or two of those a scroll brings in next, so
        // that a scroll does not paint a whole column of them in one frame.
        if (! c.approximate && painted == 0 && timelineWidth > 0)
            for (size_t n = 0; n < rows.size() && painted < 2; ++n)
                for (const auto k : {lastTile + 1, firstTile - 1})
                {
                    const double startBar = (double) (k * tileWidth) / (double) barWidth;
                    // These go into the kept tiles but not into the composite, which has no room
                    // for them. There is none to the left of bar 0.
                    if (painted < 2 && k >= 0)
                        paintTile (rows[n], k, tileKey (rows[n].index, k, startBar, rowKeys[n]));
                }

        // Then the rows in turn keep their overviews, up to two rows and two tiles a frame: the
        // whole song at the smallest scale, which a zoom out stretches into what it brings into
        // view.
        if (! c.approximate && painted == 0 && ! rows.empty())
        {
            // The keys and the painters read barWidth directly, so it is switched to the smallest
            // scale for this block and put back at the end. overviewPass keeps text out meanwhile.
            // Leaving the block early would leave the view at the wrong scale.
            const float shown = barWidth;
            barWidth = minBarWidth;
            overviewPass = true;
            const auto songTiles =
                (int64_t) std::ceil (hScroll.getMaximumRangeLimit() * minBarWidth / tileWidth);
            // No more tiles than the song fills at the smallest scale, and no more than
            // overviewTiles.
            const auto count = juce::jmin (overviewTiles, songTiles);
            for (size_t checked = 0; checked < juce::jmin<size_t> (2, rows.size()) && painted < 2; ++checked)
            {
                const auto& row = rows[(size_t) (c.turn % rows.size())];
                const auto key = rowKey (row.index);
                for (int64_t k = 0; k < count && painted < 2; ++k)
                    paintTile (row, k, tileKey (row.index, k, (double) (k * tileWidth) / minBarWidth, key), true);
                auto& overview = rowPictures[row.uid].overview;
                // Drops overview tiles past the end of a song that has become shorter.
                overview.erase (overview.lower_bound (count), overview.end());
                // With the allowance not used up, all tiles of this row are up to date and the
                // next row gets its turn; otherwise the same row goes on in the next frame.
                if (painted < 2)
                    ++c.turn;
            }
            barWidth = shown;
            overviewPass = false;
        }

    }

    // Draws what lies over the background: the composite, unless the frame already holds it, and
    // then the lane titles and the meters, which are not kept in it.
    void ArrangeView::paintRows (juce::Graphics& g, bool withComposite)
    {
        const auto& c = composite;
        const int width = getWidth();
        const int timelineWidth = width - headerWidth;
        if (! c.image.isValid() || rows.empty())
            return;
        const juce::Rectangle<int> below (0, rulerHeight, width, getHeight() - rulerHeight);
        g.saveState();
        g.reduceClipRegion (below);
        g.setOpacity (1.0f);
        if (withComposite)
            for (const auto& [kept, dx] : keptAreas (below))
            {
                g.saveState();
                // A piece lies dx further right in the composite than in the view, so the picture
                // is drawn moved back by dx and cut to the place where the piece belongs.
                g.reduceClipRegion (kept.translated (-dx, 0));
                g.drawImageAt (c.image, -dx, 0);
                g.restoreState();
            }
        for (const auto& row : rows)
        {
            const juce::Rectangle<int> lane (headerWidth, row.top + rowHeight, timelineWidth, laneHeight);
            if (row.height > rowHeight && g.clipRegionIntersects (lane))
            {
                g.saveState();
                g.reduceClipRegion (headerWidth, row.top, timelineWidth, row.height);
                paintLaneTitle (g, row.index, (float) row.top, (float) width);
                g.restoreState();
            }
            // Meters painted with other lit segments than the last refresh found are painted
            // whole again by the next.
            if (g.clipRegionIntersects (meterArea (row.top)))
            {
                // A refresh may still count on the levels it saw last. Taking the entry out makes
                // the next changedAreas() find no earlier level for this row and ask for its
                // meters again.
                const auto levels = meterLevels (row);
                if (const auto held = seen.meters.find (row.uid);
                    held != seen.meters.end() && (litSegments (held->second.first) != litSegments (levels.first) ||
                                                   litSegments (held->second.second) != litSegments (levels.second)))
                    seen.meters.erase (held);
                paintMeterPictures (g, (float) row.top, levels);
            }
        }
        g.restoreState();
    }

    // Every change to the composite has to be reported here. composed tells the next refresh what
    // to repaint, and stale tells paintFrame() which parts of the frame no longer match.
    void ArrangeView::noteComposed (juce::Rectangle<int> area)
    {
        composed.add (area);
        // Without an underlay there is no frame to bring up to date (a new one is wholly stale).
        if (underlay != nullptr)
            opaqueFrame.stale.add (area);
    }

    // With an underlay the component is opaque, which in JUCE means that nothing behind it is
    // painted for it; paint() then has to fill every pixel. The old frame was made from another
    // source and is dropped.
    void ArrangeView::setUnderlay (std::function<Underlay()> source)
    {
        underlay = std::move (source);
        opaqueFrame = {};
        setOpaque (underlay != nullptr);
        repaint();
    }

    // The picture must have colour and reach under the whole view. A view of 800 by 600 at origin
    // (50, 20) needs a picture of at least 850 by 620. An empty view is refused, so paintFrame()
    // has no frame of size zero to make.
    bool ArrangeView::underlayCovers (const Underlay& under) const
    {
        const auto bounds = getLocalBounds();
        return ! bounds.isEmpty() && under.picture.isValid() && under.picture.getFormat() != juce::Image::SingleChannel &&
               under.picture.getBounds().contains (bounds + under.origin);
    }

    // A different key makes the whole frame stale: another underlay or place, or rows where there
    // were none.
    uint64_t ArrangeView::frameKey (const Underlay& under, bool withRows) const
    {
        // What the whole frame shows; the composite's changes are noted in stale as they happen.
        PictureKey key;
        key (under.key);
        key ((uintptr_t) under.picture.getPixelData());
        key (under.origin.x);
        key (under.origin.y);
        key (withRows);
        return key.h;
    }

    // Gives false without drawing when the underlay does not cover the view, and the caller then
    // fills the background itself. Otherwise the whole clip region is covered, ruler band
    // included, from the frame or from small bands put together on the way.
    bool ArrangeView::paintFrame (juce::Graphics& g)
    {
        const auto under = underlay();
        if (! underlayCovers (under))
            return false;
        const auto bounds = getLocalBounds();
        const auto& c = composite;
        const bool withRows = c.image.isValid() && ! rows.empty() && c.image.getBounds() == bounds;
        const auto key = frameKey (under, withRows);
        if (! opaqueFrame.image.isValid() || opaqueFrame.image.getBounds() != bounds)
        {
            opaqueFrame.image = juce::Image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);
            // Differs from key with certainty, so the test below marks the new, unfilled frame as
            // stale all over.
            opaqueFrame.key = ~key;
        }
        if (opaqueFrame.key != key)
        {
            opaqueFrame.stale = bounds;
            opaqueFrame.key = key;
        }

        // What this paint shows of what is stale, found in bands as drawPicture draws, so that a
        // region of a few far-apart areas does not bring all between them up to date.
        constexpr int band = 32;
        const auto reach = g.getClipBounds().getIntersection (bounds);
        juce::RectangleList<int> due;
        for (int top = reach.getY(); top < reach.getBottom() && ! opaqueFrame.stale.isEmpty(); top += band)
        {
            const juce::Rectangle<int> strip (reach.getX(), top, reach.getWidth(), juce::jmin (band, reach.getBottom() - top));
            if (! opaqueFrame.stale.intersectsRectangle (strip) || ! g.clipRegionIntersects (strip))
                continue;
            // The clip's bounds within this strip alone. For a play line and a few meters that are
            // far apart they are much narrower than the bounds of the whole region.
            juce::Rectangle<int> shown;
            {
                const juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (strip);
                shown = g.getClipBounds();
            }
            for (const auto& r : opaqueFrame.stale)
                if (const auto part = r.getIntersection (shown); ! part.isEmpty())
                    due.add (part);
        }

        // The view's pixels of r put together into target, whose (0, 0) is the view's at.
        const auto putTogether = [&] (juce::Image& target, juce::Rectangle<int> r, juce::Point<int> at)
        {
            // The band's part and, without rows, all: the underlay as it is.
            if (const auto plain = withRows ? r.getIntersection (bounds.withBottom (rulerHeight)) : r; ! plain.isEmpty())
            {
                juce::Graphics tg (target);
                tg.reduceClipRegion (plain - at);
                tg.drawImageAt (under.picture, -under.origin.x - at.x, -under.origin.y - at.y);
            }
            // Rows begin under the ruler, where the composite is blended over the underlay. A
            // piece's view position is the kept one less dx; taking off at turns that into a
            // position in target.
            if (withRows)
                for (const auto& [kept, dx] : keptAreas (r.getIntersection (bounds.withTop (rulerHeight))))
                    blendOver (target, kept.translated (-dx, 0) - at, c.image, at + juce::Point<int> (dx, 0),
                               under.picture, at + under.origin);
        };

        // Large stale parts (a scroll or a zoom changes most of the view) are put together a
        // band at a time in a small picture and drawn from there, which spares writing them into
        // the frame and reading them back; they stay stale. The small ones are brought up to date
        // in the frame, which the paints of the play line and the meters then draw from.
        constexpr int largePart = 32 * 256;
        // The parts come from strips at most 32 high, so a full strip counts as large from 256
        // columns on. The play line with its glow, some 70 columns wide, stays small at any view
        // height.
        juce::RectangleList<int> large;
        for (const auto& r : due)
        {
            if (r.getWidth() * r.getHeight() >= largePart)
            {
                large.add (r);
                continue;
            }
            // Here the target is the frame itself, so its corner is the view's and at is zero.
            // Once written, the part is no longer stale.
            putTogether (opaqueFrame.image, r, {});
            opaqueFrame.stale.subtract (r);
        }
        {
            const juce::Graphics::ScopedSaveState saved (g);
            // The large parts are still stale in the frame; cut out of the clip region, their old
            // content does not reach the screen.
            for (const auto& r : large)
                g.excludeClipRegion (r);
            drawPicture (g, opaqueFrame.image, 0, 0);
        }
        if (large.isEmpty())
            return true;
        // One reused picture, as wide as the view and one band high.
        if (! bandPicture.isValid() || bandPicture.getWidth() != bounds.getWidth())
            bandPicture = juce::Image (juce::Image::RGB, bounds.getWidth(), band, false);
        const juce::Graphics::ScopedSaveState saved (g);
        g.setOpacity (1.0f);
        for (const auto& r : large)
            for (int top = r.getY(); top < r.getBottom(); top += band)
            {
                // The last band of a part can be lower than 32, and just its own size is drawn
                // from the picture, since the rest holds an earlier band.
                const auto slice = r.withTop (top).withHeight (juce::jmin (band, r.getBottom() - top));
                putTogether (bandPicture, slice, slice.getPosition());
                g.drawImageAt (bandPicture.getClippedImage (slice.withZeroOrigin()), slice.getX(), slice.getY());
            }
        return true;
    }

    // The two pictures are 8 wide and 34 high, at x 175 and 185, so together they cover 175 to
    // 193.
    juce::Rectangle<int> ArrangeView::meterArea (int top)
    {
        // Both meters with their segments' glow.
        return {175, top + 29, 18, 34};
    }

    // Levels as they are drawn: raised by 1.2 and limited to 1.
    std::pair<float, float> ArrangeView::meterLevels (const Row& row)
    {
        const auto& track = *engine.tracks[(size_t) row.index];
        return {juce::jmin (1.0f, track.meterL.load() * 1.2f), juce::jmin (1.0f, track.meterR.load() * 1.2f)};
    }

    // The segments drawSegments lights for a level, counted as it does.
    int ArrangeView::litSegments (float level)
    {
        return zdaw::litSegments (level, 10);
    }

    // Keeps one picture for each possible number of lit segments, 0 to 10, and makes all eleven
    // again when the look or language changes. Drawing a level is then a copy, and two levels that
    // light the same number look the same.
    const juce::Image& ArrangeView::meterPicture (float level)
    {
        const auto key = lookKey();
        if (meterPictures.size() != 11 || meterLook != key)
        {
            meterPictures.clear();
            for (int lit = 0; lit <= 10; ++lit)
            {
                juce::Image picture (juce::Image::ARGB, 8, 34, true);
                juce::Graphics pg (picture);
                // A level that lights the wanted number of segments: 10 gives 9 / 9 = 1.0 and 4
                // gives 3 / 9. For 1 the formula gives 0, which is the unlit level, so a very
                // small value takes its place.
                const float shown = lit == 0 ? 0.0f : juce::jmax (0.002f, (float) (lit - 1) / 9.0f);
                drawSegments (pg, box (1.0, 1.0, 6.0, 32.0), shown, 10, true);
                meterPictures.push_back (picture);
            }
            meterLook = key;
        }
        return meterPictures[(size_t) litSegments (level)];
    }

    void ArrangeView::paintMeterPictures (juce::Graphics& g, float top, std::pair<float, float> levels)
    {
        // One pixel to the left of and above the meter itself, because the pictures have a border
        // of one pixel for the glow.
        g.drawImageAt (meterPicture (levels.first), 175, (int) top + 29);
        g.drawImageAt (meterPicture (levels.second), 185, (int) top + 29);
    }

    uint64_t ArrangeView::bandKey() const
    {
        // Everything the section strip, the ruler and the corner show.
        PictureKey mix;
        // The look and language are left out, because changedAreas() asks for the whole view when
        // they change.
        mix (getWidth());
        mix (barWidth);
        mix (firstBar());
        mix (engine.loop.load());
        mix (engine.loopStart.load());
        mix (engine.loopEnd.load());
        mix (engine.tracks.size());
        mix (engine.sections.size());
        for (const auto& section : engine.sections)
        {
            mix.text (section.name);
            mix (section.start);
            mix (section.len);
            mix (section.colour);
            mix (section.bpm);
            mix (section.bpmEnd);
        }
        return mix.h;
    }

    uint64_t ArrangeView::titleKey (const Row& row) const
    {
        // What paintLaneTitle shows of the row.
        PictureKey mix;
        // A row without a lane or an instrument is told apart by its place and height alone, as it
        // shows no title.
        auto& track = *engine.tracks[(size_t) row.index];
        mix (row.top);
        mix (row.height);
        mix (getWidth());
        if (track.showLane && track.instrument != nullptr)
        {
            const auto& lanes = track.instrument->song.lanes;
            mix (lanes.size());
            if (! lanes.empty())
                mix.text (laneTitle (lanes[(size_t) laneFor (track)]));
        }
        return mix.h;
    }

    // Works out what to repaint since the last call, and notes the present state in seen, so
    // calling it twice in a row gives far less the second time. Its result must therefore be
    // repainted, not thrown away.
    juce::RectangleList<int> ArrangeView::changedAreas()
    {
        forgetStaleSelection();
        updateScroll();
        // Before the areas are collected, because composing is what fills composed and rows.
        compose (true);
        juce::RectangleList<int> areas;
        // Takes the collected areas and leaves composed empty for the next round.
        areas.swapWith (composed);

        const auto lookNow = lookKey();
        const double position = engine.position.load();
        const bool playing = engine.playing.load();
        if (! seen.valid || seen.look != lookNow)
            areas.add (getLocalBounds());
        else if (const float before = playX (seen.position), now = playX (position);
                 before != now || seen.playing != playing)
        {
            // Both places: the old columns have to lose the line and the new ones get it.
            areas.add (playArea (seen.position, seen.playing));
            areas.add (playArea (position, playing));
        }
        // Places where a paint between refreshes drew the line; they may hold an old line that the
        // two areas above do not cover.
        for (const auto& [at, on] : strays)
            areas.add (playArea (at, on));
        strays.clear();
        seen.valid = true;
        seen.look = lookNow;
        seen.position = position;
        seen.playing = playing;

        if (const auto band = bandKey(); band != seen.band)
        {
            areas.add ({0, 0, getWidth(), rulerHeight});
            seen.band = band;
        }

        std::map<uint64_t, std::pair<float, float>> meters;
        std::map<uint64_t, uint64_t> titles;
        for (const auto& row : rows)
        {
            const auto levels = meterLevels (row);
            const auto before = seen.meters.find (row.uid);
            // Compared by lit segments, not by level, so small movements that change nothing on
            // screen cause no repaint. A row that was not in view before has no entry and is asked
            // for.
            if (before == seen.meters.end() || litSegments (before->second.first) != litSegments (levels.first) ||
                litSegments (before->second.second) != litSegments (levels.second))
                areas.add (meterArea (row.top));
            meters[row.uid] = levels;

            const auto title = titleKey (row);
            if (const auto held = seen.titles.find (row.uid); held == seen.titles.end() || held->second != title)
                areas.add ({headerWidth, row.top + rowHeight, getWidth() - headerWidth, laneHeight});
            titles[row.uid] = title;
        }
        // Replaced as a whole, which also drops the rows that have left the view.
        seen.meters = std::move (meters);
        seen.titles = std::move (titles);
        areas.clipTo (getLocalBounds());
        return areas;
    }

    void ArrangeView::refresh()
    {
        const auto areas = changedAreas();
        for (const auto& r : areas)
            repaint (r);
        // paint() skips its own composing if its clip region lies within these bounds and the view
        // is where it is now. A paint from another cause, reaching further, composes again.
        asked = areas.getBounds();
        composedFor = viewState();
        // The timer runs just as long as there is something left to paint; compose() starts it
        // again when needed.
        if (pictureSettled())
            frameTimer.stopTimer();
    }

    // The composite's timelines stretched from the scale they show to the view's, each column
    // taking the nearest one of the old picture; a column the old picture did not reach shows
    // nothing. Every tile then waits to be painted again at the new scale.
    juce::RectangleList<int> ArrangeView::stretchComposite (int64_t offset, const Underlay* under)
    {
        // Turns the composite into a rough picture at the new zoom without painting a clip, and if
        // under is given writes the same lines into the frame. The result is the area of the frame
        // already brought up to date.
        auto& c = composite;
        const int width = c.image.getWidth();
        const int height = c.image.getHeight();
        const int timelineWidth = width - headerWidth;
        juce::RectangleList<int> fresh;
        if (timelineWidth <= 0)
            return fresh;
        {
            // In place, a line at a time through a line of the old columns.
            juce::Image::BitmapData source (c.image, juce::Image::BitmapData::readWrite);
            std::optional<juce::Image::BitmapData> frameData, underData;
            if (under != nullptr)
            {
                frameData.emplace (opaqueFrame.image, juce::Image::BitmapData::readWrite);
                underData.emplace (under->picture, juce::Image::BitmapData::readOnly);
            }
            // Reading and writing happen in the same picture, so a whole line is gathered here
            // before any of it is written back.
            std::vector<uint32_t> gathered ((size_t) timelineWidth);

            // The old column under each new one, by the bar at its centre.
            std::vector<int> from ((size_t) timelineWidth, -1);
            // With 40 pixels a bar at offset 100 before, and 50 at offset 150 now, column 0 has
            // its centre at bar 150.5 / 50 = 3.01; that was pixel 120.4, less 100 gives old column
            // 20. Columns beyond the old view keep -1.
            for (int x = 0; x < timelineWidth; ++x)
            {
                const double bar = ((double) (x + offset) + 0.5) / (double) barWidth;
                const auto old = (int64_t) std::floor (bar * (double) c.barWidth - (double) c.offset);
                if (old >= 0 && old < timelineWidth)
                    from[(size_t) x] = (int) old;
            }
            for (auto& [uid, pictures] : rowPictures)
            {
                // The rows are those the layout holds, one picture each; the header keeps its place.
                const auto& header = pictures.header;
                if (! header.image.isValid())
                    continue;
                // The pictures are kept by uid, so the row's present place has to be looked up; a
                // track that is gone is skipped.
                std::optional<int> rowAt;
                for (int i = 0; i < (int) engine.tracks.size() && ! rowAt.has_value(); ++i)
                    if (engine.tracks[(size_t) i]->uid == uid)
                        rowAt = rowTop (i);
                if (! rowAt.has_value())
                    continue;
                const int top = *rowAt;
                const int bottom = juce::jmin (height, top + header.image.getHeight());
                std::vector<uint8_t> before = std::move (pictures.columns);
                // After a settled picture all columns hold something. During a zoom the notes say
                // which do, and if they do not fit the width, all count as blank.
                if (! c.approximate || before.size() != (size_t) timelineWidth)
                    before.assign ((size_t) timelineWidth, c.approximate ? blank : stretched);
                auto& columns = pictures.columns;
                columns.assign ((size_t) timelineWidth, blank);
                // A column counts as filled just if the one it comes from was, so that gaps are
                // not passed on as content from step to step.
                for (int x = 0; x < timelineWidth; ++x)
                    if (const int old = from[(size_t) x]; old >= 0 && before[(size_t) old] == stretched)
                        columns[(size_t) x] = stretched;
                // Where the old picture has nothing, the overview's column under the same bar.
                std::vector<std::pair<const juce::Image*, int>> far ((size_t) timelineWidth, {nullptr, 0});
                for (int x = 0; x < timelineWidth; ++x)
                {
                    if (columns[(size_t) x] == stretched)
                        continue;
                    const double bar = ((double) (x + offset) + 0.5) / (double) barWidth;
                    // Overviews are painted at minBarWidth, so the same bar has its own pixel
                    // there. At 4 pixels a bar, bar 30 is pixel 120.
                    const auto at = (int64_t) std::floor (bar * minBarWidth);
                    const auto found = pictures.overview.find (floorDiv (at, tileWidth));
                    // An overview made at another row height, such as before the lane was opened,
                    // does not fit line for line and is not used.
                    if (found == pictures.overview.end() ||
                        found->second.image.getHeight() != header.image.getHeight())
                        continue;
                    far[(size_t) x] = {&found->second.image, (int) (at - found->first * tileWidth)};
                    columns[(size_t) x] = stretched;
                }
                // Each column read from its picture's line at the row's top onwards: runs of
                // columns from one picture, each column gathered from its place in the line.
                const int first = juce::jmax (top, rulerHeight);
                std::map<const juce::Image*, std::unique_ptr<juce::Image::BitmapData>> overviewData;
                struct Run
                {
                    int from, to;                         // columns of the timeline
                    const juce::Image::BitmapData* data; // null: nothing
                    int line;                             // the picture's line at the row's first line
                };
                std::vector<Run> runs;
                std::vector<int> at ((size_t) timelineWidth, 0);
                for (int x = 0; x < timelineWidth; ++x)
                {
                    const juce::Image::BitmapData* data = nullptr;
                    int line = 0;
                    // Overview pictures hold one row, so their line counts from the row's top; the
                    // composite holds the whole view, so its line is the view's.
                    if (const auto* picture = far[(size_t) x].first; picture != nullptr)
                    {
                        auto& held = overviewData[picture];
                        if (held == nullptr)
                            held = std::make_unique<juce::Image::BitmapData> (*picture,
                                                                              juce::Image::BitmapData::readOnly);
                        data = held.get();
                        line = first - top;
                        at[(size_t) x] = far[(size_t) x].second;
                    }
                    else if (columns[(size_t) x] == stretched)
                    {
                        data = &source;
                        line = first;
                        // The old view column is turned into pixels from bar 0 and then wrapped to
                        // its place in the composite, still by the old offset.
                        const int64_t old = c.offset + from[(size_t) x];
                        at[(size_t) x] = headerWidth + (int) (old - floorDiv (old, timelineWidth) * timelineWidth);
                    }
                    // Neighbouring columns from the same picture join into one run, so the choice
                    // of source is made once a run instead of once a pixel.
                    if (runs.empty() || runs.back().data != data || runs.back().line != line)
                        runs.push_back ({x, x + 1, data, line});
                    else
                        runs.back().to = x + 1;
                }
                for (int y = first; y < bottom; ++y)
                {
                    auto* out = gathered.data();
                    const int dy = y - first;
                    for (const auto& run : runs)
                    {
                        if (run.data == nullptr)
                        {
                            // Zero is fully transparent, so nothing is shown here.
                            std::fill (out + run.from, out + run.to, 0u);
                            continue;
                        }
                        const auto* in = reinterpret_cast<const uint32_t*> (run.data->getLinePointer (run.line + dy));
                        for (int x = run.from; x < run.to; ++x)
                            out[x] = in[at[(size_t) x]];
                    }
                    // Back round at the new scale's place.
                    auto* kept = reinterpret_cast<uint32_t*> (source.getLinePointer (y)) + headerWidth;
                    // The view's first column goes to p0 and the line continues from the start
                    // after the right edge. With offset 1000 and 900 columns, p0 is 100: the first
                    // 800 go to 100 onwards and the last 100 to the beginning.
                    const auto p0 = (int) (offset - floorDiv (offset, timelineWidth) * timelineWidth);
                    std::memcpy (kept + p0, out, (size_t) (timelineWidth - p0) * 4);
                    std::memcpy (kept, out + (timelineWidth - p0), (size_t) p0 * 4);
                    // The line as the view shows it, over the underlay into the frame.
                    if (frameData.has_value())
                        blendRun (frameData->getPixelPointer (headerWidth, y), reinterpret_cast<const uint8_t*> (out),
                                  underData->getPixelPointer (under->origin.x + headerWidth, under->origin.y + y),
                                  underData->pixelStride, timelineWidth);
                }
                if (frameData.has_value() && bottom > first)
                    fresh.add ({headerWidth, first, timelineWidth, bottom - first});
                // No tile at the new scale has been drawn in, so all of them count as missing from
                // the composite.
                pictures.shown.clear();
            }
        }
        // Set after all rows are done, because the loops above still need the old scale and
        // offset. approximate makes compose() treat the tiles as waiting.
        c.barWidth = barWidth;
        c.offset = offset;
        c.approximate = true;
        return fresh;
    }

    // Where the composite keeps a part of the view: the headers at their place, the timeline's
    // columns round, timeline pixel p (counted from bar 0) in column headerWidth + p mod its
    // width, so that a scroll moves nothing. Each piece with what is added to a view x to find it.
    std::vector<std::pair<juce::Rectangle<int>, int>> ArrangeView::keptAreas (juce::Rectangle<int> area) const
    {
        std::vector<std::pair<juce::Rectangle<int>, int>> pieces;
        const auto& c = composite;
        const int timelineWidth = c.image.getWidth() - headerWidth;
        if (const auto headers = area.getIntersection ({0, area.getY(), headerWidth, area.getHeight()});
            ! headers.isEmpty())
            pieces.push_back ({headers, 0});
        const auto timeline = area.getIntersection ({headerWidth, area.getY(), juce::jmax (0, timelineWidth),
                                                     area.getHeight()});
        if (timeline.isEmpty())
            return pieces;
        // The area is no wider than the view, so the timeline's part is cut once at most and two
        // pieces are enough.
        const int t0 = timeline.getX() - headerWidth;
        const int t1 = timeline.getRight() - headerWidth;
        const auto p0 = (int) (c.offset + t0 - floorDiv (c.offset + t0, timelineWidth) * timelineWidth);
        if (p0 + (t1 - t0) <= timelineWidth)
        {
            pieces.push_back ({timeline.withX (headerWidth + p0), p0 - t0});
            return pieces;
        }
        // With offset 1000, a timeline 900 wide and the whole of it asked for, p0 is 100 and split
        // is 800. The first piece is 800 wide with 100 added to x; the second is the last 100
        // columns, found at the timeline's start with 800 taken off.
        const int split = t0 + (timelineWidth - p0);
        pieces.push_back ({timeline.withX (headerWidth + p0).withWidth (split - t0), p0 - t0});
        pieces.push_back ({timeline.withX (headerWidth).withWidth (t1 - split), -split});
        return pieces;
    }

    // The composite's timelines moved by a scroll of whole pixels; what comes into view holds
    // nothing until its tiles are drawn in.
    void ArrangeView::shiftComposite (int64_t offset)
    {
        auto& c = composite;
        const int width = c.image.getWidth();
        const int height = c.image.getHeight();
        const int timelineWidth = width - headerWidth;
        const int64_t d = offset - c.offset;
        // Set before keptAreas() is used below, which finds columns by this offset.
        c.offset = offset;
        if (timelineWidth <= 0)
            return;
        // The timeline's columns are kept round (keptAreas): a scroll moves no pixels, the
        // columns it brings into view take the place of those it moved out.
        juce::Rectangle<int> exposed;
        // A scroll by a whole width or more leaves nothing of the old view. A scroll forward by 30
        // exposes the last 30 columns, one back exposes the first 30.
        if (std::abs (d) >= timelineWidth)
            exposed = {headerWidth, rulerHeight, timelineWidth, height - rulerHeight};
        else if (d > 0)
            exposed = {width - (int) d, rulerHeight, (int) d, height - rulerHeight};
        else
            exposed = {headerWidth, rulerHeight, (int) -d, height - rulerHeight};
        // Cleared, because these columns still hold what has just moved out on the other side.
        for (const auto& [kept, dx] : keptAreas (exposed))
            c.image.clear (kept);
        if (c.approximate)
            for (auto& [uid, pictures] : rowPictures)
            {
                // Unlike the pixels, these notes are in view order and really have to move: a
                // scroll by 30 drops the first 30 and adds 30 at the end. They are marked empty,
                // which makes compose() draw tiles over them at once instead of letting them wait.
                auto& columns = pictures.columns;
                if (columns.size() != (size_t) timelineWidth)
                    continue;
                const auto n = (std::ptrdiff_t) juce::jmin<int64_t> (std::abs (d), timelineWidth);
                if (d > 0)
                {
                    columns.erase (columns.begin(), columns.begin() + n);
                    columns.insert (columns.end(), (size_t) n, empty);
                }
                else
                {
                    columns.erase (columns.end() - n, columns.end());
                    columns.insert (columns.begin(), (size_t) n, empty);
                }
            }
        // The tiles reaching into what came into view draw in that part (compose).
        c.exposed = exposed;
    }

    // Writes nothing into overviews, since their columns are stretched afterwards and letters
    // would lose their shape.
    void ArrangeView::clipText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                juce::Justification justification) const
    {
        if (! overviewPass)
            zfit::drawText (g, text, area, justification, true);
    }

    // What fills a clip under its title, by the track's kind: waveform, film frames, notes or
    // pattern steps. The data read for the first three has to be in tileKey(), and the pattern's
    // in rowKey().
    void ArrangeView::paintClipContent (juce::Graphics& g, Track& track, const Clip& clip,
                                        juce::Rectangle<float> area, juce::Colour colour)
    {
        if (area.getWidth() < 6.0f)
            return;
        const auto& pal = look().pal;
        // At least 20, so that the divisions by the tempo below cannot meet zero.
        const double bpm = juce::jmax (engine.bpm.load(), 20.0);

        if (track.kind == Track::audioKind)
        {
            const auto sample = cachedSample (clip.file);
            // Shown both for a file that cannot be read and for one not loaded yet; retryMissing()
            // replaces it once a load succeeds.
            if (sample == nullptr || sample->peaks.empty())
            {
                g.setColour (pal.red);
                g.setFont (juce::Font (10.0f));
                clipText (g, TR ("bestand niet gevonden"), area, juce::Justification::centredLeft);
                return;
            }
            // The clip's length in seconds: a bar is 4 beats of 60 / bpm, so 4 bars at 120 last 4
            // * 240 / 120 = 8.
            const double cs = clip.len * 240.0 / bpm;
            const double k =
                arrange::waveSpeed (clip.srcBpm, clip.fit, sample->seconds, clip.offset, cs, bpm);
            int n = (int) area.getWidth() / 2;
            if (n < 3)
                n = 2;
            const int peaks = (int) sample->peaks.size();
            std::vector<float> values ((size_t) n, 0.0f);
            for (int c = 0; c < n; ++c)
            {
                // A negative time means no sound at this place, and the value stays 0. Otherwise
                // the time picks a peak by its share of the file: 2 of 8 seconds with 800 peaks is
                // peak 200.
                const double t = arrange::waveTime (c, n, cs, k, clip.offset, sample->seconds, clip.loop);
                if (t < 0.0 || sample->seconds <= 0.0)
                    continue;
                const int p = juce::jlimit (0, peaks - 1, (int) (t / sample->seconds * peaks));
                values[(size_t) c] = juce::jmin (1.0f, sample->peaks[(size_t) p] * clip.gain);
            }
            const float m = area.getY() + area.getHeight() / 2.0f;
            const float a = area.getHeight() * 0.48f;
            juce::Path wave;
            // One closed outline: along the top from left to right, then back along the bottom
            // with the same values mirrored at the middle line.
            wave.startNewSubPath (area.getX(), m);
            for (int c = 0; c < n; ++c)
                wave.lineTo (area.getX() + (float) c * area.getWidth() / (float) n,
                             m - values[(size_t) c] * a);
            for (int c = n; c-- > 0;)
                wave.lineTo (area.getX() + (float) c * area.getWidth() / (float) n,
                             m + values[(size_t) c] * a);
            wave.closeSubPath();
            g.setColour (colour.interpolatedWith (juce::Colours::white, 0.25f).withAlpha (0.85f));
            g.fillPath (wave);
            return;
        }

        if (track.kind == Track::videoKind)
        {
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.fillRect (area);
            const auto entry =
                thumbs != nullptr && clip.file.isNotEmpty() ? thumbs->get (clip.file) : nullptr;
            // A file still being read, one that failed and one without frames all fall through to
            // the message. A length above zero is needed, because the times below are divided by
            // it.
            const bool usable = entry != nullptr && entry->ready.load() && ! entry->failed.load() &&
                                ! entry->frames.empty() && entry->seconds > 0.0;
            if (usable)
            {
                g.saveState();
                g.reduceClipRegion (area.toNearestInt());
                g.setOpacity (1.0f); // frames are drawn whole, not at the shade's alpha
                // Frames are shown at 16 to 9: in a box 41 high each takes about 73 pixels, one of
                // which is left as a gap.
                const float tw = 16.0f * area.getHeight() / 9.0f;
                const double clipSeconds = clip.len * 240.0 / bpm;
                const int count = (int) entry->frames.size();
                for (float x = area.getX(); x < area.getRight(); x += tw)
                {
                    // The time at the middle of each frame's place, wrapped at the video's end, so
                    // a clip longer than its file shows the film again from the start.
                    const double time = std::fmod (
                        (x - area.getX() + tw / 2.0f) / area.getWidth() * clipSeconds + clip.offset,
                        entry->seconds);
                    // With 10 frames over 20 seconds, second 5 falls on 10 * 5 / 20 = 2.5, so
                    // frame 2.
                    const int index = juce::jlimit (0, count - 1, (int) (count * time / entry->seconds));
                    const auto& frame = entry->frames[(size_t) index];
                    if (frame.isValid())
                        g.drawImage (frame, box (x, area.getY(), tw - 1.0f, area.getHeight()),
                                     juce::RectanglePlacement::centred |
                                         juce::RectanglePlacement::fillDestination);
                }
                g.restoreState();
                return;
            }
            g.setColour (colour.withAlpha (0.6f));
            for (float x = area.getX() + 3.0f; x < area.getRight(); x += 9.0f)
            {
                g.fillRect (x, area.getY() + 2.0f, 5.0f, 3.0f);
                g.fillRect (x, area.getBottom() - 5.0f, 5.0f, 3.0f);
            }
            g.setFont (juce::Font (9.5f));
            // No entry at all counts as failed; an entry that has not failed is still loading.
            const bool failed = entry == nullptr || entry->failed.load();
            clipText (g, failed ? "video niet leesbaar" : "beelden laden...",
                      box (area.getX() + 6.0f, area.getY(), juce::jmax (0.0f, area.getWidth() - 12.0f),
                           area.getHeight()),
                      juce::Justification::centredLeft);
            return;
        }

        if (clip.noteClip)
        {
            const auto c = colour.interpolatedWith (juce::Colours::white, 0.25f);
            if (clip.notes.empty())
            {
                g.setColour (c.withAlpha (0.6f));
                g.setFont (juce::Font (9.5f));
                clipText (g, TR ("dubbelklik = piano roll"), area, juce::Justification::centredLeft);
                return;
            }
            // Started at opposite ends, so the first note sets both.
            int lo = 127, hi = 0;
            for (const auto& note : clip.notes)
            {
                lo = juce::jmin (lo, (int) note.pitch);
                hi = juce::jmax (hi, (int) note.pitch);
            }
            int bottom = 0, top = 0;
            arrange::noteWindow (lo, hi, bottom, top);
            // At least 1, for clips in which all notes have the same pitch, since the note's
            // height is divided by it.
            const float span = (float) juce::jmax (1, top - bottom < 2 ? 1 : top - bottom);
            const double beats = juce::jmax (1, clip.len) * 4.0;
            for (const auto& note : clip.notes)
            {
                // From 0.55 for velocity 0 to 1.0 for 127, so soft notes stay visible.
                g.setColour (c.withAlpha ((float) note.vel * 0.45f / 127.0f + 0.55f));
                // Note times are in beats from the clip's start: a note at 2 in a clip of 2 bars,
                // 8 beats, begins at a quarter of the width.
                const float x = area.getX() + (float) (note.start / beats) * area.getWidth();
                const float nw = juce::jmax (1.5f, (float) (note.len / beats) * area.getWidth());
                const float y = area.getY() + area.getHeight() - 3.0f -
                                (area.getHeight() - 6.0f) * (float) (note.pitch - bottom) / span - 1.5f;
                g.fillRoundedRectangle (x, y, nw, 3.0f, 1.0f);
            }
            return;
        }

        // A pattern clip: the slot's steps.
        const auto preview = previewFor (track, clip.slot);
        const auto c = colour.interpolatedWith (juce::Colours::white, 0.2f);
        // Sixteen steps to a bar; a clip longer than the pattern shows it repeated.
        const int steps = juce::jmax (1, clip.len) * 16;
        const float sw = area.getWidth() / (float) steps;
        if (preview.isDrum)
        {
            // Each row is a set of bits, one for each of 16 steps: in the second bar step 18 reads
            // bit 2 again. Row 0 is drawn at the top, and a little stronger than the others.
            for (int k = 0; k < steps; ++k)
                for (int v = 0; v < 8; ++v)
                    if ((preview.drums.rows[(size_t) v] >> (k % 16)) & 1)
                    {
                        g.setColour (c.withAlpha (v == 0 ? 0.95f : 0.7f));
                        g.fillRect (
                            area.getX() + sw * (float) k, area.getY() + area.getHeight() * (float) v / 8.0f,
                            juce::jmax (1.5f, sw * 0.6f), juce::jmax (2.0f, area.getHeight() / 8.0f - 1.5f));
                    }
        }
        else if (preview.synth.valid)
        {
            const int length = juce::jmax (1, (int) preview.synth.length);
            for (int k = 0; k < steps; ++k)
            {
                // Wrapped at the pattern's own length: with length 12, step 12 of the bar shows
                // step 0 again. The second wrap keeps the index within the 16 steps stored.
                const auto& step = preview.synth.steps[(size_t) ((k % length) % 16)];
                if (! step.gate)
                    continue;
                g.setColour (step.acc ? c : c.withAlpha (0.75f));
                // Note 0 sits 4 pixels above the bottom, and note 24 higher by the area's height
                // less 6.
                const float y = area.getY() + area.getHeight() - 4.0f -
                                (float) step.note / 24.0f * (area.getHeight() - 6.0f);
                // A slide fills the whole step and so touches the next one; other notes leave a
                // gap.
                g.fillRoundedRectangle (area.getX() + sw * (float) k, y,
                                        step.slide ? juce::jmax (2.0f, sw) : juce::jmax (2.0f, sw * 0.7f),
                                        3.5f, 1.5f);
            }
        }
    }
} // namespace zdaw
