#include "app/ui/Look.h"
#include "editors/PianoRoll.h"
#include "tests/editors/ui/PagesFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/RepaintScreen.h"
#include "tests/support/Snapshot.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
    using zdaw::Clip;
    using zdaw::Note;

    class PianoRollTest : public ztest::PagesTest
    {
    protected:
        PianoRollTest()
        {
            roll.currentClip = [this] { return clipIndex; };
            roll.onChanged = [this] { ++changes; };
        }

        // A selected track of the kind with one note clip of the given bars at bar 2, the roll
        // laid out at 1000 x 300 (grid 938 x 164 from (54, 72) on a melodic track).
        Clip& noteTrack (int kind, int bars, std::vector<Note> notes = {}, int colour = 0)
        {
            auto& t = add (kind, kind == 1 ? "DRUMS" : "LEAD", colour);
            Clip c;
            c.start = 2;
            c.len = bars;
            c.noteClip = true;
            c.notes = std::move (notes);
            t.clips.push_back (c);
            engine.liveTrack = (int) engine.tracks.size() - 1;
            roll.setSize (1000, 300);
            roll.refresh();
            return t.clips.back();
        }

        Clip& clip() { return engine.tracks[(size_t) engine.liveTrack.load()]->clips[0]; }

        // The centre of pitch p's row at beat b.
        juce::Point<float> at (double beat, int pitch)
        {
            const int row = roll.rowOfPitch (pitch);
            return { roll.xOf (beat), roll.gridArea.getY() + (row + 0.5f) * roll.rowHeight() };
        }

        juce::MouseEvent ev (juce::Point<float> p, juce::Point<float> down, juce::ModifierKeys mods = {},
                             int clicks = 1, bool dragged = false)
        {
            return event (roll, p, down, mods.withFlags (juce::ModifierKeys::leftButtonModifier), clicks, dragged);
        }

        void press (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
        {
            roll.mouseDown (ev (p, p, mods, clicks));
        }

        void dragTo (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
        {
            press (from, mods);
            roll.mouseDrag (ev (to, from, mods, 1, true));
            roll.mouseUp (ev (to, from, mods, 1, true));
        }

        struct Midi
        {
            bool on;
            int channel, note, velocity;
            bool operator== (const Midi& o) const
            {
                return on == o.on && channel == o.channel && note == o.note && velocity == o.velocity;
            }
        };

        std::vector<Midi> midi()
        {
            std::vector<Midi> out;
            for (const auto m : takeMidi())
            {
                const auto msg = m.getMessage();
                out.push_back ({ msg.isNoteOn(), msg.getChannel(), msg.getNoteNumber(), msg.getVelocity() });
            }
            return out;
        }

        // A fresh roll on the same engine showing what roll shows, painted whole onto black.
        juce::Image freshPaint()
        {
            zdaw::PianoRoll fresh (engine);
            fresh.currentClip = roll.currentClip;
            fresh.setSize (roll.getWidth(), roll.getHeight());
            fresh.setGrid (roll.grid);
            fresh.topPitch = roll.topPitch;
            fresh.selectedNote = roll.selectedNote;
            return ztest::RepaintScreen::wholePaint (fresh);
        }

        // The largest difference of a channel between two pictures, with the number of pixels that
        // differ by more than `within`.
        static std::pair<int, int> difference (const juce::Image& a, const juce::Image& b, int within)
        {
            const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
            int most = 0, count = 0;
            for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
                for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
                {
                    const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
                    const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                              std::abs (p.getBlue() - q.getBlue()) });
                    most = std::max (most, d);
                    count += d > within ? 1 : 0;
                }
            return { most, count };
        }

        int clipIndex = 0;
        int changes = 0;
        zdaw::PianoRoll roll { engine };
    };
}

TEST_F (PianoRollTest, LayoutFollowsTheSizeAndTheTrackKind)
{
    struct Case
    {
        int kind, w, h;
        juce::Rectangle<int> grid, keys, vel, strip;
        int rows;
    };
    const Case cases[] = {
        { 0, 1000, 300, { 54, 72, 938, 164 }, { 8, 72, 46, 164 }, { 54, 240, 938, 54 }, { 12, 42, 900, 26 }, 14 },
        { 1, 1000, 300, { 100, 72, 892, 164 }, { 8, 72, 92, 164 }, { 100, 240, 892, 54 }, { 12, 42, 900, 26 }, 8 },
        { 0, 1920, 480, { 54, 72, 1858, 344 }, { 8, 72, 46, 344 }, { 54, 420, 1858, 54 }, { 12, 42, 900, 26 }, 31 },
        { 0, 200, 100, { 54, 72, 138, 0 }, { 8, 72, 46, 0 }, { 54, 72, 138, 22 }, { 12, 42, 184, 26 }, 12 },
        { 0, 200, 60, { 54, 72, 138, 0 }, { 8, 72, 46, 0 }, { 54, 72, 138, 0 }, { 12, 42, 184, 18 }, 12 },
        { 1, 10, 10, { 8, 72, 0, 0 }, { 8, 72, 0, 0 }, { 8, 72, 0, 0 }, { 12, 42, 0, 0 }, 8 },
    };
    for (const auto& c : cases)
    {
        engine.tracks.clear();
        noteTrack (c.kind, 1);
        roll.setSize (c.w, c.h);
        const auto what = juce::String (c.kind) + " " + juce::String (c.w) + "x" + juce::String (c.h);
        EXPECT_EQ (roll.gridArea, c.grid) << what;
        EXPECT_EQ (roll.keyArea, c.keys) << what;
        EXPECT_EQ (roll.velArea, c.vel) << what;
        EXPECT_EQ (roll.shapeBar.getBounds(), c.strip) << what;
        EXPECT_EQ (roll.rowCount(), c.rows) << what;
    }

    // The toolbar: up to 250 pixels for title and clip line, giving way so that every pad keeps
    // its width.
    roll.setSize (1000, 300);
    EXPECT_EQ (roll.gridPads[0].getBounds(), juce::Rectangle<int> (223, 6, 46, 28));
    EXPECT_EQ (roll.gridPads[3].getBounds(), juce::Rectangle<int> (370, 6, 46, 28));
    EXPECT_EQ (roll.quantiseButton.getBounds(), juce::Rectangle<int> (431, 6, 110, 28));
    EXPECT_EQ (roll.legatoButton.getBounds(), juce::Rectangle<int> (545, 6, 84, 28));
    EXPECT_EQ (roll.clearButton.getBounds(), juce::Rectangle<int> (633, 6, 74, 28));
    EXPECT_EQ (roll.octDownButton.getBounds(), juce::Rectangle<int> (719, 6, 64, 28));
    EXPECT_EQ (roll.octUpButton.getBounds(), juce::Rectangle<int> (786, 6, 64, 28));
    EXPECT_EQ (roll.openButton.getBounds(), juce::Rectangle<int> (862, 6, 130, 28));
    // 810 pixels (the dock at 1600 x 1000): pads narrower, none without room.
    roll.setSize (810, 300);
    for (auto* pad : { &roll.gridPads[0], &roll.quantiseButton, &roll.octUpButton, &roll.openButton })
        EXPECT_GE (pad->getWidth(), 40) << pad->text;
    EXPECT_LE (roll.openButton.getRight(), 810 - 8);
    // 480 pixels: the pads from OCT - on in a second row, the grid below it.
    roll.setSize (480, 300);
    EXPECT_EQ (roll.octDownButton.getY(), 38);
    EXPECT_GT (roll.openButton.getWidth(), 0);
    EXPECT_EQ (roll.gridArea.getY(), 72 + 32);
    EXPECT_EQ (roll.shapeBar.title, "VORM");
    EXPECT_TRUE (roll.shapeBar.getTooltip().startsWith ("Sterren voor de noten: AANSLAG"));
}

