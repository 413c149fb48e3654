/*
 * Runs a two-deck DJ page on top of the engine: buttons, pads, knobs, keys, drags and drops write
 * into engine.dj, which holds the musical state. A 60 Hz timer carries the other direction,
 * comparing the engine's values with those last shown and repainting the rectangles that differ.
 * Geometry comes from computeLayout, which resized runs and caches, so painting and mouse handling
 * depend on a resize having happened first. Painting stacks a cached backdrop, the decks and the
 * mixer, with overview and waveform taken from cached pictures. Clearing shownValid is how a
 * resize, a load or a visibility change makes the next frame report the moving parts again.
 */
#include "editors/DJView.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zdaw
{
    namespace
    {
        struct ButtonRow
        {
            const char* text;
            float fontSize;
            juce::uint32 colour;   // 0: the kit's default
        };
        // The row index is the button's code: the constructor passes it to button(),
        // updateControls looks buttons up by the same codes, and computeLayout places them by
        // position (0, 1, 2 and 7 share the first row on a narrow deck). Reordering rows means
        // changing all three.
        constexpr ButtonRow buttonTable[8] = {
            { "PLAY", 13.0f, 0xff2ee66b }, { "CUE", 13.0f, 0xffffa52e }, { "SYNC", 13.0f, 0 },
            { "LOOP 4", 10.0f, 0 },        { "LOOP 8", 10.0f, 0 },       { "LOOP UIT", 10.0f, 0 },
            { "LAAD", 10.0f, 0 },          { "\xc2\xb1" "8%", 10.0f, 0 },
        };
        const char* const knobLabels[5] = { "GAIN", "HIGH", "MID", "LOW", "FILTER" };

        // The literal is split after the two UTF-8 bytes of the plus-minus sign because a hex
        // escape takes every hex digit that follows; joined up, the 8 or the 1 of the number would
        // be read as part of the escape.
        const juce::String rangeNarrow = juce::String::fromUTF8 ("\xc2\xb1" "8%");
        const juce::String rangeWide = juce::String::fromUTF8 ("\xc2\xb1" "16%");
        const juce::Colour capTop (0xffd9dde3), capBottom (0xff5b616b);
        const juce::StringArray audioExtensions { "wav", "aif", "aiff", "flac", "mp3", "ogg" };

        // Looked up on each call, so a palette change reaches the next paint. backdropKey and the
        // cached overview and waveform pictures compare colours derived from it to notice that
        // they are out of date.
        juce::Colour deckColour (int deck)
        {
            return look().pal.slot (deck == 0 ? 6 : 9);
        }

        void fillCap (juce::Graphics& g, juce::Rectangle<float> r)
        {
            g.setGradientFill (juce::ColourGradient (capTop, 0.0f, r.getY(), capBottom, 0.0f, r.getBottom(), false));
            g.fillRoundedRectangle (r, 3.0f);
        }

        // Maps a knob index, in the order of knobLabels, to the deck value behind it. The
        // constructor writes through it and updateControls reads through it, so both directions
        // agree on one mapping. An index outside 0 to 3 ends at the filter.
        std::atomic<float>& knobTarget (DJDeck& d, int knob)
        {
            switch (knob)
            {
                case 0: return d.trim;
                case 1: return d.eqHigh;
                case 2: return d.eqMid;
                case 3: return d.eqLow;
                default: return d.filter;
            }
        }

        // Whole seconds, rounded down, as minutes and two-digit seconds: 185.9 becomes 185, then 3
        // and 5, giving "3:05". Negative input shows as "0:00", and minutes run past 59 without an
        // hours field.
        juce::String timeText (double seconds)
        {
            const int s = juce::jmax (0, (int) seconds);
            return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
        }
    }

    // The scrolled surface: it paints the page and hands its mouse events to the page.
    struct DJView::Surface : juce::Component
    {
        explicit Surface (DJView& p) : page (p) {}
        void paint (juce::Graphics& g) override { page.paintSurface (g); }
        // Events are handed over in the page's coordinates, and the page's handlers add the scroll
        // offset again through toSurface. With the view scrolled down 100 pixels, a press at y 300
        // here reaches the page as 200 and is turned back into 300.
        void mouseDown (const juce::MouseEvent& e) override { page.mouseDown (e.getEventRelativeTo (&page)); }
        void mouseDrag (const juce::MouseEvent& e) override { page.mouseDrag (e.getEventRelativeTo (&page)); }
        void mouseUp (const juce::MouseEvent& e) override { page.mouseUp (e.getEventRelativeTo (&page)); }
        DJView& page;
    };

    DJView::DJView (DawEngine& e) : engine (e), deckSurface (std::make_unique<Surface> (*this))
    {
        auto& surface = *deckSurface;
        // The false tells the viewport not to delete the surface, which deckSurface owns. The
        // controls below are added to the surface and not to the page, so they scroll with it.
        scroller.setViewedComponent (&surface, false);
        scroller.setScrollBarsShown (true, false);
        scroller.setScrollBarThickness (10);
        addAndMakeVisible (scroller);
        for (int d = 0; d < 2; ++d)
        {
            auto& ui = decks[(size_t) d];
            for (int id = 0; id < 8; ++id)
            {
                const auto& row = buttonTable[id];
                auto* b = ui.buttons.add (new PadButton (juce::String::fromUTF8 (row.text)));
                b->fontSize = row.fontSize;
                if (row.colour != 0)
                    b->colour = juce::Colour (row.colour);
                // The loop variables are captured by value, since they are gone by the time the
                // click arrives.
                b->onClick = [this, d, id] { button (d, id); };
                surface.addAndMakeVisible (b);
            }
            for (int n = 0; n < DJDeck::numCues; ++n)
            {
                auto* pad = ui.cuePads.add (new CuePad (juce::String (n + 1)));
                pad->fontSize = 12.0f;
                pad->onClick = [this, d, n, pad] {
                    // The press's own buttons decide: a right click or a shift click clears.
                    const bool clear = pad->downMods.isRightButtonDown() || pad->downMods.isShiftDown();
                    hotCue (d, n, clear);
                };
                surface.addAndMakeVisible (pad);
            }
            for (int k = 0; k < 5; ++k)
            {
                auto* knob = ui.knobs.add (new KnobControl (knobLabels[k]));
                knob->value = 0.5f;
                knob->defaultValue = 0.5f;
                knob->bipolar = k == 4;
                // The handler stores straight into the deck's atomic value. updateControls reads
                // the same value back on a later frame, so the knob needs no message from the
                // engine.
                knob->onChange = [this, d, k] (float v) { knobTarget (engine.dj.decks[(size_t) d], k).store (v); };
                surface.addAndMakeVisible (knob);
            }
        }
        setWantsKeyboardFocus (true);
        startTimerHz (60);
    }

    juce::Component& DJView::surface()
    {
        return *deckSurface;
    }

    DJView::~DJView()
    {
        // The timer goes first, so that no further frame reads the page while it is being taken
        // down. Then the viewport lets go of the surface before the members are destroyed.
        stopTimer();
        scroller.setViewedComponent (nullptr, false);
    }

    // Seconds per beat in the track's own time, without pitch or nudge, because positions, cues
    // and loops are stored in track seconds. 120 BPM gives 0.5. A deck without a tempo also gets
    // 0.5, so callers can divide by the result.
    double DJView::beatLength (int deck) const
    {
        const double bpm = engine.dj.decks[(size_t) deck].bpm;
        return bpm > 0.0 ? 60.0 / bpm : 0.5;
    }

    // The tempo as heard: the pitch fader (-1 to 1) scaled by the range, plus the nudge, both as
    // fractions of the track's tempo. 120 BPM with the fader at 0.5, a range of 0.08 and no nudge
    // gives 120 * 1.04 = 124.8.
    double DJView::effectiveTempo (int deck) const
    {
        const auto& d = engine.dj.decks[(size_t) deck];
        return d.bpm * (1.0 + (double) d.pitch.load() * (double) d.pitchRange.load() + d.nudge.load());
    }

    // Track length in seconds, or 0 when there is no sample or its rate is unusable. overviewKey
    // and paintOverview test for that 0 before dividing by the length.
    double DJView::length (int deck) const
    {
        const auto& d = engine.dj.decks[(size_t) deck];
        if (d.sample == nullptr || d.sample->rate <= 0.0)
            return 0.0;
        return (double) d.sample->buffer.getNumSamples() / d.sample->rate;
    }

    // Does nothing on an empty deck. The active flag is set whichever way the toggle went, so
    // pausing a deck does not clear it.
    void DJView::playPause (int deck)
    {
        auto& d = engine.dj.decks[(size_t) deck];
        if (d.sample == nullptr)
            return;
        d.playing.store (! d.playing.load());
        engine.dj.active.store (true);
    }

    // Entry point for the on-screen buttons, by deck and button code. A deck other than 0 or 1, or
    // an unknown code, is ignored.
    void DJView::button (int deck, int code)
    {
        if (deck == 0 || deck == 1)
        {
            auto& d = engine.dj.decks[(size_t) deck];
            const double beat = beatLength (deck);
            switch (code)
            {
                case playButton:
                    playPause (deck);
                    break;
                case cueButton:
                    // On a playing deck CUE stops and returns to the stored cue point. On a
                    // stopped deck it sets a new one and moves the play position onto it.
                    if (d.playing.load())
                    {
                        d.playing.store (false);
                        d.position.store (d.cuePoint.load());
                    }
                    else
                    {
                        // The cue snaps to the nearest beat of the grid.
                        const double k = std::round ((d.position.load() - d.firstBeat) / beat);
                        // With the first beat at 0.2 s, beats of 0.5 s and the position at 10.3 s,
                        // the division gives 20.2, rounds to 20 and puts the cue at 10.2 s. The
                        // lower limit covers a rounded beat that falls before the start of the
                        // track.
                        const double cue = juce::jmax (0.0, d.firstBeat + beat * k);
                        d.cuePoint.store (cue);
                        d.position.store (cue);
                    }
                    break;
                case syncButton:
                    engine.dj.sync (deck);
                    break;
                case loop4Button:
                case loop8Button:
                {
                    // A loop starts on the beat already under way, so this rounds down where CUE
                    // rounds to the nearest. The small addend keeps a position standing exactly on
                    // a beat from falling to the beat before it when the division comes out as
                    // 19.9999999. From 10.3 s on the grid above, LOOP 4 runs from 10.2 to 12.2 s.
                    const double start = d.firstBeat + beat * std::floor ((d.position.load() - d.firstBeat) / beat + 0.000001);
                    d.loopStart.store (start);
                    d.loopEnd.store (start + (code == loop4Button ? 4.0 : 8.0) * beat);
                    break;
                }
                case loopOffButton:
                    // A negative start marks that there is no loop; updateControls and
                    // paintOverview both test loopStart for that.
                    d.loopStart.store (-1.0);
                    d.loopEnd.store (-1.0);
                    break;
                case loadButton:
                    if (browserFile)
                        load (deck, browserFile());
                    break;
                case rangeButton:
                    // Switches between the two ranges. The test against 0.1, well between 0.08 and
                    // 0.16, avoids an exact comparison of floats, and updateControls uses the same
                    // threshold to choose the button's text.
                    d.pitchRange.store (d.pitchRange.load() < 0.1f ? 0.16f : 0.08f);
                    break;
                default:
                    break;
            }
        }
    }

    // On a playing deck the steps bend the tempo for a moment: each adds 0.4 percent, up to 12
    // percent either way, and tick lets it fade. On a stopped deck each step moves the position by
    // 10 ms, not below the start.
    void DJView::jog (int deck, int steps)
    {
        if (deck < 0 || deck > 1)
            return;
        auto& d = engine.dj.decks[(size_t) deck];
        if (d.playing.load())
            d.nudge.store (juce::jlimit (-0.12, 0.12, d.nudge.load() + 0.004 * steps));
        else
            d.position.store (juce::jmax (0.0, d.position.load() + 0.01 * steps));
    }

    // One pad has three outcomes: clear empties the slot, an empty slot takes the current
    // position, and a filled slot jumps there and starts a stopped deck that has a sample. -1
    // stands for empty, so a cue at 0.0 counts as set.
    void DJView::hotCue (int deck, int index, bool clear)
    {
        if (deck < 0 || deck > 1 || index < 0 || index >= DJDeck::numCues)
            return;
        auto& d = engine.dj.decks[(size_t) deck];
        // The slot is tested and changed under one hold of the lock, so no other holder can alter
        // it in between. It is a spin lock, whose waiters burn processor time, so the work under
        // it has to stay short.
        const juce::SpinLock::ScopedLockType held (engine.djLock);
        auto& cue = d.cues[(size_t) index];
        if (clear)
            cue = -1.0;
        else if (cue < 0.0)
            cue = d.position.load();
        else
        {
            d.position.store (cue);
            if (! d.playing.load() && d.sample != nullptr)
                d.playing.store (true);
        }
    }

    // Loads a file from the browser or a drop and reports the outcome through onStatus, if that is
    // set. A folder, a missing file or an empty File is ignored without a message. The tempo in
    // the message is read after loadDeck has returned.
    void DJView::load (int deck, const juce::File& file)
    {
        if (file.isDirectory() || ! file.existsAsFile())
            return;
        if (engine.loadDeck (deck, file))
        {
            if (onStatus)
                onStatus ("Deck " + juce::String (deck == 0 ? "A" : "B") + ": " + file.getFileName() + "  "
                          + numText (engine.dj.decks[(size_t) (deck == 0 ? 0 : 1)].bpm, 2) + " BPM");
        }
        else if (onStatus)
            onStatus (TR ("Kon ") + file.getFileName() + TR (" niet laden"));
        repaintAll();
    }

    // Fades the nudge by 15 percent per call and snaps it to zero once it is at or below 0.0001,
    // since multiplying alone would leave a tiny remainder. One jog step of 0.004 is under that
    // limit after 23 calls and zero on the next, about 0.8 s at 30 calls a second.
    void DJView::tick()
    {
        for (auto& d : engine.dj.decks)
        {
            const double n = d.nudge.load();
            d.nudge.store (std::abs (n) > 0.0001 ? 0.85 * n : 0.0);
        }
    }

    // Sixty frames a second: each repaints what moved since the one before (a press, a drag or
    // a controller changes the engine and the next frame shows it); the tempo nudge decays at
    // every second frame.
    void DJView::timerCallback()
    {
        secondFrame = ! secondFrame;
        if (secondFrame)
            tick();
        // The check comes after tick, so a nudge still fades while the page is hidden; only the
        // comparing and repainting stops.
        if (isShowing())
            repaintChanges();
    }

    // Works on typed characters, so only the lower-case letters match. Returning false for the
    // others lets the key travel on to the parent components. The page must hold keyboard focus,
    // which mouseDown asks for.
    bool DJView::keyPressed (const juce::KeyPress& key)
    {
        switch (key.getTextCharacter())
        {
            case 'a': engine.dj.sync (0); break;
            case 'l': engine.dj.sync (1); break;
            case 'q': playPause (0); break;
            case 'p': playPause (1); break;
            default: return false;
        }
        return true;
    }

    //==============================================================================
    DJView::Layout DJView::computeLayout (juce::Rectangle<int> surface)
    {
        // The rectangles are cut one after another from what is left of the deck's area, so the
        // order of the cuts is the order on screen, and changing one height moves everything below
        // it. The result depends on the given bounds alone, which is what lets backdropKey stand
        // in for the layout with the surface's size.
        Layout out;
        const int x = surface.getX(), y = surface.getY();
        const int W = juce::jmax (0, surface.getWidth() - 24), H = juce::jmax (0, surface.getHeight() - 20);
        const int mw = W >= 1000 ? 220 : 170;
        // The mixer takes a fixed width and the decks share the rest. A surface 1224 wide gives W
        // 1200, mw 220 and e 490: deck A covers 12 to 492, the mixer 502 to 722 and deck B 732 to
        // 1212, with gaps of 10 and margins of 12.
        const int e = juce::jmax (0, (W - mw) / 2);

        out.mixer = { x + 12 + e, y + 10, mw, H };
        out.decks[0].area = { x + 12, y + 10, juce::jmax (0, e - 10), H };
        out.decks[1].area = { x + 12 + e + mw + 10, y + 10, juce::jmax (0, W - e - mw - 10), H };
        // Deck A's width decides for both decks, so they always have the same form, even when an
        // odd remainder makes deck B a pixel wider.
        out.narrow = out.decks[0].area.getWidth() - 24 < wideDeck;
        const bool narrow = out.narrow;

        for (int d = 0; d < 2; ++d)
        {
            auto& l = out.decks[(size_t) d];
            auto inner = l.area.reduced (12, 8);
            if (narrow)
            {
                // The name on its own line (two when it must), the LCD under it.
                l.header = inner.removeFromTop (70);
                // The 70 pixels split into 36 for the name, a gap of 4 and 30 for the LCD. The 34
                // trimmed at the left leave room for the deck letter, which paintDeck draws 30
                // wide from the header's edge.
                auto h = l.header;
                l.name = h.removeFromTop (36).withTrimmedLeft (34);
                h.removeFromTop (4);
                l.lcd = h.toFloat();
            }
            else
            {
                l.header = inner.removeFromTop (44);
                const auto h = l.header;
                // The 234 taken off are 34 for the deck letter, 190 for the LCD and a gap of 10
                // between name and LCD.
                l.name = { h.getX() + 34, h.getY(), juce::jmax (0, h.getWidth() - 234), h.getHeight() };
                l.lcd = { (float) h.getRight() - 190.0f, (float) h.getY() + 4.0f, 190.0f,
                          juce::jmax (0.0f, (float) h.getHeight() - 8.0f) };
            }
            l.overview = inner.removeFromTop (narrow ? 34 : 46);
            inner.removeFromTop (6);
            // A third of the remaining height, at most 150: 600 left gives 150, while 300 left
            // gives 100, so the controls keep the larger share on a low page.
            l.wave = inner.removeFromTop (juce::jmin (inner.getHeight() / 3, 150));
            inner.removeFromTop (10);

            // The pitch fader beside the controls, or beside the waveform on a narrow deck; the
            // percentage under it stays inside the deck's frame.
            auto& beside = narrow ? l.wave : inner;
            const int column = juce::jmin (narrow ? 44 : 56, beside.getWidth());
            // The column is cut from the side facing the mixer, right on deck A and left on deck
            // B, so the decks mirror each other. Because beside is a reference, this also narrows
            // the waveform or the controls area themselves.
            l.pitch = d == 0 ? beside.removeFromRight (column) : beside.removeFromLeft (column);
            // Cut off and left empty for the percentage, which paintDeck writes just below the
            // fader.
            l.pitch.removeFromBottom (juce::jmin (pitchTextHeight, l.pitch.getHeight()));
            const int gap = narrow ? 8 : 10;
            if (d == 0)
                beside.removeFromRight (gap);
            else
                beside.removeFromLeft (gap);

            // Has to come after the pitch column is cut: on a wide deck that cut is made in inner,
            // and a copy taken earlier would put the buttons under the fader.
            auto controls = inner;
            const int cw = controls.getWidth();
            // Takes the next cell off the left of the row and shrinks it by 3 on each side. Cell
            // widths are whole divisions, so a few pixels can stay unused at the right: 398 / 4
            // gives cells of 99 and leaves 2.
            auto place = [] (juce::Rectangle<int>& row, int width) { return row.removeFromLeft (width).reduced (3); };
            auto row = controls.removeFromTop (narrow ? 44 : 54);
            if (narrow)
            {
                // PLAY, CUE, SYNC and the range, then the loops and LOAD, four to a row.
                for (int i : { 0, 1, 2, 7 })
                    l.buttons[(size_t) i] = place (row, cw / 4);
                controls.removeFromTop (8);
                row = controls.removeFromTop (34);
                for (int i = 3; i < 7; ++i)
                    l.buttons[(size_t) i] = place (row, cw / 4);
            }
            else
            {
                for (int i = 0; i < 3; ++i)
                    l.buttons[(size_t) i] = place (row, cw / 3);
                controls.removeFromTop (8);
                row = controls.removeFromTop (34);
                for (int i = 3; i < 8; ++i)
                    l.buttons[(size_t) i] = place (row, cw / 5);
            }
            controls.removeFromTop (8);
            const int n = juce::jmin (controls.getHeight() / 2, 90);
            const auto cues = controls.removeFromTop (n);
            // Four pads to a row: index 5 lands in column 1 (5 % 4) of the second row (5 / 4). The
            // block is at most 90 high, so a row is at most 45, or 39 after the margin.
            for (int i = 0; i < DJDeck::numCues; ++i)
                l.cues[(size_t) i] = juce::Rectangle<int> (cues.getX() + (i % 4) * (cw / 4), cues.getY() + (i / 4) * (n / 2),
                                                           cw / 4, n / 2)
                                         .reduced (3);
            controls.removeFromTop (8);
            row = controls.removeFromTop (juce::jmin (controls.getHeight(), 76));
            for (auto& knob : l.knobs)
                knob = row.removeFromLeft (cw / 5);
        }

        const float mx = (float) out.mixer.getX(), my = (float) out.mixer.getY(), fm = (float) mw;
        const int mh = juce::jmax (0, out.mixer.getHeight() - 24);
        const int xh = juce::jmin (mh, 44);
        out.xfade = { mx + 14.0f, my + 12.0f + (float) (mh - xh), fm - 28.0f, (float) xh };
        // What remains between the title and the crossfader. In a mixer 524 high, mh is 500 and
        // the fader 384: it runs from 72 to 456, and after a gap of 12 the crossfader runs from
        // 468 to 512. On a very low page it becomes 0, which mouseDrag checks before dividing.
        const int fh = juce::jmax (0, mh - 44 - juce::jmin (mh - 44, 12) - 60);
        const float fw = fm * 56.0f / 220.0f;
        for (int d = 0; d < 2; ++d)
        {
            // Positions are fractions of a mixer 220 wide, so they scale to the 170 one. 62 and
            // 158 add up to 220, which places the two faders symmetrically.
            const float centre = mx + fm * (d == 0 ? 62.0f : 158.0f) / 220.0f;
            const juce::Rectangle<float> f (centre - fw / 2.0f, my + 72.0f, fw, (float) fh);
            out.faders[(size_t) d] = f;
            // The meters stand on the outer side of each fader, 8 wide with 6 between: the left
            // one starts 14 before its fader and the right one 6 after it.
            out.meters[(size_t) d] = { d == 0 ? f.getX() - 14.0f : f.getRight() + 6.0f, f.getY(), 8.0f, f.getHeight() };
        }
        return out;
    }

    void DJView::resized()
    {
        scroller.setBounds (getLocalBounds());
        // The surface takes the page's height, or scrolls when that is less than it needs.
        const bool scrolls = getHeight() < minimumHeight;
        // When the page scrolls, the bar's width is taken off so that it does not cover deck B.
        // The height never drops below minimumHeight, which is what gives the viewport something
        // to scroll.
        const int width = juce::jmax (0, getWidth() - (scrolls ? scroller.getScrollBarThickness() : 0));
        deckSurface->setBounds (0, 0, width, juce::jmax (getHeight(), minimumHeight));
        layout = computeLayout (deckSurface->getLocalBounds());

        // Copies of the layout's rectangles, in the surface's coordinates. Painting and the mouse
        // handlers read these, so they change only here, together with the bounds of the child
        // controls.
        mixerArea = layout.mixer;
        faderArea = layout.faders;
        xfadeArea = layout.xfade;
        for (int d = 0; d < 2; ++d)
        {
            const auto& l = layout.decks[(size_t) d];
            auto& ui = decks[(size_t) d];
            deckArea[(size_t) d] = l.area;
            lcdArea[(size_t) d] = l.lcd;
            ui.header = l.header;
            ui.overview = l.overview;
            ui.wave = l.wave;
            ui.pitchArea = l.pitch;
            for (int i = 0; i < 8; ++i)
                ui.buttons[i]->setBounds (l.buttons[(size_t) i]);
            for (int i = 0; i < DJDeck::numCues; ++i)
                ui.cuePads[i]->setBounds (l.cues[(size_t) i]);
            for (int k = 0; k < 5; ++k)
                ui.knobs[k]->setBounds (l.knobs[(size_t) k]);
        }
        // The rectangles moved, so the remembered values no longer say what is on screen; the next
        // frame reports every part at its new place.
        shownValid = false;
    }

    //==============================================================================
    juce::Point<float> DJView::toSurface (juce::Point<float> p) const
    {
        // Adds the viewport's scroll offset to a point in the page's coordinates. The stored areas
        // are in the surface's coordinates, so without this, hits would be off by the scrolled
        // distance.
        return p + scroller.getViewPosition().toFloat();
    }

    // Limits the position to the track. A deck without a sample has length 0 and so goes to 0.
    void DJView::setPosition (int deck, double seconds)
    {
        engine.dj.decks[(size_t) deck].position.store (juce::jlimit (0.0, length (deck), seconds));
    }

    // Finds the part under the press and records it in dragType for mouseDrag: 1 and 2 are the
    // volume faders, 3 and 4 the pitch faders, 5 and 6 the overviews, 7 and 8 the waveforms, 9 the
    // crossfader and 0 nothing. The odd code of each pair is deck A. dragFrom holds the starting
    // value for the drags that are relative.
    void DJView::mouseDown (const juce::MouseEvent& e)
    {
        if (isShowing())
            grabKeyboardFocus();
        dragType = 0;
        dragFrom = 0.0f;
        const auto p = toSurface (e.position);
        const bool doubleClick = e.getNumberOfClicks() >= 2;

        for (int d = 0; d < 2; ++d)
        {
            auto& deck = engine.dj.decks[(size_t) d];
            const auto& ui = decks[(size_t) d];
            const auto& f = faderArea[(size_t) d];
            // The hit area is wider than the fader, so that its cap is easy to catch. It reaches
            // 10 below the fader while the crossfader's reaches 10 above its own top with only 12
            // between them; in that overlap the volume fader wins because it is tested first.
            if (juce::Rectangle<float> (f.getX() - 20.0f, f.getY() - 10.0f, f.getWidth() + 40.0f, f.getHeight() + 20.0f)
                    .contains (p))
            {
                dragType = 1 + d;
                dragFrom = deck.volume.load();
                return;
            }
            if (ui.pitchArea.toFloat().contains (p))
            {
                dragType = 3 + d;
                dragFrom = deck.pitch.load();
                // A double click returns the pitch to the track's own tempo. dragFrom is reset
                // too, otherwise moving the mouse before letting go would bring the old pitch
                // back.
                if (doubleClick)
                {
                    deck.pitch.store (0.0f);
                    dragFrom = 0.0f;
                }
                return;
            }
            if (deck.sample != nullptr && ui.overview.toFloat().contains (p))
            {
                dragType = 5 + d;
                const auto o = ui.overview.toFloat();
                // The overview jumps at once to the pressed place: a press at a quarter of the
                // width of a 200 s track goes to 50 s.
                setPosition (d, (p.x - o.getX()) / o.getWidth() * length (d));
                return;
            }
            if (ui.wave.toFloat().contains (p))
            {
                dragType = 7 + d;
                dragFrom = (float) deck.position.load();
                return;
            }
        }

        const auto& c = xfadeArea;
        if (c.getWidth() > 0.0f && p.x >= c.getX() && p.x <= c.getRight() && p.y >= c.getY() - 10.0f
            && p.y <= c.getBottom() + 10.0f)
        {
            dragType = 9;
            // The crossfader also follows the mouse directly, from 0 at the left end to 1 at the
            // right; a double click centres it.
            engine.dj.crossfader.store (doubleClick ? 0.5f : juce::jlimit (0.0f, 1.0f, (p.x - c.getX()) / c.getWidth()));
        }
    }

    // Continues what mouseDown chose. Volume, pitch and waveform work from the distance dragged
    // plus dragFrom, so they do not jump when grabbed off centre; overview and crossfader take the
    // mouse's absolute place.
    void DJView::mouseDrag (const juce::MouseEvent& e)
    {
        const float dx = (float) e.getDistanceFromDragStartX();
        const float dy = (float) e.getDistanceFromDragStartY();
        const auto& a = decks[0];
        switch (dragType)
        {
            case 1:
            case 2:
                // Dragging up gives a negative dy and so raises the volume: 96 pixels on a fader
                // 384 high add 0.25. Deck A's height serves for both decks, as the layout gives
                // both faders the same one.
                if (faderArea[0].getHeight() > 0.0f)
                    engine.dj.decks[(size_t) (dragType - 1)].volume.store (
                        juce::jlimit (0.0f, 1.0f, dragFrom - dy / faderArea[0].getHeight()));
                break;
            case 3:
            case 4:
                // Half the fader's height is the whole way from 0 to 1, and down is faster: on a
                // height of 200, dragging 50 down adds 0.5.
                if (a.pitchArea.getHeight() > 0)
                    engine.dj.decks[(size_t) (dragType - 3)].pitch.store (
                        juce::jlimit (-1.0f, 1.0f, dragFrom + dy / ((float) a.pitchArea.getHeight() / 2.0f)));
                break;
            case 5:
            case 6:
            {
                const int d = dragType - 5;
                const auto o = decks[(size_t) d].overview.toFloat();
                if (engine.dj.decks[(size_t) d].sample != nullptr && o.getWidth() > 0.0f)
                    setPosition (d, (toSurface (e.position).x - o.getX()) / o.getWidth() * length (d));
                break;
            }
            case 7:
            case 8:
                // The box shows eight seconds, and the waveform follows the hand, so dragging
                // right goes back in time. On a width of 400, 100 pixels to the right take off 2
                // s. The position stops at 0 but has no upper limit here.
                if (a.wave.getWidth() > 0)
                    engine.dj.decks[(size_t) (dragType - 7)].position.store (
                        juce::jmax (0.0, (double) dragFrom - 8.0 * dx / a.wave.getWidth()));
                break;
            case 9:
                if (xfadeArea.getWidth() > 0.0f)
                    engine.dj.crossfader.store (
                        juce::jlimit (0.0f, 1.0f, (toSurface (e.position).x - xfadeArea.getX()) / xfadeArea.getWidth()));
                break;
            default:
                break;
        }
    }

    void DJView::mouseUp (const juce::MouseEvent&)
    {
        dragType = 0;
    }

    //==============================================================================
    bool DJView::isInterestedInDragSource (const SourceDetails& details)
    {
        return details.description.toString() == "zdfile";
    }

    // The file comes from browserFile at the moment of the drop; the drag itself only says where.
    // The half of the page under the pointer picks the deck, left for A and right for B.
    void DJView::itemDropped (const SourceDetails& details)
    {
        if (browserFile)
            load (details.localPosition.x < getWidth() / 2 ? 0 : 1, browserFile());
    }

    // Only the first file counts, here and in the drop. The dot is stripped because the list holds
    // bare extensions, and the comparison ignores case, so "song.WAV" is accepted.
    bool DJView::isInterestedInFileDrag (const juce::StringArray& files)
    {
        return ! files.isEmpty()
               && audioExtensions.contains (juce::File (files[0]).getFileExtension().trimCharactersAtStart ("."), true);
    }

    void DJView::filesDropped (const juce::StringArray& files, int x, int)
    {
        if (isInterestedInFileDrag (files))
            load (x < getWidth() / 2 ? 0 : 1, juce::File (files[0]));
    }

    //==============================================================================
    juce::RectangleList<int> DJView::updateControls (int deck)
    {
        // Brings the child controls in line with the engine and returns the bounds of those that
        // changed. It stores the new state while reporting it, so each change is reported once and
        // the caller has to repaint what it gets.
        auto& ui = decks[(size_t) deck];
        const auto& d = engine.dj.decks[(size_t) deck];
        const double beat = beatLength (deck);
        juce::RectangleList<int> changed;

        auto light = [&changed] (PadButton& b, bool on) {
            if (b.lit != on)
            {
                b.lit = on;
                changed.add (b.getBounds());
            }
        };
        light (*ui.buttons[playButton], d.playing.load());
        const auto& a = engine.dj.decks[0];
        const auto& b = engine.dj.decks[1];
        // Both SYNC buttons light together while the decks' heard tempos are less than 0.05 BPM
        // apart. Two decks without a tempo would also be equal, at 0, hence the tests on bpm.
        light (*ui.buttons[syncButton],
               a.bpm > 0.0 && b.bpm > 0.0 && std::abs (effectiveTempo (0) - effectiveTempo (1)) < 0.05);
        const auto& rangeText = d.pitchRange.load() < 0.1f ? rangeNarrow : rangeWide;
        if (ui.buttons[rangeButton]->text != rangeText)
        {
            ui.buttons[rangeButton]->text = rangeText;
            changed.add (ui.buttons[rangeButton]->getBounds());
        }
        const double ls = d.loopStart.load(), le = d.loopEnd.load();
        // The engine stores only the loop's ends, so the lit button is worked out from its length:
        // with beats of 0.5 s, a loop within 0.01 s of 2 s lights LOOP 4 and one near 4 s lights
        // LOOP 8.
        light (*ui.buttons[loop4Button], ls >= 0.0 && std::abs (le - ls - 4.0 * beat) < 0.01);
        light (*ui.buttons[loop8Button], ls >= 0.0 && std::abs (le - ls - 8.0 * beat) < 0.01);

        const auto cueColour = look().pal.slot (13);
        for (int i = 0; i < DJDeck::numCues; ++i)
        {
            auto& pad = *ui.cuePads[i];
            const bool set = d.cues[(size_t) i] >= 0.0;
            // The list of names can be shorter than the number of cues, so the index is checked
            // before it is read. A named pad shows at most seven characters, the others their
            // number.
            const bool named = set && i < d.cueNames.size() && d.cueNames[i].isNotEmpty();
            if (pad.lit != set || pad.colour != cueColour
                || (named ? pad.text != d.cueNames[i].substring (0, 7) : pad.text.getIntValue() != i + 1))
            {
                pad.lit = set;
                pad.colour = cueColour;
                pad.text = named ? d.cueNames[i].substring (0, 7) : juce::String (i + 1);
                pad.translated = false;
                changed.add (pad.getBounds());
            }
        }
        // The knobs show the deck's values, also when a controller or a load moved them; a knob
        // the user is turning keeps its own.
        const auto k = deckColour (deck);
        for (int i = 0; i < ui.knobs.size(); ++i)
        {
            auto* knob = ui.knobs[i];
            const float v = knobTarget (engine.dj.decks[(size_t) deck], i).load();
            // A knob held by the mouse is left alone, or it would be pulled about under the user's
            // hand. The finite test matters because a NaN compares unequal even to itself and
            // would cause a repaint at every frame.
            const bool follow = ! knob->isMouseButtonDown() && std::isfinite (v) && knob->value != v;
            if (knob->colour != k || follow)
            {
                knob->colour = k;
                if (follow)
                    knob->value = v;
                changed.add (knob->getBounds());
            }
        }
        return changed;
    }

    //==============================================================================
    juce::String DJView::lcdText (int deck) const
    {
        // Tempo as heard and time left, for example "124.80   -3:05". The time left is in track
        // seconds, so a faster pitch does not shorten it. An empty deck shows 0:00.
        const auto& d = engine.dj.decks[(size_t) deck];
        const double remaining = d.sample != nullptr ? juce::jmax (0.0, length (deck) - d.position.load()) : 0.0;
        return juce::String (effectiveTempo (deck), 2) + "   -" + timeText (remaining);
    }

    namespace
    {
        // Lets a pointer sit in a Key among the other doubles, purely to be compared. A double
        // holds whole numbers exactly up to 2 to the power 53.
        double address (const void* p)
        {
            return (double) reinterpret_cast<std::uintptr_t> (p);
        }
    }

    // The overview changes with the played bars, the play head's pixel, the loop and the cues.
    DJView::Key DJView::overviewKey (int deck) const
    {
        const auto& d = engine.dj.decks[(size_t) deck];
        const double len = length (deck);
        const auto o = decks[(size_t) deck].overview.toFloat();
        Key key {};
        key[0] = address (d.sample.get());
        if (d.sample != nullptr && len > 0.0)
        {
            const double pos = d.position.load();
            // The same sums as paintOverview uses for its split and its play head, so the key
            // changes when one of them moves and stays equal between. With 1000 peaks in a 200 s
            // track, 50.1 s gives bar 250, and that stays so until 50.2 s.
            key[1] = std::floor ((double) d.peaks.size() * pos / len);
            key[2] = std::round (o.getX() + (float) (pos / len) * o.getWidth());
        }
        key[3] = d.loopStart.load();
        key[4] = d.loopEnd.load();
        // The cues follow the five fixed entries, so a Key needs at least five more places than
        // there are cues. A new fixed entry has to move this offset.
        for (size_t i = 0; i < d.cues.size(); ++i)
            key[5 + i] = d.cues[i];
        return key;
    }

    // The waveform scrolls with every move of the play position.
    DJView::Key DJView::waveKey (int deck) const
    {
        // The raw position is in the key, so a playing deck repaints its waveform at each frame
        // while a stopped one costs nothing. Tempo and first beat are there for the beat lines.
        const auto& d = engine.dj.decks[(size_t) deck];
        Key key {};
        key[0] = address (d.sample.get());
        key[1] = d.position.load();
        key[2] = d.bpm;
        key[3] = d.firstBeat;
        for (size_t i = 0; i < d.cues.size(); ++i)
            key[4 + i] = d.cues[i];
        return key;
    }

    // Exactly the three values behind the fader's cap and its percentage, so a fading nudge keeps
    // the figure up to date.
    DJView::Key DJView::pitchKey (int deck) const
    {
        const auto& d = engine.dj.decks[(size_t) deck];
        Key key {};
        key[0] = d.pitch.load();
        key[1] = d.pitchRange.load();
        key[2] = d.nudge.load();
        return key;
    }

    // Compares each moving part with what was last shown, remembers the new value and returns the
    // rectangles to repaint. Since calling it marks the changes as shown, a result that is thrown
    // away leaves the screen out of date until something moves again.
    juce::RectangleList<int> DJView::frameChanges()
    {
        juce::RectangleList<int> changes;
        const bool all = ! shownValid;
        shownValid = true;
        for (int d = 0; d < 2; ++d)
        {
            auto& was = shown[(size_t) d];
            const auto& ui = decks[(size_t) d];
            const auto& deck = engine.dj.decks[(size_t) d];
            // Each part has its own remembered value in shown. A rectangle passed here must cover
            // everything that part paints, or traces of the old state stay behind.
            auto update = [&] (auto& last, const auto& now, juce::Rectangle<int> area) {
                if (all || last != now)
                {
                    last = now;
                    changes.add (area);
                }
            };
            // Widened to the left up to the header's edge, so that the deck letter is repainted
            // with the name.
            const auto& name = layout.decks[(size_t) d].name;
            update (was.name, deck.sample != nullptr ? deck.name : juce::String(),
                    name.withX (ui.header.getX()).withWidth (name.getRight() - ui.header.getX()));
            update (was.lcd, lcdText (d), lcdArea[(size_t) d].getSmallestIntegerContainer());
            update (was.overview, overviewKey (d), ui.overview.expanded (2, 0));
            update (was.wave, waveKey (d), ui.wave.expanded (2, 0));
            update (was.pitch, pitchKey (d), ui.pitchArea.withHeight (ui.pitchArea.getHeight() + pitchTextHeight));
            // The level is compared after the gain and the limit that paintMixer also applies, so
            // levels above about 0.77, which all show as a full meter, cause no repaint.
            const auto meter = juce::jmin (1.0f, 1.3f * deck.meter.load());
            update (was.meter, meter, layout.meters[(size_t) d].getSmallestIntegerContainer().expanded (2));
            const auto& f = faderArea[(size_t) d];
            // The cap is 18 high and centred on the value, so it sticks out 9 at either end of the
            // fader; the margin of 10 covers that.
            update (was.volume, deck.volume.load(),
                    juce::Rectangle<float> (f.getX(), f.getY() - 10.0f, f.getWidth(), f.getHeight() + 20.0f)
                        .getSmallestIntegerContainer());
            changes.add (updateControls (d));
        }
        const auto& c = xfadeArea;
        const auto fader = engine.dj.crossfader.load();
        if (all || fader != shownCrossfader)
        {
            shownCrossfader = fader;
            // The cap is 24 by 32 and can stand centred on either end; 13 to the sides and 34 in
            // height leave a pixel to spare all round.
            changes.add (juce::Rectangle<float> (c.getX() - 13.0f, c.getCentreY() - 17.0f, c.getWidth() + 26.0f, 34.0f)
                             .getSmallestIntegerContainer());
        }
        return changes;
    }

    // Each rectangle is handed over on its own, not their common bounds, so that two small changes
    // far apart do not repaint all that lies between.
    void DJView::repaintChanges()
    {
        for (const auto& r : frameChanges())
            deckSurface->repaint (r);
    }

    // Shown again, the page paints whole; the next frame reports every moving part once more.
    void DJView::visibilityChanged()
    {
        shownValid = false;
    }

    void DJView::repaintAll()
    {
        shownValid = false;
        repaint();
    }

    //==============================================================================
    void DJView::paint (juce::Graphics& g)
    {
        // Only the scroll bar's strip: the surface paints the rest.
        const auto strip = getLocalBounds().withTrimmedLeft (deckSurface->getWidth());
        if (! strip.isEmpty())
        {
            g.setColour (look().pal.panel2.withAlpha (0.94f));
            g.fillRect (strip);
        }
    }

    // Whatever paintBackdrop draws has to show up here, or the cached picture stays old after a
    // change. The layout needs no entry, because it follows from the surface's size. Width and
    // height share one number, distinct as long as the height is below 65536: 1200 by 800 gives
    // 78644000.
    std::array<juce::uint32, 10> DJView::backdropKey() const
    {
        const auto& l = look();
        return { (juce::uint32) l.theme,
                 l.pal.panel.getARGB(),
                 l.pal.panel2.getARGB(),
                 l.pal.line.getARGB(),
                 l.pal.dim.getARGB(),
                 cardFill().getARGB(),
                 deckColour (0).getARGB(),
                 deckColour (1).getARGB(),
                 (juce::uint32) juce::roundToInt (l.panelAlpha * 10000.0f),
                 (juce::uint32) (deckSurface->getWidth() * 65536 + deckSurface->getHeight()) };
    }

    // Rebuilds the backdrop only when its key changed, then draws the parts that touch the clip on
    // top of it. A frame that moves one meter therefore copies a small piece of image instead of
    // drawing cards and frames again.
    void DJView::paintSurface (juce::Graphics& g)
    {
        const auto key = backdropKey();
        if (backdrop.isNull() || key != shownBackdrop)
        {
            shownBackdrop = key;
            // An image needs at least one pixel each way, and the surface can still be empty
            // before the first layout.
            backdrop = juce::Image (juce::Image::ARGB, juce::jmax (1, deckSurface->getWidth()),
                                    juce::jmax (1, deckSurface->getHeight()), true);
            juce::Graphics bg (backdrop);
            paintBackdrop (bg);
            ++backdropDraws;
        }
        // Images are drawn with the context's current opacity, so it is set before each one.
        g.setOpacity (1.0f);
        g.drawImageAt (backdrop, 0, 0);

        // updateControls runs here too, so a paint that comes before the next frame does not show
        // old states. It has then already stored the changes and frameChanges will not find them
        // again, so the rectangles must go to repaint at once.
        for (int d = 0; d < 2; ++d)
        {
            if (g.clipRegionIntersects (deckArea[(size_t) d]))
                paintDeck (g, d);
            // A pad or button whose state changed is painted after this, in its new state.
            for (const auto& r : updateControls (d))
                deckSurface->repaint (r);
        }
        if (g.clipRegionIntersects (mixerArea))
            paintMixer (g);
    }

    namespace
    {
        // Draws with the clip narrowed to the box, where the box is to be painted: a path filled
        // under a clip of many rectangles costs the height of their whole span, under one box
        // only the box's.
        template <typename Draw>
        void within (juce::Graphics& g, juce::Rectangle<int> box, Draw&& draw)
        {
            if (! g.clipRegionIntersects (box))
                return;
            // Restores clip, colour and font when the lambda is done, so no part can rely on a
            // colour or font set by another and each sets its own.
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (box);
            draw();
        }
    }

    // What never moves: the page, the deck cards and the rack with their frames, and the beds of
    // the overviews, waveforms, LCDs, pitch faders, volume faders and crossfader. Texts are drawn
    // with the moving parts, so that each paint notes them.
    void DJView::paintBackdrop (juce::Graphics& g)
    {
        const auto& l = look();
        g.setColour (l.pal.panel2.withAlpha (0.94f));
        g.fillRect (deckSurface->getLocalBounds());

        for (int deck = 0; deck < 2; ++deck)
        {
            const auto& ui = decks[(size_t) deck];
            const auto area = deckArea[(size_t) deck].toFloat();
            g.setColour (cardFill());
            g.fillRoundedRectangle (area, 12.0f);
            g.setColour (deckColour (deck).withAlpha (0.5f));
            g.drawRoundedRectangle (area, 12.0f, 1.2f);

            drawLcd (g, lcdArea[(size_t) deck]);
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillRoundedRectangle (ui.overview.toFloat(), 5.0f);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.fillRoundedRectangle (ui.wave.toFloat(), 6.0f);
            const auto p = ui.pitchArea.toFloat();
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRoundedRectangle (p, 6.0f);
            g.setColour (l.pal.dim);
            // Marks the middle of the fader, where the pitch is 0.
            g.fillRect (p.getX() + 6.0f, p.getCentreY(), juce::jmax (0.0f, p.getWidth() - 12.0f), 1.0f);
        }

        const auto m = mixerArea.toFloat();
        fillRack (g, m);
        g.setColour (l.theme == 2 ? juce::Colours::white.withAlpha (0.16f) : l.pal.line.withAlpha (0.45f));
        g.drawRoundedRectangle (m, 12.0f, 1.0f);
        g.setColour (juce::Colours::black);
        for (const auto& f : faderArea)
            g.fillRoundedRectangle (f.getCentreX() - 2.0f, f.getY(), 4.0f, f.getHeight(), 2.0f);
        const auto& c = xfadeArea;
        g.fillRoundedRectangle (c.getX(), c.getY() + (c.getHeight() - 6.0f) / 2.0f, c.getWidth(), 6.0f, 3.0f);
    }

    void DJView::paintMixer (juce::Graphics& g)
    {
        const auto& l = look();
        const auto m = mixerArea.toFloat();
        for (int d = 0; d < 2; ++d)
        {
            const auto& f = faderArea[(size_t) d];
            const auto& deck = engine.dj.decks[(size_t) d];
            const auto& meter = layout.meters[(size_t) d];
            within (g, meter.getSmallestIntegerContainer().expanded (2), [&] {
                drawSegments (g, meter, juce::jmin (1.0f, 1.3f * deck.meter.load()), 20, true);
            });
            const juce::Rectangle<float> column (f.getX(), f.getY() - 26.0f, f.getWidth(), f.getHeight() + 36.0f);
            within (g, column.getSmallestIntegerContainer(), [&] {
                // Full volume puts the cap's middle at the top of the fader and zero at the
                // bottom; the 9 is half the cap's height.
                const float capY = f.getY() + f.getHeight() * (1.0f - deck.volume.load()) - 9.0f;
                fillCap (g, { f.getCentreX() - 18.0f, capY, 36.0f, 18.0f });
                g.setColour (deckColour (d));
                g.fillRect (f.getCentreX() - 14.0f, capY + 8.0f, 28.0f, 2.0f);
                g.setColour (l.pal.dim);
                g.setFont (juce::Font (10.0f, juce::Font::bold));
                zfit::drawText (g, d == 0 ? "A" : "B", juce::Rectangle<float> (f.getX(), f.getY() - 26.0f, f.getWidth(), 20.0f),
                                juce::Justification::centred, false);
            });
        }

        const juce::Rectangle<float> title (m.getX(), m.getY(), m.getWidth(), 44.0f);
        within (g, title.getSmallestIntegerContainer(), [&] {
            g.setColour (l.pal.text);
            g.setFont (juce::Font (14.0f, juce::Font::bold));
            zfit::drawFitting (g, TR ("MIXER"), title, juce::Justification::centred, 1);
        });

        const auto& c = xfadeArea;
        const juce::Rectangle<float> label (c.getX(), c.getY() - 14.0f, c.getWidth(), 12.0f);
        within (g, juce::Rectangle<float> (c.getX() - 13.0f, c.getY() - 14.0f, c.getWidth() + 26.0f, c.getHeight() + 14.0f)
                       .getSmallestIntegerContainer(),
                [&] {
                    const float capX = c.getX() + engine.dj.crossfader.load() * c.getWidth();
                    fillCap (g, { capX - 12.0f, c.getY() + c.getHeight() / 2.0f - 16.0f, 24.0f, 32.0f });
                    g.setColour (l.pal.dim);
                    g.setFont (juce::Font (9.0f, juce::Font::bold));
                    zfit::drawFitting (g, TR ("CROSSFADER"), label, juce::Justification::centred, 1);
                });
    }

    void DJView::paintDeck (juce::Graphics& g, int deck)
    {
        const auto& l = look();
        const auto k = deckColour (deck);
        const auto& ui = decks[(size_t) deck];
        const auto& d = engine.dj.decks[(size_t) deck];
        const auto& lcd = lcdArea[(size_t) deck];
        const auto& name = layout.decks[(size_t) deck].name;

        // Header: letter, name and LCD.
        within (g, name.withX (ui.header.getX()).withWidth (name.getRight() - ui.header.getX()), [&] {
            g.setColour (k);
            g.setFont (juce::Font (22.0f, juce::Font::bold));
            zfit::drawText (g, deck == 0 ? "A" : "B", juce::Rectangle<int> (ui.header.getX(), name.getY(), 30, name.getHeight()),
                            juce::Justification::centredLeft, false);
            g.setColour (l.pal.text);
            g.setFont (juce::Font (15.0f, juce::Font::bold));
            zfit::drawFitting (g, d.sample != nullptr ? d.name : TR ("sleep een track hierheen of LAAD"), name.toFloat(),
                               juce::Justification::centredLeft, 2);
        });
        within (g, lcd.getSmallestIntegerContainer(), [&] {
            // The qualified name is needed: inside the class, plain lcdText finds the member that
            // makes the text, not the free function that draws it.
            zdaw::lcdText (g, lcdText (deck), lcd.reduced (8.0f, 4.0f), 15.0f, juce::Justification::centred);
        });
        within (g, ui.overview.expanded (2, 0), [&] { paintOverview (g, deck); });
        within (g, ui.wave.expanded (2, 0), [&] { paintWave (g, deck); });

        // Pitch fader: downwards is faster.
        within (g, ui.pitchArea.withHeight (ui.pitchArea.getHeight() + pitchTextHeight), [&] {
            const auto p = ui.pitchArea.toFloat();
            // The cap's middle travels 12 less than half the height, so that it stays inside the
            // bed: at a height of 200 and a pitch of 1 it sits at 188 and the cap covers 178 to
            // 198.
            const float c = p.getY() + p.getHeight() / 2.0f + (p.getHeight() / 2.0f - 12.0f) * d.pitch.load();
            fillCap (g, { p.getX() + 6.0f, c - 10.0f, juce::jmax (0.0f, p.getWidth() - 12.0f), 20.0f });
            g.setColour (l.pal.text);
            g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::plain));
            // The same pitch and nudge terms as in effectiveTempo, as a percentage: a pitch of 0.5
            // in a range of 0.08 with a nudge of 0.004 shows 4.4%.
            const double shift = ((double) d.pitch.load() * d.pitchRange.load() + d.nudge.load()) * 100.0;
            zfit::drawText (g, juce::String (shift, 1) + "%",
                            juce::Rectangle<float> (p.getX(), p.getBottom() + 2.0f, p.getWidth(), (float) pitchTextHeight - 2.0f),
                            juce::Justification::centred, false);
        });
    }

    // Draws the whole track twice into cached pictures, once in the colour for what is still ahead
    // and once in the paler played one. Each paint then only shows the left part of one and the
    // right part of the other, so a moving play head does not redraw the bars.
    void DJView::paintOverview (juce::Graphics& g, int deck)
    {
        const auto k = deckColour (deck);
        const auto& d = engine.dj.decks[(size_t) deck];
        const auto sample = d.sample;
        const double len = length (deck);
        const double pos = d.position.load();
        const auto box = decks[(size_t) deck].overview;
        const auto o = box.toFloat();

        if (sample == nullptr || d.peaks.empty() || len <= 0.0 || box.isEmpty())
            return;

        auto& picture = overviews[(size_t) deck];
        // The size is compared without its origin, so a box that only moves keeps its pictures.
        // The peaks are compared by the address of their data, not by content.
        if (picture.sample != sample || picture.peaks != d.peaks.data() || picture.size != box.withZeroOrigin()
            || picture.colour != k)
        {
            picture.sample = sample;
            picture.peaks = d.peaks.data();
            picture.size = box.withZeroOrigin();
            picture.colour = k;
            picture.ahead = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
            picture.played = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
            const int n = (int) d.peaks.size();
            const float bw = o.getWidth() / (float) n;
            const float centre = o.getHeight() / 2.0f;
            for (auto [image, colour] : { std::pair { &picture.ahead, k }, std::pair { &picture.played, k.withAlpha (0.45f) } })
            {
                juce::Graphics pg (*image);
                pg.setColour (colour);
                for (int i = 0; i < n; ++i)
                {
                    // Peaks above 1 are cut off, and 0.48 to each side leaves a thin margin: a
                    // peak of 0.5 in a box 46 high reaches about 11 pixels up and down. The width
                    // below is at least a pixel, so a track with more peaks than pixels leaves no
                    // gaps.
                    const float half = juce::jmin (d.peaks[(size_t) i], 1.0f) * o.getHeight() * 0.48f;
                    pg.fillRect ((float) i * bw, centre - half, juce::jmax (bw, 1.0f), 2.0f * half);
                }
            }
            ++overviewDraws[(size_t) deck];
        }

        // The bars before the play position in the played colour, the rest in the deck's.
        const int n = (int) d.peaks.size();
        // Counts whole bars first and turns them into pixels after, so the colour changes at the
        // edge of a bar: a quarter of the way through 1000 peaks is bar 250, which is pixel 100 in
        // a box 400 wide.
        const int played = (int) ((double) n * pos / len);
        const int split = juce::jlimit (0, box.getWidth(), juce::roundToInt ((float) played * o.getWidth() / (float) n));
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (box.withWidth (split));
            g.setOpacity (1.0f);
            g.drawImageAt (picture.played, box.getX(), box.getY());
        }
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (box.withTrimmedLeft (split));
            g.setOpacity (1.0f);
            g.drawImageAt (picture.ahead, box.getX(), box.getY());
        }

        g.setColour (look().pal.slot (13));
        for (const double cue : d.cues)
            if (cue >= 0.0)
                g.fillRect (o.getX() + (float) (cue / len) * o.getWidth(), o.getY(), 2.0f, 8.0f);
        const double ls = d.loopStart.load(), le = d.loopEnd.load();
        if (ls >= 0.0)
        {
            const float x0 = o.getX() + (float) (ls / len) * o.getWidth();
            const float x1 = o.getX() + (float) (le / len) * o.getWidth();
            g.setColour (juce::Colour (0x5532ff8c));
            g.fillRect (x0, o.getY(), juce::jmax (0.0f, x1 - x0), o.getHeight());
        }
        // The play head on whole pixels, so that it moves only when it moves a pixel.
        g.setColour (juce::Colours::white);
        g.fillRect (std::round (o.getX() + (float) (pos / len) * o.getWidth()) - 1.0f, o.getY(), 2.0f, o.getHeight());
    }

    // Shows four seconds either side of the play position, with beat lines and named cues on top.
    // The waveform comes from a picture three boxes wide, kept per deck, that slides along under
    // the box and is topped up when the view reaches its edge. Without a sample only the centre
    // line is drawn.
    void DJView::paintWave (juce::Graphics& g, int deck)
    {
        const auto k = deckColour (deck);
        const auto& d = engine.dj.decks[(size_t) deck];
        const auto sample = d.sample;
        const double pos = d.position.load();
        const double beat = beatLength (deck);
        const auto cueColour = look().pal.slot (13);
        const auto box = decks[(size_t) deck].wave;
        const auto w = box.toFloat();

        const int n = box.getWidth();
        if (sample != nullptr && n > 0 && box.getHeight() > 0)
        {
            // Eight seconds around the play position: the column under the box's left edge.
            const double step = 8.0 / n;
            // Columns are numbered from the start of the track, so a given column covers the same
            // samples whenever it is drawn and the shape does not flicker while scrolling. In a
            // box 400 wide a column is 0.02 s, and a position of 10 s gives column 300 at the left
            // edge. It can be negative near the start.
            const auto left = (juce::int64) std::floor ((pos - 4.0) / step + 0.5);
            auto& picture = waves[(size_t) deck];
            const auto colour = k.interpolatedWith (juce::Colours::white, 0.15f);
            const bool same = picture.sample == sample && picture.size == box.withZeroOrigin() && picture.colour == colour;
            // After a full draw at column 300 the picture starts at -100 and holds 1200 columns,
            // so it serves left edges from -100 to 700. That is a whole box, or eight seconds, in
            // either direction before new columns are needed.
            if (! same || left < picture.first || left + n > picture.first + 3 * n)
            {
                // Keeps what it can of the old stretch and draws only the columns it lacks.
                const juce::int64 first = left - n;
                auto& image = picture.image;
                if (! same || image.isNull())
                {
                    image = juce::Image (juce::Image::ARGB, 3 * n, box.getHeight(), true);
                    picture.first = first;
                }
                // Negative when the view has moved forward. Going from a start of -100 to one of
                // 301 gives -401: the 799 columns that still apply slide to the left end, and only
                // columns 799 to 1199 are drawn.
                const juce::int64 shift = picture.first - first;
                juce::int64 from = 0, to = 3 * n;   // the columns still to draw, relative to first
                if (same && std::abs (shift) < 3 * n)
                {
                    image.moveImageSection ((int) juce::jmax ((juce::int64) 0, shift), 0, (int) juce::jmax ((juce::int64) 0, -shift), 0,
                                            3 * n - (int) std::abs (shift), box.getHeight());
                    if (shift > 0)
                        to = shift;
                    else
                        from = 3 * n + shift;
                }
                picture.sample = sample;
                picture.size = box.withZeroOrigin();
                picture.colour = colour;
                picture.first = first;
                // The slide leaves old pixels in the columns about to be drawn. They have to be
                // cleared, since a lower peak would not cover a higher one, and columns outside
                // the track are skipped altogether.
                image.clear ({ (int) from, 0, (int) (to - from), box.getHeight() });

                const auto& buffer = sample->buffer;
                const int total = buffer.getNumSamples();
                const double rate = sample->rate;
                // A buffer marked as cleared is silent, so its samples need not be read; the peak
                // then stays 0 and the column empty.
                const float* data = buffer.getNumChannels() > 0 && ! buffer.hasBeenCleared() ? buffer.getReadPointer (0) : nullptr;
                juce::Graphics pg (image);
                pg.setColour (colour);
                const float centre = (float) box.getHeight() / 2.0f;
                for (juce::int64 i = from; i < to; ++i)
                {
                    const double t0 = (double) (first + i) * step;
                    const auto a0 = (juce::int64) std::floor (t0 * rate);
                    const auto b0 = (juce::int64) std::floor ((t0 + step) * rate);
                    // Columns wholly before the start or after the end of the track stay
                    // transparent.
                    if (b0 <= 0 || a0 >= total)
                        continue;
                    float peak = 0.0f;
                    if (data != nullptr)
                    {
                        const int a = (int) juce::jlimit ((juce::int64) 0, (juce::int64) total - 1, a0);
                        // At least one sample per column, also where a column covers less than
                        // one, so a short step cannot leave holes in the waveform.
                        const int b = (int) juce::jlimit ((juce::int64) a + 1, (juce::int64) total, b0);
                        for (int s = a; s < b; ++s)
                            peak = juce::jmax (peak, std::abs (data[s]));
                    }
                    const float half = juce::jmin (peak, 1.0f) * (float) box.getHeight() * 0.46f;
                    pg.fillRect ((float) i, centre - half, 1.0f, 2.0f * half);
                }
                ++waveDraws[(size_t) deck];
            }
            {
                const juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (box);
                g.setOpacity (1.0f);
                // Shifts the picture so that column left falls on the box's left edge. Right after
                // a full draw that is one box width, so the middle third shows; the clip keeps the
                // rest off the neighbouring parts.
                g.drawImageAt (picture.image, box.getX() - (int) (left - picture.first), box.getY());
            }

            // beatLength gives 0.5 for a deck without a tempo, so without this test such a track
            // would get lines that mean nothing.
            if (d.bpm > 0.0)
            {
                // The number of the first beat inside the window. With the position at 10 s, the
                // first beat at 0.2 s and beats of 0.5 s, 5.8 / 0.5 = 11.6 gives beat 12 at 6.2 s,
                // which lies 10 pixels into a box 400 wide.
                const double firstLine = std::ceil ((pos - 4.0 - d.firstBeat) / beat);
                for (double j = firstLine;; j += 1.0)
                {
                    const double t = d.firstBeat + j * beat;
                    if (t >= pos + 4.0)
                        break;
                    const float x = w.getX() + (float) ((t - (pos - 4.0)) / 8.0) * w.getWidth();
                    // Every fourth beat counted from the first one is drawn stronger. This also
                    // holds before the first beat, as -4 % 4 is 0 too.
                    const bool barLine = (juce::roundToInt (j) % 4) == 0;
                    g.setColour (juce::Colours::white.withAlpha (barLine ? 0.55f : 0.18f));
                    g.fillRect (barLine ? x - 1.0f : x - 0.5f, w.getY(), barLine ? 2.0f : 1.0f, w.getHeight());
                }
            }

            const juce::Font nameFont (10.0f, juce::Font::bold);
            g.setFont (nameFont);
            // The marks in the window, from left to right, so that names can keep clear of each other.
            std::vector<std::pair<float, int>> marks;
            for (int i = 0; i < DJDeck::numCues; ++i)
            {
                const double cue = d.cues[(size_t) i];
                if (cue < 0.0 || cue < pos - 4.0 || cue > pos + 4.0)
                    continue;
                marks.push_back ({ w.getX() + (float) ((cue - (pos - 4.0)) / 8.0) * w.getWidth(), i });
            }
            // Sorted by x, then by cue number for equal places. The row search below relies on
            // this order, because it remembers only where the last name in each row ended.
            std::sort (marks.begin(), marks.end());
            // Up to three rows of names, as the waveform's height allows: a name takes the first
            // row where it keeps clear of the names before it, else the row that ends first.
            const int rows = juce::jlimit (1, 3, (int) ((w.getHeight() - 4.0f) / 13.0f));
            float rowEnd[3] = { std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                                std::numeric_limits<float>::lowest() };
            for (const auto& [x, i] : marks)
            {
                g.setColour (cueColour);
                g.fillRect (x - 1.0f, w.getY(), 2.0f, w.getHeight());
                // The name right of its mark, or left of it where the box ends.
                const auto name = i < d.cueNames.size() && d.cueNames[i].isNotEmpty() ? d.cueNames[i] : juce::String (i + 1);
                // Needs 4 pixels of gap and 80 for the longest name to the right of the mark;
                // otherwise the same box is mirrored to the left and the text set against the
                // mark.
                const bool right = x + 84.0f <= w.getRight();
                const float width = std::min (80.0f, nameFont.getStringWidthFloat (name));
                const float from = right ? x + 4.0f : x - 4.0f - width;
                int row = 0;
                // With names 30 wide and marks at 100, 110 and 140, the first name takes 104 to
                // 134 in row 0. The second starts at 114 and moves to row 1, and the third starts
                // at 144, clear of 134 plus the gap of 4, so it goes back to row 0.
                while (row < rows && from < rowEnd[row] + 4.0f)
                    ++row;
                // No row is free, so some overlap cannot be avoided; the row that ends furthest
                // left keeps it smallest.
                if (row == rows)
                    row = (int) (std::min_element (rowEnd, rowEnd + rows) - rowEnd);
                rowEnd[row] = from + width;
                zfit::drawText (g, name,
                                juce::Rectangle<float> (right ? x + 4.0f : x - 84.0f, w.getY() + 2.0f + 13.0f * (float) row,
                                                        80.0f, 12.0f),
                                right ? juce::Justification::centredLeft : juce::Justification::centredRight, false);
            }
        }
        // The play position is the centre of the window, so this line stands still and the
        // waveform moves under it.
        g.setColour (juce::Colours::white);
        g.fillRect (w.getCentreX() - 1.0f, w.getY(), 2.0f, w.getHeight());
    }
}
