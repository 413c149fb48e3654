/*
 * Checks the mixer view against a live engine: where the strips lie, which control a point hits,
 * how values are stored, what mouse and menus do, and which pixels are painted. Strips are
 * numbered with the tracks first, then FX A, FX B and the master, so with n tracks these three are
 * n, n + 1 and n + 2. Controls run from 0 to 7 in every strip, though their meaning depends on its
 * kind. Tests add tracks to the engine first and ask the view for positions afterwards, since the
 * layout depends on the track count. The painting tests compare the long-lived view with a newly
 * built one on the same engine.
 */
#include "app/ui/Draw.h"
#include "mixing/MixerView.h"
#include "tests/mixing/ui/MixingFixture.h"
#include "tests/support/Mouse.h"

#include <gmock/gmock.h>

namespace
{
    using zdaw::MixerView;
    namespace layout = zdaw::mixerlayout;

    // The view is a member built on the fixture's engine, so a track added in a test body shows up
    // in it without any further call. The size is fixed here because the pixel distances in the
    // drag and paint tests follow from it: with 16 px less than the fader area, a thumb travels
    // 200 px.
    class MixerViewTest : public ztest::MixingTest
    {
    protected:
        // A 398 px high view: the fader area is 216 px (travel 200).
        MixerViewTest() { view.setSize (1000, 398); }

        // Gives a point that belongs to the control, taken from the current layout. Call it again
        // after adding a track, as strips may move. An unknown control gives (0, 0), which lies
        // outside the strips.
        juce::Point<float> centreOf (int strip, int control)
        {
            const auto r = view.rectsOf (strip);
            switch (control)
            {
                case 0: return r.name.getCentre();
                case 1: return r.row1.getCentre();
                case 2: return r.fader.getCentre();
                // The two pads share one rectangle, split in the middle, and the middle itself
                // counts as the right pad. 10 px to either side is clearly inside one of them.
                case 3: return r.buttons.getCentre().translated (-10.0f, 0.0f);
                case 4: return r.buttons.getCentre().translated (10.0f, 0.0f);
                case 5: return r.row2Left().getCentre();
                case 6: return r.row2Right().getCentre();
                case 7: return r.row3.getCentre();
                default: return {};
            }
        }

        // Sends a press and a release at the same spot with the right button held, straight to the
        // view's handlers, so no real mouse or window is needed.
        void rightClick (juce::Point<float> p)
        {
            const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
            view.mouseDown (event (view, p, p, right));
            view.mouseUp (event (view, p, p, right));
        }

        // Every item of a menu, sub-menus walked in place.
        struct Item
        {
            int id;
            juce::String text;
            bool enabled, ticked;
        };
        // Flattens a menu into a list in display order. The iterator's second argument makes it
        // enter sub-menus, so a send level inside one appears beside the top-level items.
        static std::vector<Item> items (const juce::PopupMenu& menu)
        {
            std::vector<Item> out;
            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            {
                const auto& item = it.getItem();
                // Id 0 means "no item" in JUCE menus; separators, headers and the parents of
                // sub-menus carry it, so they are left out.
                if (item.itemID != 0)
                    out.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
            }
            return out;
        }
        // The pointer refers into the given list and is valid as long as that list lives and is
        // not changed. An id that is not there gives nullptr, which the tests use to prove an item
        // is absent.
        static const Item* find (const std::vector<Item>& list, int id)
        {
            for (const auto& i : list)
                if (i.id == id)
                    return &i;
            return nullptr;
        }

        MixerView view { engine };
    };

    TEST_F (MixerViewTest, StripWidthFollowsTheTrackCountAndNeverScrolls)
    {
        struct Case { float width; int tracks; bool wide; float expected; };
        // The expected width is (width - 16 - 5 * (tracks + 2)) / (tracks + 3): 8 px at each side,
        // 5 px between strips, and three strips besides the tracks. It is capped at 110 px when
        // wide and 86 px when compact. With 600 px and 3 tracks that is 559 / 6 = 93.2, below the
        // wide cap but above the compact one. With 100 px and 64 tracks the gaps alone take 330
        // px, so the width stops at 0 instead of going negative.
        const Case cases[] {
            { 1200.0f, 0, true, 110.0f },   { 1200.0f, 0, false, 86.0f },
            { 1200.0f, 3, true, 110.0f },   { 1200.0f, 3, false, 86.0f },
            { 600.0f, 3, true, (584.0f - 25.0f) / 6.0f }, { 600.0f, 3, false, 86.0f },
            { 1200.0f, 64, true, (1184.0f - 330.0f) / 67.0f },
            { 1200.0f, 64, false, (1184.0f - 330.0f) / 67.0f },
            { 100.0f, 64, true, 0.0f },
        };
        for (const auto& c : cases)
        {
            EXPECT_NEAR (layout::stripWidth (c.width, c.tracks, c.wide), c.expected, 0.001f)
                << c.width << " px, " << c.tracks << " tracks, wide " << c.wide;
            // The last strip (MASTER) ends inside the view: nothing lies beyond its width.
            const auto last = layout::strip (c.width, 400.0f, c.tracks, c.wide, c.tracks + 2);
            // At width 0 the gaps still add up to more than the view, so the right edge can be
            // checked only where strips have a width.
            if (c.expected > 0.0f)
            {
                EXPECT_LE (last.strip.getRight(), c.width - 8.0f + 0.01f);
            }
        }
    }

    TEST_F (MixerViewTest, NoTracksShowsTheTwoReturnsAndTheMaster)
    {
        EXPECT_EQ (view.numStrips(), 3);
        EXPECT_EQ (view.kindOf (0), MixerView::fxAStrip);
        EXPECT_EQ (view.kindOf (1), MixerView::fxBStrip);
        EXPECT_EQ (view.kindOf (2), MixerView::masterStrip);
    }