TEST_F (PianoRollTest, DrumRowsAndPitchTable)
{
    noteTrack (1, 1, { { 0.0, 1.0, 35, 100 }, { 1.0, 1.0, 49, 100 } });
    const int expected[] = { 0, 0, 7, 1, 2, 1, 5, 3, 5, 3, 5, 4, 6, 6, -1, 6, -1, -1, -1, 7, -1, 7 };
    for (int p = 35; p <= 56; ++p)
        EXPECT_EQ (roll.rowOfPitch (p), expected[p - 35]) << p;
    for (int p : { 0, 34, 57, 60, 127 })
        EXPECT_EQ (roll.rowOfPitch (p), -1) << p;

    const int notes[] = { 36, 38, 39, 42, 46, 45, 50, 56 };
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ (roll.pitchAtY (72.0f + (r + 0.5f) * 20.5f), notes[r]) << r;
    EXPECT_EQ (roll.pitchAtY (71.0f), -1);
    EXPECT_EQ (roll.pitchAtY (72.0f + 164.0f), -1);

    // Pitch 35 shows in the Kick row; 49 has no row and is neither drawn nor hit.
    EXPECT_EQ (roll.noteAt ({ roll.xOf (0.5), 72.0f + 10.0f }), 0);
    EXPECT_EQ (roll.noteAt ({ roll.xOf (1.5), 72.0f + 10.0f }), -1);

    // A new note in the Open Hat row plays 46.
    press ({ roll.xOf (2.1), 72.0f + 4.5f * 20.5f });
    ASSERT_EQ (clip().notes.size(), 3u);
    EXPECT_EQ (clip().notes[2].pitch, 46);
    EXPECT_DOUBLE_EQ (clip().notes[2].start, 2.0);

    // Drum rows are drawn as white keys.
    const auto image = ztest::paintPage (roll, 1000, 300);
    EXPECT_GT (image.getPixelAt (20, 82).getBrightness(), 0.6f);
}

TEST_F (PianoRollTest, GridMapsBeatsOverTheWholeClip)
{
    noteTrack (0, 2, { { 0.0, 1.0, 60, 100 }, { 0.5, 1.0, 60, 100 }, { 4.0, 2.0, 64, 100 } });
    struct Case
    {
        double beat;
        float x;
    };
    const Case cases[] = { { 0.0, 54.0f }, { 8.0, 992.0f }, { 4.0, 523.0f }, { 1.0, 171.25f }, { -1.0, -63.25f } };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (roll.xOf (c.beat), c.x) << c.beat;
        EXPECT_NEAR (roll.beatAt (c.x), c.beat, 1e-6) << c.beat;
    }

    // topPitch 70 after the refresh (highest 64 + 6): pitch 60 is row 10, 64 row 6.
    EXPECT_EQ (roll.topPitch, 70);
    EXPECT_EQ (roll.pitchAtY (at (0.0, 60).y), 60);
    // The later of two overlapping notes wins; one pixel of slack on both sides.
    EXPECT_EQ (roll.noteAt (at (0.75, 60)), 1);
    EXPECT_EQ (roll.noteAt (at (0.25, 60)), 0);
    EXPECT_EQ (roll.noteAt ({ roll.xOf (1.5) + 0.9f, at (0.0, 60).y }), 1);
    EXPECT_EQ (roll.noteAt ({ roll.xOf (1.5) + 1.5f, at (0.0, 60).y }), -1);
    EXPECT_EQ (roll.noteAt ({ roll.xOf (4.0) - 0.9f, at (0.0, 64).y }), 2);
    EXPECT_EQ (roll.noteAt (at (5.0, 62)), -1);
}

TEST_F (PianoRollTest, ClickAddsSnappedNotesCutAtTheClipEnd)
{
    noteTrack (0, 1);
    const auto y = roll.gridArea.getY() + 5.5f * roll.rowHeight();   // row 5: pitch 61
    press ({ roll.xOf (3.9), y });
    ASSERT_EQ (clip().notes.size(), 1u);
    EXPECT_DOUBLE_EQ (clip().notes[0].start, 3.75);
    EXPECT_DOUBLE_EQ (clip().notes[0].len, 0.25);
    EXPECT_EQ (clip().notes[0].pitch, 61);
    EXPECT_EQ (clip().notes[0].vel, 100);
    EXPECT_EQ (roll.selectedNote, 0);
    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (engine.tracks[0]->playNotes.empty());   // published to the play list
    roll.mouseUp (ev ({}, {}));

    roll.newLength = 1.0;
    press ({ roll.xOf (3.9), y + roll.rowHeight() });
    ASSERT_EQ (clip().notes.size(), 2u);
    EXPECT_DOUBLE_EQ (clip().notes[1].start, 3.75);
    EXPECT_DOUBLE_EQ (clip().notes[1].len, 0.25);
}

