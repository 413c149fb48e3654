#include "instrument/ui/SongPage.h"
#include "instrument/PluginProcessor.h"
#include "platform/DevicePixels.h"
#include "platform/TextFit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

#if JUCE_LINUX
 #include <sched.h>
#endif

namespace zui
{
    namespace
    {
        constexpr float margin = 4.0f;

        const juce::Colour& paletteEntry (int i)
        {
            const juce::Colour* entries[] = {&Colours::osc,    &Colours::seq,   &Colours::mod, &Colours::fx,
                                             &Colours::filter, &Colours::voice, &Colours::env, &Colours::live};
            return *entries[(size_t) (i % 8)];
        }

        juce::uint64 bitsOf (double d)
        {
            juce::uint64 b;
            std::memcpy (&b, &d, sizeof b);
            return b;
        }

        struct KeyMix
        {
            juce::uint64 h = 1469598103934665603ull;
            KeyMix& operator() (juce::uint64 v)
            {
                h = (h ^ v) * 1099511628211ull;
                return *this;
            }
        };

        juce::StringArray slotItems()
        {
            return {"OFF", "1", "2", "3", "4", "5", "6", "7", "8"};
        }
    } // namespace

    //==============================================================================
    SongView::SongView (ZavoVSTProcessor& p) : processor (&p) {}

    double SongView::totalBeats() const
    {
        double t = 0.0;
        for (const auto& b : processor->song.blocks)
            t += (double) b.bars * 4.0;
        return t;
    }

    double SongView::beatAt (float x, float w, double t)
    {
        const double u = std::max (t, 4.0);
        const double span = (double) w - 2.0 * margin;
        if (span <= 0.0)
            return 0.0;
        return juce::jlimit (0.0, u, ((double) x - margin) / span * u);
    }

    float SongView::xOf (double beat, float w, double t)
    {
        const double u = std::max (t, 4.0);
        return margin + (float) (beat / u * std::max ((double) w - 2.0 * margin, 0.0));
    }

