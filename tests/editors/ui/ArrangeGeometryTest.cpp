/*
 * Checks the arithmetic by which the arrangement turns bars and tracks into pixels and back, along
 * with the section labels, the lane choice and the mouse. The tests put tracks and clips straight
 * into the engine, set zoom or scroll on the view and compare with numbers worked out by hand. The
 * scroll ranges depend on size, zoom and tracks, so updateScroll or setSize comes before a scroll
 * bar is moved. Unscrolled, bar 0 starts at x 232 and the first row at y 54.
 */
#include "tests/editors/ui/ArrangeFixture.h"

namespace
{
    using zdaw::ArrangeView;
    using ztest::ArrangeTest;

    class ArrangeGeometryTest : public ArrangeTest
    {
    };

    TEST_F (ArrangeGeometryTest, ScrollRangesFollowTheProjectAndTheRows)
    {
        struct Case
        {
            int width, height, bars, lastClipEnd, tracks;
            float barWidth;
            double hMax, hSize, vMax, vSize;
        };
        // Visible bars (width - 244) / barWidth; total bars the larger of the project length
        // and the last clip's end + 8; visible height - 66; rows of 74.
        const Case cases[]{
            {1200, 700, 64, 0, 0, 18.0f, 64.0, 956.0 / 18.0, 634.0, 634.0},
            {1200, 700, 64, 100, 2, 18.0f, 108.0, 956.0 / 18.0, 634.0, 634.0},
            {1200, 700, 8, 0, 10, 4.0f, 239.0, 239.0, 740.0, 634.0},
            {600, 300, 300, 20, 3, 120.0f, 300.0, 356.0 / 120.0, 234.0, 234.0},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.width);
            engine.clear();
            engine.bars = c.bars;
            for (int i = 0; i < c.tracks; ++i)
                add (0).clips.clear();
            if (c.lastClipEnd > 0)
                engine.tracks[0]->clips.push_back (clip (c.lastClipEnd - 4, 4));
            view.barWidth = c.barWidth;
            view.setSize (c.width, c.height);
            // Recomputed once zoom and size are both set. The limit is at least the visible size:
            // 956 / 4 shows 239 bars, so a project of 8 bars still gets 239, and two rows of 74
            // still get 634.
            view.updateScroll();
            EXPECT_NEAR (view.hScroll.getMaximumRangeLimit(), c.hMax, 1e-9);
            EXPECT_NEAR (view.hScroll.getCurrentRangeSize(), c.hSize, 1e-9);
            EXPECT_NEAR (view.vScroll.getMaximumRangeLimit(), c.vMax, 1e-9);
            EXPECT_NEAR (view.vScroll.getCurrentRangeSize(), c.vSize, 1e-9);
        }
        // The bars sit where the layout puts them.
        EXPECT_EQ (view.hScroll.getBounds(), juce::Rectangle<int> (232, 288, 356, 12));
        // The last case left the view at 600 x 300. The bars are 12 thick, so they start at 300 -
        // 12 = 288 and 600 - 12 = 588, and both stop short of the shared corner.
        EXPECT_EQ (view.vScroll.getBounds(), juce::Rectangle<int> (588, 54, 12, 234));
    }

    TEST_F (ArrangeGeometryTest, RowsTakeTheirLaneAndTheScrollOffset)
    {
        for (int i = 0; i < 4; ++i)
            add (i == 2 ? 2 : 0);
        // A shown lane adds 64 to a row of 74 and pushes down the rows below: 54 + 74 = 128, 128 +
        // 138 = 266, 266 + 138 = 404.
        engine.tracks[1]->showLane = true;
        engine.tracks[2]->showLane = true; // an audio track has no instrument, but the row follows the flag

        struct Case
        {
            int track, top, height;
        };
        const Case rows[]{{0, 54, 74}, {1, 128, 138}, {2, 266, 138}, {3, 404, 74}};
        for (const auto& r : rows)
        {
            EXPECT_EQ (view.rowTop (r.track), r.top) << r.track;
            EXPECT_EQ (view.rowHeightOf (r.track), r.height) << r.track;
        }
        struct Hit
        {
            int y, track;
        };
        // The top pixel belongs to a row, the one after its height to the next: 127 is row 0, 128
        // is row 1. Above 54 and from 404 + 74 = 478 on the answer is -1.
        const Hit hits[]{{53, -1}, {54, 0}, {127, 0}, {128, 1}, {265, 1}, {266, 2}, {477, 3}, {478, -1}};
        for (const auto& h : hits)
            EXPECT_EQ (view.trackAt (h.y), h.track) << h.y;

        // Scrolled 100 pixels down, every row moves up by 100.
        view.setSize (1200, 300);
        // The rows are 424 high together and would fit at 700; at 300 there are 234 visible, so
        // the start can go up to 190. Row 1 now covers 28 to 165, which includes y 60.
        view.vScroll.setCurrentRangeStart (100.0);
        EXPECT_EQ (view.rowTop (0), -46);
        EXPECT_EQ (view.rowTop (3), 304);
        EXPECT_EQ (view.trackAt (60), 1);
    }

    TEST_F (ArrangeGeometryTest, AutomationValueUnderTheLane)
    {
        add (0).showLane = true;
        // Lane top = 54 + 74 = 128; value (128 + 57 - y) / 52 clamped.
        struct Case
        {
            float y, value;
        };
        // The value runs over 52 pixels, from 1 at y 133 to 0 at y 185, with 0.5 halfway at 159.
        // Points beyond either end keep the end value.
        const Case cases[]{{100.0f, 1.0f}, {133.0f, 1.0f}, {159.0f, 0.5f}, {185.0f, 0.0f}, {260.0f, 0.0f}};
        for (const auto& c : cases)
            EXPECT_NEAR (view.autoVal (0, c.y), c.value, 1e-6) << c.y;
    }

    TEST_F (ArrangeGeometryTest, ClipAtPrefersLaterClipsAndExcludesTheEnd)
    {
        auto& t = add (0);
        // Clips 0 and 1 overlap from bar 4 to 8, where the higher index is returned; 3.99 lies in
        // clip 0 alone.
        t.clips = {clip (0, 8), clip (4, 4), clip (12, 2)};
        struct Case
        {
            double bar;
            int clip;
        };
        const Case cases[]{{0.0, 0},  {3.99, 0},  {4.0, 1},   {7.99, 1}, {8.0, -1},
                           {12.0, 2}, {13.99, 2}, {14.0, -1}, {-0.5, -1}};
        for (const auto& c : cases)
            EXPECT_EQ (ArrangeView::clipAt (t, c.bar), c.clip) << c.bar;
    }

    TEST_F (ArrangeGeometryTest, BarMappingFollowsZoomAndScroll)
    {
        engine.bars = 400;
        view.updateScroll();
        view.barWidth = 20.0f;
        // The number of visible bars follows from the zoom, so the range is set again before the
        // start moves to 10. Bar 12.5 then lies 2.5 * 20 = 50 pixels right of 232.
        view.updateScroll();
        view.hScroll.setCurrentRangeStart (10.0);
        EXPECT_FLOAT_EQ (view.xOfBar (10.0), 232.0f);
        EXPECT_FLOAT_EQ (view.xOfBar (12.5), 282.0f);
        EXPECT_DOUBLE_EQ (view.barAt (282.0f), 12.5);
    }

    TEST_F (ArrangeGeometryTest, SectionPillTexts)
    {
        struct Case
        {
            const char* name;
            double bpm, end;
            const char* text;
        };
        // An end tempo of 0 counts as none, and 120.005 is too near 120 to be shown as a change. A
        // start tempo of 0 drops the tempo text even with an end of 140.
        const Case cases[]{
            {"A", 120.0, 140.0, "A   120 > 140 BPM"}, {"A", 120.0, 120.005, "A   120 BPM"},
            {"A", 120.0, 0.0, "A   120 BPM"},         {"BUILD", 128.5, 131.25, "BUILD   128.5 > 131.25 BPM"},
            {"INTRO", 0.0, 140.0, "INTRO"},
        };
        for (const auto& c : cases)
        {
            zdaw::Section s;
            s.name = c.name;
            s.bpm = c.bpm;
            s.bpmEnd = c.end;
            EXPECT_EQ (ArrangeView::sectionLabel (s), juce::String (c.text));
        }
    }

    TEST_F (ArrangeGeometryTest, LaneChoiceIsClampedToTheInstrumentsLanes)
    {
        auto& synth = add (0);
        auto& audio = add (2);
        view.laneChoice[&audio] = 3;
        EXPECT_EQ (view.laneFor (audio), 0); // no instrument
        // The choice is stored under the track's address and clamped when read: this 5 gives lane
        // 0 without lanes and lane 1 once there are two, without being set again.
        view.laneChoice[&synth] = 5;
        EXPECT_EQ (view.laneFor (synth), 0); // no lanes yet
        auto& song = synth.instrument->song;
        song.lanes.resize (2);
        EXPECT_EQ (view.laneFor (synth), 1); // never past the last lane
        view.laneChoice[&synth] = -4;
        EXPECT_EQ (view.laneFor (synth), 0);
    }

    TEST_F (ArrangeGeometryTest, WheelZoomsAroundTheMouseAndScrolls)
    {
        engine.bars = 400;
        view.updateScroll();
        view.hScroll.setCurrentRangeStart (20.0);
        juce::MouseWheelDetails up{0.0f, 1.0f, false, false, false};
        juce::MouseWheelDetails down{0.0f, -1.0f, false, false, false};
        const auto at = [this] (float x, juce::ModifierKeys mods)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {x, 300.0f}, mods,
                                     1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now, {x, 300.0f}, now, 1,
                                     false);
        };
        const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

        // The view scrolls by whole pixels: the bar under the mouse stays within half a pixel,
        // also after many steps.
        const double under = view.barAt (600.0f);
        // The mouse stands on bar 20 + 368 / 18, about 40.44. One step widens the bars to 20.7, so
        // the first bar has to move to about 22.67 to keep that bar in place.
        view.mouseWheelMove (at (600.0f, ctrl), up);
        EXPECT_FLOAT_EQ (view.barWidth, 18.0f * 1.15f);
        EXPECT_NEAR (view.barAt (600.0f), under, 0.5 / view.barWidth + 1e-9);
        for (int i = 0; i < 8; ++i)
            view.mouseWheelMove (at (600.0f, ctrl), up);
        EXPECT_NEAR (view.barAt (600.0f), under, 0.5 / view.barWidth + 1e-9);

        for (int i = 0; i < 32; ++i)
            view.mouseWheelMove (at (600.0f, ctrl), up);
        EXPECT_FLOAT_EQ (view.barWidth, 120.0f);
        for (int i = 0; i < 60; ++i)
            view.mouseWheelMove (at (600.0f, ctrl), down);
        EXPECT_FLOAT_EQ (view.barWidth, 4.0f);

        // Zooming out near the start would put the start before bar 0: it stops at bar 0.
        view.barWidth = 18.0f;
        view.updateScroll();
        view.hScroll.setCurrentRangeStart (2.0);
        view.mouseWheelMove (at (600.0f, ctrl), down);
        EXPECT_DOUBLE_EQ (view.firstBar(), 0.0);

        view.barWidth = 18.0f;
        view.updateScroll();
        view.hScroll.setCurrentRangeStart (20.0);
        view.mouseWheelMove (at (600.0f, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), down);
        EXPECT_DOUBLE_EQ (view.firstBar(), 36.0); // 16 bars a wheel step

        // Twelve rows take 888 pixels against 634 visible, which leaves room for a step of 120.
        // The second step up starts at 0 and stays there.
        for (int i = 0; i < 12; ++i)
            add (0);
        view.updateScroll();
        view.mouseWheelMove (at (600.0f, {}), down);
        EXPECT_DOUBLE_EQ (view.vScroll.getCurrentRangeStart(), 120.0);
        view.mouseWheelMove (at (600.0f, {}), up);
        view.mouseWheelMove (at (600.0f, {}), up);
        EXPECT_DOUBLE_EQ (view.vScroll.getCurrentRangeStart(), 0.0);
    }

    TEST_F (ArrangeGeometryTest, ClickSelectsTheTrackAndTheClipUnderTheMouse)
    {
        add (0);
        add (0).clips = {clip (2, 4)};
        // Starts on the other track so that the click's change shows. The point lies 30 pixels
        // into row 1, at bar 3 of a clip covering 2 to 6.
        engine.liveTrack = 0;
        int reported = -1;
        view.onSelectTrack = [&] (int t) { reported = t; };
        const juce::Point<float> at{(float) view.xOfBar (3.0), 128.0f + 30.0f};
        const auto now = juce::Time::getCurrentTime();
        view.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f,
                                          0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now, at, now, 1, false));
        EXPECT_EQ (engine.liveTrack.load(), 1);
        EXPECT_EQ (reported, 1);
        EXPECT_EQ (view.selectedClip, 0);
    }
} // namespace