TEST_F (PianoRollTest, MoveAndResizeClampToTheClip)
{
    noteTrack (0, 1, { { 1.0, 1.0, 60, 90 } });
    // Grabbing inside the last 6 pixels resizes, anywhere else moves.
    const float end = roll.xOf (2.0);
    press ({ end - 5.0f, at (1.5, 60).y });
    EXPECT_EQ (roll.dragMode, 2);
    press ({ end - 7.0f, at (1.5, 60).y });
    EXPECT_EQ (roll.dragMode, 1);

    dragTo (at (1.5, 60), { roll.xOf (-3.0), at (0.0, 62).y });
    EXPECT_DOUBLE_EQ (clip().notes[0].start, 0.0);
    EXPECT_EQ (clip().notes[0].pitch, 62);
    dragTo (at (0.5, 62), { roll.xOf (9.0), at (0.0, 62).y });
    EXPECT_DOUBLE_EQ (clip().notes[0].start, 3.75);
    dragTo (at (3.8, 62), at (2.6, 62));
    EXPECT_DOUBLE_EQ (clip().notes[0].start, 2.5);
    EXPECT_DOUBLE_EQ (clip().notes[0].len, 1.0);   // runs past the clip end: a move keeps the length

    // Resizing never goes below one grid step, and not past the clip end.
    dragTo ({ roll.xOf (3.5) - 2.0f, at (0.0, 62).y }, { roll.xOf (0.0), at (0.0, 62).y });
    EXPECT_DOUBLE_EQ (clip().notes[0].len, 0.25);
    EXPECT_DOUBLE_EQ (roll.newLength, 0.25);
    dragTo ({ roll.xOf (2.75) - 2.0f, at (0.0, 62).y }, { roll.xOf (6.0), at (0.0, 62).y });
    EXPECT_DOUBLE_EQ (clip().notes[0].len, 1.5);
    EXPECT_EQ (clip().notes.size(), 1u);
}

TEST_F (PianoRollTest, AltDragCopiesAndDoubleClickOrDeleteRemoves)
{
    noteTrack (0, 1, { { 1.0, 0.5, 60, 90 }, { 2.0, 0.5, 64, 80 } });
    dragTo (at (1.1, 60), at (3.1, 60), juce::ModifierKeys (juce::ModifierKeys::altModifier));
    ASSERT_EQ (clip().notes.size(), 3u);
    EXPECT_DOUBLE_EQ (clip().notes[0].start, 1.0);
    EXPECT_DOUBLE_EQ (clip().notes[2].start, 3.0);
    EXPECT_EQ (clip().notes[2].vel, 90);

    press (at (3.1, 60), {}, 2);
    ASSERT_EQ (clip().notes.size(), 2u);
    EXPECT_EQ (roll.selectedNote, -1);

    press (at (2.1, 64));
    EXPECT_EQ (roll.selectedNote, 1);
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    ASSERT_EQ (clip().notes.size(), 1u);
    EXPECT_FALSE (roll.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));   // nothing selected: passed on

    press (at (1.1, 60));
    EXPECT_FALSE (roll.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_TRUE (clip().notes.empty());
}

TEST_F (PianoRollTest, VelocityLaneSetsAChordWithinAPixel)
{
    const double pixel = 8.0 / 938.0;   // beats per pixel on a two-bar clip
    noteTrack (0, 2,
               { { 2.0, 1.0, 60, 50 }, { 2.0 + 0.5 * pixel, 1.0, 64, 60 }, { 2.0 + 3.0 * pixel, 1.0, 67, 70 },
                 { 5.0, 1.0, 60, 40 } });
    const float lane = (float) roll.velArea.getBottom() - 4.0f;
    const float span = (float) roll.velArea.getHeight() - 8.0f;
    press ({ roll.xOf (2.0) + 2.0f, lane - span * 0.5f });
    EXPECT_EQ (roll.dragMode, 4);
    EXPECT_EQ (clip().notes[0].vel, 63);
    EXPECT_EQ (clip().notes[1].vel, 63);
    EXPECT_EQ (clip().notes[2].vel, 70);
    EXPECT_EQ (clip().notes[3].vel, 40);
    EXPECT_EQ (roll.newVelocity, 63);
    EXPECT_EQ (roll.selectedNote, 1);   // the nearest start

    // A drag continues; the top of the lane clamps to 127, below it to 1.
    roll.mouseDrag (ev ({ roll.xOf (5.0) + 1.0f, (float) roll.velArea.getY() }, {}, {}, 1, true));
    EXPECT_EQ (clip().notes[3].vel, 127);
    roll.mouseDrag (ev ({ roll.xOf (5.0) - 1.0f, (float) roll.velArea.getBottom() }, {}, {}, 1, true));
    EXPECT_EQ (clip().notes[3].vel, 1);

    // Ten pixels from any start changes nothing.
    const int before = changes;
    press ({ roll.xOf (5.0) + 10.0f, lane - span * 0.9f });
    EXPECT_EQ (clip().notes[3].vel, 1);
    EXPECT_EQ (changes, before);
}

TEST_F (PianoRollTest, WheelAndOctavesScrollWithinTheirRange)
{
    noteTrack (0, 1, { { 0.0, 1.0, 72, 100 } });
    EXPECT_EQ (roll.topPitch, 78);
    const juce::MouseWheelDetails up { 0.0f, 0.5f, false, false, false }, down { 0.0f, -0.5f, false, false, false };
    roll.mouseWheelMove (ev ({}, {}), up);
    EXPECT_EQ (roll.topPitch, 80);
    roll.mouseWheelMove (ev ({}, {}, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), up);
    EXPECT_EQ (roll.topPitch, 80);
    for (int i = 0; i < 100; ++i)
        roll.mouseWheelMove (ev ({}, {}), down);
    EXPECT_EQ (roll.topPitch, 26);   // 14 rows + 12
    for (int i = 0; i < 100; ++i)
        roll.mouseWheelMove (ev ({}, {}), up);
    EXPECT_EQ (roll.topPitch, 127);

    roll.octaveUp();
    EXPECT_EQ (roll.topPitch, 127);
    for (int i = 0; i < 12; ++i)
        roll.octaveDown();
    EXPECT_EQ (roll.topPitch, 24);

    // A tall editor shows more rows than 115: the range stays valid and pinned at 127.
    roll.setSize (1000, 1600);
    EXPECT_GT (roll.rowCount() + 12, 127);
    roll.mouseWheelMove (ev ({}, {}), down);
    EXPECT_EQ (roll.topPitch, 127);
    roll.mouseWheelMove (ev ({}, {}), up);
    EXPECT_EQ (roll.topPitch, 127);
}