    int SongView::blockAt (float x) const
    {
        const auto& blocks = processor->song.blocks;
        if (blocks.empty() || (float) getWidth() <= 2.0f * margin)
            return -1;
        const double beat = beatAt (x, (float) getWidth(), totalBeats());
        double end = 0.0;
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            end += (double) blocks[i].bars * 4.0;
            if (end > beat)
                return (int) i;
        }
        return (int) blocks.size() - 1;
    }

    int SongView::labelStep (int bars)
    {
        if (bars > 96)
            return 16;
        if (bars > 48)
            return 8;
        if (bars > 24)
            return 4;
        if (bars > 12)
            return 2;
        return 1;
    }

    float SongView::valueAt (float y) const
    {
        const float top = laneArea.getY(), h = laneArea.getHeight();
        return juce::jlimit (0.0f, 1.0f, (top + h - 6.0f - y) / std::max (h - 12.0f, 1.0f));
    }

    float SongView::yOf (float value) const
    {
        return laneArea.getY() + laneArea.getHeight() - 6.0f - (laneArea.getHeight() - 12.0f) * value;
    }

    juce::String SongView::caption() const
    {
        const auto& lanes = processor->song.lanes;
        if (selectedLane < 0 || selectedLane >= (int) lanes.size())
            return lanes.empty()
                       ? "No automation yet: arm REC, press PLAY and turn a knob (or pick a lane and draw here)"
                       : "Pick a lane on the left to see and draw it";
        return processor->songLaneNames()[selectedLane] + "  -  drag to draw";
    }

    SongView::Areas SongView::areasFor (juce::Rectangle<float> b)
    {
        const float ruler = std::min (b.getHeight(), 20.0f);
        const float rest = b.getHeight() - ruler;
        const float stripH = std::min (rest, std::max (0.42f * rest, 60.0f));
        const float gap = std::min (rest - stripH, 8.0f);
        return {{b.getX(), b.getY() + ruler, b.getWidth(), stripH},
                {b.getX(), b.getY() + ruler + stripH + gap, b.getWidth(), rest - stripH - gap}};
    }

    void SongView::resized()
    {
        const auto a = areasFor (getLocalBounds().toFloat());
        blockStrip = a.blockStrip;
        laneArea = a.laneArea;
    }

    void SongView::mouseDown (const juce::MouseEvent& e)
    {
        const auto at = e.position;
        if (blockStrip.contains (at) || at.y < blockStrip.getY())
        {
            const int block = blockAt (at.x);
            if (block >= 0)
            {
                selectBlock (block);
                if (onSelectBlock)
                    onSelectBlock (block);
            }
            drawing = false;
            return;
        }
        if (laneArea.contains (at) && selectedLane >= 0)
        {
            drawing = true;
            const double b = beatAt (at.x, (float) getWidth(), totalBeats());
            const float v = valueAt (at.y);
            lastBeat = b;
            lastValue = v;
            drawSegment (b, b, v, v);
        }
    }

    void SongView::mouseDrag (const juce::MouseEvent& e)
    {
        if (! drawing)
            return;
        const double b = beatAt (e.position.x, (float) getWidth(), totalBeats());
        const float v = valueAt (e.position.y);
        drawSegment (lastBeat, b, lastValue, v);
        lastBeat = b;
        lastValue = v;
    }

    void SongView::drawSegment (double beatA, double beatB, float valueA, float valueB)
    {
        const auto& lanes = processor->song.lanes;
        if (selectedLane < 0 || selectedLane >= (int) lanes.size())
        {
            processor->songDrawLane (selectedLane, beatA, beatB, valueA, valueB);
            return;
        }
        // The line changes from the last point before the drawn span to the first one after it,
        // which the drawing keeps; without one, from the lane area's edge.
        const auto before = contentKey();
        const auto lane = (size_t) selectedLane;
        const auto editsBefore = lanes[lane].edits;
        const auto [left, right] = lineSpan (lanes[lane], std::min (beatA, beatB), std::max (beatA, beatB));
        processor->songDrawLane (selectedLane, beatA, beatB, valueA, valueB);
        if (lane < shown.laneEdits.size() && shown.laneEdits[lane] == editsBefore)
            shown.laneEdits[lane] = lanes[lane].edits;
        // A drag makes more changes than a lane keeps the spans of: the kept line learns the
        // columns here.
        if (shownLineSeen == editsBefore)
        {
            shownLineSeen = lanes[lane].edits;
            drawnLeft = std::min (drawnLeft, left);
            drawnRight = std::max (drawnRight, right);
        }

        // The line is 2 pixels wide; its joins reach a few pixels further.
        constexpr float reach = 8.0f;
        repaint (juce::Rectangle<float>::leftTopRightBottom (left - reach, laneArea.getY() - 2.0f, right + reach,
                                                             laneArea.getBottom() + 2.0f)
                     .getSmallestIntegerContainer());
        changeShown (before);
    }

    std::pair<float, float> SongView::lineSpan (const zavo::AutoLane& lane, double from, double to) const
    {
        // The line changes from the last point before the changed beats to the first one after
        // them, which the change keeps; without one, from the lane area's edge.
        const auto& points = lane.points;
        const auto first = std::lower_bound (points.begin(), points.end(), from - zavo::AutoLane::mergeDistance,
                                             [] (const zavo::AutoPoint& p, double b) { return p.beat < b; });
        const auto after = std::upper_bound (points.begin(), points.end(), to,
                                             [] (double b, const zavo::AutoPoint& p) { return b < p.beat; });
        const float w = (float) getWidth();
        const double t = totalBeats(), u = std::max (t, 4.0);
        return {first == points.begin() ? laneArea.getX() : xOf (std::min ((first - 1)->beat, u), w, t),
                after == points.end() ? laneArea.getRight() : xOf (std::min (after->beat, u), w, t)};
    }

    void SongView::selectBlock (int i)
    {
        const auto before = contentKey();
        const int old = selectedBlock;
        selectedBlock = i;
        if (old != i)
        {
            repaint (blockArea (old));
            repaint (blockArea (i));
        }
        changeShown (before);
    }

    void SongView::showLane (int lane)
    {
        if (lane == selectedLane)
            return;
        const auto before = contentKey();
        selectedLane = lane;
        // The lanes and the caption: the ruler and the blocks stay as they are.
        repaint (laneArea.expanded (2.0f).getSmallestIntegerContainer());
        changeShown (before);
    }

    void SongView::changeShown (juce::uint64 before)
    {
        if (shown.valid && shown.content == before)
            shown.content = contentKey();
    }

    juce::Rectangle<int> SongView::blockArea (int i) const
    {
        const auto& blocks = processor->song.blocks;
        const float w = (float) getWidth();
        if (i < 0 || i >= (int) blocks.size() || w <= 2.0f * margin)
            return {};
        const double t = totalBeats();
        double start = 0.0;
        for (int k = 0; k < i; ++k)
            start += (double) blocks[(size_t) k].bars * 4.0;
        const double end = start + (double) blocks[(size_t) i].bars * 4.0;
        const float x0 = xOf (start, w, t), x1 = xOf (end, w, t);
        // The box as paint draws it, with its outline (up to 2.2 pixels) and its edge's shading.
        const juce::Rectangle<float> box (x0 + 1.5f, blockStrip.getY() + 2.0f, std::max (x1 - x0 - 3.0f, 0.0f),
                                          std::max (blockStrip.getHeight() - 4.0f, 0.0f));
        return box.expanded (3.0f).getSmallestIntegerContainer();
    }

    juce::uint64 SongView::contentKey() const
    {
        juce::uint64 h = 1469598103934665603ull;
        auto mix = [&h] (juce::uint64 v) { h = (h ^ v) * 1099511628211ull; };
        const auto& song = processor->song;
        mix ((juce::uint64) getWidth());
        mix ((juce::uint64) getHeight());
        mix (song.edits.load());
        mix ((juce::uint64) (juce::int64) selectedBlock);
        mix ((juce::uint64) (juce::int64) selectedLane);
        mix (song.lanes.size());
        if (selectedLane >= 0 && selectedLane < (int) song.lanes.size())
            mix (song.lanes[(size_t) selectedLane].enabled ? 1u : 2u);
        for (const auto* c : {&Colours::text, &Colours::dimText, &Colours::mod, &Colours::filter})
            mix (c->getARGB());
        for (int i = 0; i < 8; ++i)
            mix (paletteEntry (i).getARGB());
        mix (fieldBg().getARGB());
        mix (outlineCol().getARGB());
        return h;
    }

    void SongView::repaintChanges()
    {
        const auto& song = processor->song;
        const auto content = contentKey();
        const bool on = song.on.load(), running = song.active.load();
        const float playX = on ? xOf (song.position.load(), (float) getWidth(), totalBeats()) : 0.0f;
        const int runningBlock = running ? song.currentBlock.load() : -1;
        // The play head: a 1.6-pixel line with its shading, over the view's height.
        auto column = [this] (float x) { return juce::Rectangle<int> ((int) std::floor (x) - 3, 0, 8, getHeight()); };

        const auto& lanes = song.lanes;
        bool whole = ! shown.valid || content != shown.content || shown.laneEdits.size() != lanes.size();
        // A lane that changed in a few places (a recorded move, a drawn stretch) repaints there.
        for (size_t i = 0; i < lanes.size() && ! whole; ++i)
        {
            if (lanes[i].edits == shown.laneEdits[i])
                continue;
            double from = std::numeric_limits<double>::max(), to = std::numeric_limits<double>::lowest();
            whole = ! lanes[i].editedSince (shown.laneEdits[i], from, to);
            const auto [left, right] = lineSpan (lanes[i], from, to);
            repaint (juce::Rectangle<float>::leftTopRightBottom (left - 8.0f, laneArea.getY() - 2.0f, right + 8.0f,
                                                                 laneArea.getBottom() + 2.0f)
                         .getSmallestIntegerContainer());
        }
        if (whole)
            repaint();
        else
        {
            if (on != shown.on || running != shown.running || (on && playX != shown.playX))
            {
                if (shown.on)
                    repaint (column (shown.playX));
                if (on)
                    repaint (column (playX));
            }
            if (runningBlock != shown.runningBlock)
            {
                repaint (blockArea (shown.runningBlock));
                repaint (blockArea (runningBlock));
            }
        }
        // A picture of the lanes still being made is painted on until it shows them all.
        if (! showsEveryLane())
            repaint (laneArea.expanded (2.0f).getSmallestIntegerContainer());
        shown = {true, content, on, running, playX, runningBlock, {}};
        for (const auto& lane : lanes)
            shown.laneEdits.push_back (lane.edits);
    }

    void SongView::mouseUp (const juce::MouseEvent&) { drawing = false; }

    void SongView::mouseDoubleClick (const juce::MouseEvent& e)
    {
        if (! blockStrip.contains (e.position))
            return;
        const int block = blockAt (e.position.x);
        if (block >= 0 && onPlayFrom)
            onPlayFrom (block);
    }

    void SongView::paint (juce::Graphics& g)
    {
        const auto bounds = getLocalBounds().toFloat();
        const auto a = areasFor (bounds);
        blockStrip = a.blockStrip;
        laneArea = a.laneArea;
        const float w = bounds.getWidth();
        // Nothing fits between the margins: no block to find and nothing to draw.
        if (w <= 2.0f * margin)
            return;

        const auto& song = processor->song;
        const double t = totalBeats();
        const double u = std::max (t, 4.0);
        const int bars = (int) std::ceil (u / 4.0);
        const int step = labelStep (bars);
        const float y = bounds.getY();

        // What lies wholly outside the area being painted is passed over: a paint of the play
        // head's columns draws a few pixels of the ruler and the blocks, not all of them.
        const auto clip = g.getClipBounds().toFloat();
        auto outside = [&clip] (float left, float right) { return right < clip.getX() - 4.0f || left > clip.getRight() + 4.0f; };
        // The same against the clip region itself, for the ruler's marks and the blocks: the play
        // head's column and the lane area repainted together have bounds as wide as the view.
        auto unpainted = [&g] (juce::Rectangle<float> r) { return ! zplat::clipRegionIntersects (g, r.expanded (4.0f).getSmallestIntegerContainer()); };
        // A paint of the lane area alone (another lane shown, a drawn stretch) draws neither. The
        // clip region itself is asked: with the lane box repainted too, the region's bounds
        // reach over the ruler and the blocks without any of them being painted.
        const bool belowStrip = ! zplat::clipRegionIntersects (
            g, juce::Rectangle<float> (bounds.getX(), bounds.getY(), bounds.getWidth(), blockStrip.getBottom() + 4.0f - bounds.getY())
                   .getSmallestIntegerContainer());

        // Ruler.
        g.setFont (uiFont (11.0f, false));
        for (int i = 0; i <= bars; ++i)
        {
            const bool major = i % step == 0;
            const float lx = xOf (4.0 * i, w, t);
            if (belowStrip || outside (lx, lx + 32.0f) || unpainted ({lx, y, 32.0f, blockStrip.getY() - y}))
                continue;
            g.setColour (Colours::dimText.withAlpha (major ? 0.7f : 0.25f));
            g.drawLine (lx, y + (major ? 10.0f : 15.0f), lx, blockStrip.getY());
            if (major && i < bars)
            {
                g.setColour (Colours::dimText);
                zfit::drawText (g, juce::String (i + 1), juce::Rectangle<float> (lx + 2.0f, y, 30.0f, 12.0f),
                                juce::Justification::centredLeft, false);
            }
        }

        // Blocks.
        const bool running = song.active.load();
        const int current = song.currentBlock.load();
        double start = 0.0;
        const float top = blockStrip.getY() + 2.0f;
        const float bh = std::max (blockStrip.getHeight() - 4.0f, 0.0f);
        for (size_t i = 0; i < song.blocks.size(); ++i)
        {
            const auto& block = song.blocks[i];
            const double end = start + (double) block.bars * 4.0;
            const float x0 = xOf (start, w, t), x1 = xOf (end, w, t);
            start = end;
            const float bx = x0 + 1.5f, bw = std::max (x1 - x0 - 3.0f, 0.0f);
            if (belowStrip || outside (bx, bx + bw) || unpainted ({bx, top, bw, bh}))
                continue;
            const auto colour = block.synth >= 0   ? paletteEntry (block.synth)
                                : block.drums >= 0 ? paletteEntry (block.drums)
                                                   : Colours::dimText;
            const juce::Rectangle<float> box (bx, top, bw, bh);
            g.setColour (colour.withAlpha (running && (int) i == current ? 0.55f : 0.28f));
            g.fillRoundedRectangle (box, 5.0f);
            if ((int) i == selectedBlock)
            {
                g.setColour (Colours::text);
                g.drawRoundedRectangle (box, 5.0f, 2.2f);
            }
            else
            {
                g.setColour (colour.withAlpha (0.8f));
                g.drawRoundedRectangle (box, 5.0f, 1.0f);
            }

            if (bw > 26.0f)
            {
                g.setFont (uiFont (std::min (0.22f * bh, 14.0f), true));
                auto inner = juce::Rectangle<float> (bx + 5.0f, top + 4.0f, std::max (bw - 10.0f, 0.0f),
                                                     std::max (bh - 8.0f, 0.0f));
                const auto l1 = inner.removeFromTop (inner.getHeight() / 3.0f);
                const auto l2 = inner.removeFromTop (inner.getHeight() / 2.0f);
                g.setColour (Colours::text);
                zfit::drawFittedText (
                    g, block.synth >= 0 ? "SYN " + juce::String (block.synth + 1) : juce::String ("SYN -"),
                    l1.toNearestInt(), juce::Justification::centredLeft, 1, 0.6f);
                zfit::drawFittedText (
                    g, block.drums >= 0 ? "DRM " + juce::String (block.drums + 1) : juce::String ("DRM -"),
                    l2.toNearestInt(), juce::Justification::centredLeft, 1, 0.6f);
                g.setColour (Colours::dimText);
                zfit::drawFittedText (g, juce::String (block.bars) + (block.bars == 1 ? " bar" : " bars"),
                                      inner.toNearestInt(), juce::Justification::centredLeft, 1, 0.6f);
            }
        }

        // The pictures on the pixels this paint draws onto.
        const auto placed = frameOfPlace();
        // The frame the pictures were made for while this paint's matches it (a paint of a
        // repainted area has them elsewhere on its picture only).
        if (const auto now = Frame::ofPaint (g, laneArea.getSmallestIntegerContainer()); now.matches (frame))
            frame.at = now.at;
        else
            frame = now;
        framePlaceKey = placed.key();
        painted = true;

        // Lane area and its grid.
        g.setColour (fieldBg());
        g.fillRoundedRectangle (laneArea, 5.0f);
        g.setColour (outlineCol());
        g.drawRoundedRectangle (laneArea, 5.0f, 1.0f);
        g.setColour (Colours::dimText.withAlpha (0.12f));
        for (int i = 0; i <= bars; i += step)
        {
            const float lx = xOf (4.0 * i, w, t);
            if (! outside (lx, lx))
                g.drawLine (lx, laneArea.getY(), lx, laneArea.getBottom());
        }
        paintLanes (g, u);

        // Caption.
        g.setColour (Colours::dimText);
        g.setFont (uiFont (12.0f, false));
        if (selectedLane < 0 || selectedLane >= (int) song.lanes.size())
            zfit::drawText (g, caption(), laneArea.reduced (10.0f, 0.0f), juce::Justification::centred, true);
        else
            zfit::drawText (g, caption(), laneArea.reduced (8.0f, 4.0f), juce::Justification::topLeft, true);

        // Play head.
        if (song.on.load())
        {
            const float px = xOf (song.position.load(), w, t);
            g.setColour (Colours::text.withAlpha (running ? 0.95f : 0.4f));
            g.drawLine (px, blockStrip.getY() - 4.0f, px, laneArea.getBottom(), 1.6f);
        }
    }

    juce::Path SongView::lanePath (const zavo::AutoLane& lane, double u, float from, float to) const
    {
        // Points closer than a pixel column add nothing but time: of each run of points in one
        // column the first, lowest, highest and last are kept, which draws the same line.
        const float w = (float) getWidth();
        const double t = totalBeats();
        const auto& points = lane.points;
        auto columnOf = [&] (const zavo::AutoPoint& p) { return (int) std::floor (xOf (std::min (p.beat, u), w, t)); };
        const int firstColumn = (int) std::floor (juce::jlimit (-2.0f, w + 2.0f, from));
        int lastColumn = (int) std::floor (juce::jlimit (-2.0f, w + 2.0f, to));
        auto firstOf = [&] (int column)
        {
            return std::partition_point (points.begin(), points.end(),
                                         [&] (const zavo::AutoPoint& p) { return columnOf (p) < column; });
        };
        auto begin = firstOf (firstColumn);
        // From a column further back: the segment into the span then has the whole lane's joins
        // at both its ends, so its outline runs between the same points.
        if (begin != points.begin())
            begin = firstOf (columnOf (*(begin - 1)));
        juce::Path path;
        if (points.empty())
            return path;
        path.preallocateSpace (4 * 3 * std::min ((int) points.size(), getWidth() + 2) + 12);
        if (begin == points.begin())
            path.startNewSubPath (laneArea.getX(), yOf (points.front().value));
        else
        {
            // From the last vertex of the column before.
            const auto& before = *(begin - 1);
            const auto columnStart = firstOf (columnOf (before));
            path.startNewSubPath (xOf (std::min (columnStart->beat, u), w, t), yOf (before.value));
        }
        int column = std::numeric_limits<int>::min();
        bool past = false;
        float first = 0, low = 0, high = 0, last = 0, cx = 0;
        auto flush = [&]
        {
            if (column == std::numeric_limits<int>::min())
                return;
            path.lineTo (cx, yOf (first));
            if (low != first || high != first || last != first)
            {
                path.lineTo (cx, yOf (low));
                path.lineTo (cx, yOf (high));
                path.lineTo (cx, yOf (last));
            }
        };
        for (auto it = begin; it != points.end(); ++it)
        {
            const auto& p = *it;
            const float x = xOf (std::min (p.beat, u), w, t);
            const int col = (int) std::floor (x);
            if (col != column)
            {
                flush();
                if (col > lastColumn)
                {
                    // The column after the span whole, and on to the first vertex of the one
                    // after it: the segment out of the span has the whole lane's joins too.
                    if (past)
                    {
                        path.lineTo (x, yOf (p.value));
                        return path;
                    }
                    past = true;
                    lastColumn = col;
                }
                column = col;
                cx = x;
                first = low = high = last = p.value;
                continue;
            }
            low = std::min (low, p.value);
            high = std::max (high, p.value);
            last = p.value;
        }
        flush();
        path.lineTo (laneArea.getRight(), yOf (points.back().value));
        return path;
    }

    namespace
    {
        // Draws the columns of a kept picture again that a change between view x left and right
        // reaches: `draw` paints a stretch reaching further, whose edges (where the renderer
        // shades the last column) fall outside them unless they are the picture's own, onto a
        // clear scratch whose left edge is at column s0 of the picture, from view x `from` to
        // `to`, and those columns are copied over.
        template <typename Draw>
        void drawColumnsAgain (juce::Image& picture, const SongView::Frame& frame, float left, float right, Draw&& draw)
        {
            // A line's joins reach as far on the screen's pixels as the scale makes them.
            const float grow = std::max (frame.toPicture.mat00, 1.0f);
            const int reach = (int) std::ceil (8.0f * grow), pad = (int) std::ceil (24.0f * grow);
            const int x0 = std::max ((int) std::floor (frame.pictureX (left)) - reach, 0);
            const int x1 = std::min ((int) std::ceil (frame.pictureX (right)) + reach, frame.width);
            const int s0 = x0 - pad <= 0 ? 0 : x0 - pad;
            const int s1 = x1 + pad >= frame.width ? frame.width : x1 + pad;
            if (x0 >= x1 || picture.getWidth() < frame.width)
                return;
            juce::Image scratch (juce::Image::ARGB, s1 - s0, std::max (frame.height, 1), true);
            draw (scratch, s0, frame.viewX ((float) s0) - 16.0f, frame.viewX ((float) s1) + 16.0f);
            const juce::Image::BitmapData from (scratch, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData into (picture, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < std::min (picture.getHeight(), scratch.getHeight()); ++y)
                std::memcpy (into.getPixelPointer (x0, y), from.getPixelPointer (x0 - s0, y),
                             (size_t) ((x1 - x0) * into.pixelStride));
        }

        // Strokes a lane's line onto a scratch of drawColumnsAgain as onto the frame's picture.
        void strokeOnto (juce::Image& scratch, const SongView::Frame& frame, int s0, const juce::Path& path,
                         juce::Colour colour, float width)
        {
            juce::Graphics g (scratch);
            g.addTransform (frame.toPicture.translated ((float) -s0, 0.0f));
            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (width));
        }

        // The cores this process may run on: those it is bound to where the system says so.
        int usableCores()
        {
           #if JUCE_LINUX
            cpu_set_t set;
            CPU_ZERO (&set);
            if (sched_getaffinity (0, sizeof set, &set) == 0)
                return std::max (CPU_COUNT (&set), 1);
           #endif
            return std::max (juce::SystemStats::getNumCpus(), 1);
        }

        // Up to three helper threads, started the first time work is shared out and kept until
        // the program ends; none where only one core is to be had.
        class Helpers
        {
        public:
            static Helpers& get()
            {
                static Helpers helpers;
                return helpers;
            }

            int count() const { return (int) threads.size(); }

            // Runs work (0) to work (count - 1) on the calling thread and the helpers, and returns
            // when all are done. The message thread waits meanwhile, so the song, which only it
            // changes, stays as it is.
            template <typename Work>
            void run (int n, Work& work)
            {
                if (threads.empty() || n <= 1)
                {
                    for (int i = 0; i < n; ++i)
                        work (i);
                    return;
                }
                const std::lock_guard<std::mutex> one (caller);
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    call = [] (void* w, int i) { (*static_cast<Work*> (w)) (i); };
                    context = &work;
                    items = n;
                    next = 0;
                    busy = (int) threads.size();
                    ++round;
                }
                wake.notify_all();
                for (int i = next++; i < n; i = next++)
                    work (i);
                std::unique_lock<std::mutex> lock (mutex);
                finished.wait (lock, [this] { return busy == 0; });
            }

        private:
            Helpers()
            {
                const int wanted = std::min (3, usableCores() - 1);
                for (int t = 0; t < wanted; ++t)
                {
                    try
                    {
                        threads.emplace_back ([this] { serve(); });
                    }
                    catch (const std::system_error&)
                    {
                        break;   // no thread to be had: fewer helpers, or the calling thread alone
                    }
                }
            }

            ~Helpers()
            {
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    quit = true;
                }
                wake.notify_all();
                for (auto& t : threads)
                    t.join();
            }

            void serve()
            {
                juce::uint64 seen = 0;
                std::unique_lock<std::mutex> lock (mutex);
                for (;;)
                {
                    wake.wait (lock, [&] { return quit || round != seen; });
                    if (quit)
                        return;
                    seen = round;
                    const auto work = call;
                    auto* const w = context;
                    const int n = items;
                    lock.unlock();
                    for (int i = next++; i < n; i = next++)
                        work (w, i);
                    lock.lock();
                    if (--busy == 0)
                        finished.notify_one();
                }
            }

            std::vector<std::thread> threads;
            std::mutex caller, mutex;
            std::condition_variable wake, finished;
            void (*call) (void*, int) = nullptr;
            void* context = nullptr;
            int items = 0, busy = 0;
            std::atomic<int> next {0};
            juce::uint64 round = 0;
            bool quit = false;
        };

        template <typename Work>
        void sideBySide (int count, Work&& work)
        {
            Helpers::get().run (count, work);
        }

        using SolidFill = juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelARGB, false>;

        enum RunKind : juce::uint32
        {
            pixel,
            pixelFull,
            line,
            lineFull
        };
    } // namespace

    void SongView::Coverage::cover (const juce::Path& path, float width, const Frame& frame, juce::Range<int> columns,
                                    juce::Image* picture, juce::Colour colour)
    {
        runs.clear();
        rowStarts.assign ((size_t) std::max (frame.height, 0) + 1, 0);
        columns = columns.getIntersectionWith ({0, frame.width});
        // Pictures wider than the words hold are not kept this way (none is).
        if (path.isEmpty() || columns.isEmpty() || frame.height <= 0 || frame.width > 0x3fffff)
            return;
        // As a stroke onto a picture of the frame does it: the outline, flattened for the
        // frame's scale, then its fill through the frame onto the picture's pixels, clipped to
        // the picture. A stretch of columns is filled with a few more on either side, where the
        // fill's clipping shades the edge columns, and only its own are kept.
        juce::Path stroke;
        juce::PathStrokeType (width).createStrokedPath (stroke, path, {}, frame.accuracy());
        const auto& shift = frame.toPicture;
        const int left = std::max (columns.getStart() - stripMargin, 0);
        const int right = std::min (columns.getEnd() + stripMargin, frame.width);
        const juce::Rectangle<int> bounds (left, 0, right - left, frame.height);
        if (stroke.isEmpty() || ! stroke.getBoundsTransformed (shift).getSmallestIntegerContainer().intersects (bounds))
            return;
        // The calls within the columns are kept and, with a picture given, blended into it
        // as they come.
        std::optional<juce::Image::BitmapData> data;
        std::optional<SolidFill> fill;
        if (picture != nullptr && picture->getFormat() == juce::Image::ARGB && picture->getWidth() >= frame.width
            && picture->getHeight() >= frame.height)
        {
            data.emplace (*picture, juce::Image::BitmapData::readWrite);
            fill.emplace (*data, colour.getPixelARGB());
        }
        struct Record
        {
            Coverage& c;
            int from, to;
            SolidFill* fill;
            int row = 0;
            void add (juce::uint32 kind, int level, int x)
            {
                c.runs.push_back (kind << 30 | (juce::uint32) level << 22 | ((juce::uint32) x & 0x3fffffu));
            }
            void setRow (int y)
            {
                while (row < y)
                    c.rowStarts[(size_t) ++row] = (juce::uint32) c.runs.size();
            }
            void setEdgeTableYPos (int y)
            {
                setRow (y);
                if (fill != nullptr)
                    fill->setEdgeTableYPos (y);
            }
            void handleEdgeTablePixel (int x, int level)
            {
                if (x < from || x >= to)
                    return;
                add (pixel, level, x);
                if (fill != nullptr)
                    fill->handleEdgeTablePixel (x, level);
            }
            void handleEdgeTablePixelFull (int x)
            {
                if (x < from || x >= to)
                    return;
                add (pixelFull, 0, x);
                if (fill != nullptr)
                    fill->handleEdgeTablePixelFull (x);
            }
            void handleEdgeTableLine (int x, int w, int level)
            {
                const int a = std::max (x, from), b = std::min (x + w, to);
                if (a >= b)
                    return;
                add (line, level, a);
                c.runs.push_back ((juce::uint32) (b - a));
                if (fill != nullptr)
                    fill->handleEdgeTableLine (a, b - a, level);
            }
            void handleEdgeTableLineFull (int x, int w)
            {
                const int a = std::max (x, from), b = std::min (x + w, to);
                if (a >= b)
                    return;
                add (lineFull, 0, a);
                c.runs.push_back ((juce::uint32) (b - a));
                if (fill != nullptr)
                    fill->handleEdgeTableLineFull (a, b - a);
            }
        } record {*this, columns.getStart(), columns.getEnd(), fill ? &*fill : nullptr};
        const juce::EdgeTable table (bounds, stroke, shift);
        table.iterate (record);
        // Each row's calls start where the row before ended: the rows up to the last drawn one
        // are set, the rest end with the calls.
        record.setRow (frame.height);
    }

    void SongView::Coverage::join (const std::vector<Coverage>& strips)
    {
        runs.clear();
        const size_t rows = strips.empty() ? 1 : strips.front().rowStarts.size();
        size_t total = 0;
        for (const auto& strip : strips)
            total += strip.runs.size();
        runs.reserve (total);
        rowStarts.assign (rows, 0);
        for (size_t y = 0; y + 1 < rows; ++y)
        {
            for (const auto& strip : strips)
                runs.insert (runs.end(), strip.runs.begin() + (std::ptrdiff_t) strip.rowStarts[y],
                             strip.runs.begin() + (std::ptrdiff_t) strip.rowStarts[y + 1]);
            rowStarts[y + 1] = (juce::uint32) runs.size();
        }
    }

    namespace
    {

        // Replays row y of a kept line into a fill.
        template <typename Fill>
        void replayRow (const SongView::Coverage& c, int y, Fill& fill)
        {
            if ((size_t) y + 1 >= c.rowStarts.size())
                return;
            const auto end = c.rowStarts[(size_t) y + 1];
            for (auto i = c.rowStarts[(size_t) y]; i < end; ++i)
            {
                const auto r = c.runs[i];
                const int x = (int) (r & 0x3fffffu), level = (int) (r >> 22 & 0xffu);
                switch (r >> 30)
                {
                    case pixel: fill.handleEdgeTablePixel (x, level); break;
                    case pixelFull: fill.handleEdgeTablePixelFull (x); break;
                    case line: fill.handleEdgeTableLine (x, (int) c.runs[++i], level); break;
                    default: fill.handleEdgeTableLineFull (x, (int) c.runs[++i]); break;
                }
            }
        }

        // Marks the pixels of a row a line touches.
        struct Mark
        {
            juce::uint8* mask;
            bool any = false;
            void handleEdgeTablePixel (int x, int) { mask[x] = any = 1; }
            void handleEdgeTablePixelFull (int x) { mask[x] = any = 1; }
            void handleEdgeTableLine (int x, int w, int) { std::memset (mask + x, any = 1, (size_t) w); }
            void handleEdgeTableLineFull (int x, int w) { std::memset (mask + x, any = 1, (size_t) w); }
        };

        // A fill that blends only the marked pixels of the row, each as the whole fill would.
        struct MaskedFill
        {
            SolidFill& fill;
            const juce::uint8* mask;
            void handleEdgeTablePixel (int x, int level)
            {
                if (mask[x] != 0)
                    fill.handleEdgeTablePixel (x, level);
            }
            void handleEdgeTablePixelFull (int x)
            {
                if (mask[x] != 0)
                    fill.handleEdgeTablePixelFull (x);
            }
            template <typename Line>
            void marked (int x, int w, Line&& line)
            {
                for (int a = x, e = x + w; a < e;)
                {
                    while (a < e && mask[a] == 0)
                        ++a;
                    int b = a;
                    while (b < e && mask[b] != 0)
                        ++b;
                    if (b > a)
                        line (a, b - a);
                    a = b;
                }
            }
            void handleEdgeTableLine (int x, int w, int level)
            {
                marked (x, w, [&] (int a, int n) { fill.handleEdgeTableLine (a, n, level); });
            }
            void handleEdgeTableLineFull (int x, int w)
            {
                marked (x, w, [&] (int a, int n) { fill.handleEdgeTableLineFull (a, n); });
            }
        };

        constexpr int bandRows = 32;

        // The rows of a picture the changed lines touch, in bands of rows side by side: body (y,
        // row, mask) with the row's pixels and the mask of those the lines touch in it.
        template <typename Body>
        void forTouchedRows (const juce::Image::BitmapData& data, const std::vector<const SongView::Coverage*>& changed,
                             Body&& body)
        {
            const int width = data.width, height = data.height;
            sideBySide ((height + bandRows - 1) / bandRows, [&] (int band)
            {
                std::vector<juce::uint8> mask ((size_t) width);
                for (int y = band * bandRows; y < std::min (height, (band + 1) * bandRows); ++y)
                {
                    Mark mark {mask.data()};
                    for (const auto* c : changed)
                        replayRow (*c, y, mark);
                    if (! mark.any)
                        continue;
                    body (y, reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y)), mask.data());
                    std::fill (mask.begin(), mask.end(), (juce::uint8) 0);
                }
            });
        }
    } // namespace

    void SongView::Coverage::blendInto (juce::Image& picture, juce::Colour colour, const std::vector<const Coverage*>& lines)
    {
        if (picture.getFormat() != juce::Image::ARGB)
            return;
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readWrite);
        const juce::PixelARGB source = colour.getPixelARGB();
        // The renderer's own fill of a solid colour into such a picture, a row of every line
        // after the other: each pixel sees the lines in their order, as strokes would blend them.
        // Bands of rows side by side.
        const int height = picture.getHeight();
        sideBySide ((height + bandRows - 1) / bandRows, [&] (int band)
        {
            SolidFill fill (data, source);
            for (int y = band * bandRows; y < std::min (height, (band + 1) * bandRows); ++y)
            {
                fill.setEdgeTableYPos (y);
                for (const auto* c : lines)
                    replayRow (*c, y, fill);
            }
        });
    }

    void SongView::Coverage::blendColumns (juce::Image& picture, juce::Colour colour, const Coverage& line, int from)
    {
        if (picture.getFormat() != juce::Image::ARGB)
            return;
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readWrite);
        SolidFill fill (data, colour.getPixelARGB());
        // The line's calls within the picture's columns, moved to its left edge.
        struct Within
        {
            SolidFill& fill;
            int from, to;
            void handleEdgeTablePixel (int x, int level)
            {
                if (x >= from && x < to)
                    fill.handleEdgeTablePixel (x - from, level);
            }
            void handleEdgeTablePixelFull (int x)
            {
                if (x >= from && x < to)
                    fill.handleEdgeTablePixelFull (x - from);
            }
            void handleEdgeTableLine (int x, int w, int level)
            {
                const int a = std::max (x, from), b = std::min (x + w, to);
                if (a < b)
                    fill.handleEdgeTableLine (a - from, b - a, level);
            }
            void handleEdgeTableLineFull (int x, int w)
            {
                const int a = std::max (x, from), b = std::min (x + w, to);
                if (a < b)
                    fill.handleEdgeTableLineFull (a - from, b - a);
            }
        } within {fill, from, from + picture.getWidth()};
        for (int y = 0; y < picture.getHeight(); ++y)
        {
            fill.setEdgeTableYPos (y);
            replayRow (line, y, within);
        }
    }

    void SongView::Coverage::blendAgainWhere (juce::Image& picture, juce::Colour colour,
                                              const std::vector<const Coverage*>& lines,
                                              const std::vector<const Coverage*>& changed)
    {
        if (picture.getFormat() != juce::Image::ARGB)
            return;
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readWrite);
        const juce::PixelARGB source = colour.getPixelARGB();
        const int width = picture.getWidth();
        forTouchedRows (data, changed, [&] (int y, juce::PixelARGB* row, const juce::uint8* mask)
        {
            // The pixels the changed lines touch start clear again, as in a picture made anew,
            // and see every line in its order; the others keep what they show.
            for (int x = 0; x < width; ++x)
                if (mask[x] != 0)
                    row[x].setARGB (0, 0, 0, 0);
            SolidFill fill (data, source);
            fill.setEdgeTableYPos (y);
            MaskedFill masked {fill, mask};
            for (const auto* c : lines)
                replayRow (*c, y, masked);
        });
    }

    static_assert (zavo::Song::maxLanes <= 64, "a stack entry holds the lane in 6 bits");

    bool SongView::Stacks::make (const std::vector<const Coverage*>& lines, int w, int h)
    {
        std::vector<juce::uint64> wanted;
        for (const auto* c : lines)
            wanted.push_back (c != nullptr ? c->key : 0);
        const bool second = counted && wanted == countedKeys && std::max (w, 0) == width && std::max (h, 0) == height;
        if (! second)
        {
            width = std::max (w, 0);
            height = std::max (h, 0);
            keys.clear();
            entries.clear();
        }
        const size_t pixels = (size_t) width * (size_t) height;
        if (pixels == 0)
        {
            starts.assign (1, 0);
            keys = wanted;
            counted = false;
            return true;
        }
        // Each call as it lands on its pixels: counted first, then written in the lanes' order.
        auto visitAll = [&] (auto&& at)
        {
            using At = std::decay_t<decltype (at)>;
            struct Visit
            {
                At& at;
                int width;
                size_t rowStart, lane;
                void to (int x, juce::uint32 call, int level) { at (rowStart + (size_t) x, lane, call, level); }
                void handleEdgeTablePixel (int x, int level) { if (x >= 0 && x < width) to (x, pixel, level); }
                void handleEdgeTablePixelFull (int x) { if (x >= 0 && x < width) to (x, pixelFull, 255); }
                void handleEdgeTableLine (int x, int n, int level)
                {
                    for (int k = std::max (x, 0); k < std::min (x + n, width); ++k)
                        to (k, line, level);
                }
                void handleEdgeTableLineFull (int x, int n)
                {
                    for (int k = std::max (x, 0); k < std::min (x + n, width); ++k)
                        to (k, lineFull, 255);
                }
            };
            for (size_t lane = 0; lane < lines.size(); ++lane)
            {
                if (lines[lane] == nullptr)
                    continue;
                for (int y = 0; y < height; ++y)
                {
                    Visit visit {at, width, (size_t) y * (size_t) width, lane};
                    replayRow (*lines[lane], y, visit);
                }
            }
        };
        if (! second)
        {
            starts.assign (pixels + 1, 0);
            visitAll ([this] (size_t p, size_t, juce::uint32, int) { ++starts[p + 1]; });
            counted = true;
            countedKeys = std::move (wanted);
            return false;
        }
        for (size_t p = 0; p < pixels; ++p)
            starts[p + 1] += starts[p];
        entries.resize (starts.back());
        std::vector<juce::uint32> next (starts.begin(), starts.end() - 1);
        visitAll ([this, &next] (size_t p, size_t lane, juce::uint32 call, int level)
        {
            entries[next[p]++] = (juce::uint16) (lane << 10 | call << 8 | (juce::uint32) level);
        });
        keys = std::move (countedKeys);
        countedKeys.clear();
        counted = false;
        return true;
    }

    bool SongView::Stacks::madeFrom (const std::vector<const Coverage*>& lines, int w, int h) const
    {
        if (w != width || h != height || lines.size() != keys.size() || starts.size() != (size_t) width * (size_t) height + 1)
            return false;
        for (size_t i = 0; i < lines.size(); ++i)
            if (keys[i] != (lines[i] != nullptr ? lines[i]->key : 0))
                return false;
        return true;
    }

    void SongView::Stacks::blendAgainWhere (juce::Image& picture, juce::Colour colour, int leftOut,
                                            const std::vector<const Coverage*>& changed) const
    {
        if (picture.getFormat() != juce::Image::ARGB || picture.getWidth() != width || picture.getHeight() != height)
            return;
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readWrite);
        // What each call and level blends onto a pixel, as the renderer's solid fill gives it:
        // a pixel's level scales the colour as it is, a line's as the colour's own
        // multiplyAlpha does; a full call blends the colour itself (a line whose colour is
        // opaque replaces the pixel, which blending an opaque colour does too).
        const juce::PixelARGB source = colour.getPixelARGB();
        std::array<juce::PixelARGB, 1024> blended;
        for (juce::uint32 level = 0; level < 256; ++level)
        {
            // Blending the scaled colour onto a clear pixel leaves it as it is.
            juce::PixelARGB scaled (0, 0, 0, 0);
            scaled.blend (source, level);
            blended[pixel << 8 | level] = scaled;
            blended[pixelFull << 8 | level] = source;
            auto multiplied = source;
            multiplied.multiplyAlpha ((int) level);
            blended[line << 8 | level] = multiplied;
            blended[lineFull << 8 | level] = source;
        }
        forTouchedRows (data, changed, [&] (int y, juce::PixelARGB* row, const juce::uint8* mask)
        {
            // Each pixel the changed lines touch starts clear and sees the calls that cover it,
            // in the lanes' order, as a fill of each line's row gives them.
            const size_t rowStart = (size_t) y * (size_t) width;
            for (int x = 0; x < width; ++x)
            {
                if (mask[x] == 0)
                    continue;
                juce::PixelARGB made (0, 0, 0, 0);
                const auto p = rowStart + (size_t) x;
                for (auto e = starts[p]; e < starts[p + 1]; ++e)
                {
                    const juce::uint32 entry = entries[e];
                    if ((int) (entry >> 10) != leftOut)
                        made.blend (blended[entry & 0x3ffu]);
                }
                row[x] = made;
            }
        });
    }

    std::vector<const SongView::Coverage*> SongView::drawnThinLines() const
    {
        const auto& lanes = processor->song.lanes;
        std::vector<const Coverage*> lines (lanes.size(), nullptr);
        for (size_t i = 0; i < lanes.size() && i < thinLines.size(); ++i)
            if (! lanes[i].points.empty())
                lines[i] = &thinLines[i];
        return lines;
    }

    juce::uint64 SongView::coverageKey (size_t i, float width, double u) const
    {
        const auto& song = processor->song;
        KeyMix key;
        key ((juce::uint64) getWidth()) ((juce::uint64) getHeight()) (bitsOf (u)) (bitsOf (totalBeats()));
        key (frame.key()) (bitsOf (width)) (song.edits.load()) (i) (song.lanes[i].edits);
        return key.h | 1u;
    }

    size_t SongView::makeCoverage (std::vector<Coverage>& kept, const std::vector<size_t>& named, float width, double u,
                                   juce::Image* picture, juce::Colour colour, Budget* budget)
    {
        const auto& lanes = processor->song.lanes;
        kept.resize (lanes.size());
        // The lanes named up to the first whose line would take the vertices made past the
        // budget, one line made at least while the budget has made none; a core's budget each
        // where cores share the work.
        const size_t cores = (size_t) Helpers::get().count() + 1;
        const size_t most = std::numeric_limits<size_t>::max();
        const size_t share = budget == nullptr || budget->left > most / cores ? most : budget->left * cores;
        std::vector<size_t> which, missing;
        size_t spent = 0;
        for (const auto i : named)
        {
            if (kept[i].key != coverageKey (i, width, u))
            {
                // Of each run of points in a pixel column a line has at most four vertices.
                const size_t cost = std::min (lanes[i].points.size(), 4 * (size_t) (getWidth() + 2));
                const bool first = missing.empty() && (budget == nullptr || ! budget->madeAny);
                if (! first && cost > share - std::min (share, spent))
                    break;
                spent += cost;
                missing.push_back (i);
            }
            which.push_back (i);
        }
        if (budget != nullptr && ! missing.empty())
        {
            budget->left -= std::min (budget->left, (spent + cores - 1) / cores);
            budget->madeAny = true;
        }
        // In stretches of columns: the renderer sorts each row's edges, and fewer at a time sort
        // faster, so that a line made in stretches is made faster even on one core.
        const int strips = juce::jlimit (1, 8, frame.width / 160);
        std::vector<std::vector<Coverage>> parts (missing.size(), std::vector<Coverage> ((size_t) strips));
        auto make = [&] (size_t k, int strip, juce::Image* into)
        {
            const auto i = missing[k];
            const int c0 = frame.width * strip / strips, c1 = frame.width * (strip + 1) / strips;
            // The line's path from further out than the stroke's joins reach into the columns
            // (16 pixels of the view) and their margin (of the picture's).
            const float reach = 16.0f + (float) Coverage::stripMargin / std::min (frame.toPicture.mat00, 1.0f);
            const auto path = strips == 1 ? lanePath (lanes[i], u)
                                          : lanePath (lanes[i], u, frame.viewX ((float) c0) - reach,
                                                      frame.viewX ((float) c1) + reach);
            parts[k][(size_t) strip].cover (path, width, frame, {c0, c1}, into, colour);
        };
        auto keep = [&] (size_t k)
        {
            auto& c = kept[missing[k]];
            if (strips == 1)
            {
                c = std::move (parts[k].front());
                c.runs.shrink_to_fit();
            }
            else
                c.join (parts[k]);
            parts[k].clear();
            c.key = coverageKey (missing[k], width, u);
        };
        if (Helpers::get().count() == 0)
        {
            // On one core: lane after lane, each blended as it is made.
            size_t k = 0;
            for (const auto i : which)
            {
                if (k < missing.size() && missing[k] == i)
                {
                    for (int strip = 0; strip < strips; ++strip)
                        make (k, strip, picture);
                    keep (k++);
                }
                else if (picture != nullptr)
                    Coverage::blendInto (*picture, colour, {&kept[i]});
            }
            return which.size();
        }
        sideBySide ((int) missing.size() * strips,
                    [&] (int k) { make ((size_t) (k / strips), k % strips, nullptr); });
        for (size_t k = 0; k < missing.size(); ++k)
            keep (k);
        if (picture == nullptr)
            return which.size();
        std::vector<const Coverage*> lines;
        for (const auto i : which)
            lines.push_back (&kept[i]);
        Coverage::blendInto (*picture, colour, lines);
        return which.size();
    }

    void SongView::prepareLines()
    {
        const auto& lanes = processor->song.lanes;
        const int lane = selectedLane;
        // Only for the frame the view was last painted in, as it stands, and not while its paints
        // still make lines of their own.
        if (lane < 0 || lane >= (int) lanes.size() || ! otherLanes.isValid() || (float) getWidth() <= 2.0f * margin
            || frame.area != laneArea.getSmallestIntegerContainer() || ! showsEveryLane())
        {
            restingLane = -1;
            return;
        }
        const auto i = (size_t) lane;
        const bool resting = restingLane == lane && restingEdits == lanes[i].edits;
        restingLane = lane;
        restingEdits = lanes[i].edits;
        // Not while the lane is being drawn or recorded: each change would make it again.
        if (! resting || lanes[i].points.empty())
            return;
        const double u = std::max (totalBeats(), 4.0);
        if (i >= thinLines.size() || thinLines[i].key != coverageKey (i, 1.0f, u))
        {
            makeCoverage (thinLines, {i}, 1.0f, u);
            return;
        }
        // On later ticks the record of which lines cover each pixel and the other lanes' wide lines.
        prepareSwitches (u);
    }

    bool SongView::prepareSwitches (double u)
    {
        const auto& lanes = processor->song.lanes;
        const int lane = selectedLane;
        // With every lane's thin line as the view shows it, the record (in two steps).
        const int w = std::max (frame.width, 1), h = std::max (frame.height, 1);
        const auto lines = drawnThinLines();
        if (! stacks.madeFrom (lines, w, h) && lines.size() <= 64)   // a stack entry holds the lane in 6 bits
        {
            for (size_t k = 0; k < lines.size(); ++k)
                if (lines[k] != nullptr && lines[k]->key != coverageKey (k, 1.0f, u))
                    return false;
            stacks.make (lines, w, h);
            return true;
        }
        // Then, a lane a step, the wide lines of the other lanes, the nearest first, so that a
        // lane shown for the first time strokes nothing either.
        for (int d = 1; d < (int) lanes.size(); ++d)
            for (const int k : {lane - d, lane + d})
                if (k >= 0 && k < (int) lanes.size() && ! lanes[(size_t) k].points.empty()
                    && ((size_t) k >= wideLines.size() || wideLines[(size_t) k].key != coverageKey ((size_t) k, 2.0f, u)))
                {
                    makeCoverage (wideLines, {(size_t) k}, 2.0f, u);
                    return true;
                }
        return false;
    }

    bool SongView::prepareAhead()
    {
        const auto& lanes = processor->song.lanes;
        if ((float) getWidth() <= 2.0f * margin)
            return false;
        // The areas as the first paint will lay them out.
        const auto a = areasFor (getLocalBounds().toFloat());
        blockStrip = a.blockStrip;
        laneArea = a.laneArea;
        // On the pixels the view's place gives, unless the last paint found its own there.
        const auto placed = frameOfPlace();
        if (! painted || placed.key() != framePlaceKey)
            frame = placed;
        const double u = std::max (totalBeats(), 4.0);
        for (size_t i = 0; i < lanes.size(); ++i)
            if (! lanes[i].points.empty() && (i >= thinLines.size() || thinLines[i].key != coverageKey (i, 1.0f, u)))
            {
                makeCoverage (thinLines, {i}, 1.0f, u);
                return true;
            }
        const int lane = selectedLane;
        if (lane >= 0 && lane < (int) lanes.size() && ! lanes[(size_t) lane].points.empty()
            && ((size_t) lane >= wideLines.size() || wideLines[(size_t) lane].key != coverageKey ((size_t) lane, 2.0f, u)))
        {
            makeCoverage (wideLines, {(size_t) lane}, 2.0f, u);
            return true;
        }
        // Then the pictures the lane area is painted from, made as a paint makes them.
        if (! otherLanes.isValid() || otherLanesKeyShown != otherLanesKey (u) || otherLanesLane != selectedLane || ! showsEveryLane()
            || (lane >= 0 && lane < (int) lanes.size() && ! lanes[(size_t) lane].points.empty() && ! shownLine.isValid()))
        {
            juce::Image nowhere (juce::Image::ARGB, 1, 1, true);
            juce::Graphics g (nowhere);
            paintLanes (g, u);
            return true;
        }
        // Last what a switch to another lane uses, as the shown page makes it at rest.
        return lane >= 0 && lane < (int) lanes.size() && prepareSwitches (u);
    }

    juce::uint64 SongView::otherLanesKey (double u) const
    {
        KeyMix key;
        key ((juce::uint64) getWidth()) ((juce::uint64) getHeight()) (bitsOf (u)) (bitsOf (totalBeats()));
        key (frame.key()) (Colours::mod.getARGB());
        const auto& song = processor->song;
        key (song.edits.load()) (song.lanes.size());
        return key.h;
    }

    void SongView::paintLanes (juce::Graphics& g, double u)
    {
        const auto& lanes = processor->song.lanes;
        const auto key = otherLanesKey (u);
        // Only the lane area: the pictures are no larger than what they cover.
        bool whole = key != otherLanesKeyShown || ! otherLanes.isValid() || otherLanesSeen.size() != lanes.size();
        // Another lane shown, nothing else changed: only the pixels of its line and of the line
        // shown before are made again.
        const bool switched = selectedLane != otherLanesLane;
        for (size_t i = 0; i < lanes.size() && switched && ! whole; ++i)
            whole = lanes[i].edits != otherLanesSeen[i];
        // A lane that changed in a few places since (a recorded move) is drawn again there only.
        float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
        for (size_t i = 0; i < lanes.size() && ! whole && ! switched; ++i)
        {
            if ((int) i == selectedLane || lanes[i].edits == otherLanesSeen[i])
                continue;
            double from = std::numeric_limits<double>::max(), to = std::numeric_limits<double>::lowest();
            whole = ! lanes[i].editedSince (otherLanesSeen[i], from, to);
            const auto span = lineSpan (lanes[i], from, to);
            left = std::min (left, span.first);
            right = std::max (right, span.second);
        }
        const auto faint = Colours::mod.withAlpha (0.25f);
        auto clearPicture = [this] { return juce::Image (juce::Image::ARGB, std::max (frame.width, 1), std::max (frame.height, 1), true); };
        // A picture still being made starts again on any change, from the lines made so far.
        if (otherLanesMade < otherLanesToMake && (switched || left <= right))
            whole = true;
        std::vector<size_t> others;
        Budget budget {verticesPerPaint};
        if (whole || otherLanesMade < otherLanesToMake)
        {
            for (size_t i = 0; i < lanes.size(); ++i)
                if (! lanes[i].points.empty() && (int) i != selectedLane)
                    others.push_back (i);
            // What the paint makes of the lines goes to the shown lane's first.
            if (const auto i = (size_t) selectedLane; selectedLane >= 0 && i < lanes.size() && ! lanes[i].points.empty()
                                                    && (i >= wideLines.size() || wideLines[i].key != coverageKey (i, 2.0f, u)))
                makeCoverage (wideLines, {i}, 2.0f, u, nullptr, {}, &budget);
        }
        if (whole)
        {
            // From each lane's kept line, made where it is missing, as many as a paint makes:
            // the shown lane's thin line is made once another lane is shown.
            otherLanes = clearPicture();
            otherLanesToMake = others.size();
            otherLanesMade = makeCoverage (thinLines, others, 1.0f, u, &otherLanes, faint, &budget);
            shownThinToMake = verticesPerPaint != std::numeric_limits<size_t>::max();
        }
        else if (otherLanesMade < otherLanesToMake && others.size() == otherLanesToMake)
        {
            // The lanes after those blended, in their order, onto them: as a whole picture of
            // all of them blends them.
            const std::vector<size_t> rest (others.begin() + (std::ptrdiff_t) otherLanesMade, others.end());
            otherLanesMade += makeCoverage (thinLines, rest, 1.0f, u, &otherLanes, faint, &budget);
        }
        else if (switched)
        {
            std::vector<size_t> drawn;
            for (size_t i = 0; i < lanes.size(); ++i)
                if (! lanes[i].points.empty())
                    drawn.push_back (i);
            makeCoverage (thinLines, drawn, 1.0f, u);
            std::vector<const Coverage*> otherLines, changed;
            for (const auto i : drawn)
            {
                if ((int) i != selectedLane)
                    otherLines.push_back (&thinLines[i]);
                if ((int) i == selectedLane || (int) i == otherLanesLane)
                    changed.push_back (&thinLines[i]);
            }
            const auto lines = drawnThinLines();
            if (stacks.madeFrom (lines, otherLanes.getWidth(), otherLanes.getHeight()))
                stacks.blendAgainWhere (otherLanes, faint, selectedLane, changed);
            else
                Coverage::blendAgainWhere (otherLanes, faint, otherLines, changed);
        }
        else if (left <= right)
            drawColumnsAgain (otherLanes, frame, left, right, [&] (juce::Image& scratch, int s0, float from, float to)
            {
                // The lanes that did not change from their kept lines, those that did stroked
                // anew, in their order.
                for (size_t i = 0; i < lanes.size(); ++i)
                {
                    if ((int) i == selectedLane || lanes[i].points.empty())
                        continue;
                    if (i < thinLines.size() && thinLines[i].key == coverageKey (i, 1.0f, u))
                        Coverage::blendColumns (scratch, faint, thinLines[i], s0);
                    else
                        strokeOnto (scratch, frame, s0, lanePath (lanes[i], u, from, to), faint, 1.0f);
                }
            });
        // Made over a few paints: last, within the budget, the shown lane's thin line.
        if (shownThinToMake && otherLanesMade >= otherLanesToMake)
        {
            const auto i = (size_t) selectedLane;
            shownThinToMake = selectedLane >= 0 && i < lanes.size() && ! lanes[i].points.empty()
                              && makeCoverage (thinLines, {i}, 1.0f, u, nullptr, {}, &budget) == 0;
        }
        otherLanesKeyShown = key;
        otherLanesLane = selectedLane;
        otherLanesSeen.resize (lanes.size());
        for (size_t i = 0; i < lanes.size(); ++i)
            otherLanesSeen[i] = lanes[i].edits;
        g.setOpacity (1.0f);   // an image takes the context's opacity
        frame.draw (g, otherLanes);

        if (selectedLane < 0 || selectedLane >= (int) lanes.size() || lanes[(size_t) selectedLane].points.empty())
            return;
        const auto& lane = lanes[(size_t) selectedLane];
        const auto colour = Colours::filter.withAlpha (lane.enabled ? 0.95f : 0.4f);
        // The lane is part of what the picture shows: lanes with as many edits are not the same.
        KeyMix lineKey;
        lineKey (key) ((juce::uint64) selectedLane) (colour.getARGB());
        bool wholeLine = lineKey.h != shownLineKey || ! shownLine.isValid();
        // A drawn stretch or a recorded move: the columns its line changed.
        float lineLeft = drawnLeft, lineRight = drawnRight;
        drawnLeft = std::numeric_limits<float>::max();
        drawnRight = std::numeric_limits<float>::lowest();
        if (! wholeLine && lane.edits != shownLineSeen)
        {
            double from = std::numeric_limits<double>::max(), to = std::numeric_limits<double>::lowest();
            wholeLine = ! lane.editedSince (shownLineSeen, from, to);
            const auto span = lineSpan (lane, from, to);
            lineLeft = std::min (lineLeft, span.first);
            lineRight = std::max (lineRight, span.second);
        }
        if (wholeLine)
        {
            shownLine = clearPicture();
            makeCoverage (wideLines, {(size_t) selectedLane}, 2.0f, u, &shownLine, colour);
        }
        else if (lineLeft <= lineRight)
            drawColumnsAgain (shownLine, frame, lineLeft, lineRight, [&] (juce::Image& scratch, int s0, float a, float b)
            { strokeOnto (scratch, frame, s0, lanePath (lane, u, a, b), colour, 2.0f); });
        shownLineKey = lineKey.h;
        shownLineSeen = lane.edits;
        frame.draw (g, shownLine);
    }

    SongView::Frame SongView::frameOfPlace() const
    {
        return Frame::ofPlace (*this, laneArea.getSmallestIntegerContainer());
    }

    //==============================================================================
    SongPage::SongPage (ZavoVSTProcessor& p) : PageBase (p)
    {
        clockMs = [] { return juce::Time::getMillisecondCounter(); };
        // Song.
        auto& songModule = addModule ("Song", Colours::voice, 2, {1.2f, 0.5f, 0.5f, 0.5f, 0.6f});
        songButton = &make<HoldButton> ("SONG OFF", Colours::voice);
        songButton->onPress = [this] { processor.song.on = ! processor.song.on.load(); };
        songModule.add (*songButton, 0, 0, 2, 1);
        loopButton.onClick = [this] { processor.song.loop = ! processor.song.loop.load(); };
        followButton.onClick = [this] { processor.song.follow = ! processor.song.follow.load(); };
        songModule.add (loopButton, 0, 1);
        songModule.add (followButton, 1, 1);
        playBlockButton.onClick = [this]
        {
            processor.song.on = true;
            processor.songPlayFrom (view->selectedBlock);
        };
        stopButton.onClick = [this] { processor.clockRunning = false; };
        songModule.add (playBlockButton, 0, 2);
        songModule.add (stopButton, 1, 2);
        playSongButton.onClick = [this]
        {
            processor.song.on = true;
            processor.songPlayFrom (0);
        };
        songModule.add (playSongButton, 0, 3, 2, 1);
        songLabel.setFont (uiFont (14.0f, true));
        songLabel.setJustificationType (juce::Justification::centred);
        songLabel.setColour (juce::Label::textColourId, Colours::text);
        songModule.add (songLabel, 0, 4, 2, 1);

        // Selected block.
        auto& blockModule = addModule ("Selected block", Colours::seq, 6, {0.5f, 0.5f, 0.5f, 0.5f});
        addButton.onClick = [this] { editBlocks (Edit::add); };
        duplicateButton.onClick = [this] { editBlocks (Edit::duplicate); };
        deleteButton.onClick = [this] { editBlocks (Edit::remove); };
        moveLeftButton.onClick = [this] { editBlocks (Edit::left); };
        moveRightButton.onClick = [this] { editBlocks (Edit::right); };
        barMinusButton.onClick = [this] { editSelected ([] (zavo::SongBlock& b) { --b.bars; }); };
        barPlusButton.onClick = [this] { editSelected ([] (zavo::SongBlock& b) { ++b.bars; }); };
        int column = 0;
        for (auto* b : {&addButton, &duplicateButton, &deleteButton, &moveLeftButton, &moveRightButton, &barMinusButton})
            blockModule.add (*b, column++, 0);
        blockLabel.setJustificationType (juce::Justification::centred);
        blockLabel.setFont (uiFont (13.0f, true));
        blockLabel.setColour (juce::Label::textColourId, Colours::text);
        blockModule.add (blockLabel, 0, 1);
        const int lengths[] = {1, 2, 4, 8};
        for (size_t i = 0; i < 4; ++i)
        {
            const int bars = lengths[i];
            auto& b = make<juce::TextButton> (bars == 1 ? juce::String ("1 BAR") : juce::String (bars) + " BARS");
            b.onClick = [this, bars] { editSelected ([bars] (zavo::SongBlock& block) { block.bars = bars; }); };
            lengthButtons[i] = &b;
            blockModule.add (b, (int) i + 1, 1);
        }
        blockModule.add (barPlusButton, 5, 1);

        auto slotRow = [&] (const char* caption, int row, juce::Colour colour, bool synth)
        {
            auto& l = make<juce::Label> (juce::String(), caption);
            l.setFont (uiFont (12.0f, true));
            l.setColour (juce::Label::textColourId, Colours::dimText);
            blockModule.add (l, 0, row);
            auto& seg = make<SimpleSeg> (slotItems(), colour);
            seg.onChange = [this, synth] (int i)
            {
                if (i < 0)
                    return;
                editSelected ([synth, i] (zavo::SongBlock& b) { (synth ? b.synth : b.drums) = i - 1; });
            };
            blockModule.add (seg, 1, row, 5, 1);
            return &seg;
        };
        synthSeg = slotRow ("SYNTH PAT", 2, Colours::osc, true);
        drumSeg = slotRow ("DRUM PAT", 3, Colours::seq, false);

        // Automation.
        auto& autoModule = addModule ("Automation", Colours::live, 3, {1, 0.5f, 0.5f, 0.5f});
        recButton = &make<HoldButton> ("REC", Colours::live);
        recButton->onPress = [this] { processor.song.recordArmed = ! processor.song.recordArmed.load(); };
        autoModule.add (*recButton, 0, 0);
        playbackButton.onClick = [this] { processor.song.autoPlay = ! processor.song.autoPlay.load(); };
        autoModule.add (playbackButton, 1, 0);
        clearAllButton.onClick = [this]
        {
            processor.songClearAll();
            view->selectedLane = -1;
            refreshLanes (true);
            view->repaint();
        };
        autoModule.add (clearAllButton, 2, 0);
        laneBox.setTextWhenNothingSelected ("Lanes (turn a knob while REC)");
        laneBox.getProperties().set ("solid", true);
        laneBox.onChange = [this] { view->showLane (laneBox.getSelectedItemIndex()); };
        autoModule.add (laneBox, 0, 1, 3, 1);
        laneOnButton.onClick = [this]
        {
            auto& s = processor.song;
            const juce::SpinLock::ScopedLockType sl (s.lock);
            const int lane = view->selectedLane;
            if (lane >= 0 && lane < (int) s.lanes.size())
                s.lanes[(size_t) lane].enabled = ! s.lanes[(size_t) lane].enabled;
            view->repaint();
        };
        deleteLaneButton.onClick = [this]
        {
            processor.songClearLane (view->selectedLane);
            view->selectedLane = -1;
            refreshLanes (true);
            view->repaint();
        };
        flattenButton.onClick = [this]
        {
            auto& s = processor.song;
            const int lane = view->selectedLane;
            if (lane < 0 || lane >= (int) s.lanes.size() || s.lanes[(size_t) lane].parameter == nullptr)
                return;
            const float v = s.lanes[(size_t) lane].parameter->getValue();
            processor.songDrawLane (lane, 0.0, view->totalBeats(), v, v);
            view->repaint();
        };
        autoModule.add (laneOnButton, 0, 2);
        autoModule.add (deleteLaneButton, 1, 2);
        autoModule.add (flattenButton, 2, 2);
        auto& note = make<juce::Label> (juce::String(), "Knobs only: switches, menus and steps are not recorded.");
        note.setFont (uiFont (12.0f, false));
        note.setColour (juce::Label::textColourId, Colours::dimText);
        autoModule.add (note, 0, 3, 3, 1);

        // Arrangement.
        auto& arrangement = addModule ("Arrangement  -  click a block to select, double-click to play from there",
                                       Colours::voice, 1, {1});
        view = &make<SongView> (processor);
        // With many long lanes, the lanes not shown appear a line a tick (each about 5 ms on a
        // core of this machine) on a first show the editor had no idle moment to prepare.
        view->verticesPerPaint = 6000;
        view->onSelectBlock = [this] (int block)
        {
            view->selectBlock (juce::jlimit (0, std::max ((int) processor.song.blocks.size() - 1, 0), block));
            updateBlockControls();
        };
        view->onPlayFrom = [this] (int block)
        {
            processor.song.on = true;
            processor.songPlayFrom (block);
        };
        arrangement.add (*view, 0, 0);

        view->selectedBlock = 0;
        updateBlockControls();
        view->repaint();
    }

    juce::String SongPage::blockText (int index, int bars)
    {
        return "BLOCK " + juce::String (index + 1) + ": " + juce::String (bars) + (bars == 1 ? " BAR" : " BARS");
    }

    void SongPage::resized() { layoutRows (getLocalBounds(), {{250, {300, 700, 440}}, {0, {1}}}); }

    void SongPage::updateBlockControls()
    {
        const auto& blocks = processor.song.blocks;
        const int k = view->selectedBlock;
        if (k < 0 || k >= (int) blocks.size())
            return;
        const auto& b = blocks[(size_t) k];
        for (auto [seg, value] : {std::pair {synthSeg, b.synth}, std::pair {drumSeg, b.drums}})
            if (seg->selected != value + 1)
            {
                seg->selected = value + 1;
                seg->repaint();
            }
        blockLabel.setText (blockText (k, b.bars), juce::dontSendNotification);
    }

    void SongPage::refreshLanes (bool force)
    {
        const int n = (int) processor.song.lanes.size();
        if (! force && n == shownLaneCount)
            return;
        shownLaneCount = n;
        laneBox.clear (juce::dontSendNotification);
        const auto names = processor.songLaneNames();
        for (int i = 0; i < names.size(); ++i)
            laneBox.addItem (names[i], i + 1);
        auto& lane = view->selectedLane;
        if (lane < 0 || lane >= n)
            lane = n - 1;
        if (lane >= 0)
            laneBox.setSelectedItemIndex (lane, juce::dontSendNotification);
    }

    void SongPage::editBlocks (Edit edit)
    {
        const int s = view->selectedBlock;
        int next = s;
        switch (edit)
        {
            case Edit::add: processor.songAddBlock (s); next = s + 1; break;
            case Edit::duplicate: processor.songDuplicateBlock (s); next = s + 1; break;
            case Edit::remove: processor.songDeleteBlock (s); next = std::max (s - 1, 0); break;
            case Edit::left: processor.songMoveBlock (s, -1); next = s <= 0 ? 0 : s - 1; break;
            case Edit::right: processor.songMoveBlock (s, 1); next = s + 1; break;
        }
        const int last = std::max ((int) processor.song.blocks.size() - 1, 0);
        view->selectedBlock = juce::jlimit (0, last, next);
        blockEdited();
    }

    void SongPage::editSelected (const std::function<void (zavo::SongBlock&)>& change)
    {
        const int k = view->selectedBlock;
        const auto& blocks = processor.song.blocks;
        if (k >= 0 && k < (int) blocks.size())
        {
            auto b = blocks[(size_t) k];
            change (b);
            processor.songSetBlock (k, b.bars, b.synth, b.drums);
        }
        blockEdited();
    }

    void SongPage::blockEdited()
    {
        updateBlockControls();
        view->repaint();
    }

    void SongPage::setTextColour (juce::TextButton& button, juce::Colour colour)
    {
        if (button.findColour (juce::TextButton::textColourOffId) == colour)
            return;
        button.setColour (juce::TextButton::textColourOffId, colour);
        button.repaint();
    }

    bool SongPage::prepareAhead()
    {
        // The lane the first tick would show.
        refreshLanes (false);
        return view->prepareAhead();
    }

    void SongPage::tick()
    {
        auto& song = processor.song;
        const bool on = song.on.load();
        songButton->label = on ? "SONG ON" : "SONG OFF";
        if (songButton->lit != on)
        {
            songButton->lit = on;
            songButton->repaint();
        }

        const bool armed = song.recordArmed.load();
        recButton->label = armed ? "REC ARMED" : "REC";
        const bool recLit = armed && (song.active.load() || (clockMs() / 400) % 2 == 0);
        if (recButton->lit != recLit)
        {
            recButton->lit = recLit;
            recButton->repaint();
        }

        auto flagColour = [] (bool set) { return set ? Colours::filter : Colours::text; };
        setTextColour (loopButton, flagColour (song.loop.load()));
        setTextColour (followButton, flagColour (song.follow.load()));
        setTextColour (playbackButton, flagColour (song.autoPlay.load()));
        const int lane = view->selectedLane;
        setTextColour (laneOnButton, flagColour (lane >= 0 && lane < (int) song.lanes.size()
                                                 && song.lanes[(size_t) lane].enabled));

        int bars = 0;
        for (const auto& b : song.blocks)
            bars += b.bars;
        if (on)
            songLabel.setText ("BAR " + juce::String ((int) (song.position.load() / 4.0) + 1) + " / "
                                   + juce::String (bars) + "   BLOCK "
                                   + juce::String (std::max (song.currentBlock.load(), 0) + 1),
                               juce::dontSendNotification);
        else
            songLabel.setText ("SONG: " + juce::String (bars) + " BARS, " + juce::String ((int) song.blocks.size())
                                   + " BLOCKS",
                               juce::dontSendNotification);

        if (view->selectedBlock >= (int) song.blocks.size())
        {
            view->selectedBlock = std::max ((int) song.blocks.size() - 1, 0);
            updateBlockControls();
            view->repaint();
        }
        refreshLanes (false);
        updateBlockControls();
        view->repaintChanges();
        view->prepareLines();
    }
} // namespace zui