    TEST_F (MixerViewTest, StripPartsLieWhereTheLayoutPutsThem)
    {
        // Strip 1 starts at 8 + 110 + 5 = 123 px, and its parts sit 6 px further in, at 129,
        // leaving 98 px of the 110. All results are whole numbers, so exact float comparison
        // holds.
        const auto r = layout::strip (1000.0f, 398.0f, 3, true, 1);
        EXPECT_EQ (r.strip, juce::Rectangle<float> (8.0f + 115.0f, 6.0f, 110.0f, 386.0f));
        EXPECT_EQ (r.name, juce::Rectangle<float> (129.0f, 13.0f, 98.0f, 18.0f));
        EXPECT_EQ (r.row1.getY(), 36.0f);
        EXPECT_EQ (r.row2.getY(), 73.0f);
        EXPECT_EQ (r.row3, juce::Rectangle<float> (129.0f, 109.0f, 98.0f, 16.0f));
        EXPECT_EQ (r.buttons, juce::Rectangle<float> (129.0f, 361.0f, 98.0f, 24.0f));
        EXPECT_EQ (r.db, juce::Rectangle<float> (129.0f, 347.0f, 98.0f, 14.0f));
        // The fader takes what the fixed parts leave: from 131, which is 6 px below the third row,
        // down to the dB text at 347. The text, the buttons and a 7 px margin then fill the strip
        // to 392.
        EXPECT_EQ (r.fader, juce::Rectangle<float> (129.0f, 131.0f, 98.0f, 216.0f));

        // A view too low for every part: the parts clip to what is left, none has a negative size.
        const auto low = layout::strip (1000.0f, 60.0f, 3, true, 0);
        // 60 px leaves a strip of 48 px, less than the fixed parts need together. Later code may
        // subtract from these heights, so they must stop at 0.
        for (const auto& part : { low.name, low.row1, low.row2, low.row3, low.fader, low.db, low.buttons })
            EXPECT_GE (part.getHeight(), 0.0f);
        EXPECT_TRUE (low.fader.isEmpty());
    }

    TEST_F (MixerViewTest, HitTestFindsEveryControlOfEveryStripKind)
    {
        add (1, "DRUMS");
        add (2, "ZANG");
        add (3, "KICK");
        // Three tracks give six strips, covering kinds 1, 2 and 3, both returns and the master.
        // The same eight places must answer in each, even where a strip has no use for one.
        for (int strip = 0; strip < view.numStrips(); ++strip)
            for (int control = 0; control < 8; ++control)
            {
                // Starts at a value no control has, so a hit that leaves the output untouched
                // fails the check below.
                int found = -1;
                EXPECT_EQ (view.stripAt (centreOf (strip, control), found), strip) << strip << "/" << control;
                EXPECT_EQ (found, control) << "strip " << strip;
            }

        const auto r = view.rectsOf (0);
        struct Case { const char* name; juce::Point<float> at; int strip; int control; };
        // Points outside the control rectangles. Beside the fader and on the dB text the answer is
        // the fader (2), while beside a knob row or in a gap it is the name (0): such a click
        // selects the track without moving a knob. Strip 0 covers x from 8, so x = 4 misses it,
        // and the gap to the next strip belongs to neither.
        const Case cases[] {
            { "left of the first strip", { 4.0f, 200.0f }, -1, 0 },
            { "above the strips", { r.strip.getCentreX(), 5.0f }, -1, 0 },
            { "below the strips", { r.strip.getCentreX(), 393.0f }, -1, 0 },
            { "gap between strips", { r.strip.getRight() + 2.0f, 200.0f }, -1, 0 },
            { "right of MASTER", { 990.0f, 200.0f }, -1, 0 },
            { "side margin beside the fader", { r.strip.getX() + 2.0f, 200.0f }, 0, 2 },
            { "dB read-out", r.db.getCentre(), 0, 2 },
            { "side margin beside the first row", { r.strip.getX() + 2.0f, r.row1.getCentreY() }, 0, 0 },
            { "gap below the name", { r.strip.getCentreX(), 33.0f }, 0, 0 },
            { "strip top edge", { r.strip.getCentreX(), 6.0f }, 0, 0 },
            { "middle of the button row", { r.buttons.getCentreX(), r.buttons.getCentreY() }, 0, 4 },
        };
        for (const auto& c : cases)
        {
            // On a miss the control has no meaning, so it is compared only when a strip is
            // expected.
            int control = -1;
            EXPECT_EQ (view.stripAt (c.at, control), c.strip) << c.name;
            if (c.strip >= 0)
            {
                EXPECT_EQ (control, c.control) << c.name;
            }
        }
    }