TEST_F (PianoRollTest, RefreshCentresOnTheClipAndFollowsTheTrackKind)
{
    noteTrack (0, 1, { { 0.0, 1.0, 20, 100 }, { 1.0, 1.0, 29, 100 } });
    EXPECT_EQ (roll.topPitch, 36);
    EXPECT_TRUE (roll.octUpButton.isVisible());
    EXPECT_TRUE (roll.shapeBar.isVisible());
    EXPECT_TRUE (roll.shapeBar.melodic);

    // The same clip again keeps a scrolled view.
    roll.topPitch = 90;
    roll.refresh();
    EXPECT_EQ (roll.topPitch, 90);

    noteTrack (1, 1, { { 0.0, 1.0, 36, 100 } });
    EXPECT_EQ (roll.topPitch, 90);
    EXPECT_FALSE (roll.octUpButton.isVisible());
    EXPECT_FALSE (roll.octDownButton.isVisible());
    EXPECT_FALSE (roll.legatoButton.isVisible());
    EXPECT_FALSE (roll.shapeBar.melodic);
    EXPECT_EQ (roll.keyArea.getWidth(), 92);

    roll.setGrid (0.125);
    EXPECT_TRUE (roll.gridPads[3].lit);
    EXPECT_FALSE (roll.gridPads[2].lit);
    EXPECT_DOUBLE_EQ (roll.newLength, 0.125);
}

TEST_F (PianoRollTest, WithoutANoteClipItShowsTheHintAndEditsNothing)
{
    struct Case
    {
        const char* what;
        int kind;
        bool noteClip;
        int index;
    };
    const Case cases[] = {
        { "audio track", 2, true, 0 }, { "pattern clip", 0, false, 0 }, { "no clip", 0, true, -1 }, { "past the end", 0, true, 3 },
    };
    for (const auto& c : cases)
    {
        engine.tracks.clear();
        auto& t = add (c.kind, "T");
        Clip clip;
        clip.noteClip = c.noteClip;
        clip.notes = { { 0.0, 1.0, 60, 100 } };
        t.clips.push_back (clip);
        engine.liveTrack = 0;
        clipIndex = c.index;
        roll.setSize (1000, 300);
        roll.refresh();
        EXPECT_EQ (roll.noteClip(), nullptr) << c.what;
        EXPECT_FALSE (roll.shapeBar.isVisible()) << c.what;
        press ({ 500.0f, 150.0f });
        roll.selectedNote = 0;
        EXPECT_FALSE (roll.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey))) << c.what;
        roll.clearNotes();
        EXPECT_EQ (t.clips[0].notes.size(), 1u) << c.what;
        EXPECT_TRUE (midi().empty()) << c.what;
    }

    // The wheel still scrolls, and a commit still publishes and reports.
    const int top = roll.topPitch;
    roll.mouseWheelMove (ev ({}, {}), { 0.0f, 1.0f, false, false, false });
    EXPECT_EQ (roll.topPitch, top + 2);
    const int before = changes;
    roll.commit();
    EXPECT_EQ (changes, before + 1);

    // No track at all.
    engine.liveTrack = 5;
    roll.refresh();
    EXPECT_EQ (roll.noteClip(), nullptr);
    EXPECT_TRUE (roll.octUpButton.isVisible());
    ztest::paintPage (roll, 1000, 300);
}

TEST_F (PianoRollTest, ToolbarEdits)
{
    noteTrack (0, 1, { { 0.1, 0.3, 60, 100 }, { 1.0, 0.2, 62, 100 }, { 1.0, 0.4, 64, 100 }, { 2.7, 0.1, 65, 100 } });
    roll.quantise();
    EXPECT_DOUBLE_EQ (clip().notes[0].start, 0.0);
    EXPECT_DOUBLE_EQ (clip().notes[0].len, 0.25);
    EXPECT_DOUBLE_EQ (clip().notes[1].len, 0.25);   // 0.2 rounds to one step
    EXPECT_DOUBLE_EQ (clip().notes[3].start, 2.75);
    EXPECT_DOUBLE_EQ (clip().notes[3].len, 0.25);   // never below a step

    roll.legato();
    EXPECT_NEAR (clip().notes[0].len, 1.02, 1e-9);
    EXPECT_DOUBLE_EQ (clip().notes[1].len, 0.25);   // shares its start with the next note
    EXPECT_NEAR (clip().notes[2].len, 1.77, 1e-9);
    EXPECT_DOUBLE_EQ (clip().notes[3].len, 0.25);   // the last note keeps its length

    int opened = -2;
    roll.onOpenInstrument = [&] (int t) { opened = t; };
    roll.openButton.onClick();
    EXPECT_EQ (opened, 0);

    roll.clearButton.onClick();
    EXPECT_TRUE (clip().notes.empty());
}

