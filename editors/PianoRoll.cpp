/*
 * Shows the notes of the selected track's current note clip as a grid with keys on the left and a
 * velocity lane below, and turns mouse, key and menu input into changes of those notes. There is
 * no copy of the notes: noteClip looks the clip up on each call, an edit changes it in place, and
 * commit then hands the track to the engine. resized fixes the areas, and xOf, beatAt, rowOfPitch
 * and pitchAtY convert between pixels and music for painting and hit testing alike. paint either
 * draws directly or puts parts together in panelPicture and copies them out. A 30 Hz timer ends
 * preview notes and repaints what moved, comparing contentKey with the state it last saw.
 */
#include "editors/PianoRoll.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "editors/NoteMenus.h"
#include "editors/core/NoteTools.h"
#include "instrument/params/Params.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace zdaw
{
    namespace
    {
        // The rows in drumRowOfPitch run from 0 to 7, so each mapped pitch lands inside these
        // eight rows. A larger row number in that table would be drawn below the grid.
        constexpr int drumRows = 8;
        // The grid's top with one toolbar row: the shape bar takes y 42 to 68 and four pixels stay
        // free. resized adds the height of a second toolbar row to it.
        constexpr int pianoGridTop = 72;
        constexpr float padFont = 10.5f;

        // Above this many notes a clip's notes are drawn without curves (see paint).
        constexpr size_t denseNotes = 400;

        // The drum voice row of a drum note (General MIDI neighbours share a row); -1 for none.
        constexpr std::array<int, 22> drumRowOfPitch { {
            0, 0, 7, 1, 2, 1, 5, 3, 5, 3, 5, 4, 6, 6, -1, 6, -1, -1, -1, 7, -1, 7,   // pitches 35 .. 56
        } };

        // Item ids of a note's menu. They start at 1 because a popup menu reports 0 when it is
        // dismissed without a choice, and they stay clear of the velocity items, whose ids come
        // from velocityIds.
        enum NoteMenuId
        {
            nmDelete = 1,
            nmDuplicate = 2,
            nmOctUp = 3,
            nmOctDown = 4,
            nmSlide = 5,
            nmDeletePitch = 6,
            // The ids 10 to 14 must stay consecutive and in the order of lengthValues:
            // handleNoteMenu takes id - nmLength16 as the index, so id 12 gives lengthValues[2],
            // one beat.
            nmLength16 = 10,
            nmLengthBar = 14,
            nmLengthToNext = 15,
        };

        // Item ids of the menu on an empty spot. The note tools are added to the same menu
        // counting from cliptools::menuBase, and handleRollMenu tests the ids here before it asks
        // for a tool.
        enum RollMenuId
        {
            rmNoteHere = 1,
            // Four consecutive ids for the entries of gridValues: id 4 means gridValues[2].
            rmGridFirst = 2,
            rmGridLast = 5,
            rmClearAll = 6,
        };

        // Each id is the velocity plus 100, so 227 sets velocity 127 and 164 sets 64. The offset
        // keeps these items apart from the ids of NoteMenuId.
        constexpr std::array<int, 5> velocityIds { { 227, 210, 196, 180, 164 } };
        // In beats of a quarter note: 0.25 is a sixteenth and 4.0 a whole bar.
        constexpr std::array<double, 5> lengthValues { { 0.25, 0.5, 1.0, 2.0, 4.0 } };

        bool isBlackKey (int pitch)
        {
            // The second modulo keeps the pitch class in 0..11 for a negative pitch too: -1 % 12
            // is -1 in C++, which becomes 11.
            const int c = ((pitch % 12) + 12) % 12;
            return c == 1 || c == 3 || c == 6 || c == 8 || c == 10;
        }

        juce::String noteName (int pitch)
        {
            static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
            // The octave numbering puts pitch 60 at C3 and pitch 0 at C-2. The division truncates
            // towards zero, so the octave is right for pitches from 0 up, which is what pitchOfRow
            // delivers.
            return juce::String (names[((pitch % 12) + 12) % 12]) + juce::String (pitch / 12 - 2);
        }

        // Rounding with halves away from zero.
        double roundAway (double v) { return std::round (v); }

        // The earliest start after s (by more than a millionth of a beat) before the clip end,
        // or the clip end.
        double nextStart (const std::vector<Note>& notes, double s, double clipBeats)
        {
            // The margin keeps the other notes of a chord from counting as the next one. With
            // notes at 1.0, 1.0 and 2.5 in a clip of 4 beats, the result is 2.5 from 1.0 and 4
            // from 2.5.
            double next = clipBeats;
            for (const auto& n : notes)
                if (n.start > s + 0.000001 && n.start < clipBeats)
                    next = std::min (next, n.start);
            return next;
        }

        // Opaque whole-pixel rectangles written straight into a picture, which is then drawn at
        // once: the pixels of filling them one by one (an opaque colour replaces what is under
        // it), without the renderer's cost per rectangle, which for thousands of notes is most
        // of a frame.
        namespace written
        {
            void clear (juce::Image& image, juce::Rectangle<int> area)
            {
                // The area is cut to the picture first, because BitmapData must not be opened
                // outside it. An area that misses the picture altogether ends here.
                area = area.getIntersection (image.getBounds());
                if (area.isEmpty())
                    return;
                const juce::Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                                    juce::Image::BitmapData::writeOnly);
                // Zero in each byte is a fully transparent premultiplied pixel. Clearing goes line
                // by line, since the lines of a part lie further apart in memory than the part is
                // wide.
                for (int y = 0; y < area.getHeight(); ++y)
                    std::memset (data.getLinePointer (y), 0, (size_t) (area.getWidth() * data.pixelStride));
            }

            void draw (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
            {
                area = area.getIntersection (image.getBounds());
                if (area.isEmpty())
                    return;
                g.setOpacity (1.0f); // an image takes the context's opacity
                // The clipped image refers to the same pixels instead of copying them, so just the
                // wanted part is blended onto the context at its own position.
                g.drawImageAt (image.getClippedImage (area), area.getX(), area.getY());
            }
        }

        // A note's face in the shade of its velocity: 32 steps of brightness.
        constexpr int noteShades = 32;
        juce::Colour faceColour (juce::Colour colour, int shade)
        {
            // Shade 0 gives 55 percent of the brightness and shade 31 the full colour. Shade 24
            // gives 0.55 + 0.45 * 24 / 31, about 0.90.
            return colour.withMultipliedBrightness (0.55f + 0.45f * (float) shade / (float) (noteShades - 1));
        }

        // The reach of the panel's rounded corners.
        constexpr int cornerBox = 7;

        // A bar number's box at a bar line.
        juce::Rectangle<float> numberBoxAt (float x, float top) { return { x + 3.0f, top + 2.0f, 30.0f, 10.0f }; }

        // Source-over of premultiplied pixels, as the renderer blends them: a line of sources over
        // one colour.
        void blendOver (juce::uint32* target, const juce::uint32* source, juce::uint32 under, int width)
        {
            // Two channels are handled in one 32-bit word, each with eight spare bits above it, so
            // one multiplication scales both without the one running into the other.
            const juce::uint32 underRB = under & 0x00ff00ffu, underAG = (under >> 8) & 0x00ff00ffu;
            for (int x = 0; x < width; ++x)
            {
                const juce::uint32 s = source[x];
                // Counted to 256 rather than 255 so that the shift by eight divides exactly: a
                // transparent source gives 256 and leaves the colour below unchanged.
                const juce::uint32 alpha = 0x100u - (s >> 24);
                juce::uint32 rb = (s & 0x00ff00ffu) + (((underRB * alpha) >> 8) & 0x00ff00ffu);
                juce::uint32 ag = ((s >> 8) & 0x00ff00ffu) + (((underAG * alpha) >> 8) & 0x00ff00ffu);
                // Caps each channel at 255. A sum of 0x104 has its ninth bit set, so 0x100 - 1 =
                // 0xff is merged in and the result is 0xff; a sum of 0x80 merges in 0x100, which
                // the mask removes again.
                rb = (rb | (0x01000100u - ((rb >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
                ag = (ag | (0x01000100u - ((ag >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
                target[x] = rb | (ag << 8);
            }
        }

        juce::Colour panelShade()
        {
            const auto& l = look();
            // A translucent black, so painting it twice over the same spot darkens it. Outside
            // theme 2 it follows the panel's alpha: 0.5 gives 0.5 * 0.6 + 0.25 = 0.55, with 0.9 as
            // the ceiling.
            return juce::Colours::black.withAlpha (l.theme == 2 ? 0.35f : std::min (l.panelAlpha * 0.6f + 0.25f, 0.9f));
        }
    }

    PianoRoll::PianoRoll (DawEngine& e) : engine (e)
    {
        for (size_t i = 0; i < gridPads.size(); ++i)
        {
            auto& pad = gridPads[i];
            pad.fontSize = padFont;
            // The index is captured by value, because the loop variable is gone by the time the
            // pad is clicked.
            pad.onClick = [this, i] { setGrid (gridValues[i]); };
            addAndMakeVisible (pad);
        }
        quantiseButton.onClick = [this] { quantise(); };
        legatoButton.onClick = [this] { legato(); };
        clearButton.onClick = [this] { clearNotes(); };
        octDownButton.onClick = [this] { octaveDown(); };
        octUpButton.onClick = [this] { octaveUp(); };
        openButton.onClick = [this]
        {
            if (onOpenInstrument)
                onOpenInstrument (engine.liveTrack.load());
        };
        for (auto* pad : { &quantiseButton, &legatoButton, &clearButton, &octDownButton, &octUpButton, &openButton })
        {
            pad->fontSize = padFont;
            addAndMakeVisible (pad);
        }

        shapeBar.title = "VORM";
        shapeBar.setTooltip ("Sterren voor de noten: AANSLAG (zacht - hard), LENGTE (kort - lang), SNELHEID (rustig - "
                             "snel), MELODIE (vlak - grote sprongen). Klik op de naam = aan/uit; de originele noten "
                             "blijven bewaard.");
        shapeBar.onChange = [this] { shapeChanged(); };
        // Added hidden; refresh shows it once there is a note clip to shape.
        addChildComponent (shapeBar);

        // Without keyboard focus the Delete and Backspace keys would not reach keyPressed;
        // mouseDown takes the focus on a click.
        setWantsKeyboardFocus (true);
        // About 33 milliseconds between ticks, which is also how late a preview note's end can
        // come after its due time.
        startTimerHz (30);
    }

    PianoRoll::~PianoRoll()
    {
        // Stopped before the members go, since the callback works with pendingOffs and the engine.
        stopTimer();
    }

    //==============================================================================
    Track* PianoRoll::selectedTrack() const
    {
        // The index is read once into a local, so the range check and the access use the same
        // value even when it changes in between. An index outside the tracks counts as no
        // selection.
        const int index = engine.liveTrack.load();
        if (index < 0 || index >= (int) engine.tracks.size())
            return nullptr;
        return engine.tracks[(size_t) index].get();
    }

    bool PianoRoll::isDrumTrack() const
    {
        const auto* t = selectedTrack();
        return t != nullptr && t->kind == Track::drumsKind;
    }

    Clip* PianoRoll::noteClip() const
    {
        auto* t = selectedTrack();
        // Without the currentClip callback there is no way to tell which clip is meant, so the
        // roll behaves as if none were selected. An audio track has no notes to show.
        if (t == nullptr || t->kind == Track::audioKind || ! currentClip)
            return nullptr;
        const int index = currentClip();
        if (index < 0 || index >= (int) t->clips.size())
            return nullptr;
        auto& clip = t->clips[(size_t) index];
        // The pointer leads into the track's own clips, so writing through it changes the clip
        // itself. Callers fetch it again for each action rather than keep it; lastClip is just
        // compared, not followed.
        return clip.noteClip ? &clip : nullptr;
    }

    double PianoRoll::clipBeats() const
    {
        const auto* c = noteClip();
        // A clip's length counts bars of four beats, so 2 bars give 8. The 16 without a clip keeps
        // the divisions in xOf and beatAt defined.
        return c != nullptr ? c->len * 4.0 : 16.0;
    }

    //==============================================================================
    int PianoRoll::rowCount() const
    {
        // A melodic grid aims at rows of about 11 pixels, with at least one octave: 264 pixels
        // give 24 rows, while 100 pixels still give 12 rows of about 8.3 pixels.
        return isDrumTrack() ? drumRows : std::max (12, gridArea.getHeight() / 11);
    }

    float PianoRoll::rowHeight() const
    {
        // rowCount is at least 8, so the division is defined. An empty grid gives 0, which
        // pitchAtY and noteAt test before they divide by the height.
        return (float) gridArea.getHeight() / (float) rowCount();
    }

    int PianoRoll::pitchOfRow (int row) const
    {
        if (isDrumTrack())
            return zavo::noteForDrum (row);
        // Row 0 is topPitch and each row below is a semitone lower. Rows that would fall under
        // pitch 0 show 0.
        return juce::jlimit (0, 127, topPitch - row);
    }

    int PianoRoll::pitchAtY (float y) const
    {
        const float rh = rowHeight();
        // Written as a negation so that a NaN is turned away along with zero; the test of r below
        // works the same way.
        if (! (rh > 0.0f))
            return -1;
        const auto r = std::floor ((y - (float) gridArea.getY()) / rh);
        if (! (r >= 0.0f) || r >= (float) rowCount())
            return -1;
        // The row is known to lie in the grid here, so the callers can take -1 as the sign for a
        // position above or below it.
        return pitchOfRow ((int) r);
    }

    int PianoRoll::rowOfPitch (int pitch) const
    {
        // The bounds match the table's 22 entries. Pitches 42 and 44 both give row 3, and 49 gives
        // -1, so such a note is neither drawn nor found by noteAt.
        if (isDrumTrack())
            return pitch >= 35 && pitch <= 56 ? drumRowOfPitch[(size_t) (pitch - 35)] : -1;
        // The inverse of pitchOfRow for the pitches in view: with topPitch 84, pitch 72 is row 12.
        // A pitch scrolled out of view gives -1.
        const int r = topPitch - pitch;
        return r >= 0 && r < rowCount() ? r : -1;
    }

    float PianoRoll::xOf (double beat) const
    {
        // Computed in double and narrowed at the end. With the grid at x 54, 800 pixels wide and a
        // clip of 16 beats, beat 4 lies at 54 + 800 * 4 / 16 = 254.
        return (float) (gridArea.getX() + gridArea.getWidth() * beat / clipBeats());
    }

    double PianoRoll::beatAt (float x) const
    {
        // The inverse of xOf; an empty grid would divide by zero. The result is not limited to the
        // clip, so callers check the beat themselves.
        if (gridArea.getWidth() <= 0)
            return 0.0;
        return ((double) x - gridArea.getX()) / gridArea.getWidth() * clipBeats();
    }

    int PianoRoll::noteAt (juce::Point<float> p) const
    {
        const auto* c = noteClip();
        const float rh = rowHeight();
        if (c == nullptr || ! (rh > 0.0f))
            return -1;
        const auto r = std::floor ((p.y - (float) gridArea.getY()) / rh);
        if (! (r >= 0.0f) || r >= (float) rowCount())
            return -1;
        // Searched from the back, so where notes overlap the one added last is taken. The test
        // allows a pixel at either side, which makes very short notes easier to hit.
        for (int i = (int) c->notes.size(); --i >= 0;)
        {
            const auto& n = c->notes[(size_t) i];
            if (rowOfPitch (n.pitch) == (int) r && xOf (n.start) - 1.0f <= p.x && p.x <= xOf (n.start + n.len) + 1.0f)
                return i;
        }
        return -1;
    }

    //==============================================================================
    void PianoRoll::edit (std::function<void (Clip&)> fn)
    {
        // The frame for edits that may touch the whole clip: change, commit, full repaint. The
        // function may return early without changing anything and the commit still follows;
        // without a clip it is not called.
        if (auto* c = noteClip())
        {
            fn (*c);
            commit();
            repaint();
        }
    }

    void PianoRoll::commit()
    {
        // An edit changes the notes as the shape made them, so the stored originals in shapeBase
        // no longer belong to them. The edited notes become the new base: the originals are
        // dropped, the shape is reset and the bar shows the reset stars.
        if (auto* c = noteClip(); c != nullptr && c->shape.isActive())
        {
            c->shapeBase.clear();
            c->shape.reset();
            shapeBar.on = c->shape.on;
            for (size_t i = 0; i < shapeBar.stars.size(); ++i)
                shapeBar.stars[i] = c->shape.stars[i];
            shapeBar.repaint();
        }
        // Comes after the notes and the shape are settled, so the engine takes over the finished
        // clip; onChanged is told last.
        engine.syncTrack (engine.liveTrack.load());
        if (onChanged)
            onChanged();
    }

    void PianoRoll::shapeChanged()
    {
        auto* c = noteClip();
        if (c == nullptr)
            return;
        // The opposite direction of commit: the bar's values go into the clip, which then
        // recomputes its notes. commit is not called here, because it would reset the shape that
        // was just set.
        c->shape.on = shapeBar.on;
        for (size_t i = 0; i < shapeBar.stars.size(); ++i)
            c->shape.stars[i] = shapeBar.stars[i];
        c->reshape (isDrumTrack());
        engine.syncTrack (engine.liveTrack.load());
        if (onChanged)
            onChanged();
        repaint();
    }

    //==============================================================================
    void PianoRoll::refresh()
    {
        ++refreshes;
        for (size_t i = 0; i < gridPads.size(); ++i)
        {
            // Compared with a small tolerance, as both are doubles. Pads whose state stays the
            // same are not repainted.
            const bool lit = std::abs (gridValues[i] - grid) < 0.000000001;
            if (gridPads[i].lit != lit)
            {
                gridPads[i].lit = lit;
                gridPads[i].repaint();
            }
        }

        const auto* track = selectedTrack();
        const bool drums = isDrumTrack();
        auto* c = noteClip();
        const uint64_t uid = track != nullptr ? track->uid : 0;
        // The view jumps to the notes just when another clip or track comes up, so a refresh after
        // an edit keeps the place the user scrolled to. The track's uid is compared too, since an
        // address alone does not identify a clip.
        if (c != lastClip || uid != lastTrackUid)
        {
            lastClip = c;
            lastTrackUid = uid;
            if (c != nullptr && ! c->notes.empty() && ! drums)
            {
                int highest = 0;
                for (const auto& n : c->notes)
                    highest = std::max (highest, n.pitch);
                // Leaves six semitones above the highest note: 60 gives a top of 66. From 115 up
                // the top is 127, and for 29 or lower it is 36.
                topPitch = highest <= 29 ? 36 : (highest + 6 < 121 ? highest + 6 : 127);
            }
        }

        octDownButton.setVisible (! drums);
        octUpButton.setVisible (! drums);
        legatoButton.setVisible (! drums);

        shapeBar.setVisible (c != nullptr);
        if (c != nullptr)
        {
            shapeBar.on = c->shape.on;
            for (size_t i = 0; i < shapeBar.stars.size(); ++i)
                shapeBar.stars[i] = c->shape.stars[i];
        }
        shapeBar.melodic = ! drums;
        shapeBar.repaint();

        // The width of the keys depends on whether the track has drums, so the areas are laid out
        // again even though the size has not changed.
        resized();
        repaint();
    }

    // Places the ten pads in one or two rows and returns how far the rest must move down, 0 or 32
    // pixels. Hidden pads are placed too and keep their space, so the others do not shift when the
    // track changes between drums and notes.
    int PianoRoll::layoutToolbar()
    {
        // Widths the pads ask for, and the narrowest at which their text still shows whole.
        PadButton* pads[] = {&gridPads[0],  &gridPads[1], &gridPads[2],   &gridPads[3], &quantiseButton,
                             &legatoButton, &clearButton, &octDownButton, &octUpButton, &openButton};
        // The three arrays share one order: entry i belongs to pads[i]. Adding or moving a pad
        // means changing each of them.
        constexpr int natural[] = {46, 46, 46, 46, 110, 84, 74, 64, 64, 130};
        constexpr int gapAfter[] = {3, 3, 3, 3 + 12, 4, 4, 12, 3, 12, 0};
        constexpr int padCount = (int) std::size (natural);
        // leastWidths is declared elsewhere with a fixed size; a different number of pads stops
        // the build here instead of writing past it.
        static_assert (padCount == (int) std::tuple_size<decltype (leastWidths)>::value);
        // Measured again only when a pad's text or size changes (a resize lays the pads out at
        // every step).
        juce::String texts;
        // The shown text and the font size of each pad form one string, which serves as the key of
        // the measurements. A changed language alters the shown text and so leads to new widths.
        for (auto* pad : pads)
            texts << PadButton::shownText (pad->text) << '\n' << pad->fontSize << '\n';
        if (texts != leastTexts)
        {
            leastTexts = texts;
            for (int i = 0; i < padCount; ++i)
            {
                const juce::Font font (pads[i]->fontSize, juce::Font::bold);
                const int text = (int) std::ceil (font.getStringWidthFloat (PadButton::shownText (pads[i]->text)));
                // Three quarters of the text's width plus 14 pixels of margin, but not more than
                // the natural width. A text of 80 pixels gives 74, which a pad with a natural
                // width of 110 may shrink to.
                leastWidths[(size_t) i] = std::min (natural[i], (int) std::ceil (0.75f * (float) text) + 14);
            }
        }
        const int* least = leastWidths.data();

        const int W = getWidth(), H = getHeight();
        // Between 0 and 28 pixels: the toolbar's 40 pixels less 6 above and below, and less where
        // the whole editor is lower than that.
        const int rowH = std::min (std::max (H, 12), 40) - 12;
        const int room = std::max (W - 16, 0);

        // One row when the pads fit beside the title (which gives way down to the editor's name
        // alone), else a second row under the first for the pads from OCT - on.
        int title = titleWidth;
        int sumNatural = 0, sumLeast = 0;
        for (int i = 0; i < padCount; ++i)
        {
            sumNatural += natural[i] + gapAfter[i];
            sumLeast += least[i] + gapAfter[i];
        }
        // An editor too low for a second row keeps one row even when the pads do not fit; they are
        // then cut off by the space left in the loop below.
        const bool oneRow = room >= titleMinimum + sumLeast || H < twoRowMinimumHeight;
        int split = padCount;
        if (! oneRow)
        {
            // The first row ends after the clear pad, and the sums are taken again over those
            // seven, so the shrinking below concerns the first row alone.
            split = 7;
            sumNatural = sumLeast = 0;
            for (int i = 0; i < split; ++i)
            {
                sumNatural += natural[i] + gapAfter[i];
                sumLeast += least[i] + gapAfter[i];
            }
        }
        // The title gets what the pads leave at their natural widths, within its limits. It
        // therefore gives way first, and the pads shrink after it has reached titleMinimum.
        title = std::clamp (room - sumNatural, titleMinimum, titleWidth);
        // How far the pads stay above their least width, from 0 to 1. With 500 pixels for them,
        // least widths adding up to 440 and natural ones to 560, it is 60 / 120 = 0.5. Equal sums
        // would divide zero by zero, hence the separate case.
        const float share =
            sumNatural == sumLeast
                ? 1.0f
                : std::clamp ((float) (room - title - sumLeast) / (float) (sumNatural - sumLeast), 0.0f, 1.0f);
        // Kept for paint, which fits the clip line beside the pads, and for the repaints of that
        // line in mouseDown.
        toolbarTitle = title;

        int x = 8 + title, y = 6;
        // The space still free in the row. Each width and gap is taken from it and limited to it,
        // so no pad passes the right margin and the last ones get width 0 when nothing is left.
        int left = std::max (room - title, 0);
        for (int i = 0; i < padCount; ++i)
        {
            // Reached just with two rows, because split equals padCount otherwise. The second row
            // starts at the title's least width and uses natural widths.
            if (i == split)
            {
                x = 8 + titleMinimum;
                y += 32;
                left = std::max (room - titleMinimum, 0);
            }
            const int want = least[i] + (int) std::round (share * (float) (natural[i] - least[i]));
            const int w = std::min (left, i >= split ? natural[i] : want);
            pads[i]->setBounds (x, y, w, rowH);
            const int gap = std::min (left - w, gapAfter[i]);
            x += w + gap;
            left -= w + gap;
        }
        return oneRow ? 0 : 32;
    }

    void PianoRoll::resized()
    {
        // Must come first, since a second toolbar row moves everything below it.
        const int extra = layoutToolbar();
        const int W = getWidth(), H = getHeight();
        // The bar is at most 900 pixels wide, and the inner maximum keeps its width from going
        // negative in a very narrow editor.
        shapeBar.setBounds (12, 42 + extra, std::min (std::max (W, 16), 916) - 16,
                            std::min (std::max (H - 42 - extra, 0), 26));

        const int gridTop = pianoGridTop + extra;
        const int A = std::max (W - 16, 0);
        // With a height of 400 and one toolbar row, 322 pixels remain. The lane takes 54 of them
        // and the gap 4, so the grid gets 264: it spans y 72 to 336, the lane 340 to 394, and 6
        // pixels stay free below.
        const int B = std::max (H - 78 - extra, 0);
        const int velH = std::min (B, 54);
        const int gridH = std::max (B - velH - 4, 0);
        // Drum rows carry names, which need wider keys than note names. The width is capped so
        // that gridArea never gets a negative one.
        const int keyW = std::min (isDrumTrack() ? 92 : 46, A);
        keyArea = { 8, gridTop, keyW, gridH };
        gridArea = { 8 + keyW, gridTop, A - keyW, gridH };
        velArea = { gridArea.getX(), gridTop + B - velH, gridArea.getWidth(), velH };
    }

    //==============================================================================
    void PianoRoll::paintPanel (juce::Graphics& g, int layers)
    {
        // The layers select what is drawn, so that composePanel can draw them apart and paint can
        // draw them together with the same code. The order within is fixed: shade, rows and keys,
        // labels, lines, numbers.
        const auto& pal = look().pal;
        const auto* clip = noteClip();
        const bool drums = isDrumTrack();
        const int rows = rowCount();
        const float rh = rowHeight();
        const float gx = (float) gridArea.getX(), gy = (float) gridArea.getY();
        const float gw = (float) gridArea.getWidth(), gb = (float) gridArea.getBottom();
        const auto kx = (float) keyArea.getX(), kw = (float) keyArea.getWidth();

        // Only what reaches into the clip (a part of the panel put together is painted alone).
        const auto bounds = g.getClipBounds();
        const auto reach = bounds.toFloat();
        if ((layers & shadeLayer) != 0)
        {
            // Away from its rounded corners the shade is a plain rectangle.
            const auto panel = keyArea.getUnion (gridArea);
            g.setColour (panelShade());
            // A clip that keeps away from both side edges, or from both the top and bottom edges,
            // cannot touch a corner.
            if (panel.reduced (cornerBox, 0).contains (bounds) || panel.reduced (0, cornerBox).contains (bounds))
                g.fillRect (panel);
            else
                g.fillRoundedRectangle (panel.toFloat(), 6.0f);
        }
        if ((layers & (rowLayer | keyLayer)) != 0)
            for (int r = 0; r < rows; ++r)
            {
                const float y = gy + r * rh;
                // Rows go downwards, so the first one below the clip ends the loop, while rows
                // above it are merely skipped. That keeps the repaint of a small strip cheap.
                if (y >= gb || y >= reach.getBottom())
                    break;
                if (y + rh <= reach.getY())
                    continue;
                const int pitch = pitchOfRow (r);
                const bool black = ! drums && isBlackKey (pitch);
                if ((layers & rowLayer) != 0)
                {
                    g.setColour (black ? juce::Colours::black.withAlpha (0.28f) : juce::Colours::white.withAlpha (0.025f));
                    g.fillRect (gx, y, gw, rh);
                    // The line on top of each C row is stronger, which separates the octaves.
                    const bool cRow = ! drums && pitch % 12 == 0;
                    g.setColour (pal.line.withAlpha (cRow ? 0.5f : 0.18f));
                    g.fillRect (gx, y, gw, 1.0f);
                }
                if ((layers & keyLayer) != 0)
                {
                    // Three pixels at the right and one below stay uncovered, so the shade shows
                    // as a gap between the keys and before the grid.
                    const juce::Rectangle<float> key (kx, y, kw - 3.0f, rh - 1.0f);
                    g.setColour (black ? juce::Colour (0xff15171c) : juce::Colour (0xffd9dce2).withAlpha (0.9f));
                    g.fillRoundedRectangle (key, 2.0f);
                }
            }

        if ((layers & keyLayer) != 0)
        {
            // Key labels: at least the readable height. A C row lower than its label gets a box
            // as tall as the text, centred on its key (C rows lie twelve apart); drum rows are
            // labelled only where the label fits its row. Drawn after every key, so no key covers
            // one.
            const float labelFont = juce::jlimit (zfit::minHeight, 10.0f, rh - 2.0f);
            // A drum label needs its row to be high enough; melodic rows lower than 13 pixels are
            // labelled at the C keys alone.
            const bool everyRow = drums ? rh - 1.0f >= zfit::minHeight : rh >= 13.0f;
            g.setFont (juce::Font (labelFont));
            for (int r = 0; r < rows; ++r)
            {
                const float y = gy + r * rh;
                if (y >= gb)
                    break;
                const int pitch = pitchOfRow (r);
                if (! everyRow && (drums || pitch % 12 != 0))
                    continue;
                const bool black = ! drums && isBlackKey (pitch);
                const float h = std::max (rh - 1.0f, labelFont + 1.0f);
                const auto box =
                    juce::Rectangle<float> (kx + 4.0f, y + (rh - 1.0f - h) / 2.0f, std::max (0.0f, kw - 11.0f), h)
                        .constrainedWithin (keyArea.toFloat());
                g.setColour (black ? juce::Colours::white.withAlpha (0.7f) : juce::Colour (0xff15171c));
                zfit::drawText (g, drums ? juce::String (zavo::drumName (r)) : noteName (pitch), box,
                                juce::Justification::centredRight, false);
            }
        }

        if ((layers & (lineLayer | numberLayer)) != 0 && clip != nullptr)
        {
            // The numbers stand to the right of their lines, so the one at the clip's end would
            // otherwise run out of the grid.
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (gridArea);
            g.setFont (juce::Font (9.0f, juce::Font::bold));
            const double beats = clipBeats();
            const int steps = (int) std::floor (beats / grid + 1e-9);
            const int gx0 = gridArea.getX(), gw0 = gridArea.getWidth();
            for (int i = 0; i <= steps; ++i)
            {
                const double beat = i * grid;
                const float x = (float) (gx0 + gw0 * beat / beats);   // xOf
                // A number box reaches 33 pixels to the right of its line. A line left of the clip
                // is therefore skipped when it is further away than that, or a repaint beside it
                // would lose part of the number.
                if (x + 1.0f <= reach.getX() - numberBoxAt (0.0f, 0.0f).getRight() || x >= reach.getRight())
                    continue;
                const bool barLine = std::abs (std::fmod (beat, 4.0)) < 1e-9;
                const bool beatLine = std::abs (beat - std::round (beat)) < 1e-9;
                if ((layers & lineLayer) != 0
                    && g.clipRegionIntersects ({ (int) std::floor (x), gridArea.getY(), 2, gridArea.getHeight() }))
                {
                    g.setColour (pal.line.withAlpha (barLine ? 0.75f : (beatLine ? 0.35f : 0.12f)));
                    g.fillRect (x, gy, 1.0f, (float) gridArea.getHeight());
                }
                if (barLine && (layers & numberLayer) != 0
                    && g.clipRegionIntersects (numberBoxAt (x, gy).getSmallestIntegerContainer().expanded (2)))
                {
                    g.setColour (pal.dim);
                    // The clip's start counts bars from zero while the numbers shown count from
                    // one: with start 4, the line at beat 8 reads 4 + 2 + 1 = 7.
                    zfit::drawText (g, juce::String (clip->start + (int) std::lround (beat / 4.0) + 1),
                                    numberBoxAt (x, gy),
                                    juce::Justification::centredLeft, false);
                }
            }
        }
    }

    // Rebuilds one part of the panel in panelPicture. Keys, grid, bar numbers and corners are made
    // separately, which lets the large grid area be filled from one column and one line of pixels.
    // The picture must already cover the part; paint sees to its size.
    void PianoRoll::composePanel (juce::Rectangle<int> part, bool writeNotes, juce::Colour colour)
    {
        if (part.isEmpty())
            return;
        juce::Graphics pg (panelPicture);
        const auto paintIn = [&] (const juce::RectangleList<int>& area, int layers)
        {
            if (area.isEmpty())
                return;
            // Most of the layers are translucent, so the old pixels must go first. Drawn over the
            // previous state, the panel would darken with each repaint.
            for (const auto& r : area)
                written::clear (panelPicture, r);
            juce::Graphics::ScopedSaveState save (pg);
            pg.reduceClipRegion (area);
            paintPanel (pg, layers);
        };
        // The panel's rounded corners are painted apart, with every layer.
        const auto panel = keyArea.getUnion (gridArea);
        juce::RectangleList<int> corners;
        // The four corner squares, cut to the part. Those outside it come out empty and are passed
        // over by paintIn.
        for (const int x : { panel.getX(), panel.getRight() - cornerBox })
            for (const int y : { panel.getY(), panel.getBottom() - cornerBox })
                corners.add (juce::Rectangle<int> (x, y, cornerBox, cornerBox).getIntersection (part));
        const auto paintCorners = [&]
        {
            for (const auto& r : corners)
                paintIn (juce::RectangleList<int> (r), shadeLayer | rowLayer | keyLayer | lineLayer | numberLayer);
        };
        juce::RectangleList<int> keys (part.getIntersection (keyArea));
        keys.subtract (corners);
        paintIn (keys, shadeLayer | keyLayer);
        const auto inGrid = part.getIntersection (gridArea);
        // A part that touches just the keys needs no grid and no notes.
        if (inGrid.isEmpty())
        {
            paintCorners();
            return;
        }

        // Each pixel of the grid is the grid line of its column over the shaded row of its line,
        // but at the panel's rounded corners and the bar numbers, which are painted over them.
        const int top = inGrid.getY(), bottom = inGrid.getBottom();
        const int left = inGrid.getX(), width = inGrid.getWidth();
        // The rows at the grid's first column, the lines along its first line; each in the
        // component's coordinates along the axis it varies in.
        if (rowColumn.getHeight() < bottom)
            rowColumn = juce::Image (juce::Image::ARGB, 1, std::max (bottom, getHeight()), false);
        // The column is used again by later paints and may hold old rows, so the lines needed now
        // are cleared first.
        rowColumn.clear ({ 0, top, 1, bottom - top });
        {
            juce::Graphics cg (rowColumn);
            // Moves the grid's first column to x 0 of the one-pixel picture while y stays the
            // same, so a line's y can be used directly as the index below.
            cg.setOrigin ({ -gridArea.getX(), 0 });
            cg.reduceClipRegion (gridArea.getX(), top, 1, bottom - top);
            paintPanel (cg, shadeLayer | rowLayer);
        }
        if (lineRow.getWidth() < inGrid.getRight())
            lineRow = juce::Image (juce::Image::ARGB, std::max (inGrid.getRight(), getWidth()), 1, false);
        // Cleared for the same reason as the column; the transparent pixels between the lines then
        // let the row colour through in blendOver.
        lineRow.clear ({ left, 0, width, 1 });
        {
            juce::Graphics lg (lineRow);
            lg.setOrigin ({ 0, -gridArea.getY() });
            lg.reduceClipRegion (left, gridArea.getY(), width, 1);
            // The lines are drawn alone, over nothing, so each pixel holds just the line's own
            // colour and alpha. The graphics contexts end with their blocks, before the pixels are
            // read.
            paintPanel (lg, lineLayer);
        }
        {
            const juce::Image::BitmapData rowsData (rowColumn, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData linesData (lineRow, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData out (panelPicture, juce::Image::BitmapData::readWrite);
            const auto* lines = reinterpret_cast<const juce::uint32*> (linesData.getPixelPointer (left, 0));
            const juce::uint32* previous = nullptr;
            juce::uint32 previousRow = 0;
            for (int y = top; y < bottom; ++y)
            {
                // One pixel stands for the whole line of the grid, as a row's shade does not vary
                // from left to right.
                const auto row = reinterpret_cast<const juce::PixelARGB*> (rowsData.getPixelPointer (0, y))->getNativeARGB();
                auto* target = reinterpret_cast<juce::uint32*> (out.getPixelPointer (left, y));
                // The lines of a row's body are alike.
                if (previous != nullptr && row == previousRow)
                    std::memcpy (target, previous, (size_t) width * sizeof (juce::uint32));
                else
                    blendOver (target, lines, row, width);
                previous = target;
                previousRow = row;
            }
        }

        juce::RectangleList<int> numbers;
        if (noteClip() != nullptr)
        {
            const double beats = clipBeats();
            // The same step count as in paintPanel, so the boxes gathered here are those of the
            // numbers it draws.
            const int steps = (int) std::floor (beats / grid + 1e-9);
            for (int i = 0; i <= steps; ++i)
            {
                const double beat = i * grid;
                // Widened by two pixels, like the test in paintPanel, to take in text that
                // slightly passes its box.
                if (std::abs (std::fmod (beat, 4.0)) < 1e-9)
                    numbers.add (numberBoxAt (xOf (beat), (float) gridArea.getY()).getSmallestIntegerContainer().expanded (2));
            }
        }
        numbers.clipTo (inGrid);
        numbers.subtract (corners);
        // The boxes are cleared and drawn again with all that lies under a number, since the text
        // must stand on fresh shade, rows and lines.
        paintIn (numbers, shadeLayer | rowLayer | lineLayer | numberLayer);
        paintCorners();
        // Last of all, because the notes lie over the lines and the numbers.
        if (writeNotes)
            writeDenseNotes (inGrid, colour);
    }

    // Needs a clip, which paint has checked, and an opaque colour, since pixels are stored without
    // blending. The rectangles must match those paint computes for the other notes, or notes would
    // jump as the clip passes the dense limit.
    void PianoRoll::writeDenseNotes (juce::Rectangle<int> inGrid, juce::Colour colour)
    {
        // Every rim first, then the faces from the darkest shade to the brightest.
        const auto* clip = noteClip();
        const bool drums = isDrumTrack();
        const int rows = rowCount();
        const float rh = rowHeight(), gy = (float) gridArea.getY();
        const int gx0 = gridArea.getX(), gw0 = gridArea.getWidth();
        const double beats = clipBeats();
        const auto xAt = [&] (double beat) { return (float) (gx0 + gw0 * beat / beats); };   // xOf
        boxes.clear();
        for (int i = 0; i < (int) clip->notes.size(); ++i)
        {
            const auto& n = clip->notes[(size_t) i];
            // Worked out in place for melodic tracks, because rowOfPitch looks up the track and
            // the row count again for each note.
            int r = topPitch - n.pitch;
            if (drums)
                r = rowOfPitch (n.pitch);
            else if (r >= rows)
                r = -1;
            // The selected note is left out here; paint draws it afterwards with its white
            // outline.
            if (r < 0 || i == selectedNote)
                continue;
            const float x0 = xAt (n.start);
            const juce::Rectangle<float> box (x0, gy + r * rh + 1.0f, std::max (xAt (n.start + n.len) - x0 - 1.0f, 4.0f),
                                              rh - 2.0f);
            const auto whole = box.toNearestInt();
            if (! whole.intersects (inGrid))
                continue;
            const int vel = juce::jlimit (0, 127, n.vel);
            // Adding 63 rounds to the nearest shade: velocity 127 gives 4000 / 127 = 31, 64 gives
            // 2047 / 127 = 16, and 0 gives 0.
            boxes.push_back ({ whole, (vel * (noteShades - 1) + 63) / 127 });
        }
        const juce::Image::BitmapData out (panelPicture, juce::Image::BitmapData::readWrite);
        // A rectangle with its corners cut: its first and last lines a pixel shorter at both
        // ends (what filling it narrowed by a pixel at each side and shortened by one at each
        // end fills).
        const int clipLeft = inGrid.getX(), clipRight = inGrid.getRight();
        const int clipTop = inGrid.getY(), clipBottom = inGrid.getBottom();
        const auto fillCut = [&] (juce::Rectangle<int> r, juce::uint32 pixel)
        {
            // For a rectangle 10 wide and 6 high the first and last lines fill pixels 1 to 8 and
            // the four between fill 0 to 9. The ends are judged on the whole rectangle, so a note
            // cut by the clip does not get a false corner there.
            const int x0 = r.getX(), x1 = r.getRight(), y0 = r.getY(), y1 = r.getBottom();
            for (int y = std::max (y0, clipTop); y < std::min (y1, clipBottom); ++y)
            {
                const bool end = y == y0 || y == y1 - 1;
                const int from = std::max (end ? x0 + 1 : x0, clipLeft), to = std::min (end ? x1 - 1 : x1, clipRight);
                if (from < to)
                {
                    auto* line = reinterpret_cast<juce::uint32*> (out.getLinePointer (y)) + from;
                    std::fill (line, line + (to - from), pixel);
                }
            }
        };
        const auto rim = colour.brighter (0.4f).getPixelARGB().getNativeARGB();
        for (const auto& b : boxes)
            fillCut (b.whole, rim);
        // A counting sort by shade. Each count is stored one place further on, so after the
        // running sum first[s] is the position where shade s begins.
        std::array<int, noteShades + 1> first {};
        for (const auto& b : boxes)
            ++first[(size_t) b.shade + 1];
        for (size_t k = 1; k < first.size(); ++k)
            first[k] += first[k - 1];
        boxOrder.resize (boxes.size());
        for (int i = 0; i < (int) boxes.size(); ++i)
            boxOrder[(size_t) first[(size_t) boxes[(size_t) i].shade]++] = i;
        int shade = -1;
        juce::uint32 face = 0;
        for (const int i : boxOrder)
        {
            const auto& b = boxes[(size_t) i];
            // In sorted order the colour is worked out once per shade present, at most 32 times
            // however many notes there are.
            if (b.shade != shade)
            {
                shade = b.shade;
                face = faceColour (colour, shade).getPixelARGB().getNativeARGB();
            }
            // The face lies one pixel inside, which leaves the rim drawn before as a border.
            fillCut (b.whole.reduced (1), face);
        }
    }

    // Works from back to front: titles, lane, panel, notes, selected note, play position, stems.
    // Several tests against the clip region let the repaint of a single note or of the play
    // position skip most of this.
    void PianoRoll::paint (juce::Graphics& g)
    {
        const auto& l = look();
        const auto& pal = l.pal;
        auto* track = selectedTrack();
        auto* clip = noteClip();

        // The title and the clip line, when this paint reaches the toolbar (laying them out is
        // a good part of a paint).
        const bool titles = g.clipRegionIntersects ({ 0, 0, getWidth(), 40 });
        if (titles)
        {
            g.setColour (pal.text);
            g.setFont (juce::Font (13.0f, juce::Font::bold));
            zfit::drawText (g, TR ("PIANO ROLL"), juce::Rectangle<int> (12, 0, titleMinimum - 4, 40),
                            juce::Justification::centredLeft, false);
        }

        // An audio track has no notes here, so it gets the theme's lime, as does no selection.
        const auto colour = track != nullptr && track->kind != Track::audioKind ? trackColour (track->colour) : pal.lime;

        if (clip != nullptr && titles)
        {
            g.setColour (colour);
            g.setFont (juce::Font (11.0f));
            // The clip's name, bars and notes on up to two lines in what the pads leave of the title.
            const juce::Rectangle<float> info (104.0f, 2.0f, (float) (toolbarTitle - 104 + 4), 36.0f);
            // The box ends four pixels before the first pad, which starts at 8 + toolbarTitle. A
            // title of 300 gives a box 200 wide; under 60 pixels the line is left out.
            if (info.getWidth() >= 60.0f)
                zfit::drawFitting (g,
                                   track->name + "  " + TR (" maat") + " " + juce::String (clip->start + 1) +
                                       "-" + juce::String (clip->start + clip->len) + "   " +
                                       juce::String ((int) clip->notes.size()) + " " + TR ("noten"),
                                   info, juce::Justification::centredLeft, 2);
        }

        const auto panel = keyArea.getUnion (gridArea);
        const auto lane = juce::Rectangle<int> (keyArea.getX(), velArea.getY(), keyArea.getWidth() + velArea.getWidth(),
                                                velArea.getHeight())
                              .toFloat();
        // Without a clip the panel and lane keep their shade and the grid carries the
        // instructions. The rest of paint relies on the clip being there.
        if (clip == nullptr)
        {
            g.setColour (panelShade());
            g.fillRoundedRectangle (panel.toFloat(), 6.0f);
            g.fillRoundedRectangle (lane, 5.0f);
            g.setColour (pal.dim);
            g.setFont (juce::Font (13.0f));
            zfit::drawFittedText (
                g,
                TR ("Selecteer een notenclip. Nieuw: rechtsklik in een leeg stuk van een spoor > Nieuwe "
                    "notenclip,\nof rechtsklik op een patroonclip > Omzetten naar noten. Met REC neem je je "
                    "MIDI-keyboard op."),
                gridArea.reduced (20), juce::Justification::centred, 3);
            return;
        }

        // The panel put together in panelPicture as far as this paint reaches (on a screen that
        // shows pixels one to one), a dense clip in an opaque colour with its notes and stems.
        const bool compose = composed && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
        const bool dense = clip->notes.size() > denseNotes;
        // Does not depend on the screen's scale: even when the panel is drawn directly, the notes
        // can be written into the picture and drawn over it.
        const bool writeDense = composed && dense && colour.isOpaque();
        const auto reach = g.getClipBounds();
        // The picture grows and does not shrink, so resizing does not allocate at each step. A new
        // one has undefined pixels, which does no harm as each part is cleared before it is used.
        if ((compose || writeDense) && (panelPicture.getWidth() < getWidth() || panelPicture.getHeight() < getHeight()))
            panelPicture = juce::Image (juce::Image::ARGB, std::max (panelPicture.getWidth(), getWidth()),
                                        std::max (panelPicture.getHeight(), getHeight()), false);

        // A dense clip's stems are written into panelPicture over the lane's shade and its name,
        // which are painted there first.
        const auto stemPart = reach.getIntersection (getLocalBounds().withTop (velArea.getY() - stemReach));
        // A paint that does not reach the lane or the stemReach above it leaves the stems out.
        const bool writeStems = writeDense && ! stemPart.isEmpty();
        const auto paintLane = [&] (juce::Graphics& lg)
        {
            lg.setColour (panelShade());
            lg.fillRoundedRectangle (lane, 5.0f);
        };
        const auto paintLaneName = [&] (juce::Graphics& lg)
        {
            lg.setColour (pal.dim);
            lg.setFont (juce::Font (8.5f, juce::Font::bold));
            zfit::drawText (lg, TR ("VELOCITY"),
                            juce::Rectangle<int> (keyArea.getX(), velArea.getY(), keyArea.getWidth() - 4, 12),
                            juce::Justification::centredRight, false);
        };
        // The lane is drawn either here or into the picture further down. Doing both would lay the
        // translucent shade twice.
        if (! writeStems)
            paintLane (g);
        if (compose)
        {
            const auto part = reach.getIntersection (panel);
            composePanel (part, writeDense, colour);
            written::draw (g, panelPicture, part);
        }
        else
        {
            paintPanel (g, shadeLayer | rowLayer | keyLayer | lineLayer | numberLayer);
            // A dense clip's notes are written into the picture alone, and drawn over the grid.
            if (const auto gridPart = reach.getIntersection (gridArea); writeDense && ! gridPart.isEmpty())
            {
                // Cleared to transparent, so the picture holds nothing but the notes here and the
                // grid already drawn shows between them.
                written::clear (panelPicture, gridPart);
                writeDenseNotes (gridPart, colour);
                written::draw (g, panelPicture, gridPart);
            }
        }

        const int rows = rowCount();
        const float rh = rowHeight();
        const float gy = (float) gridArea.getY();
        const double beats = clipBeats();
        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (gridArea);

            // Notes not written into the panel are gathered per shade (the brightness follows the
            // velocity in 32 steps) and filled at once; each note is its rim in the outline
            // colour with its face one pixel inside. A dense clip (hundreds of notes) draws its
            // notes as whole-pixel rectangles with cut corners, which in the track's opaque
            // colour are written into the panel (see composePanel), so that a clip of thousands
            // of notes still paints well within a frame.
            if (! writeDense)
            {
                std::array<juce::Path, noteShades> faces;
                std::array<juce::RectangleList<int>, noteShades> faceRects;
                juce::Path rims;
                juce::RectangleList<int> rimRects;
                // Two overlapping rectangles, one narrower and one lower by a pixel at each end,
                // together form a rectangle without its four corner pixels. They are added without
                // merging, which would compare each with the rest of the list.
                auto addCut = [] (juce::RectangleList<int>& list, juce::Rectangle<int> r)
                {
                    list.addWithoutMerging (r.reduced (1, 0));
                    list.addWithoutMerging (r.reduced (0, 1));
                };
                for (int i = 0; i < (int) clip->notes.size(); ++i)
                {
                    const auto& n = clip->notes[(size_t) i];
                    const int r = rowOfPitch (n.pitch);
                    // A note out of view has no row, and the selected one is drawn last, on top of
                    // its neighbours.
                    if (r < 0 || i == selectedNote)
                        continue;
                    const float x0 = xOf (n.start);
                    const juce::Rectangle<float> box (x0, gy + r * rh + 1.0f,
                                                      std::max (xOf (n.start + n.len) - x0 - 1.0f, 4.0f), rh - 2.0f);
                    const int vel = juce::jlimit (0, 127, n.vel);
                    const auto shade = (size_t) ((vel * (noteShades - 1) + 63) / 127);
                    if (dense)
                    {
                        const auto whole = box.toNearestInt();
                        addCut (rimRects, whole);
                        addCut (faceRects[shade], whole.reduced (1));
                    }
                    else
                    {
                        rims.addRoundedRectangle (box, 3.0f);
                        faces[shade].addRoundedRectangle (box.reduced (1.0f), 2.0f);
                    }
                }
                // All rims go first and the faces follow from dark to bright, so where notes
                // overlap the louder one's face covers the softer one's.
                g.setColour (colour.brighter (0.4f));
                g.fillPath (rims);
                g.fillRectList (rimRects);
                for (int k = 0; k < noteShades; ++k)
                {
                    g.setColour (faceColour (colour, k));
                    if (! faces[(size_t) k].isEmpty())
                        g.fillPath (faces[(size_t) k]);
                    if (! faceRects[(size_t) k].isEmpty())
                        g.fillRectList (faceRects[(size_t) k]);
                }
            }

            if (selectedNote >= 0 && selectedNote < (int) clip->notes.size())
            {
                const auto& n = clip->notes[(size_t) selectedNote];
                if (const int r = rowOfPitch (n.pitch); r >= 0 && r < rows)
                {
                    const float x0 = xOf (n.start);
                    const juce::Rectangle<float> box (x0, gy + r * rh + 1.0f,
                                                      std::max (xOf (n.start + n.len) - x0 - 1.0f, 4.0f), rh - 2.0f);
                    const int vel = juce::jlimit (0, 127, n.vel);
                    // Uses the exact velocity instead of one of the 32 shades, as this is a single
                    // note and needs no grouping.
                    g.setColour (colour.withMultipliedBrightness (0.55f + 0.45f * (float) vel / 127.0f));
                    g.fillRoundedRectangle (box, 3.0f);
                    g.setColour (juce::Colours::white);
                    g.drawRoundedRectangle (box, 3.0f, 1.8f);
                }
            }
        }

        if (engine.playing.load())
        {
            // The position counts beats from the song's start and the clip's start counts bars:
            // position 21 in a clip at bar 4 is beat 21 - 16 = 5. Outside the clip no line is
            // shown.
            const double at = engine.position.load() - clip->start * 4.0;
            if (at >= 0.0 && at < beats)
            {
                g.setColour (pal.lime);
                g.fillRect (xOf (at), gy, 2.0f, (float) gridArea.getHeight());
            }
        }

        if (! writeStems)
            paintLaneName (g);

        // The stems: a dense clip's (but the selected one's) on whole pixels, the stem and a
        // square with cut corners for its head, written into panelPicture where it is opaque.
        const float laneBottom = (float) velArea.getBottom();
        // Four pixels stay free above and below. In a lane of 54 pixels the span is 46, so
        // velocity 127 gives a stem 46 pixels high; velDrag uses the same span to turn a height
        // into a velocity.
        const float span = (float) velArea.getHeight() - 8.0f;
        juce::Path stems, selectedStem;
        juce::RectangleList<int> stemRects;
        // Written stems: which of the 64 lines from the lane's reach each column covers.
        const int maskTop = stemPart.getY(), maskLeft = stemPart.getX();
        // One 64-bit word for each column, bit 0 being the top line. Many stems at one place just
        // set the same bits again, and each pixel is later written at most once.
        if (writeStems)
            stemMasks.assign ((size_t) stemPart.getWidth(), 0);
        const auto mark = [&] (juce::Rectangle<int> r)
        {
            const int x0 = std::max (r.getX(), maskLeft), x1 = std::min (r.getRight(), stemPart.getRight());
            const int y0 = std::max (r.getY(), maskTop), y1 = std::min (r.getBottom(), stemPart.getBottom());
            // Lines beyond the 64th have no bit and are cut off. The return below also covers a
            // start past them, which keeps the shift under 64.
            const int from = y0 - maskTop, lines = std::min (y1 - y0, 64 - from);
            if (x0 >= x1 || lines <= 0)
                return;
            // Shifting a 64-bit value by 64 is undefined, so the full mask is a case of its own.
            // Three lines starting at the third give (8 - 1) << 2, the bits 2, 3 and 4.
            const auto bits = (lines >= 64 ? ~uint64_t (0) : (uint64_t (1) << lines) - 1) << from;
            for (int x = x0; x < x1; ++x)
                stemMasks[(size_t) (x - maskLeft)] |= bits;
        };
        const int gx0 = gridArea.getX(), gw0 = gridArea.getWidth();
        const auto xAt = [&] (double beat) { return (float) (gx0 + gw0 * beat / beats); };   // xOf
        for (int i = 0; i < (int) clip->notes.size(); ++i)
        {
            const auto& n = clip->notes[(size_t) i];
            const float x = xAt (n.start);
            const float h = std::max (0.0f, (float) juce::jlimit (0, 127, n.vel) * span / 127.0f);
            const float top = laneBottom - 4.0f - h;
            if (dense && i != selectedNote)
            {
                const int ix = juce::roundToInt (x), it = juce::roundToInt (top);
                // The stem, three pixels wide, and a head of seven by seven made of two crossing
                // rectangles, which leaves out the corners.
                const juce::Rectangle<int> parts[] { { ix, it, 3, juce::roundToInt (h) },
                                                     { ix - 1, it - 2, 5, 7 },
                                                     { ix - 2, it - 1, 7, 5 } };
                for (const auto& r : parts)
                    if (writeStems)
                        mark (r);
                    else if (! writeDense)
                        stemRects.addWithoutMerging (r);
                continue;
            }
            // The selected stem gets a path of its own, so that it can be filled in white after
            // the others and stay visible among them.
            auto& path = i == selectedNote ? selectedStem : stems;
            path.addRectangle (x, top, 3.0f, h);
            path.addEllipse (x - 2.0f, top - 2.0f, 7.0f, 7.0f);
        }
        g.setColour (colour);
        g.fillPath (stems);
        if (writeStems)
        {
            // Follows the same order as on the screen: clear, shade, name, then the stems. The
            // graphics context is closed before the pixels are opened for writing.
            written::clear (panelPicture, stemPart);
            {
                juce::Graphics lg (panelPicture);
                lg.reduceClipRegion (stemPart);
                paintLane (lg);
                paintLaneName (lg);
            }
            {
                const juce::Image::BitmapData out (panelPicture, juce::Image::BitmapData::readWrite);
                const auto pixel = colour.getPixelARGB().getNativeARGB();
                for (int y = stemPart.getY(); y < std::min (stemPart.getBottom(), maskTop + 64); ++y)
                {
                    auto* line = reinterpret_cast<juce::uint32*> (out.getPixelPointer (maskLeft, y));
                    const auto bit = uint64_t (1) << (y - maskTop);
                    for (int x = 0; x < stemPart.getWidth(); ++x)
                        if ((stemMasks[(size_t) x] & bit) != 0)
                            line[x] = pixel;
                }
            }
            written::draw (g, panelPicture, stemPart);
            g.setColour (colour);
        }
        else
            g.fillRectList (stemRects);
        g.setColour (juce::Colours::white);
        g.fillPath (selectedStem);
    }

    //==============================================================================
    void PianoRoll::mouseDown (const juce::MouseEvent& e)
    {
        auto* clip = noteClip();
        if (clip == nullptr)
            return;
        // Delete and Backspace go to the component that has the focus, so a click here makes them
        // work on this roll.
        grabKeyboardFocus();
        // The drag modes are 0 for none, 1 for moving a note, 2 for changing its length and 4 for
        // the velocity lane. A press that starts nothing leaves 0, which makes mouseDrag do
        // nothing.
        dragMode = 0;
        const auto p = e.getPosition();
        const auto pf = p.toFloat();
        const double beats = clipBeats();

        if (velArea.contains (p))
        {
            dragMode = 4;
            velDrag (pf);
            return;
        }
        if (keyArea.contains (p))
        {
            const int pitch = pitchAtY (pf.y);
            if (pitch >= 0)
                preview (pitch, auditionVelocity);
            return;
        }
        if (! gridArea.contains (p))
            return;

        const int n = noteAt (pf);
        // The key and the areas are taken before anything changes, because repaintShown needs the
        // old state to compare with and the old places to redraw.
        const auto before = contentKey();
        const auto wasSelected = noteArea (selectedNote), wasStem = stemArea (selectedNote);
        if (n < 0)
        {
            // The start of the cell under the mouse, not the nearest line: beat 1.6 at a grid of
            // 0.5 gives 1.5.
            const double beat = grid * std::floor (beatAt (pf.x) / grid);
            const int pitch = pitchAtY (pf.y);
            if (e.mods.isPopupMenu())
            {
                rollMenu (pitch, beat);
                return;
            }
            if (pitch >= 0 && beat >= 0.0 && beat < beats)
            {
                // Cut off at the clip's end: with a length of 1, a note placed at 15.5 in 16 beats
                // becomes 0.5 long.
                Note note { beat, std::min (beats - beat, newLength), pitch, newVelocity };
                clip->notes.push_back (note);
                selectedNote = (int) clip->notes.size() - 1;
                // The new note can be dragged on with the same press, so the drag's starting
                // values are set as for an existing note.
                dragMode = 1;
                dragStartBeat = beatAt (pf.x);
                dragOrigStart = note.start;
                dragOrigLength = note.len;
                dragOrigPitch = note.pitch;
                preview (note.pitch, note.vel);
                commit();
                // The note, the one selected before and the clip line's note count.
                repaintShown (before, { wasSelected, wasStem, noteArea (selectedNote), stemArea (selectedNote),
                                        { 0, 0, toolbarTitle + 12, 40 } });
            }
            return;
        }

        selectedNote = n;
        // The note is selected and shown as such before its menu opens, so it is clear which one
        // the menu is about.
        if (e.mods.isPopupMenu())
        {
            repaint();
            noteMenu (n);
            return;
        }
        if (e.getNumberOfClicks() >= 2)
        {
            // Deselected before the note is erased, since the index would otherwise point at the
            // note that moves into its place.
            selectedNote = -1;
            edit ([n] (Clip& c)
                  {
                      if (n < (int) c.notes.size())
                          c.notes.erase (c.notes.begin() + n);
                  });
            return;
        }

        // A copy rather than a reference: the push_back below may move the notes in memory, and
        // the values are still needed after it.
        const auto note = clip->notes[(size_t) n];
        // The last six pixels of a note change its length and the rest moves it. A note narrower
        // than that is always lengthened or shortened.
        dragMode = pf.x > xOf (note.start + note.len) - 6.0f ? 2 : 1;
        if (dragMode == 1 && e.mods.isAltDown())
        {
            // The copy at the end of the list becomes the dragged note and the original stays
            // where it was. Alt has no effect at the note's right edge.
            clip->notes.push_back (note);
            selectedNote = (int) clip->notes.size() - 1;
        }
        dragStartBeat = beatAt (pf.x);
        dragOrigStart = note.start;
        dragOrigLength = note.len;
        dragOrigPitch = note.pitch;
        // The next note placed gets the length of the one last touched.
        newLength = note.len;
        preview (note.pitch, note.vel);
        // With Alt the copy adds to the clip line's note count.
        repaintShown (before, { wasSelected, wasStem, noteArea (selectedNote), stemArea (selectedNote),
                                { 0, 0, toolbarTitle + 12, 40 } });
    }

    void PianoRoll::mouseDrag (const juce::MouseEvent& e)
    {
        auto* clip = noteClip();
        if (clip == nullptr || dragMode == 0)
            return;
        const auto pf = e.position;
        if (dragMode == 4)
        {
            velDrag (pf);
            return;
        }
        // The notes can change while the button is held, so the index is checked on each move.
        if (selectedNote < 0 || selectedNote >= (int) clip->notes.size())
            return;

        auto& note = clip->notes[(size_t) selectedNote];
        const double beats = clipBeats();
        // Measured from the press, not from the last move. Each move starts again from the
        // original values, so rounding to the grid does not add up.
        const double delta = beatAt (pf.x) - dragStartBeat;
        const auto before = contentKey();
        const auto was = noteArea (selectedNote), wasStem = stemArea (selectedNote);
        if (dragMode == 1)
        {
            // With an original start of 1.0, a movement of 0.3 and a grid of 0.25, 1.3 / 0.25 =
            // 5.2 rounds to 5 and the note starts at 1.25. The limits after it leave at least one
            // grid step before the clip's end.
            double start = roundAway ((delta + dragOrigStart) / grid) * grid;
            if (start < 0.0)
                start = 0.0;
            if (start > beats - grid)
                start = beats - grid;
            note.start = start;
            const int pitch = pitchAtY (pf.y);
            // The pitch stays as it was while the mouse is above or below the grid, and a sound is
            // made just when the pitch changes, not at each move.
            if (pitch >= 0 && pitch != note.pitch)
            {
                note.pitch = pitch;
                preview (pitch, note.vel);
            }
        }
        else if (dragMode == 2)
        {
            const double q = roundAway ((delta + dragOrigLength) / grid) * grid;
            // Ends at the clip's end at the latest, but the outer maximum wins: a note keeps at
            // least one grid step, even when dragged to the left of its start.
            note.len = std::max (grid, std::min (q, beats - note.start));
            newLength = note.len;
        }
        // Done at each move, so the engine has the note's new place during the drag and not first
        // when the button is released.
        commit();
        // The note where it was and where it is.
        repaintShown (before, { was, wasStem, noteArea (selectedNote), stemArea (selectedNote) });
    }

    void PianoRoll::mouseUp (const juce::MouseEvent&)
    {
        dragMode = 0;
    }

    void PianoRoll::velDrag (juce::Point<float> p)
    {
        auto* clip = noteClip();
        // At 8 pixels or less the span below would be zero or negative.
        if (clip == nullptr || velArea.getHeight() <= 8)
            return;
        int chosen = -1;
        // A note must start less than eight pixels from the mouse to be taken. Of several at equal
        // distance the first in the clip is chosen.
        float best = 8.0f;
        for (int i = 0; i < (int) clip->notes.size(); ++i)
        {
            const float d = std::abs (xOf (clip->notes[(size_t) i].start) - p.x);
            if (d < best)
            {
                best = d;
                chosen = i;
            }
        }
        if (chosen < 0)
            return;

        const float span = (float) velArea.getHeight() - 8.0f;
        // The reverse of the stem's height in paint. With the lane's bottom at 394 and a span of
        // 46, y 367 gives 23 / 46 * 127 = 63.5, cut to 63.
        const float raw = ((float) velArea.getBottom() - 4.0f - p.y) / span * 127.0f;
        // Not below 1, because a MIDI note-on with velocity 0 means note-off.
        const int v = juce::jlimit (1, 127, (int) raw);
        const float x0 = xOf (clip->notes[(size_t) chosen].start);
        // Notes whose stems stand within a pixel of the chosen one cannot be told apart in the
        // lane, so a chord gets one velocity together.
        for (auto& n : clip->notes)
            if (std::abs (xOf (n.start) - x0) <= 1.0f)
                n.vel = v;
        newVelocity = v;
        selectedNote = chosen;
        commit();
        repaint();
    }

    int PianoRoll::lowestTopPitch() const
    {
        // The lowest view the wheel allows. With 24 rows the top is 36, so the bottom row is pitch
        // 13; with many rows the limit itself stops at 127.
        return std::min (rowCount() + 12, 127);
    }

    void PianoRoll::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        // Drum rows do not scroll, and with Shift or Ctrl the wheel leaves the view alone.
        if (isDrumTrack() || e.mods.isShiftDown() || e.mods.isCtrlDown())
            return;
        const auto before = contentKey();
        // Two semitones for each wheel event, whatever its size.
        topPitch = juce::jlimit (lowestTopPitch(), 127, topPitch + (wheel.deltaY > 0.0f ? 2 : -2));
        // The rows and the notes on them move; the toolbar and the velocity lane stay.
        repaintShown (before, { keyArea.getUnion (gridArea) });
    }

    bool PianoRoll::keyPressed (const juce::KeyPress& key)
    {
        // Returning false lets the key go on to the parent component; it is taken just when a note
        // is really to be deleted.
        if (noteClip() == nullptr || selectedNote < 0)
            return false;
        if (key.getKeyCode() != juce::KeyPress::deleteKey && key.getKeyCode() != juce::KeyPress::backspaceKey)
            return false;
        const int n = selectedNote;
        // Cleared before the edit, so the commit and repaint in it no longer see the old index.
        // The lambda has its own copy.
        selectedNote = -1;
        edit ([n] (Clip& c)
              {
                  if (n < (int) c.notes.size())
                      c.notes.erase (c.notes.begin() + n);
              });
        return true;
    }

    //==============================================================================
    void PianoRoll::preview (int pitch, int velocity)
    {
        // While the transport plays no preview is sent.
        if (engine.playing.load() || pitch < 0 || pitch > 127)
            return;
        // Channel 10 is the drum channel of General MIDI.
        const int channel = isDrumTrack() ? 10 : 1;
        const double now = engine.nowMs();
        auto on = juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) juce::jlimit (1, 127, velocity));
        // The collector places messages by their time stamp in seconds, so the engine's
        // milliseconds are divided by 1000.
        on.setTimeStamp (now / 1000.0);
        engine.midiCollector.addMessageToQueue (on, now);
        // The end of the note is not queued now but remembered, and timerCallback sends it once it
        // is due.
        pendingOffs.push_back ({ now + noteOffDelayMs, pitch, channel });
    }

    void PianoRoll::timerCallback()
    {
        // The ends are sent even while the roll is hidden, or a note could go on sounding after a
        // switch to another editor. Just the repainting depends on visibility.
        if (! pendingOffs.empty())
        {
            const double now = engine.nowMs();
            for (auto it = pendingOffs.begin(); it != pendingOffs.end();)
            {
                if (it->dueMs <= now)
                {
                    auto off = juce::MidiMessage::noteOff (it->channel, it->pitch, (juce::uint8) 0);
                    off.setTimeStamp (now / 1000.0);
                    engine.midiCollector.addMessageToQueue (off, now);
                    it = pendingOffs.erase (it);
                }
                else
                    ++it;
            }
        }
        if (isVisible())
            repaintChanges();
    }

    uint64_t PianoRoll::contentKey() const
    {
        // Hashes what the picture depends on: size, scroll position, selection, grid, background
        // colour, track and notes. The order counts, so two notes that swap places in the list
        // also give another key.
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h] (uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        auto bits = [] (double d)
        {
            // The bytes are copied because the exact pattern of the double is wanted; a conversion
            // to an integer would lose the fraction.
            uint64_t b;
            std::memcpy (&b, &d, sizeof b);
            return b;
        };
        mix ((uint64_t) getWidth());
        mix ((uint64_t) getHeight());
        mix ((uint64_t) (int64_t) topPitch);
        mix ((uint64_t) (int64_t) selectedNote);
        mix (bits (grid));
        mix (look().pal.bg.getARGB());
        const auto* track = selectedTrack();
        mix (track != nullptr ? track->uid : 0);
        if (track != nullptr)
        {
            mix ((uint64_t) (int64_t) track->colour);
            mix ((uint64_t) track->name.hashCode64());
        }
        const auto* clip = noteClip();
        mix ((uint64_t) (uintptr_t) clip);
        if (clip != nullptr)
        {
            mix ((uint64_t) (int64_t) clip->start);
            mix ((uint64_t) (int64_t) clip->len);
            mix (clip->notes.size());
            for (const auto& n : clip->notes)
            {
                mix (bits (n.start));
                mix (bits (n.len));
                // Pitch and velocity share one number, and the factor 1024 keeps them apart for
                // MIDI velocities: pitch 60 with velocity 100 gives 61540.
                mix ((uint64_t) (int64_t) n.pitch * 1024u + (uint64_t) (int64_t) n.vel);
            }
        }
        return h;
    }

    juce::Rectangle<int> PianoRoll::headArea (float x) const
    {
        // The 2-pixel bar with its shaded edges.
        return { (int) std::floor (x) - 1, gridArea.getY(), 5, gridArea.getHeight() };
    }

    void PianoRoll::repaintChanges()
    {
        const bool playing = engine.playing.load();
        bool head = false;
        float headX = 0.0f;
        if (const auto* clip = playing ? noteClip() : nullptr)
        {
            // The same sum as in paint, so the strip repainted here is the one where the line will
            // be drawn.
            const double at = engine.position.load() - clip->start * 4.0;
            if (at >= 0.0 && at < clipBeats())
            {
                head = true;
                headX = xOf (at);
            }
        }
        // While the transport plays, notes recorded or edited elsewhere show at once.
        const auto key = playing || ! shown.valid ? contentKey() : shown.key;
        // When stopped the stored key is used again, which avoids hashing the notes at each tick;
        // edits then have to request their own repaint. A changed key repaints everything, and a
        // moved line just its old and new strips.
        if (! shown.valid || key != shown.key)
            repaint();
        else if (head != shown.head || headX != shown.headX)
        {
            if (shown.head)
                repaint (headArea (shown.headX));
            if (head)
                repaint (headArea (headX));
        }
        shown = { true, key, head, headX };
    }

    juce::Rectangle<int> PianoRoll::noteArea (int index) const
    {
        const auto* clip = noteClip();
        // No note gives an empty area, so callers can pass a selection of -1 and repaintShown
        // skips the result.
        if (clip == nullptr || index < 0 || index >= (int) clip->notes.size())
            return {};
        const auto& n = clip->notes[(size_t) index];
        const int r = rowOfPitch (n.pitch);
        if (r < 0)
            return {};
        const float rh = rowHeight(), x0 = xOf (n.start);
        // The same box as in paint. If the two differ, a moved note leaves traces at its old
        // place.
        const juce::Rectangle<float> box (x0, (float) gridArea.getY() + r * rh + 1.0f,
                                          std::max (xOf (n.start + n.len) - x0 - 1.0f, 4.0f), rh - 2.0f);
        // The selected note's outline is 1.8 pixels wide.
        return box.expanded (3.0f).getSmallestIntegerContainer().getIntersection (gridArea);
    }

    juce::Rectangle<int> PianoRoll::stemArea (int index) const
    {
        const auto* clip = noteClip();
        if (clip == nullptr || index < 0 || index >= (int) clip->notes.size())
            return {};
        // The stem and its head (from 2 pixels left of the start), with their shaded edges.
        return { (int) std::floor (xOf (clip->notes[(size_t) index].start)) - 3, velArea.getY() - 3, 11,
                 velArea.getHeight() + 3 };
    }

    // For changes whose extent the caller knows. It repaints the given areas and brings the stored
    // key up to date, so the next tick does not repaint everything for the same change.
    void PianoRoll::repaintShown (uint64_t before, std::initializer_list<juce::Rectangle<int>> areas)
    {
        for (const auto& a : areas)
            if (! a.isEmpty())
                repaint (a);
        // If the stored key already differed before the change, something else is still waiting to
        // be shown. It is then left alone, so that the full repaint can follow.
        if (shown.valid && shown.key == before)
            shown.key = contentKey();
    }

    //==============================================================================
    void PianoRoll::setGrid (double beats)
    {
        grid = beats;
        // New notes start out one grid step long; touching a longer or shorter note changes that
        // again. refresh lights the matching pad and repaints the lines.
        newLength = beats;
        refresh();
    }

    void PianoRoll::quantise()
    {
        const double g0 = grid;
        edit ([g0] (Clip& c)
              {
                  for (auto& n : c.notes)
                  {
                      // To the nearest step, with halves going up: 1.125 at a grid of 0.25 is step
                      // 4.5, which becomes 5 and so 1.25. A length that rounds to zero is raised
                      // to one step.
                      n.start = roundAway (n.start / g0) * g0;
                      n.len = std::max (roundAway (n.len / g0) * g0, g0);
                  }
              });
    }

    void PianoRoll::legato()
    {
        edit ([] (Clip& c)
              {
                  auto& notes = c.notes;
                  // Each note is compared with its neighbour in the list, so the list must be in
                  // order of start. The stable sort keeps notes that start together in their
                  // previous order.
                  std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });
                  // A note at 1.0 followed by one at 2.5 becomes 1.52 long and so overlaps it
                  // slightly. A note whose neighbour starts at the same time is passed over, and
                  // the last one keeps its length.
                  for (size_t i = 0; i + 1 < notes.size(); ++i)
                      if (notes[i].start < notes[i + 1].start)
                          notes[i].len = notes[i + 1].start - notes[i].start + 0.02;
              });
    }

    void PianoRoll::clearNotes()
    {
        edit ([] (Clip& c) { c.notes.clear(); });
    }

    void PianoRoll::octaveDown()
    {
        // Moves the view and not the notes, with 24 as the lowest top: 37 goes to 25 and 36 to 24.
        topPitch = topPitch < 37 ? 24 : topPitch - 12;
        repaint();
    }

    void PianoRoll::octaveUp()
    {
        // From 115 up the top goes to 127, so no row passes the highest MIDI pitch.
        topPitch = topPitch >= 115 ? 127 : topPitch + 12;
        repaint();
    }

    //==============================================================================
    juce::PopupMenu PianoRoll::buildNoteMenu() const
    {
        juce::PopupMenu menu;
        menu.addItem (nmDelete, "Verwijderen   (of dubbelklik)");
        menu.addItem (nmDuplicate, "Dupliceren (erachter)");
        menu.addItem (nmOctUp, "Octaaf omhoog");
        menu.addItem (nmOctDown, "Octaaf omlaag");
        juce::PopupMenu velocity;
        for (int id : velocityIds)
            velocity.addItem (id, juce::String (id - 100));
        menu.addSubMenu ("Velocity", velocity);
        juce::PopupMenu length;
        const char* const lengthTexts[] { "1/16", "1/8", "1/4", "1/2", "Hele maat" };
        for (int i = 0; i < 5; ++i)
            length.addItem (nmLength16 + i, lengthTexts[i]);
        length.addItem (nmLengthToNext, "Tot de volgende noot");
        menu.addSubMenu ("Lengte", length);
        menu.addItem (nmSlide, "Slide naar de volgende (lang, 303)");
        menu.addItem (nmDeletePitch, "Alle noten van deze toonhoogte verwijderen");
        return menu;
    }

    void PianoRoll::handleNoteMenu (int note, int id)
    {
        if (id == 0)
            return;
        const double beats = clipBeats();
        bool deselect = false;
        edit ([&] (Clip& c)
              {
                  // The menu is open for a while and the notes may change meanwhile, so the index
                  // is checked again when the choice arrives.
                  if (note < 0 || note >= (int) c.notes.size())
                      return;
                  auto& n = c.notes[(size_t) note];
                  // Found before the branches change the list. Both length choices that reach to
                  // the next note use it, and without a later note it is the clip's end.
                  const double next = nextStart (c.notes, n.start, beats);
                  if (id == nmDelete)
                  {
                      c.notes.erase (c.notes.begin() + note);
                      deselect = true;
                  }
                  else if (id == nmDuplicate)
                  {
                      if (n.start + n.len < beats)
                      {
                          // Copied first, because adding to the list may move the note that n
                          // refers to. The copy begins where the original ends: start 2 with
                          // length 1 gives 3. A note that already reaches the clip's end is not
                          // duplicated.
                          auto copy = n;
                          copy.start = n.start + n.len;
                          c.notes.push_back (copy);
                      }
                  }
                  else if (id == nmOctUp)
                      n.pitch = n.pitch >= 115 ? 127 : n.pitch + 12;
                  else if (id == nmOctDown)
                      n.pitch = n.pitch <= 12 ? 0 : n.pitch - 12;
                  else if (std::find (velocityIds.begin(), velocityIds.end(), id) != velocityIds.end())
                      n.vel = id - 100;
                  else if (id >= nmLength16 && id <= nmLengthBar)
                      n.len = std::min (beats - n.start, lengthValues[(size_t) (id - nmLength16)]);
                  else if (id == nmLengthToNext)
                      n.len = next - n.start;
                  else if (id == nmSlide)
                      n.len = next - n.start + 0.06;
                  else if (id == nmDeletePitch)
                  {
                      // remove_if moves notes about while it compares, including the one n refers
                      // to, so the pitch is kept in a variable of its own.
                      const int pitch = n.pitch;
                      c.notes.erase (std::remove_if (c.notes.begin(), c.notes.end(),
                                                     [pitch] (const Note& x) { return x.pitch == pitch; }),
                                     c.notes.end());
                      deselect = true;
                  }
              });
        // After erasing, the indices behind the note have shifted, so the selection would mean
        // another note.
        if (deselect)
            selectedNote = -1;
        repaint();
    }

    void PianoRoll::noteMenu (int note)
    {
        // The menu returns at once and the choice comes later. The safe pointer becomes null if
        // the roll has been deleted by then, and the choice is dropped.
        juce::Component::SafePointer<PianoRoll> safe (this);
        buildNoteMenu().showMenuAsync (juce::PopupMenu::Options(),
                                       [safe, note] (int id)
                                       {
                                           if (safe != nullptr)
                                               safe->handleNoteMenu (note, id);
                                       });
    }

    juce::PopupMenu PianoRoll::buildRollMenu (int pitch, double beat) const
    {
        juce::PopupMenu menu;
        // The entry is offered just for a place inside the grid and the clip.
        if (pitch >= 0 && beat >= 0.0 && beat < clipBeats())
            menu.addItem (rmNoteHere, "Noot hier");
        juce::PopupMenu raster;
        const char* const texts[] { "1/4", "1/8", "1/16", "1/32" };
        for (int i = 0; i < 4; ++i)
            raster.addItem (rmGridFirst + i, texts[i], true, std::abs (gridValues[(size_t) i] - grid) < 0.000001);
        menu.addSubMenu ("Raster", raster);
        menu.addSeparator();
        // The tools' ids are counted from menuBase; handleRollMenu has to subtract the same base
        // to recognise them.
        cliptools::addNoteMenus (menu, cliptools::menuBase);
        menu.addSeparator();
        menu.addItem (rmClearAll, "Alle noten wissen");
        return menu;
    }

    void PianoRoll::handleRollMenu (int id, int pitch, double beat)
    {
        if (id == 0)
            return;
        // Handled before the rest, as another grid changes no notes and keeps the selection.
        if (id >= rmGridFirst && id <= rmGridLast)
        {
            setGrid (gridValues[(size_t) (id - rmGridFirst)]);
            return;
        }
        const double beats = clipBeats();
        const double length = newLength;
        const int velocity = newVelocity;
        if (id == rmNoteHere)
        {
            // Checked again because the clip may have changed since the menu was built. The length
            // is cut at the clip's end, as with a clicked note.
            if (pitch >= 0 && beat >= 0.0 && beat < beats)
                edit ([=] (Clip& c) { c.notes.push_back ({ beat, std::min (beats - beat, length), pitch, velocity }); });
        }
        else if (id == rmClearAll)
            edit ([] (Clip& c) { c.notes.clear(); });
        else if (cliptools::isTool (id - cliptools::menuBase))
            edit ([this, id, beats] (Clip& c)
                  {
                      // The key is worked out from the clip's notes as they are before the tool
                      // changes them.
                      const auto key = keyOf (c);
                      cliptools::applyNoteMenu (id, cliptools::menuBase, c.notes, beats, key.first, key.second);
                  });
        else
            return;
        // A tool may add, remove or reorder notes, so the old index is given up.
        selectedNote = -1;
        repaint();
    }

    void PianoRoll::rollMenu (int pitch, double beat)
    {
        juce::Component::SafePointer<PianoRoll> safe (this);
        buildRollMenu (pitch, beat).showMenuAsync (juce::PopupMenu::Options(),
                                                   [safe, pitch, beat] (int id)
                                                   {
                                                       if (safe != nullptr)
                                                           safe->handleRollMenu (id, pitch, beat);
                                                   });
    }

    std::pair<int, std::vector<int>> PianoRoll::keyOf (const Clip& clip) const
    {
        // Natural minor on the default root serves as long as no currentScale callback is set.
        std::pair<int, std::vector<int>> key { cliptools::defaultRootClass, cliptools::naturalMinor() };
        if (currentScale)
            key = currentScale();
        // The root is chosen by rootFor from the clip's notes and the key's root, while the
        // scale's steps pass through unchanged.
        return { cliptools::rootFor (clip.notes, key.first), key.second };
    }
}