    TEST_F (MixerViewTest, ValuesConvertToAndFromTheEngineAndClamp)
    {
        auto& t = add (0, "LEAD");
        const int fxA = 1, fxB = 2, master = 3;
        // Two numbers are expected after each set: stored_ is what the engine holds, in its own
        // unit, and shown is what the view reads back for the control. The function reads the
        // engine when called, so it sees the value after setValue and not the one at the time the
        // table was built.
        struct Case { const char* name; int strip, control; float set; std::function<float()> stored; float stored_, shown; };
        // Most rows store the clamped value as it is. Two are scaled: feedback is multiplied by
        // 0.95, so 0.5 is stored as 0.475 and shown as 0.5 again, and release maps 0 .. 1 to 30 ..
        // 600. A release of -2 is clamped to 0 first and so ends at 30. Rows share one engine and
        // run in order.
        const Case cases[] {
            { "pan", 0, 1, -0.5f, [&] { return t.pan.load(); }, -0.5f, -0.5f },
            { "pan clamps", 0, 1, -3.0f, [&] { return t.pan.load(); }, -1.0f, -1.0f },
            { "volume up to 1.2", 0, 2, 5.0f, [&] { return t.vol.load(); }, 1.2f, 1.2f },
            { "volume not below 0", 0, 2, -1.0f, [&] { return t.vol.load(); }, 0.0f, 0.0f },
            { "send A", 0, 5, 0.3f, [&] { return t.sendA.load(); }, 0.3f, 0.3f },
            { "send B clamps", 0, 6, 2.0f, [&] { return t.sendB.load(); }, 1.0f, 1.0f },
            { "mute pad", 0, 3, 1.0f, [&] { return t.mute.load() ? 1.0f : 0.0f; }, 1.0f, 1.0f },
            { "sidechain pad", 0, 7, 1.0f, [&] { return t.duck.load() ? 1.0f : 0.0f; }, 1.0f, 1.0f },
            { "reverb size", fxA, 1, 0.25f, [&] { return engine.revSize.load(); }, 0.25f, 0.25f },
            { "reverb return", fxA, 2, 1.1f, [&] { return engine.revReturn.load(); }, 1.1f, 1.1f },
            { "reverb damp", fxA, 5, 0.6f, [&] { return engine.revDamp.load(); }, 0.6f, 0.6f },
            { "reverb width", fxA, 6, 0.2f, [&] { return engine.revWidth.load(); }, 0.2f, 0.2f },
            { "feedback x 0.95", fxB, 5, 1.0f, [&] { return engine.dlyFb.load(); }, 0.95f, 1.0f },
            { "feedback half", fxB, 5, 0.5f, [&] { return engine.dlyFb.load(); }, 0.475f, 0.5f },
            { "delay tone", fxB, 6, 0.1f, [&] { return engine.dlyTone.load(); }, 0.1f, 0.1f },
            { "delay return", fxB, 2, 0.5f, [&] { return engine.dlyReturn.load(); }, 0.5f, 0.5f },
            { "master gain", master, 2, 1.2f, [&] { return engine.masterGain.load(); }, 1.2f, 1.2f },
            { "sidechain depth", master, 5, 0.4f, [&] { return engine.scAmount.load(); }, 0.4f, 0.4f },
            { "release x 570 + 30", master, 6, 1.0f, [&] { return engine.scRelease.load(); }, 600.0f, 1.0f },
            { "release at 0", master, 6, 0.0f, [&] { return engine.scRelease.load(); }, 30.0f, 0.0f },
            { "release clamps", master, 6, -2.0f, [&] { return engine.scRelease.load(); }, 30.0f, 0.0f },
        };
        for (const auto& c : cases)
        {
            view.setValue (c.strip, c.control, c.set);
            EXPECT_NEAR (c.stored(), c.stored_, 1.0e-5f) << c.name;
            EXPECT_NEAR (view.valueOf (c.strip, c.control), c.shown, 1.0e-5f) << c.name;
        }
        // Controls without a value read 0 and take nothing.
        const int note = engine.dlyNote.load();
        // The delay note is stepped by clicks, so setting a value on its control must leave it
        // alone.
        view.setValue (fxB, 1, 1.0f);
        EXPECT_EQ (engine.dlyNote.load(), note);
        EXPECT_EQ (view.valueOf (master, 1), 0.0f);
        EXPECT_EQ (view.valueOf (0, 0), 0.0f);
        // The volume is still 0 from the clamped -1 above. A NaN that got through would fail the
        // next line, because no comparison with NaN holds.
        view.setValue (0, 2, std::numeric_limits<float>::quiet_NaN());
        EXPECT_NEAR (t.vol.load(), 0.0f, 1.0e-6f);
    }

    TEST_F (MixerViewTest, DragsMoveFadersAndKnobsByTheirDistances)
    {
        auto& t = add (0, "LEAD");
        const int master = 3;
        t.vol = 0.8f;
        const auto fader = centreOf (0, 2);
        // The fader's range of 1.2 is spread over 200 px of travel, so 100 px down takes off 0.6.
        ztest::drag (view, fader, fader.translated (0.0f, 100.0f));
        EXPECT_NEAR (t.vol.load(), 0.8f - 0.6f, 1.0e-5f);

        // 400 px up would add 2.4 to the 0.2 left by the drag before; the value stops at the top
        // of the range.
        ztest::drag (view, fader, fader.translated (0.0f, -400.0f));
        EXPECT_FLOAT_EQ (t.vol.load(), 1.2f);

        const auto rev = centreOf (0, 5);
        // Knobs turn on vertical movement, up being more: 70 of 140 px is half the range.
        ztest::drag (view, rev, rev.translated (0.0f, -70.0f));
        EXPECT_NEAR (t.sendA.load(), 0.5f, 1.0e-5f);

        const auto pan = centreOf (0, 1);
        // Pan runs from -1 to 1 and moves 1/80 per pixel, so 40 px down is -0.5. The next drag
        // goes on from there and stops at -1.
        ztest::drag (view, pan, pan.translated (0.0f, 40.0f));
        EXPECT_NEAR (t.pan.load(), -0.5f, 1.0e-5f);
        ztest::drag (view, pan, pan.translated (0.0f, 400.0f));
        EXPECT_FLOAT_EQ (t.pan.load(), -1.0f);

        // Knobs of the other strips: 140 px for the whole range, also on the first row.
        engine.revSize = 0.7f;
        const auto size = centreOf (1, 1);
        // With one track strip 1 is FX A, whose first row is the reverb size: 0.7 - 70 / 140 =
        // 0.2. It must not use the pan distance, although it sits in the pan's place.
        ztest::drag (view, size, size.translated (0.0f, 70.0f));
        EXPECT_NEAR (engine.revSize.load(), 0.2f, 1.0e-5f);

        const auto release = centreOf (master, 6);
        // The control stops at 1, which the engine holds as 1 * 570 + 30 = 600.
        ztest::drag (view, release, release.translated (0.0f, -400.0f));
        EXPECT_FLOAT_EQ (engine.scRelease.load(), 600.0f);

        // A drag that began on no control, or on a pad, changes nothing more.
        const auto before = t.vol.load();
        // x = 2 lies left of the first strip. Both drags are long enough to change the volume by
        // 0.6 if they were taken for a fader.
        ztest::drag (view, { 2.0f, 200.0f }, { 2.0f, 300.0f });
        const auto name = centreOf (0, 0);
        ztest::drag (view, name, name.translated (0.0f, 100.0f));
        EXPECT_EQ (t.vol.load(), before);
    }