TEST_F (PianoRollTest, NoteMenuItemsAndTheirEffects)
{
    std::vector<std::pair<int, juce::String>> items;
    const auto menu = roll.buildNoteMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            items.push_back ({ it.getItem().itemID, it.getItem().text });
    const std::vector<std::pair<int, juce::String>> expected {
        { 1, "Verwijderen   (of dubbelklik)" }, { 2, "Dupliceren (erachter)" }, { 3, "Octaaf omhoog" },
        { 4, "Octaaf omlaag" }, { 227, "127" }, { 210, "110" }, { 196, "96" }, { 180, "80" }, { 164, "64" },
        { 10, "1/16" }, { 11, "1/8" }, { 12, "1/4" }, { 13, "1/2" }, { 14, "Hele maat" },
        { 15, "Tot de volgende noot" }, { 5, "Slide naar de volgende (lang, 303)" },
        { 6, "Alle noten van deze toonhoogte verwijderen" },
    };
    EXPECT_EQ (items, expected);

    struct Case
    {
        int id;
        Note base;
        int count;      // notes afterwards
        Note result;    // note 0 afterwards (when any note is left)
    };
    // The other notes: (2.0, 60) and (3.5, 72).
    const Case cases[] = {
        { 1, { 1.0, 0.5, 64, 100 }, 2, { 2.0, 0.5, 60, 100 } },
        { 2, { 1.0, 0.5, 64, 100 }, 4, { 1.0, 0.5, 64, 100 } },
        { 2, { 3.8, 0.2, 64, 100 }, 3, { 3.8, 0.2, 64, 100 } },   // nothing after the clip end
        { 3, { 1.0, 0.5, 64, 100 }, 3, { 1.0, 0.5, 76, 100 } },
        { 3, { 1.0, 0.5, 115, 100 }, 3, { 1.0, 0.5, 127, 100 } },
        { 4, { 1.0, 0.5, 12, 100 }, 3, { 1.0, 0.5, 0, 100 } },
        { 4, { 1.0, 0.5, 64, 100 }, 3, { 1.0, 0.5, 52, 100 } },
        { 196, { 1.0, 0.5, 64, 100 }, 3, { 1.0, 0.5, 64, 96 } },
        { 164, { 1.0, 0.5, 64, 100 }, 3, { 1.0, 0.5, 64, 64 } },
        { 10, { 1.0, 0.5, 64, 100 }, 3, { 1.0, 0.25, 64, 100 } },
        { 14, { 1.0, 0.5, 64, 100 }, 3, { 1.0, 3.0, 64, 100 } },
        { 13, { 3.8, 0.1, 64, 100 }, 3, { 3.8, 0.2, 64, 100 } },
        { 15, { 1.0, 0.5, 64, 100 }, 3, { 1.0, 1.0, 64, 100 } },
        { 15, { 3.6, 0.1, 64, 100 }, 3, { 3.6, 0.4, 64, 100 } },   // the clip end when nothing follows
        { 5, { 1.0, 0.5, 64, 100 }, 3, { 1.0, 1.06, 64, 100 } },
        { 6, { 1.0, 0.5, 60, 100 }, 1, { 3.5, 0.5, 72, 100 } },
        { 0, { 1.0, 0.5, 64, 100 }, 3, { 1.0, 0.5, 64, 100 } },
    };
    noteTrack (0, 1);
    for (const auto& c : cases)
    {
        clip().notes = { c.base, { 2.0, 0.5, 60, 100 }, { 3.5, 0.5, 72, 100 } };
        roll.selectedNote = 0;
        roll.handleNoteMenu (0, c.id);
        const auto& notes = clip().notes;
        ASSERT_EQ ((int) notes.size(), c.count) << c.id;
        EXPECT_NEAR (notes[0].start, c.result.start, 1e-9) << c.id;
        EXPECT_NEAR (notes[0].len, c.result.len, 1e-9) << c.id;
        EXPECT_EQ (notes[0].pitch, c.result.pitch) << c.id;
        EXPECT_EQ (notes[0].vel, c.result.vel) << c.id;
        EXPECT_EQ (roll.selectedNote, c.id == 1 || c.id == 6 ? -1 : 0) << c.id;
    }
    clip().notes.resize (1);
    roll.handleNoteMenu (4, 3);   // an index no longer valid
    EXPECT_EQ (clip().notes[0].pitch, 64);
    roll.handleNoteMenu (0, 2);
    EXPECT_DOUBLE_EQ (clip().notes.back().start, 1.5);
}

TEST_F (PianoRollTest, BackgroundMenuAddsSetsTheGridAndRunsTheNoteTools)
{
    noteTrack (0, 1, { { 1.2, 0.5, 61, 100 } });
    auto walk = [] (const juce::PopupMenu& m)
    {
        std::vector<std::pair<int, bool>> items;
        for (juce::PopupMenu::MenuItemIterator it (m, true); it.next();)
            if (it.getItem().itemID != 0)
                items.push_back ({ it.getItem().itemID, it.getItem().isTicked });
        return items;
    };
    auto items = walk (roll.buildRollMenu (60, 1.0));
    ASSERT_GT (items.size(), 10u);
    EXPECT_EQ (items[0], std::make_pair (1, false));
    EXPECT_EQ (items[3], std::make_pair (4, true));   // 1/16 ticked
    EXPECT_EQ (items.back(), std::make_pair (6, false));
    int tools = 0;
    for (auto& [id, ticked] : items)
        tools += id > 100 ? 1 : 0;
    EXPECT_GT (tools, 20);
    EXPECT_EQ (walk (roll.buildRollMenu (-1, 1.0))[0].first, 2);
    EXPECT_EQ (walk (roll.buildRollMenu (60, 4.0))[0].first, 2);

    roll.newLength = 2.0;
    roll.handleRollMenu (1, 60, 3.0);
    ASSERT_EQ (clip().notes.size(), 2u);
    EXPECT_DOUBLE_EQ (clip().notes[1].len, 1.0);

    roll.handleRollMenu (2, 60, 0.0);
    EXPECT_DOUBLE_EQ (roll.grid, 1.0);
    EXPECT_DOUBLE_EQ (roll.newLength, 1.0);
    EXPECT_TRUE (roll.gridPads[0].lit);

    // Quantise to 1/4 note through the tools: 1.2 lands on 1.
    roll.selectedNote = 0;
    roll.handleRollMenu (101, 60, 0.0);
    EXPECT_DOUBLE_EQ (clip().notes[0].start, 1.0);
    EXPECT_EQ (roll.selectedNote, -1);

    // Pull into the key (A minor by default): C# becomes C or D.
    roll.handleRollMenu (116, 60, 0.0);
    EXPECT_TRUE (clip().notes[0].pitch == 60 || clip().notes[0].pitch == 62);

    // The key follows the project's scale and sits at or below the mean pitch.
    roll.currentScale = [] { return std::make_pair (2, std::vector<int> { 0, 2, 4, 5, 7, 9, 11 }); };
    const auto key = roll.keyOf (clip());
    EXPECT_EQ (key.second.size(), 7u);
    EXPECT_EQ (key.first % 12, 2);
    EXPECT_LE (key.first, 60);
    EXPECT_GT (key.first, 60 - 12);

    roll.handleRollMenu (6, 60, 0.0);
    EXPECT_TRUE (clip().notes.empty());
}

