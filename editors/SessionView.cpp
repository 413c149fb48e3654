/*
 * Draws a page of section pads, track tiles and four hold-down effect pads, and turns clicks and
 * digit keys into changes of the engine. padRects, trackRects and fxRects work out the places
 * afresh from the areas set in resized, and clicks, repaints and painting share them, so a pad is
 * hit where it is drawn. On a 30 Hz timer and after input, refresh compares the engine's state
 * with the one kept in shown and repaints just the parts that differ; paint then draws sections
 * and tracks from shown. Pad and tile backgrounds are kept as pictures, with text and moving bars
 * drawn over them. An effect pad changes the engine in startFx, and endFx puts the saved values
 * back on release.
 */
#include "editors/SessionView.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/ui/PictureKey.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // Pairs by index with quantumValues: the constructor reads both with the same i, so their
        // order and length of five must stay equal.
        const char* const quantumTexts[5] = { "1 MAAT", "2 MATEN", "4 MATEN", "8 MATEN", "EINDE LOOP" };

        struct FxPad
        {
            const char* label;
            int paletteEntry;
        };
        // The index of an entry is the pad number given to startFx and compared with heldFx, so
        // reordering the entries would put a label on another pad's effect.
        constexpr FxPad fxPads[4] = {
            { "REVERB THROW", 9 }, { "DELAY THROW", 10 }, { "STUTTER 1/8", 11 }, { "RESOLUME LEEG", 13 }
        };

        // Ink for text and bars on a lit pad, where the theme's text colour is used only on unlit
        // ones.
        const juce::Colour dark (0xff0b0c0f);

        // Half-open on the right and bottom, as the pads are hit-tested.
        bool hit (const juce::Rectangle<float>& r, juce::Point<float> p)
        {
            return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
        }
    }

    SessionView::SessionView (DawEngine& e) : engine (e)
    {
        for (int i = 0; i < 5; ++i)
        {
            auto* b = quantumButtons.add (new PadButton (quantumTexts[i]));
            b->fontSize = 10.5f;
            // Copied into the callback, because i no longer exists when the click comes.
            const int value = quantumValues[i];
            b->onClick = [this, value] {
                engine.quantise.store (value);
                refresh();
            };
            addAndMakeVisible (b);
        }
        stopButton.fontSize = 11.0f;
        stopButton.onClick = [this] {
            // Only a running transport can stop at the boundary; the flag is never cleared here.
            if (engine.playing.load())
                engine.stopAtBoundary.store (true);
            refresh();
        };
        addAndMakeVisible (stopButton);
        // Without keyboard focus the digit keys would not reach keyPressed.
        setWantsKeyboardFocus (true);
        startTimerHz (30);
    }

    SessionView::~SessionView()
    {
        // Ends the callbacks before the members that refresh reads are destroyed.
        stopTimer();
    }

    void SessionView::resized()
    {
        auto area = getLocalBounds().reduced (16, 12);
        auto row = area.removeFromTop (40);
        // Leaves room for the two texts that paint writes: they end at x 112 + 110 = 222, and the
        // first button starts at 16 + 230 = 246.
        row.removeFromLeft (230);
        for (auto* b : quantumButtons)
        {
            b->setBounds (row.removeFromLeft (100));
            row.removeFromLeft (4);
        }
        row.removeFromLeft (16);
        stopButton.setBounds (row.removeFromLeft (150));
        area.removeFromTop (12);

        // The lower bands have fixed heights and are cut from the bottom up, so the section pads
        // take up any change in height. Margins, toolbar, gaps and bands use 244 pixels together:
        // a page 600 high leaves 356 for padArea.
        fxArea = area.removeFromBottom (70);
        area.removeFromBottom (10);
        trackArea = area.removeFromBottom (78);
        area.removeFromBottom (10);
        padArea = area;
    }

    std::vector<juce::Rectangle<float>> SessionView::padRects() const
    {
        std::vector<juce::Rectangle<float>> out;
        const int n = (int) engine.sections.size();
        if (n == 0)
            return out;
        // Up to four sections share one row, five to eight use four columns, and nine or more use
        // six.
        const int columns = n <= 4 ? n : (n <= 8 ? 4 : 6);
        // Rounds up, so a part-filled last row still counts: 9 sections in 6 columns give (9 + 5)
        // / 6 = 2 rows.
        const int rows = (n + columns - 1) / columns;
        const auto area = padArea.toFloat();
        const float cellW = (area.getWidth() - 12.0f * (float) (columns - 1)) / (float) columns;
        // The cap keeps a single row from filling the whole area. In 356 pixels one row gets 180
        // high pads, while two rows get (356 - 12) / 2 = 172.
        const float cellH = juce::jmin (180.0f, (area.getHeight() - 12.0f * (float) (rows - 1)) / (float) rows);
        out.reserve ((size_t) n);
        for (int i = 0; i < n; ++i)
            out.emplace_back (area.getX() + (float) (i % columns) * (cellW + 12.0f),
                              area.getY() + (float) (i / columns) * (cellH + 12.0f), cellW, cellH);
        return out;
    }

    std::vector<juce::Rectangle<float>> SessionView::trackRects() const
    {
        std::vector<juce::Rectangle<float>> out;
        const int n = (int) engine.tracks.size();
        if (n == 0)
            return out;
        const auto area = trackArea.toFloat();
        // Tiles shrink to fit one row and stop growing at 150: ten tracks over 1000 pixels get
        // (1000 - 72) / 10 = 92.8 each.
        const float w = juce::jmin (150.0f, (area.getWidth() - 8.0f * (float) (n - 1)) / (float) n);
        out.reserve ((size_t) n);
        // The top 14 pixels stay free for the heading that paintTracks writes, so the 78 pixel
        // band holds tiles 64 high.
        for (int i = 0; i < n; ++i)
            out.emplace_back (area.getX() + (float) i * (w + 8.0f), area.getY() + 14.0f, w, area.getHeight() - 14.0f);
        return out;
    }

    std::vector<juce::Rectangle<float>> SessionView::fxRects() const
    {
        std::vector<juce::Rectangle<float>> out;
        const auto area = fxArea.toFloat();
        // The 30 is the three gaps of 10 between four pads. The result has four entries whatever
        // the engine holds, which paintFx relies on when it indexes it.
        const float w = (area.getWidth() - 30.0f) / 4.0f;
        for (int k = 0; k < 4; ++k)
            out.emplace_back (area.getX() + (float) k * (w + 10.0f), area.getY() + 14.0f, w, area.getHeight() - 14.0f);
        return out;
    }

    void SessionView::mouseDown (const juce::MouseEvent& e)
    {
        // JUCE asserts when a component that is not on screen grabs the focus.
        if (isShowing())
            grabKeyboardFocus();
        const auto p = e.position;

        const auto pads = padRects();
        for (size_t i = 0; i < pads.size(); ++i)
            if (hit (pads[i], p))
            {
                engine.queueSection ((int) i);
                refresh();
                return;
            }

        const auto tracks = trackRects();
        for (size_t i = 0; i < tracks.size() && i < engine.tracks.size(); ++i)
            if (hit (tracks[i], p))
            {
                auto& mute = engine.tracks[i]->mute;
                bool was = mute.load();
                // A failed exchange loads the current value into was, so the loop tries again with
                // the opposite of that. The click thus flips the mute once, even if another thread
                // changes it between the load and the store.
                while (! mute.compare_exchange_weak (was, ! was))
                {
                }
                refresh();
                return;
            }

        const auto fx = fxRects();
        for (size_t k = 0; k < fx.size(); ++k)
            if (hit (fx[k], p))
            {
                startFx ((int) k);
                refresh();
                return;
            }
    }

    // Starts the effect of a pad and records what endFx needs to undo it. The sends are saved
    // before the switch overwrites them; saving later would make the raised values permanent.
    void SessionView::startFx (int pad)
    {
        if (pad < 0 || pad > 3)
            return;
        heldFx = pad;
        savedSends.clear();
        // Kick tracks are saved too, because the stutter raises their sendB although the two
        // throws skip them. The uid is kept so that endFx can find a track again without relying
        // on its position.
        for (const auto& t : engine.tracks)
            savedSends.push_back ({ t->uid, t->sendA.load(), t->sendB.load() });

        switch (pad)
        {
            case reverbThrow:
                for (const auto& t : engine.tracks)
                    if (t->kind != Track::kickKind)
                        t->sendA.store (1.0f);
                break;
            case delayThrow:
                for (const auto& t : engine.tracks)
                    if (t->kind != Track::kickKind)
                        t->sendB.store (1.0f);
                break;
            case stutter:
                // These three are saved only here, so endFx may write them back only after a
                // stutter.
                savedFb = engine.dlyFb.load();
                savedReturn = engine.dlyReturn.load();
                savedNote = engine.dlyNote.load();
                engine.dlyNote.store (4);
                engine.dlyFb.store (0.9f);
                engine.dlyReturn.store (1.0f);
                for (const auto& t : engine.tracks)
                    t->sendB.store (1.0f);
                break;
            default:
                // This pad leaves the sends alone and just calls out. The test is needed because
                // calling an empty std::function throws.
                if (onBlackout)
                    onBlackout();
                break;
        }
    }

    // Undoes startFx. Safe to call with nothing held: it returns at once, which matters because
    // mouseUp calls it after clicks on section pads and track tiles as well.
    void SessionView::endFx()
    {
        if (heldFx < 0)
            return;
        // Matching by uid rather than by index keeps the values with their own track if the list
        // changed while the pad was held. A track added meanwhile has no saved entry and keeps its
        // sends, and an entry whose track is gone is passed over.
        for (const auto& t : engine.tracks)
            for (const auto& s : savedSends)
                if (s.uid == t->uid)
                {
                    t->sendA.store (s.a);
                    t->sendB.store (s.b);
                    break;
                }
        // Has to come before heldFx is reset below, since it tells which effect is ending.
        if (heldFx == stutter)
        {
            engine.dlyFb.store (savedFb);
            engine.dlyReturn.store (savedReturn);
            engine.dlyNote.store (savedNote);
        }
        savedSends.clear();
        heldFx = noFx;
    }

    void SessionView::mouseUp (const juce::MouseEvent&)
    {
        // JUCE sends the release to the component that got the press, so the effect also ends when
        // the mouse is let go outside the pad.
        endFx();
        refresh();
    }

    bool SessionView::keyPressed (const juce::KeyPress& key)
    {
        const auto c = key.getTextCharacter();
        if (c >= '1' && c <= '9')
        {
            // The digits match the numbers drawn on the first nine pads: '3' queues index 2. Other
            // keys return false, so JUCE offers them to the parent components.
            engine.queueSection ((int) (c - '1'));
            refresh();
            return true;
        }
        return false;
    }

    void SessionView::visibilityChanged()
    {
        // What shows now, not what the page saw when it was last on screen.
        if (isVisible())
            refresh();
    }

    void SessionView::timerCallback()
    {
        // A page that is off screen skips the comparison, and shown keeps its last state until the
        // next refresh.
        if (isShowing())
            refresh();
    }

    namespace
    {
        // How far a pad's drawing reaches beyond it: the glow of a playing section, and a pixel
        // of anti-aliasing.
        constexpr float sectionReach = 15.0f;
        // Serves the effect pads as well. The repainted area and the clip while painting both come
        // from this reach, so a drawing that goes further would be cut off.
        constexpr float trackReach = 8.0f;

        // Changes every 250 ms, a full blink in half a second: 1000 ms gives 4, even, so on; 1250
        // ms gives 5, so off.
        bool blinkOn (double nowMs) { return ((juce::int64) nowMs / 250) % 2 == 0; }

        float meterWidth (const Track& t, const juce::Rectangle<float>& r)
        {
            // The louder channel counts, and the factor fills the bar from a level of about 0.77.
            // On a tile 150 wide a level of 0.5 gives 0.65 * 134 = 87.1 pixels. The 16 taken off
            // the width is the 8 pixel inset of meterBar on both sides.
            const float level = juce::jmin (1.0f, 1.3f * juce::jmax (t.meterL.load(), t.meterR.load()));
            return juce::jmax (0.0f, level * (r.getWidth() - 16.0f));
        }

        juce::Rectangle<float> meterBar (const juce::Rectangle<float>& r, float width)
        {
            return { r.getX() + 8.0f, r.getBottom() - 8.0f, width, 3.0f };
        }

        juce::Rectangle<float> progressBar (const juce::Rectangle<float>& r, float width)
        {
            // The inset of 12 goes with the 24 that sectionNow takes off the width; change both
            // together or a full bar no longer ends as far from the right edge as it starts from
            // the left.
            return { r.getX() + 12.0f, r.getBottom() - 34.0f, width, 4.0f };
        }

        // The pixels between the ends of two bars of the same place, one either side for the
        // anti-aliasing of their rounded or fractional ends.
        juce::Rectangle<int> between (const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
        {
            // A bar narrower than its rounding changes its whole shape.
            const float from = juce::jmin (a.getRight(), b.getRight()) - 6.0f;
            // Reaches past the longer of the two bars, so a shrinking bar also clears the pixels
            // it leaves. Ends at 48 and 58 give a strip from 42 to 61.
            const float to = juce::jmax (a.getRight(), b.getRight()) + 3.0f;
            return juce::Rectangle<float> (from, a.getY() - 1.0f, to - from, a.getHeight() + 2.0f)
                .getSmallestIntegerContainer();
        }
    }

    // Hashes what makes the whole page out of date when it changes: size, look, language, and the
    // names, colours and places of sections and tracks. Mutes, meters and the play position are
    // left out on purpose, since a change in the key repaints everything; sectionNow and trackNow
    // carry those.
    uint64_t SessionView::layoutKey() const
    {
        PictureKey key;
        key (getWidth());
        key (getHeight());
        key.lookAndLanguage();
        key (engine.sections.size());
        for (size_t i = 0; i < engine.sections.size(); ++i)
        {
            const auto& s = engine.sections[i];
            key.text (s.name);
            key (s.start);
            key (s.len);
            key (s.colour);
            // The tag comes from a callback and can change without the section changing, so its
            // text goes into the key itself.
            if (sectionTag)
                key.text (sectionTag ((int) i));
        }
        key (engine.tracks.size());
        for (const auto& t : engine.tracks)
        {
            key.text (t->name);
            key (t->colour);
        }
        return key.h;
    }

    SessionView::SectionShown SessionView::sectionNow (size_t i, const juce::Rectangle<float>& r) const
    {
        const auto& s = engine.sections[i];
        // Sections are placed in bars and the position is divided by four to match. With start 8
        // and len 4, position 40 is bar 10: the section is playing and half done, which on a pad
        // 241 wide gives (241 - 24) * 0.5 = 108.5 pixels.
        const double bar = engine.position.load() / 4.0;
        SectionShown now;
        // The end is excluded, so at position 48, bar 12, this section goes dark just as one
        // starting at 12 lights up.
        now.here = engine.playing.load() && bar >= s.start && bar < s.start + s.len;
        now.queuedLit = (int) i == engine.queuedSection.load() && blinkOn (engine.nowMs());
        if (now.here)
            now.progress = (r.getWidth() - 24.0f)
                           * (float) (s.len > 0 ? juce::jlimit (0.0, 1.0, (bar - s.start) / s.len) : 0.0);
        return now;
    }

    SessionView::TrackShown SessionView::trackNow (size_t i, const juce::Rectangle<float>& r) const
    {
        const auto& t = *engine.tracks[i];
        return { ! t.mute.load(), meterWidth (t, r) };
    }

    // Copies the engine's quantise and stop state to the toolbar buttons. It repaints a button
    // only on a change, and must, because paint calls it too: an unconditional repaint there would
    // ask for another paint each time.
    void SessionView::mirrorButtons()
    {
        const auto& l = look();
        const int quantum = engine.quantise.load();
        for (int i = 0; i < quantumButtons.size(); ++i)
        {
            auto& b = *quantumButtons[i];
            const bool lit = quantum == quantumValues[i];
            if (b.lit != lit)
            {
                b.lit = lit;
                b.repaint();
            }
        }
        const bool stopLit = engine.stopAtBoundary.load();
        const auto stopColour = l.pal.slot (13);   // follows a theme change
        if (stopButton.lit != stopLit || stopButton.colour != stopColour)
        {
            stopButton.lit = stopLit;
            stopButton.colour = stopColour;
            stopButton.repaint();
        }
    }

    void SessionView::refresh()
    {
        mirrorButtons();
        const auto pads = padRects();
        const auto tracks = trackRects();
        const size_t sectionCount = juce::jmin (pads.size(), engine.sections.size());
        const size_t trackCount = juce::jmin (tracks.size(), engine.tracks.size());

        Shown now;
        now.layout = layoutKey();
        now.fx = heldFx;
        for (size_t i = 0; i < sectionCount; ++i)
            now.sections.push_back (sectionNow (i, pads[i]));
        for (size_t i = 0; i < trackCount; ++i)
            now.tracks.push_back (trackNow (i, tracks[i]));

        // The counts are compared as well because the loops below index shown with the new
        // indices. On a first or changed layout the full repaint makes the finer comparison
        // needless.
        if (now.layout != shown.layout || now.sections.size() != shown.sections.size()
            || now.tracks.size() != shown.tracks.size())
        {
            shown = std::move (now);
            repaint();
            return;
        }

        for (size_t i = 0; i < sectionCount; ++i)
        {
            // A change of light redraws the whole pad with its glow, which covers the bar too;
            // otherwise only the strip between the old and new end of the bar is repainted.
            const auto& was = shown.sections[i];
            const auto& is = now.sections[i];
            if (was.here != is.here || was.queuedLit != is.queuedLit)
                repaint (pads[i].expanded (sectionReach).getSmallestIntegerContainer());
            else if (is.here && was.progress != is.progress)
                repaint (between (progressBar (pads[i], was.progress), progressBar (pads[i], is.progress)));
        }
        for (size_t i = 0; i < trackCount; ++i)
        {
            // The same split as for the sections. An unchanged level repaints nothing, so silent
            // tracks cost no drawing.
            const auto& was = shown.tracks[i];
            const auto& is = now.tracks[i];
            if (was.lit != is.lit)
                repaint (tracks[i].expanded (trackReach).getSmallestIntegerContainer());
            else if (was.level != is.level)
                repaint (between (meterBar (tracks[i], was.level), meterBar (tracks[i], is.level)));
        }
        if (shown.fx != now.fx)
        {
            const auto fx = fxRects();
            // Both the released and the newly held pad are redrawn; the range test drops the value
            // that stands for no pad.
            for (const int k : { shown.fx, now.fx })
                if (k >= 0 && k < (int) fx.size())
                    repaint (fx[(size_t) k].expanded (trackReach).getSmallestIntegerContainer());
        }
        // Comes last because the comparisons above need the old state. The repaints are only
        // requests, so the paint that follows already finds the new one.
        shown = std::move (now);
    }

    void SessionView::paint (juce::Graphics& g)
    {
        const auto& l = look();
        base.paint (g, l.pal.panel2.withAlpha (0.92f));

        g.setColour (l.pal.text);
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        zfit::drawText (g, TR ("SESSION"), juce::Rectangle<int> (16, 12, 100, 40),
                        juce::Justification::centredLeft, false);
        g.setColour (l.pal.dim);
        g.setFont (juce::Font (10.5f));
        zfit::drawText (g, TR ("springt op de"), juce::Rectangle<int> (112, 12, 110, 40),
                        juce::Justification::centredLeft, false);

        mirrorButtons();

        // A paint shows what the last refresh saw, so that what it repainted and what it
        // recorded agree even where the meters and the play position moved since; before the
        // first refresh, or once the layout changed, it shows the engine as it is.
        snapshot = shown.layout == layoutKey() && shown.sections.size() == juce::jmin (padRects().size(), engine.sections.size())
                   && shown.tracks.size() == juce::jmin (trackRects().size(), engine.tracks.size());
        // When snapshot is set, the section and track painters index shown without a check of
        // their own, which the comparison of the counts above makes possible.
        paintSections (g);
        paintTracks (g);
        paintFx (g);
    }

    // Draws a pad's background from a picture kept under its index, and makes the picture anew
    // only when the key or size differs. The key must therefore contain everything draw depends
    // on; a value left out would leave an old picture on screen.
    void SessionView::drawKept (juce::Graphics& g, std::vector<Kept>& pictures, size_t index, juce::Rectangle<int> reach,
                                uint64_t key, const std::function<void (juce::Graphics&)>& draw)
    {
        if (pictures.size() <= index)
            pictures.resize (index + 1);
        auto& kept = pictures[index];
        if (kept.key != key || ! kept.image.isValid() || kept.image.getBounds() != reach.withZeroOrigin())
        {
            // Starts out transparent, so that the area around the rounded pad and its glow blends
            // with the page beneath.
            kept.image = juce::Image (juce::Image::ARGB, reach.getWidth(), reach.getHeight(), true);
            juce::Graphics pg (kept.image);
            // Lets draw use page coordinates: with a reach starting at (1, 49), the page point
            // (16, 64) lands on (15, 15) in the picture.
            pg.setOrigin (-reach.getPosition());
            draw (pg);
            kept.key = key;
        }
        g.drawImageAt (kept.image, reach.getX(), reach.getY());
    }

    void SessionView::paintSections (juce::Graphics& g)
    {
        const auto& l = look();
        if (engine.sections.empty())
        {
            g.setColour (l.pal.dim);
            g.setFont (juce::Font (14.0f));
            zfit::drawText (g,
                            TR ("Nog geen secties: dubbelklik bovenin de tijdlijn (ARRANGE) om INTRO / DROP "
                                "/ BREAK te maken"),
                            padArea, juce::Justification::centred, true);
            return;
        }

        const auto rects = padRects();

        for (size_t i = 0; i < rects.size() && i < engine.sections.size(); ++i)
        {
            const auto& s = engine.sections[i];
            const auto r = rects[i];
            // Each pad is drawn within its own reach: against a region of many small areas (a
            // frame of moving meters) the renderer would clip every path it fills against all of
            // them.
            const auto reach = r.expanded (sectionReach).getSmallestIntegerContainer();
            if (! g.clipRegionIntersects (reach))
                continue;
            // Restores the clip at the end of each round, including after a change of font or
            // colour; without it the clip would shrink to the overlap of successive pads and later
            // ones would vanish.
            const juce::Graphics::ScopedSaveState kept (g);
            g.reduceClipRegion (reach);
            const auto c = trackColour (s.colour);
            const auto now = snapshot ? shown.sections[i] : sectionNow (i, r);
            const bool here = now.here;
            const bool queuedLit = now.queuedLit;

            // Holds what the drawing below uses: place, colour, light and look. The names, numbers
            // and progress bar are drawn afterwards on each paint, so a moving bar does not force
            // a new picture.
            PictureKey key;
            key (r);
            key (c.getARGB());
            key (here);
            key (queuedLit);
            key.lookAndLanguage();
            drawKept (g, sectionPictures, i, reach, key.h, [&] (juce::Graphics& pg)
            {
                drawPad (pg, r, here || queuedLit, c, false, 12.0f);
                if (here && l.glow)
                    glowRect (pg, r, c, 14.0f, 12.0f);
                // An unlit pad shows its section's colour as a strip along the top.
                if (! here && ! queuedLit)
                {
                    pg.setColour (c);
                    pg.fillRoundedRectangle (r.getX() + 10.0f, r.getY() + 6.0f, r.getWidth() - 20.0f, 4.0f, 2.0f);
                }
            });
            const auto ink = here || queuedLit ? dark : l.pal.text;

            const auto box = juce::Rectangle<float> (r.getX() + 16.0f, r.getY() + 10.0f,
                                                     juce::jmax (0.0f, r.getWidth() - 32.0f),
                                                     juce::jmax (0.0f, r.getHeight() - 20.0f))
                                 .toNearestInt();
            g.setColour (ink);
            g.setFont (juce::Font (22.0f, juce::Font::bold));
            zfit::drawText (g, s.name, box, juce::Justification::topLeft, true);
            g.setFont (juce::Font (12.0f));
            // The start counts from zero and is shown from one: start 8 and length 4 read as 4
            // maten, maat 9.
            zfit::drawText (g, juce::String (s.len) + " maten  -  maat " + juce::String (s.start + 1), box,
                            juce::Justification::bottomLeft, true);
            if (sectionTag)
                zfit::drawText (g, sectionTag ((int) i), box, juce::Justification::bottomRight, true);

            // Only the first nine get a number, as only the digits 1 to 9 queue a section.
            if (i < 9)
            {
                g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::bold));
                zfit::drawText (g, juce::String ((int) i + 1),
                                juce::Rectangle<float> (r.getX() + 14.0f, r.getY() + 10.0f,
                                                        r.getWidth() - 28.0f, r.getHeight() - 20.0f),
                                juce::Justification::topRight, false);
            }

            if (here)
            {
                g.setColour (dark.withAlpha (0.5f));
                g.fillRoundedRectangle (progressBar (r, now.progress), 2.0f);
            }
        }
    }

    void SessionView::paintTracks (juce::Graphics& g)
    {
        const auto& l = look();
        g.setColour (l.pal.dim);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        zfit::drawText (g, TR ("SPOREN  (klik = aan/uit, direct)"),
                        juce::Rectangle<int> (trackArea.getX(), trackArea.getY() - 2, 300, 14),
                        juce::Justification::centredLeft, false);

        const auto rects = trackRects();
        for (size_t i = 0; i < rects.size() && i < engine.tracks.size(); ++i)
        {
            const auto& t = *engine.tracks[i];
            const auto r = rects[i];
            const auto reach = r.expanded (trackReach).getSmallestIntegerContainer();
            if (! g.clipRegionIntersects (reach))
                continue;
            const juce::Graphics::ScopedSaveState kept (g);
            g.reduceClipRegion (reach);
            const auto c = trackColour (t.colour);
            const auto now = snapshot ? shown.tracks[i] : trackNow (i, r);
            const bool lit = now.lit;
            // The level is left out of the key, as the meter is drawn over the picture; with it, a
            // sounding track would need a new picture at almost every refresh.
            PictureKey key;
            key (r);
            key (c.getARGB());
            key (lit);
            key.lookAndLanguage();
            drawKept (g, trackPictures, i, reach, key.h, [&] (juce::Graphics& pg) { drawPad (pg, r, lit, c, false, 8.0f); });
            g.setColour (lit ? dark : l.pal.text);
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            zfit::drawText (g, t.name,
                            juce::Rectangle<float> (r.getX() + 6.0f, r.getY() + 2.0f,
                                                    juce::jmax (0.0f, r.getWidth() - 12.0f),
                                                    juce::jmax (0.0f, r.getHeight() - 4.0f)),
                            juce::Justification::centred, true);
            // A lit tile is filled, so its meter is dark; a muted tile shows the meter in the
            // track's own colour.
            g.setColour ((lit ? dark : c).withAlpha (0.6f));
            g.fillRect (meterBar (r, now.level));
        }
    }

    void SessionView::paintFx (juce::Graphics& g)
    {
        const auto& l = look();
        g.setColour (l.pal.dim);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        zfit::drawText (g, TR ("FX  (ingedrukt houden)"),
                        juce::Rectangle<int> (fxArea.getX(), fxArea.getY() - 2, 300, 14),
                        juce::Justification::centredLeft, false);

        const auto rects = fxRects();
        for (int k = 0; k < 4; ++k)
        {
            const auto r = rects[(size_t) k];
            const auto reach = r.expanded (trackReach).getSmallestIntegerContainer();
            if (! g.clipRegionIntersects (reach))
                continue;
            const juce::Graphics::ScopedSaveState kept (g);
            g.reduceClipRegion (reach);
            // Read directly rather than from shown; mouseDown and mouseUp call refresh right after
            // changing it, which repaints the pads concerned.
            const bool held = heldFx == k;
            drawPad (g, r, held, l.pal.slot (fxPads[k].paletteEntry), held, 8.0f);
            g.setColour (held ? dark : l.pal.text);
            g.setFont (juce::Font (12.0f, juce::Font::bold));
            zfit::drawText (g, fxPads[k].label, r, juce::Justification::centred, true);
        }
    }
}
