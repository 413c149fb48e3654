/*
 * Draws the arrangement straight from the engine's state and turns a click on a row into a track
 * selection. Drawing and hit testing share one geometry: bars run right from headerWidth at
 * barWidth pixels each, rows run down from rulerHeight at rowHeight pixels each. mouseDown passes
 * the row to select(), which stores it in engine.liveTrack and reports it through onSelectTrack.
 * paint() reads that same index to highlight the header, so the selected track is not kept a
 * second time here.
 */
#include "app/standins/ArrangeView.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"

namespace zdaw
{
    std::shared_ptr<ThumbCache> ThumbCache::shared()
    {
        static std::weak_ptr<ThumbCache> instance;
        // lock() gives null both before the first use and after the last holder has let go, so one
        // test covers both. A cache made anew starts with an empty onReady.
        auto held = instance.lock();
        if (held == nullptr)
        {
            // The strong pointer comes first: a weak_ptr set directly from the temporary would
            // have expired by the next statement.
            held = std::make_shared<ThumbCache>();
            instance = held;
        }
        return held;
    }

    std::vector<ArrangeView::CBItem> ArrangeView::clipboard;

    ArrangeView::ArrangeView (DawEngine& e) : thumbs (ThumbCache::shared()), engine (e) {}

    ArrangeView::~ArrangeView() = default;

    void ArrangeView::updateScroll() {}
    void ArrangeView::renameTrack (int) {}
    void ArrangeView::selectAll() {}
    bool ArrangeView::copySelected (bool) { return false; }
    bool ArrangeView::pasteAtPlayhead() { return false; }
    bool ArrangeView::deleteGroup() { return false; }
    bool ArrangeView::duplicateGroup() { return false; }
    void ArrangeView::filesDropped (const juce::StringArray&, int, int) {}
    void ArrangeView::patternToNotes (Track&, Clip&) {}

    void ArrangeView::showSlot (Track&, int) {}

    int ArrangeView::laneFor (Track& track) const
    {
        // The lookup goes by the track's address, not its index. find() is used because operator[]
        // would insert an entry and cannot be called in a const method; a track without an entry
        // has lane 0.
        const auto it = laneChoice.find (&track);
        return it != laneChoice.end() ? it->second : 0;
    }

    int ArrangeView::clipAt (Track& track, double bar)
    {
        // Runs from the back so that, where clips overlap, the later one in the list wins, which
        // is also the one paint() draws on top. Testing before decrementing lets the unsigned
        // index stop at 0 without wrapping.
        for (size_t i = track.clips.size(); i-- > 0;)
        {
            const auto& c = track.clips[i];
            // The end is exclusive: a clip at bar 4 with length 4 covers 4 up to just below 8, so
            // bar 8 belongs to a clip that starts there.
            if (bar >= c.start && bar < c.start + c.len)
                return (int) i;
        }
        return -1;
    }

    void ArrangeView::select (int track)
    {
        // selectedClip is an index into one track's clips and means nothing in another, so it is
        // dropped on a change of track. The comparison has to come before the exchange below,
        // which overwrites the old index. Selecting the same track again keeps the clip but still
        // calls onSelectTrack.
        if (track != engine.liveTrack.load())
            selectedClip = -1;
        engine.liveTrack.exchange (track);
        if (onSelectTrack)
            onSelectTrack (track);
    }

    void ArrangeView::mouseDown (const juce::MouseEvent& e)
    {
        const int row = (e.y - rulerHeight) / rowHeight;
        // The ruler needs its own test because integer division rounds towards zero: y = 10 gives
        // (10 - 54) / 64 = 0, which would pass for the first row. With y = 120 the result is 66 /
        // 64, row 1.
        if (e.y >= rulerHeight && row >= 0 && row < (int) engine.tracks.size())
            select (row);
    }

    void ArrangeView::paint (juce::Graphics& g)
    {
        const auto& pal = look().pal;
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (pal.bg.withAlpha (look().panelAlpha));
        g.fillRect (bounds);

        const float x0 = (float) headerWidth;
        const int bars = juce::jmax (1, (int) engine.bars.load());

        // Ruler with sections.
        fillRack (g, bounds.withHeight ((float) rulerHeight));
        for (const auto& s : engine.sections)
        {
            // A section at bar 8 of 4 bars starts at 232 + 8 * 18 = 376 and is 71 wide at the
            // default barWidth; the pixel taken off separates it from the next one.
            juce::Rectangle<float> r (x0 + (float) s.start * barWidth, 26.0f, (float) s.len * barWidth - 1.0f, 24.0f);
            g.setColour (trackColour (s.colour).withAlpha (0.75f));
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (pal.bg);
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            g.drawText (s.name, r.reduced (4.0f, 0.0f).toNearestInt(), juce::Justification::centredLeft, true);
        }
        g.setColour (pal.dim);
        g.setFont (10.0f);
        // Bars count from 0 inside and from 1 on screen, so the labels read 1, 5, 9 and so on.
        for (int b = 0; b < bars; b += 4)
            g.drawText (juce::String (b + 1), juce::Rectangle<float> (x0 + (float) b * barWidth + 2.0f, 4.0f, 40.0f, 16.0f).toNearestInt(),
                        juce::Justification::centredLeft, false);

        // Tracks.
        for (size_t i = 0; i < engine.tracks.size(); ++i)
        {
            const auto& t = *engine.tracks[i];
            const float y = (float) rulerHeight + (float) i * (float) rowHeight;
            const auto colour = trackColour (t.colour);
            const bool selected = (int) i == engine.liveTrack.load();
            juce::Rectangle<float> header (4.0f, y + 2.0f, x0 - 8.0f, (float) rowHeight - 4.0f);
            g.setColour ((selected ? pal.panel : pal.panel2).withAlpha (look().panelAlpha));
            g.fillRoundedRectangle (header, 4.0f);
            g.setColour (colour);
            g.fillRect (header.withWidth (5.0f));
            g.setColour (pal.text);
            g.setFont (juce::Font (13.0f, juce::Font::bold));
            g.drawText (t.name, header.reduced (12.0f, 6.0f).toNearestInt(), juce::Justification::topLeft, true);
            g.setColour (lineColour());
            g.drawHorizontalLine ((int) (y + (float) rowHeight - 1.0f), x0, bounds.getRight());
            for (const auto& c : t.clips)
            {
                // The lower limit of 2 keeps a clip visible when barWidth is small: one bar at 2
                // pixels would leave only 1 after the gap is taken off.
                juce::Rectangle<float> r (x0 + (float) c.start * barWidth, y + 4.0f,
                                          juce::jmax (2.0f, (float) c.len * barWidth - 1.0f), (float) rowHeight - 8.0f);
                g.setColour (colour.withAlpha (0.55f));
                g.fillRoundedRectangle (r, 3.0f);
                g.setColour (colour);
                g.drawRoundedRectangle (r, 3.0f, 1.0f);
            }
        }

        // Loop range and play position.
        if (engine.loop.load())
        {
            g.setColour (pal.lime.withAlpha (0.5f));
            g.fillRect (x0 + (float) engine.loopStart.load() * barWidth, 20.0f,
                        (float) (engine.loopEnd.load() - engine.loopStart.load()) * barWidth, 4.0f);
        }
        g.setColour (pal.lime);
        // The position is divided by four to get bars, while the loop bounds above are used as
        // bars already: position 16 is bar 4, drawn at 232 + 72 = 304. Drawn last, the line lies
        // over the clips.
        g.fillRect (x0 + (float) (engine.position.load() / 4.0) * barWidth, 0.0f, 2.0f, bounds.getHeight());
    }
}