TEST_F (PianoRollTest, ShapeStripKeepsTheSourceAndTheNextEditBakes)
{
    std::vector<Note> source;
    for (int i = 0; i < 8; ++i)
        source.push_back ({ i * 0.5, 0.25, 60 + (i % 3) * 2, 100 });
    noteTrack (0, 1, source);

    roll.shapeBar.on[0] = true;
    roll.shapeBar.stars[0] = 5;
    roll.shapeBar.onChange();
    EXPECT_TRUE (clip().shape.isActive());
    EXPECT_EQ (clip().shapeBase.size(), source.size());
    EXPECT_NE (clip().notes[0].vel, 100);
    EXPECT_EQ (changes, 1);

    roll.shapeBar.on[0] = false;
    roll.shapeBar.onChange();
    ASSERT_EQ (clip().notes.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i)
        EXPECT_EQ (clip().notes[i].vel, 100);

    roll.shapeBar.on[0] = true;
    roll.shapeBar.onChange();
    const auto shaped = clip().notes;
    roll.quantise();
    EXPECT_FALSE (clip().shape.isActive());
    EXPECT_TRUE (clip().shapeBase.empty());
    EXPECT_EQ (clip().notes[0].vel, shaped[0].vel);
    EXPECT_FALSE (roll.shapeBar.on[0]);
    EXPECT_EQ (roll.shapeBar.stars[0], 3);
}

TEST_F (PianoRollTest, AuditionsGoThroughTheCollectorUnderTheEngineClock)
{
    noteTrack (0, 1, { { 1.0, 0.5, 64, 77 } });
    roll.mouseDown (ev ({ 20.0f, at (0.0, 60).y }, {}));
    EXPECT_EQ (midi(), (std::vector<Midi> { { true, 1, 60, 100 } }));
    clockMs += 219.0;
    roll.timerCallback();
    EXPECT_TRUE (midi().empty());
    clockMs += 2.0;
    roll.timerCallback();
    EXPECT_EQ (midi(), (std::vector<Midi> { { false, 1, 60, 0 } }));

    // A note is auditioned at its velocity; nothing sounds while the transport plays.
    press (at (1.1, 64));
    EXPECT_EQ (midi(), (std::vector<Midi> { { true, 1, 64, 77 } }));
    clockMs += 300.0;
    roll.timerCallback();
    midi();
    engine.playing = true;
    press ({ 20.0f, at (0.0, 60).y });
    press (at (1.1, 64));
    EXPECT_TRUE (midi().empty());
    EXPECT_TRUE (roll.pendingOffs.empty());
    engine.playing = false;

    // Drum tracks sound on channel 10; a pending note-off keeps its channel when the selected
    // track's kind changes before it is due.
    noteTrack (1, 1);
    roll.mouseDown (ev ({ 20.0f, 72.0f + 0.5f * 20.5f }, {}));
    EXPECT_EQ (midi(), (std::vector<Midi> { { true, 10, 36, 100 } }));
    engine.liveTrack = 0;
    clockMs += 230.0;
    roll.timerCallback();
    EXPECT_EQ (midi(), (std::vector<Midi> { { false, 10, 36, 0 } }));
}

TEST_F (PianoRollTest, NotesAndTrackColourArePainted)
{
    // A colour index read as negative from a project still picks a palette entry (low three bits).
    noteTrack (0, 1, { { 1.0, 1.0, 64, 127 } }, -3);
    const auto image = ztest::paintPage (roll, 1000, 300);
    const auto c = at (1.5, 64);
    const auto expected = zdaw::trackColour (-3);
    const auto got = image.getPixelAt ((int) c.x, (int) c.y);
    EXPECT_NEAR (got.getRed(), expected.getRed(), 3);
    EXPECT_NEAR (got.getGreen(), expected.getGreen(), 3);
    EXPECT_NEAR (got.getBlue(), expected.getBlue(), 3);

    // The play head shows while the transport plays inside the clip.
    engine.playing = true;
    engine.position = 2 * 4.0 + 3.0;
    const auto playing = ztest::paintPage (roll, 1000, 300);
    const auto head = playing.getPixelAt ((int) roll.xOf (3.0) + 1, roll.gridArea.getY() + 5);
    EXPECT_EQ (head.getRed(), zdaw::look().pal.lime.getRed());
    engine.playing = false;
}

// A dense clip: 600 sixteenth notes over the first fifteen beats, and a long note at 72 from beat 4.
static std::vector<Note> denseNotes()
{
    std::vector<Note> notes;
    for (int i = 0; i < 600; ++i)
        notes.push_back ({ (i % 60) * 0.25, 0.25, 60 + (i * 7) % 10, 1 + (i * 13) % 127 });
    notes.push_back ({ 4.0, 2.0, 72, 127 });
    return notes;
}

// A clip of hundreds of notes is drawn as whole-pixel rectangles in the track's colour: each
// note's face in the shade of its velocity, its rim brighter, its corners cut; each stem with a
// square head.
TEST_F (PianoRollTest, ADenseClipsNotesAreWholePixelRectanglesInTheTrackColour)
{
    noteTrack (0, 4, denseNotes(), 2);
    roll.topPitch = 73;
    const auto image = ztest::paintPage (roll, 1000, 300);
    const auto colour = zdaw::trackColour (2);
    const auto box = juce::Rectangle<float> (roll.xOf (4.0), roll.gridArea.getY() + roll.rowHeight() + 1.0f,
                                             roll.xOf (6.0) - roll.xOf (4.0) - 1.0f, roll.rowHeight() - 2.0f)
                         .toNearestInt();
    EXPECT_EQ (image.getPixelAt (box.getCentreX(), box.getCentreY()), colour.withMultipliedBrightness (1.0f));
    EXPECT_EQ (image.getPixelAt (box.getCentreX(), box.getY()), colour.brighter (0.4f));
    EXPECT_NE (image.getPixelAt (box.getX(), box.getY()), colour.brighter (0.4f));
    EXPECT_EQ (image.getPixelAt (box.getX() + 1, box.getY()), colour.brighter (0.4f));
    const int stem = juce::roundToInt (roll.xOf (4.0));
    EXPECT_EQ (image.getPixelAt (stem + 1, roll.velArea.getBottom() - 6), colour);
}