    TEST_F (MixerViewTest, DoubleClicksResetFadersAndTrackKnobs)
    {
        auto& t = add (0, "LEAD");
        // Every value starts away from its reset value, so a double click that did nothing cannot
        // pass.
        t.vol = 0.1f;
        t.pan = 0.7f;
        t.sendA = 0.9f;
        t.sendB = 0.9f;
        engine.revReturn = 0.1f;
        engine.dlyReturn = 0.1f;
        engine.masterGain = 0.1f;
        engine.revSize = 0.1f;
        // With one track, strips 1, 2 and 3 are FX A, FX B and the master. The last pair is the
        // reverb size, the knob that must keep its value.
        for (const auto& [strip, control] : std::vector<std::pair<int, int>> { { 0, 2 }, { 0, 1 }, { 0, 5 }, { 0, 6 },
                                                                                 { 1, 2 }, { 2, 2 }, { 3, 2 }, { 1, 1 } })
        {
            const auto at = centreOf (strip, control);
            // The last argument is the click count. The handler is called directly, without the
            // presses and releases that come before it in real use, so single-click effects play
            // no part.
            view.mouseDoubleClick (ztest::mouseEvent (view, at, at, 2));
        }
        EXPECT_FLOAT_EQ (t.vol.load(), 0.8f);
        EXPECT_FLOAT_EQ (t.pan.load(), 0.0f);
        EXPECT_FLOAT_EQ (t.sendA.load(), 0.0f);
        EXPECT_FLOAT_EQ (t.sendB.load(), 0.0f);
        EXPECT_FLOAT_EQ (engine.revReturn.load(), 0.8f);
        EXPECT_FLOAT_EQ (engine.dlyReturn.load(), 0.8f);
        EXPECT_FLOAT_EQ (engine.masterGain.load(), 1.0f);
        EXPECT_FLOAT_EQ (engine.revSize.load(), 0.1f); // not a reset control
    }

    TEST_F (MixerViewTest, ClicksTogglePadsSelectTheTrackAndCycleTheDelayNote)
    {
        add (0, "LEAD");
        auto& bass = add (0, "BAS");
        std::vector<int> selected;
        // Records every call, so the order and the number of selections are checked and not just
        // the last one.
        view.onSelect = [&] (int i) { selected.push_back (i); };

        ztest::click (view, centreOf (1, 3));
        EXPECT_TRUE (bass.mute.load());
        ztest::click (view, centreOf (1, 4));
        EXPECT_TRUE (bass.solo.load());
        ztest::click (view, centreOf (1, 7));
        EXPECT_TRUE (bass.duck.load());
        ztest::click (view, centreOf (1, 3));
        EXPECT_FALSE (bass.mute.load());
        ztest::click (view, centreOf (0, 0));
        // Four pad clicks on strip 1 and one on the name of strip 0: a pad selects its track as
        // well as toggling, also when it switches something off.
        EXPECT_EQ (selected, (std::vector<int> { 1, 1, 1, 1, 0 }));

        // Clicks on the returns and the master select nothing.
        const int fxB = 3;
        const int start = engine.dlyNote.load();
        std::vector<juce::String> names;
        // There are five notes, so five clicks come back to the start. The names are taken after
        // each click, which is why the list begins with the second note reached and ends with the
        // one it started from.
        for (int i = 0; i < 5; ++i)
        {
            ztest::click (view, centreOf (fxB, 1));
            names.push_back (MixerView::delayNoteName (engine.dlyNote.load()));
        }
        EXPECT_EQ (engine.dlyNote.load(), start);
        EXPECT_EQ (names, (std::vector<juce::String> { "1/4", "1/8T", "1/16", "1/8", "3/16" }));
        EXPECT_EQ (selected.size(), 5u);
        // Numbers outside the list are clamped to its ends, not wrapped: -3 gives the first name
        // and 99 the last.
        EXPECT_EQ (MixerView::delayNoteName (-3), "1/8");
        EXPECT_EQ (MixerView::delayNoteName (99), "1/16");
    }

    TEST_F (MixerViewTest, KeyPadCyclesThroughTracksThatAreNotAudio)
    {
        add (1, "DRUMS");
        add (2, "ZANG");
        add (3, "KICK");
        // Three tracks put FX A at 3, FX B at 4 and the master at 5.
        const int master = 5;
        EXPECT_EQ (view.keyPadText(), "KEY: KICK"); // automatic: the kick
        // The key goes from -1 (automatic) to 0, skips the audio track at 1, goes to 2 and then
        // back to -1. With 2 the pad reads the same as in automatic, so the stored number has to
        // be checked too.
        ztest::click (view, centreOf (master, 7));
        EXPECT_EQ (engine.scKey.load(), 0);
        EXPECT_EQ (view.keyPadText(), "KEY: DRUMS");
        ztest::click (view, centreOf (master, 7));
        EXPECT_EQ (engine.scKey.load(), 2);
        EXPECT_EQ (view.keyPadText(), "KEY: KICK");
        ztest::click (view, centreOf (master, 7));
        EXPECT_EQ (engine.scKey.load(), -1);

        // A key that is no longer in the list (an audio track, or past the end) starts over.
        engine.scKey = 1;
        EXPECT_EQ (view.nextKey(), -1);
        engine.scKey = 17;
        // Track 1 is audio and 17 lies past the three tracks. Neither is in the cycle, so the next
        // click must lead to automatic and not to some neighbour.
        EXPECT_EQ (view.nextKey(), -1);

        // The key is still 17 here: the pad text must cope with an index that has no track behind
        // it.
        engine.tracks.clear();
        EXPECT_EQ (view.keyPadText(), "KEY: -");
    }

    TEST_F (MixerViewTest, RightClickSelectsAndOpensTheMenuWithoutADrag)
    {
        add (0, "LEAD");
        auto& bass = add (0, "BAS");
        bass.vol = 0.5f;
        int selected = -1;
        view.onSelect = [&] (int i) { selected = i; };
        // The point is on the fader, where a left press would start a drag.
        const auto at = centreOf (1, 2);
        rightClick (at);
        EXPECT_EQ (selected, 1);
        EXPECT_EQ (view.dragStrip, -1);
        // 100 px would move the fader by 0.6. The volume must stay at 0.5 because the right press
        // left no drag strip behind.
        view.mouseDrag (ztest::mouseEvent (view, at.translated (0.0f, 100.0f), at, 1, true));
        EXPECT_FLOAT_EQ (bass.vol.load(), 0.5f);
        // Closes the menu the click opened, so that it does not stay up after this test's view is
        // gone.
        juce::PopupMenu::dismissAllActiveMenus();
    }