// While the transport plays the timer repaints the play head's old and new place; a wheel step
// repaints the rows, a dragged note its old and new place, a new note its place and the clip
// line; what the screen then shows is what a whole paint shows (but for the seams at the
// repainted areas' edges). A change made elsewhere while playing, and the stop, show too.
TEST_F (PianoRollTest, RepaintsWhatChangedAndTheScreenMatchesAWholePaint)
{
    noteTrack (0, 4, denseNotes(), 2);
    roll.topPitch = 73;
    engine.playing = true;
    engine.position = 2 * 4.0 + 1.0;
    roll.setVisible (true);
    roll.timerCallback();
    ztest::RepaintScreen screen (roll);
    const auto whole = roll.getLocalBounds();

    for (int frame = 0; frame < 30; ++frame)
    {
        engine.position = engine.position.load() + 0.07;
        roll.timerCallback();
        EXPECT_LT (screen.update (whole), 0.02) << frame;
        ASSERT_EQ (screen.againstWhole(), "") << "playing, frame " << frame;
    }

    const juce::MouseWheelDetails down { 0.0f, -0.5f, false, false, false };
    roll.mouseWheelMove (ev ({}, {}), down);
    roll.timerCallback();
    EXPECT_LT (screen.update (whole), 0.9);
    EXPECT_EQ (screen.againstWhole(), "") << "scrolled";
    roll.mouseWheelMove (ev ({}, {}), juce::MouseWheelDetails { 0.0f, 0.5f, false, false, false });
    screen.update (whole);

    const auto from = at (4.0, 72) + juce::Point<float> (2.0f, 0.0f);
    press (from);
    ASSERT_EQ (roll.dragMode, 1);
    EXPECT_LT (screen.update (whole), 0.1);
    EXPECT_EQ (screen.againstWhole(), "") << "taken up";
    for (int step = 1; step <= 5; ++step)
    {
        roll.mouseDrag (ev (from + juce::Point<float> (37.0f * step, roll.rowHeight() * (float) (step % 3)), from, {}, 1, true));
        roll.timerCallback();
        EXPECT_LT (screen.update (whole), 0.15) << "dragged, step " << step;
        ASSERT_EQ (screen.againstWhole(), "") << "dragged, step " << step;
    }
    roll.mouseUp (ev (from, from));

    const auto count = clip().notes.size();
    press (at (12.0, 73) + juce::Point<float> (2.0f, 0.0f));
    ASSERT_EQ (clip().notes.size(), count + 1);
    roll.timerCallback();
    EXPECT_LT (screen.update (whole), 0.15);
    EXPECT_EQ (screen.againstWhole(), "") << "a note drawn";
    roll.mouseUp (ev ({}, {}));

    clip().notes[7].pitch = 70;   // as a recording would
    roll.timerCallback();
    EXPECT_GT (screen.update (whole), 0.99);
    EXPECT_EQ (screen.againstWhole(), "") << "changed elsewhere";

    engine.playing = false;
    roll.timerCallback();
    screen.update (whole);
    EXPECT_EQ (screen.againstWhole(), "") << "stopped";
}