    TEST_F (MixerViewTest, TrackMenuShowsTheStateAndOnlyWhatTheTrackHas)
    {
        add (0, "LEAD");
        auto& audio = add (2, "ZANG");
        add (5, "CLIP");
        audio.mute = true;
        audio.duck = true;
        // Makes the lead the key, which ticks its item 6 and leaves the master's automatic item
        // without a tick.
        engine.scKey = 0;

        const auto lead = items (view.buildStripMenu (view.menuTarget (0)));
        std::vector<int> ids;
        for (const auto& i : lead)
            ids.push_back (i.id);
        // The ids stand in display order, not by number: the channel items 23 and 24 come before
        // 20 to 22. The handlers go by these ids, so moving an item must keep its id.
        EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 23, 24, 20, 21, 22 }));
        EXPECT_EQ (find (lead, 1)->text, "Volume terug naar 0 dB");
        EXPECT_EQ (find (lead, 16)->text, "Alle andere sporen solo uit / mute uit");
        EXPECT_EQ (find (lead, 23)->text, "Kanaal: EQ, compressor en effecten...");
        EXPECT_TRUE (find (lead, 6)->ticked);
        EXPECT_TRUE (find (lead, 6)->enabled);
        EXPECT_FALSE (find (lead, 3)->ticked);

        const auto zang = items (view.buildStripMenu (view.menuTarget (1)));
        EXPECT_TRUE (find (zang, 3)->ticked);
        EXPECT_TRUE (find (zang, 5)->ticked);
        // An audio track cannot be the key. The item stays in its menu but is disabled, whereas
        // the instrument item is left out altogether.
        EXPECT_FALSE (find (zang, 6)->enabled);
        EXPECT_FALSE (find (zang, 6)->ticked);
        EXPECT_EQ (find (zang, 20), nullptr); // no instrument on an audio track
        EXPECT_NE (find (zang, 23), nullptr);

        const auto clip = items (view.buildStripMenu (view.menuTarget (2)));
        // A track of kind 5 has neither the channel item nor the one that adds an effect, but can
        // still be removed.
        EXPECT_EQ (find (clip, 23), nullptr);
        EXPECT_EQ (find (clip, 24), nullptr);
        EXPECT_NE (find (clip, 22), nullptr);

        const auto fx = items (view.buildStripMenu (view.menuTarget (3)));
        // ASSERT stops the test here, since the next line would read past the end of an empty
        // list. The same goes for the master below.
        ASSERT_EQ (fx.size(), 1u);
        EXPECT_EQ (fx[0].id, 40);
        const auto master = items (view.buildStripMenu (view.menuTarget (5)));
        ASSERT_EQ (master.size(), 2u);
        EXPECT_EQ (master[0].text, "ZAVO MASTER openen");
        EXPECT_FALSE (master[1].ticked); // scKey 0
    }

    TEST_F (MixerViewTest, MenuHandlersActOnTheTrackAndTheEngine)
    {
        auto& lead = add (0, "LEAD");
        auto& bass = add (0, "BAS");
        auto& audio = add (2, "ZANG");
        // One target serves many results, as nothing in this test removes or moves a track.
        const auto target = view.menuTarget (1);
        struct Case { int id; std::function<bool()> holds; };
        // The rows run in order on one track. Each send is set to two levels before its 0, so the
        // 0 is a real change, and the toggles 3, 4 and 5 go from off to on once. Levels are
        // compared exactly because the same constants are expected to be stored unchanged.
        const Case cases[] {
            { 11, [&] { return bass.sendA.load() == 0.25f; } },
            { 12, [&] { return bass.sendA.load() == 0.5f; } },
            { 10, [&] { return bass.sendA.load() == 0.0f; } },
            { 14, [&] { return bass.sendB.load() == 0.2f; } },
            { 15, [&] { return bass.sendB.load() == 0.4f; } },
            { 13, [&] { return bass.sendB.load() == 0.0f; } },
            { 3, [&] { return bass.mute.load(); } },
            { 4, [&] { return bass.solo.load(); } },
            { 5, [&] { return bass.duck.load(); } },
            { 6, [&] { return engine.scKey.load() == 1; } },
            { 2, [&] { return bass.pan.load() == 0.0f; } },
            { 1, [&] { return bass.vol.load() == 0.8f; } },
        };
        // Moved off their reset values before the loop, so that items 2 and 1 have something to
        // undo.
        bass.pan = 0.4f;
        bass.vol = 0.2f;
        for (const auto& c : cases)
        {
            view.stripMenuResult (target, c.id);
            EXPECT_TRUE (c.holds()) << "item " << c.id;
        }
        // The item is disabled in this track's menu, but the handler must refuse it as well: the
        // key stays at the bass, 1.
        view.stripMenuResult (view.menuTarget (2), 6); // an audio track never keys the ducking
        EXPECT_EQ (engine.scKey.load(), 1);

        lead.solo = true;
        audio.mute = true;
        // Bass is muted and soloed from the loop above, so each track has something set. The item
        // clears solo and mute everywhere, also the solo of the lead it was chosen on.
        view.stripMenuResult (view.menuTarget (0), 16);
        for (auto& t : engine.tracks)
            EXPECT_FALSE (t->solo.load() || t->mute.load()) << t->name;

        lead.sendA = 0.5f;
        bass.sendB = 0.5f;
        // Item 40 sets one send to 0 on the tracks, and the strip decides which: FX A clears send
        // A and leaves the bass's send B at 0.5 until FX B is used.
        view.stripMenuResult (view.menuTarget (3), 40); // FX A
        EXPECT_EQ (lead.sendA.load(), 0.0f);
        EXPECT_EQ (bass.sendB.load(), 0.5f);
        view.stripMenuResult (view.menuTarget (4), 40); // FX B
        EXPECT_EQ (bass.sendB.load(), 0.0f);

        int opened = 0;
        view.onOpenMaster = [&] { ++opened; };
        view.stripMenuResult (view.menuTarget (5), 30);
        // Item 31 puts the key back to automatic, from the 1 chosen earlier, and must not open the
        // master a second time.
        view.stripMenuResult (view.menuTarget (5), 31);
        EXPECT_EQ (opened, 1);
        EXPECT_EQ (engine.scKey.load(), -1);

        std::vector<std::pair<char, int>> calls;
        view.onOpenInstrument = [&] (int i) { calls.push_back ({ 'i', i }); };
        view.onRename = [&] (int i) { calls.push_back ({ 'n', i }); };
        view.onRemove = [&] (int i) { calls.push_back ({ 'r', i }); };
        view.onOpenStrip = [&] (int i) { calls.push_back ({ 's', i }); };
        view.onAddEffect = [&] (int i) { calls.push_back ({ 'e', i }); };
        // Each id reports through its own callback with the track's index. Id 0 is what a menu
        // returns when it is closed without a choice, and it adds no sixth call.
        for (int id : { 20, 21, 22, 23, 24, 0 })
            view.stripMenuResult (target, id);
        EXPECT_EQ (calls, (std::vector<std::pair<char, int>> { { 'i', 1 }, { 'n', 1 }, { 'r', 1 }, { 's', 1 }, { 'e', 1 } }));
    }

    TEST_F (MixerViewTest, MenuOfATrackThatMovedOrWentActsOnItsCurrentIndexOrNothing)
    {
        add (0, "LEAD");
        auto& bass = add (0, "BAS");
        add (3, "KICK");
        std::vector<int> renamed, removed;
        view.onRename = [&] (int i) { renamed.push_back (i); };
        view.onRemove = [&] (int i) { removed.push_back (i); };

        // Targets are taken while the tracks are still in their first places, as when a menu
        // opens. They must stand for the track itself, since its index may change before the
        // answer comes.
        const auto bassMenu = view.menuTarget (1);
        const auto leadMenu = view.menuTarget (0);
        engine.removeTrack (0); // a finished job removed the first track while the menu was open
        // Bass has moved from 1 to 0, so the callback must get 0. An index kept from the opening
        // would have renamed the kick.
        view.stripMenuResult (bassMenu, 21);
        view.stripMenuResult (bassMenu, 3);
        EXPECT_EQ (renamed, std::vector<int> { 0 });
        EXPECT_TRUE (bass.mute.load());

        // The lead is gone and its old index 0 now belongs to the bass. Acting by index would
        // remove the wrong track.
        view.stripMenuResult (leadMenu, 22);
        view.stripMenuResult (leadMenu, 3);
        EXPECT_TRUE (removed.empty());
        EXPECT_FALSE (engine.tracks[1]->mute.load());
        // A menu built for a track that is gone has no items.
        EXPECT_EQ (items (view.buildStripMenu (leadMenu)).size(), 0u);
    }

    TEST_F (MixerViewTest, DecibelText)
    {
        struct Case { float value; const char* text; };
        // The text is 20 * log10 of the value, with one decimal: 0.8 gives -1.94, shown as -1.9.
        // Between 0.0012 (-58.4 dB) and 0.0013 (-57.7 dB) lies the point below which it reads
        // -inf, and values below 0 read the same.
        const Case cases[] { { 0.0f, "-inf" }, { 0.0012f, "-inf" }, { 0.0013f, "-57.7" }, { 0.8f, "-1.9" },
                             { 1.0f, "0.0" }, { 1.2f, "1.6" }, { -0.5f, "-inf" } };
        for (const auto& c : cases)
            EXPECT_EQ (MixerView::dbText (c.value), c.text) << c.value;
        EXPECT_EQ (MixerView::dbText (std::numeric_limits<float>::quiet_NaN()), "-inf");
    }

    TEST_F (MixerViewTest, MetersAndTheSelectedOutlineArePaintedWhereTheyBelong)
    {
        add (0, "LEAD", 0);
        add (1, "DRUMS", -6); // a negative index from a project file: its low three bits (2) count
        engine.tracks[1]->meterL = 0.5f;   // segments 0 .. 8 of 18 lit
        engine.tracks[1]->meterR = 2.0f;   // clipped to 1: all lit
        engine.liveTrack = 1;
        const auto image = ztest::paintPage (view, 1000, 398);
        // Taken while the theme is the one the image was painted in; a colour from another theme
        // would not match.
        const auto lime = zdaw::look().pal.lime;

        const auto r = view.rectsOf (1);
        const float mid = r.strip.getCentreX();
        // The 216 px of the fader area hold 18 segments with 17 gaps of 2 px, so each segment is
        // (216 - 34) / 18 = 10.1 px high.
        const float along = (r.fader.getHeight() - 34.0f) / 18.0f;
        // Reads a pixel in the middle of segment i, counted from the bottom, 3 px inside the
        // meter's left edge. Away from the edges the colour is not blended with the gap or the
        // panel, which allows exact comparison.
        const auto segment = [&] (float x, int i) {
            return image.getPixelAt ((int) x + 3, (int) (r.fader.getBottom() - (float) i * (along + 2.0f) - along / 2.0f));
        };
        EXPECT_EQ (segment (mid - 22.0f, 0), lime);
        EXPECT_EQ (segment (mid - 22.0f, 8), lime);
        // 0.5 * 18 = 9 segments are lit, 0 to 8, so 9 is the first dark one. It is compared with
        // the colour it would have when lit.
        EXPECT_NE (segment (mid - 22.0f, 9), zdaw::segmentColour (9, 18));
        EXPECT_NE (segment (mid - 22.0f, 12), zdaw::segmentColour (12, 18));
        // The top segment is red, and only a full right meter reaches it. The two meters start 22
        // and 11 px left of the centre.
        EXPECT_EQ (segment (mid - 11.0f, 17), zdaw::look().pal.red);
        // The first track's meters are dark.
        const auto r0 = view.rectsOf (0);
        EXPECT_NE (image.getPixelAt ((int) r0.strip.getCentreX() - 19, (int) r0.fader.getBottom() - 3), lime);

        // The selected strip's outline is in its accent colour, the other's is not.
        const auto accent = zdaw::trackColour (2);
        const auto outline = [&] (const zdaw::MixerStripRects& s) {
            return image.getPixelAt ((int) s.strip.getCentreX(), (int) s.strip.getY());
        };
        const auto selected = outline (r);
        // The outline is blended with what lies under it, so each channel may be 40 off. The other
        // strip must differ by more than 60 over the three channels together.
        EXPECT_NEAR (selected.getRed(), accent.getRed(), 40);
        EXPECT_NEAR (selected.getGreen(), accent.getGreen(), 40);
        EXPECT_NEAR (selected.getBlue(), accent.getBlue(), 40);
        const auto other = outline (r0);
        EXPECT_GT (std::abs (other.getRed() - accent.getRed()) + std::abs (other.getGreen() - accent.getGreen())
                       + std::abs (other.getBlue() - accent.getBlue()), 60);
    }

    TEST_F (MixerViewTest, RepaintsShowEveryChangeOfTheEngineAndTheLook)
    {
        auto& t = add (0, "LEAD");
        const auto r = view.rectsOf (0);
        // A pixel in the lowest segment of the left meter, the first to light up: 3 px inside the
        // meter and 3 px above its bottom.
        const auto meterPixel = [&] (const juce::Image& image) {
            return image.getPixelAt ((int) std::round (r.strip.getCentreX()) - 19, (int) r.fader.getBottom() - 3);
        };
        // Looks at every second pixel of every second row, a quarter of the image, and stops at
        // the first difference. Both images must have the same size.
        const auto differ = [] (const juce::Image& a, const juce::Image& b) {
            for (int y = 0; y < a.getHeight(); y += 2)
                for (int x = 0; x < a.getWidth(); x += 2)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        return true;
            return false;
        };
        t.meterL = 0.9f;
        const auto lit = ztest::paintPage (view, 1000, 398);
        EXPECT_EQ (meterPixel (lit), zdaw::look().pal.lime);
        t.meterL = 0.0f;
        // The same view is painted again with just the level changed. If it reused its earlier
        // picture without comparing the values, the segment would stay lit.
        const auto dark = ztest::paintPage (view, 1000, 398);
        EXPECT_NE (meterPixel (dark), zdaw::look().pal.lime);

        // The changes add up, and each is compared with the picture just before it, so each has to
        // show by itself. A value the view paints but does not watch would leave two equal
        // pictures here.
        const std::function<void()> changes[] {
            [&] { t.name = "ANDERS"; },           [&] { t.colour = 5; },       [&] { t.pan = 0.5f; },
            [&] { t.sendB = 0.5f; },              [&] { t.duck = true; },      [&] { t.mute = true; },
            [&] { engine.dlyNote = 4; },          [&] { engine.scKey = 0; },   [&] { engine.revSize = 0.1f; },
            [&] { engine.masterGain = 0.3f; },    [&] { engine.liveTrack = -1; },
            [&] { engine.cpuLoad = 0.5f; },       [&] { useTheme (1); },
        };
        auto before = dark;
        int i = 0;
        for (const auto& change : changes)
        {
            change();
            const auto after = ztest::paintPage (view, 1000, 398);
            EXPECT_TRUE (differ (before, after)) << "change " << i;
            before = after;
            ++i;
        }
    }

    // The kept picture paints again only the strips whose values changed (and what their panels
    // touch): after every change it is the picture of a view that has kept nothing, pixel for
    // pixel, also where a change shows in another strip (the key track's name on the master).
    TEST_F (MixerViewTest, KeptStripsMatchAFreshPaintAfterEveryChange)
    {
        for (int i = 0; i < 8; ++i)
            add (i % 3, "SPOOR " + juce::String (i), i);
        engine.scKey = 2;
        view.wide = true;
        // Paints the long-lived view, then a new one on the same engine and with the same width
        // setting, and compares every pixel. Each call also brings the view's kept picture up to
        // date, so the next change starts from there.
        const auto same = [&] {
            const auto kept = ztest::paintPage (view, 1000, 398);
            MixerView fresh (engine);
            fresh.wide = view.wide;
            const auto image = ztest::paintPage (fresh, 1000, 398);
            for (int y = 0; y < kept.getHeight(); ++y)
                for (int x = 0; x < kept.getWidth(); ++x)
                    if (kept.getPixelAt (x, y) != image.getPixelAt (x, y))
                        return false;
            return true;
        };
        // The first paint fills the kept picture; without a match here the later checks would say
        // nothing about single changes.
        ASSERT_TRUE (same());

        auto& t = *engine.tracks[3];
        // The order matters, as each change meets what the earlier ones left. Neighbouring faders
        // test strips that touch, and the name of the key track must reach the master as well.
        // keyTrack() is used as an index, so it must name a track here. Adding a track moves
        // everything: 11 strips of 84.9 px become 12 of 77.4 px, so no kept strip fits its place
        // any more.
        const std::pair<const char*, std::function<void()>> changes[] {
            { "a fader", [&] { t.vol = 0.2f; } },
            { "the same fader again", [&] { t.vol = 0.9f; } },
            { "two faders side by side", [&] { engine.tracks[4]->vol = 0.1f; engine.tracks[5]->vol = 1.1f; } },
            { "a knob", [&] { t.pan = -0.7f; } },
            { "a pad", [&] { t.mute = true; } },
            { "the key track's name", [&] { engine.tracks[(size_t) engine.keyTrack()]->name = "SLEUTEL"; } },
            { "the selected track", [&] { engine.liveTrack = 3; } },
            { "a return", [&] { engine.revSize = 0.1f; } },
            { "the master", [&] { engine.masterGain = 0.3f; } },
            { "a track more", [&] { add (0, "NIEUW", 1); } },
            { "the theme", [&] { useTheme (2); } },
        };
        for (const auto& [what, change] : changes)
        {
            change();
            EXPECT_TRUE (same()) << what;
        }
    }

    // The interface timer repaints only what changed: a strip whose values changed, the rows of
    // a meter between its old and new lit segments, the load read-out, everything when the look
    // or the strips change. A frame painted only there over the last one is, pixel for pixel,
    // the picture of a view that has kept nothing.
    TEST_F (MixerViewTest, RefreshPaintsOnlyWhatChangedAndKeepsTheFrameWhole)
    {
        for (int i = 0; i < 8; ++i)
            add (i % 3, "SPOOR " + juce::String (i), i);
        view.wide = true;
        // A parent for the view, as it has in use. The holder is local while the view belongs to
        // the fixture, hence the removal at the end.
        juce::Component holder;
        holder.setSize (1000, 398);
        holder.addAndMakeVisible (view);
        for (auto& t : engine.tracks)
            t->meterL = t->meterR = 0.5f;

        // One image is kept through the whole test, as a window keeps its last frame. It begins
        // empty, so the first areas have to cover all that is visible.
        juce::Image frame (juce::Image::ARGB, 1000, 398, true);
        // Paints the way a window does after partial repaints: clip to the areas, put the
        // background there, then draw the view. Whatever changed outside the areas stays old in
        // the frame and is found by the comparison.
        const auto paintOver = [&] (const juce::RectangleList<int>& areas) {
            juce::Graphics g (frame);
            g.reduceClipRegion (areas);
            g.fillAll (zdaw::look().pal.bg);
            view.paintEntireComponent (g, true);
        };
        // Asking for the areas also marks the changes as handled, so a second call straight after
        // gives none. Each step must therefore ask once and paint what it got.
        paintOver (view.changedAreas());
        EXPECT_TRUE (view.changedAreas().isEmpty()) << "nothing changed";

        // A strip's panel reaches up to 2 px beyond its rectangle, so its repaint area does too,
        // rounded outwards to whole pixels.
        const auto stripArea = [&] (int strip) {
            return view.rectsOf (strip).strip.expanded (2.0f).getSmallestIntegerContainer();
        };
        // The 25 px left of the strip's centre, where both meters stand, with 3 px to spare above
        // and below the fader area.
        const auto meterColumn = [&] (int strip) {
            const auto r = view.rectsOf (strip);
            const float x = std::round (r.strip.getCentreX());
            return juce::Rectangle<float> (x - 25.0f, r.fader.getY() - 3.0f, 25.0f, r.fader.getHeight() + 6.0f)
                .getSmallestIntegerContainer();
        };
        // Worked out for eight tracks, so the steps that use it must come before the one that adds
        // a track.
        const int master = view.numStrips() - 1;
        auto& t = *engine.tracks[3];
        // From least to most: no area, the rows of one segment, somewhere inside the strip, the
        // strip exactly, the full view.
        enum Expect { nothing, segmentRows, meter, strip, wholeView };
        struct Step
        {
            const char* what;
            std::function<void()> change;
            Expect expect;
            int strip;
        };
        // Meters are compared by lit segments: 0.51 * 18 = 9.2 still lights 9, as 0.5 did, while
        // 0.57 * 18 = 10.3 lights one more. NaN counts as silence, and that meter is at 0 by then,
        // so nothing changes. The load read-out lies inside the master strip. The key track's name
        // has strip -1 because it shows in two strips, so no single rectangle fits.
        const Step steps[] {
            { "a level within its segment", [&] { t.meterL = 0.51f; }, nothing, 3 },
            { "a meter one segment up", [&] { t.meterL = 0.57f; }, segmentRows, 3 },
            { "a meter falls silent", [&] { t.meterL = 0.0f; }, meter, 3 },
            { "a meter to the top", [&] { t.meterR = 1.0f; }, meter, 3 },
            { "the master's right meter", [&] { engine.masterPeakR = 0.3f; }, meter, master },
            { "a level that is no number", [&] { t.meterL = std::numeric_limits<float>::quiet_NaN(); }, nothing, 3 },
            { "a fader", [&] { t.vol = 0.2f; }, strip, 3 },
            { "the key track's name shows on the master", [&] { engine.tracks[(size_t) engine.keyTrack()]->name = "SLEUTEL"; }, strip, -1 },
            { "the load", [&] { engine.cpuLoad = 0.61f; }, meter, master },
            { "the theme", [&] { useTheme (2); }, wholeView, -1 },
            { "a track more", [&] { add (0, "NIEUW", 1); }, wholeView, -1 },
        };
        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            step.change();
            const auto areas = view.changedAreas();
            const auto bounds = areas.getBounds();
            switch (step.expect)
            {
                case nothing: EXPECT_TRUE (areas.isEmpty()); break;
                // One segment is about 10 px high and two with their gap are 22, so a height below
                // 20 shows that just one row is repainted.
                case segmentRows:
                    EXPECT_TRUE (meterColumn (step.strip).contains (bounds)) << bounds.toString();
                    EXPECT_LT (bounds.getHeight(), 20);
                    break;
                case meter: EXPECT_TRUE (stripArea (step.strip).contains (bounds)) << bounds.toString(); break;
                case strip:
                    EXPECT_FALSE (areas.isEmpty());
                    if (step.strip >= 0)
                    {
                        EXPECT_EQ (bounds, stripArea (step.strip));
                    }
                    break;
                case wholeView: EXPECT_EQ (bounds, view.getLocalBounds()); break;
            }
            // Painted after an empty result too, where the clip leaves nothing to draw; the frame
            // must then already be right.
            paintOver (areas);
            MixerView fresh (engine);
            fresh.wide = true;
            const auto image = ztest::paintPage (fresh, 1000, 398);
            // Counts over the full frame instead of stopping at the first, so a failure shows how
            // much was left old. An area missed in one step would go on showing in later ones.
            int differing = 0;
            for (int y = 0; y < frame.getHeight(); ++y)
                for (int x = 0; x < frame.getWidth(); ++x)
                    differing += frame.getPixelAt (x, y) != image.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0);
        }
        holder.removeChildComponent (&view);
    }

    TEST_F (MixerViewTest, FaderThumbSitsAtItsValue)
    {
        add (0, "LEAD");
        const auto r = view.rectsOf (0);
        // Sets the volume, paints, and looks down one column for the top of the thumb. It gives -1
        // when none is found, which is far from each expected row.
        const auto thumbTopAt = [&] (float value) {
            engine.tracks[0]->vol = value;
            const auto image = ztest::paintPage (view, 1000, 398);
            // 5 px right of the centre crosses the thumb but stays clear of the meters, which lie
            // to the left.
            const int x = (int) r.strip.getCentreX() + 5;
            for (int y = (int) r.fader.getY(); y < (int) r.fader.getBottom(); ++y)
            {
                const auto c = image.getPixelAt (x, y);
                // The thumb is told by brightness: all three channels above 180, so a strong
                // single colour does not count.
                if (c.getRed() > 180 && c.getGreen() > 180 && c.getBlue() > 180)
                    return y;
            }
            return -1;
        };
        EXPECT_NEAR (thumbTopAt (1.2f), r.fader.getY(), 1.5f);
        // 0.6 is half of 1.2, so the thumb's top sits 100 px down the 200 px travel. The full
        // value puts it at the top of the fader area and 0 at 200 px, where the 16 px thumb ends
        // at the bottom.
        EXPECT_NEAR (thumbTopAt (0.6f), r.fader.getY() + r.travel() / 2.0f, 1.5f);
        EXPECT_NEAR (thumbTopAt (0.0f), r.fader.getY() + r.travel(), 1.5f);
    }
}