// The panel put together in one picture (its rows and grid lines from one column and one line,
// its corners, bar numbers and keys painted layer by layer, a dense clip's notes written in
// whole pixels), and the velocity lane with a dense clip's stems written into a picture, show
// what painting them layer by layer straight onto the screen shows, but for
// the rounding of the layers' blending (three steps a channel): dense and sparse clips, drum rows, a long clip whose bar
// numbers overlap, a fine grid, the see-through theme, a playing head, a selected note, and
// sizes down to a grid without room.
TEST_F (PianoRollTest, ThePanelPutTogetherIsWhatPaintingItLayerByLayerShows)
{
    std::vector<Note> sparse;
    for (int i = 0; i < 40; ++i)
        sparse.push_back ({ i * 0.37, 0.3 + (i % 4) * 0.4, 55 + (i * 5) % 24, 20 + (i * 29) % 107 });
    std::vector<Note> drums;
    for (int i = 0; i < 500; ++i)
        drums.push_back ({ (i % 64) * 0.25, 0.25, 35 + (i * 3) % 22, 1 + (i * 17) % 127 });
    std::vector<Note> long64;
    for (int i = 0; i < 2000; ++i)
        long64.push_back ({ (i % 1000) * 0.25, 0.25 + (i % 3) * 0.25, 48 + (i * 7) % 30, 1 + (i * 13) % 127 });
    struct Case
    {
        const char* what;
        int kind, bars;
        const std::vector<Note>& notes;
        int w, h;
        double grid;
        int theme, top, selected;
        bool playing;
    };
    const auto dense = denseNotes();
    const Case cases[] = {
        { "dense", 0, 4, dense, 1000, 300, 0.25, 0, 73, 600, true },
        { "dense at 1920 x 480", 0, 4, dense, 1920, 480, 0.25, 0, 80, -1, false },
        { "sparse, 1/32", 0, 4, sparse, 1400, 420, 0.125, 0, 80, 3, true },
        { "drums", 1, 4, drums, 1000, 300, 0.25, 0, 0, 7, false },
        { "64 bars, numbers overlapping", 0, 64, long64, 700, 260, 0.25, 0, 80, -1, false },
        { "see-through theme", 0, 4, dense, 1000, 300, 0.5, 2, 70, 12, true },
        { "orange theme, two toolbar rows", 0, 4, dense, 480, 300, 1.0, 1, 73, -1, false },
        { "grid without room", 0, 4, dense, 200, 100, 0.25, 0, 73, -1, false },
        { "grid without width", 0, 4, dense, 60, 200, 0.25, 0, 73, -1, false },
    };
    for (const auto& c : cases)
    {
        useTheme (c.theme);
        engine.tracks.clear();
        noteTrack (c.kind, c.bars, c.notes, 2);
        roll.setSize (c.w, c.h);
        roll.setGrid (c.grid);
        if (c.kind == 0)
            roll.topPitch = c.top;
        roll.selectedNote = c.selected;
        engine.playing = c.playing;
        engine.position = 2 * 4.0 + 5.3;
        roll.composed = true;
        const auto composed = ztest::RepaintScreen::wholePaint (roll);
        roll.composed = false;
        const auto layered = ztest::RepaintScreen::wholePaint (roll);
        // Three steps a channel: each layer blended rounds by up to one, and grid lines closer
        // than their width overlap.
        const auto [most, count] = difference (composed, layered, 3);
        EXPECT_EQ (count, 0) << c.what << ": up to " << most;
    }

    // On a screen scaled by two the panel is not drawn from a picture at one pixel a pixel, which
    // would show blurred, but painted layer by layer.
    useTheme (0);
    engine.tracks.clear();
    noteTrack (0, 4, sparse, 2);
    const auto scaled = [&]
    {
        juce::Image image (juce::Image::ARGB, 2000, 600, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        roll.paintEntireComponent (g, true);
        return image;
    };
    roll.composed = true;
    const auto composed = scaled();
    roll.composed = false;
    EXPECT_EQ (difference (composed, scaled(), 0), std::make_pair (0, 0));
    engine.playing = false;
    roll.composed = true;
}

// Replayed frame by frame, each painting only what the roll asked to repaint, every frame of a
// scroll through the pitches, a zoom (the roll sized smaller and back a step a frame), a note
// dragged, notes drawn and playback shows what a whole paint of a fresh roll shows: the kept
// picture holds nothing of a frame before.
TEST_F (PianoRollTest, EveryFrameOfAnInteractionIsWhatAFreshRollShows)
{
    noteTrack (0, 4, denseNotes(), 2);
    roll.topPitch = 73;
    engine.playing = true;
    engine.position = 2 * 4.0 + 1.0;
    // The roll in a holder the size of its largest, as in the window.
    juce::Component holder;
    holder.setSize (1000, 300);
    holder.addAndMakeVisible (roll);
    roll.timerCallback();
    ztest::RepaintScreen screen (holder);
    const auto frame = [&] (const char* what, int step)
    {
        engine.position = engine.position.load() + 0.05;
        roll.timerCallback();
        screen.update (holder.getLocalBounds());
        const auto fresh = freshPaint();
        ASSERT_EQ (screen.against (fresh, roll.getBounds()), "") << what << ", step " << step;
    };

    const juce::MouseWheelDetails down { 0.0f, -0.5f, false, false, false }, up { 0.0f, 0.5f, false, false, false };
    for (int step = 0; step < 8; ++step)
    {
        roll.mouseWheelMove (ev ({}, {}), step < 4 ? down : up);
        frame ("scrolled", step);
    }
    for (int step = 0; step < 10; ++step)
    {
        const int k = step < 5 ? step + 1 : 9 - step;
        roll.setSize (1000 - 37 * k, 300 - 11 * k);
        frame ("zoomed", step);
    }
    roll.setSize (1000, 300);
    frame ("zoomed back", 0);

    const auto from = at (4.0, 72) + juce::Point<float> (2.0f, 0.0f);
    press (from);
    ASSERT_EQ (roll.dragMode, 1);
    frame ("taken up", 0);
    for (int step = 1; step <= 6; ++step)
    {
        roll.mouseDrag (ev (from + juce::Point<float> (41.0f * step, roll.rowHeight() * (float) (step % 4) - 10.0f), from,
                            {}, 1, true));
        frame ("dragged", step);
    }
    roll.mouseUp (ev (from, from));

    for (int note = 0; note < 3; ++note)
    {
        const auto place = at (12.0 + note, 73 - 2 * note) + juce::Point<float> (2.0f, 0.0f);
        press (place);
        frame ("drawn", note);
        roll.mouseDrag (ev (place + juce::Point<float> (15.0f, 0.0f), place, {}, 1, true));
        roll.mouseUp (ev (place, place));
        frame ("drawn and stretched", note);
    }
    for (int step = 0; step < 5; ++step)
        frame ("playing", step);
    engine.playing = false;
    frame ("stopped", 0);
}

// What the kept picture shows is painted again when it changes: the grid, the view's pitches, the
// track's colour and name, the clip's place and length (its bar numbers), its notes changed
// elsewhere while playing, the theme and the size; afterwards the screen shows what a fresh
// roll shows.
TEST_F (PianoRollTest, TheKeptPictureIsPaintedAgainWhenWhatItShowsChanges)
{
    noteTrack (0, 4, denseNotes(), 2);
    roll.topPitch = 73;
    roll.setVisible (true);
    engine.playing = true;
    engine.position = 2 * 4.0 + 1.0;
    roll.timerCallback();
    ztest::RepaintScreen screen (roll);
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "grid 1/8", [&] { roll.setGrid (0.5); } },
        { "an octave up", [&] { roll.octaveUp(); } },
        { "a wheel step", [&] { roll.mouseWheelMove (ev ({}, {}), { 0.0f, -0.5f, false, false, false }); } },
        { "track colour", [&] { engine.tracks[0]->colour = 5; } },
        { "track name", [&] { engine.tracks[0]->name = "BASS"; } },
        { "clip moved", [&] { clip().start = 9; } },
        { "clip longer", [&] { clip().len = 6; } },
        { "a note moved elsewhere", [&] { clip().notes[20].start += 0.5; } },
        { "a note removed elsewhere", [&] { clip().notes.erase (clip().notes.begin() + 3); } },
        { "the notes thinned below the dense count", [&] { clip().notes.resize (30); } },
        { "theme", [&] { useTheme (3); roll.sendLookAndFeelChange(); } },
    };
    for (const auto& c : cases)
    {
        c.change();
        engine.position = engine.position.load() + 0.05;
        roll.timerCallback();
        screen.update (roll.getLocalBounds());
        EXPECT_EQ (screen.against (freshPaint(), roll.getLocalBounds()), "") << c.what;
    }
    engine.playing = false;
}

TEST_F (PianoRollTest, SnapshotOfAShapedClip)
{
    std::vector<Note> notes;
    const int line[] = { 57, 60, 64, 67, 64, 60, 62, 65, 69, 65, 62, 60, 59, 62, 67, 71 };
    for (int i = 0; i < 32; ++i)
        notes.push_back ({ i * 0.5, 0.4, line[i % 16] + (i >= 16 ? 12 : 0), 60 + (i * 37) % 67 });
    notes.push_back ({ 8.0, 4.0, 48, 110 });
    notes.push_back ({ 8.0, 4.0, 55, 100 });
    noteTrack (0, 4, notes, 2);
    roll.shapeBar.on[1] = true;
    roll.shapeBar.stars[1] = 4;
    roll.shapeBar.on[2] = true;
    roll.shapeBar.stars[2] = 2;
    roll.shapeBar.onChange();
    roll.selectedNote = 3;
    engine.playing = true;
    engine.position = 2 * 4.0 + 5.5;
    const auto image = ztest::saveSnapshot (roll, "PianoRollSnapshot", 1400, 420);
    engine.playing = false;
    EXPECT_EQ (image.getWidth(), 1400);
}
