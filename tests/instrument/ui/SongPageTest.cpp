#include "instrument/ui/SongPage.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/RepaintScreen.h"
#include "tests/support/Snapshot.h"

#include <cstring>

namespace
{
    struct SongPageTest : ztest::UiTest
    {
        std::unique_ptr<zui::SongPage> page;
        juce::uint32 nowMs = 0;

        void SetUp() override
        {
            auto made = zui::createPage (9, *proc);
            page.reset (dynamic_cast<zui::SongPage*> (made.get()));
            ASSERT_NE (page, nullptr);
            made.release();
            page->clockMs = [this] { return nowMs; };
            page->setBounds (0, 0, 1456, 760);
        }

        void TearDown() override { page.reset(); }

        zui::SongView& view() { return *page->view; }

        void setBlocks (std::vector<zavo::SongBlock> blocks)
        {
            proc->song.replaceBlocks (blocks, proc->song.synthCopies, proc->song.drumCopies);
            page->tick();
        }

        zavo::AutoLane& addLane (const juce::String& id, std::vector<zavo::AutoPoint> points = {})
        {
            zavo::AutoLane lane;
            EXPECT_TRUE (lane.bind (id, proc->apvts));
            for (auto p : points)
                lane.insertPoint (p.beat, p.value);
            const juce::SpinLock::ScopedLockType sl (proc->song.lock);
            proc->song.lanes.push_back (lane);
            ++proc->song.edits;
            return proc->song.lanes.back();
        }

        // The view's paint, where it is, against the paint of a new view of the same song,
        // which keeps no picture: equal, pixel for pixel.
        bool sameAsFreshPaint()
        {
            juce::Image kept (juce::Image::ARGB, std::max (view().getWidth(), 1), std::max (view().getHeight(), 1), true);
            {
                juce::Graphics g (kept);
                view().paint (g);
            }
            zui::SongView fresh (*proc);
            fresh.selectedBlock = view().selectedBlock;
            fresh.selectedLane = view().selectedLane;
            return samePixels (kept, paintOnly (fresh, view().getWidth(), view().getHeight()));
        }

        static bool samePixels (const juce::Image& a, const juce::Image& b) { return ztest::samePixels (a, b); }

        // A click of the view at a point, as the mouse gives it.
        void click (float x, float y, int clicks = 1)
        {
            auto e = event (view(), {x, y}, clicks);
            view().mouseDown (e);
            view().mouseUp (e);
        }

        float stripMiddle() { return view().blockStrip.getCentreY(); }
        const zavo::SongBlock& block (int i) const { return proc->song.blocks[(size_t) i]; }
    };

    TEST_F (SongPageTest, OneFourBarBlockOnAn808PixelViewMapsFiftyPixelsABeat)
    {
        view().setBounds (0, 0, 808, 300);
        ASSERT_EQ (proc->song.blocks.size(), 1u);
        ASSERT_EQ (block (0).bars, 4);
        for (double beat : {0.0, 1.0, 8.0, 16.0})
        {
            EXPECT_FLOAT_EQ (zui::SongView::xOf (beat, 808.0f, 16.0), (float) (4.0 + beat * 50.0)) << beat;
            EXPECT_DOUBLE_EQ (zui::SongView::beatAt ((float) (4.0 + beat * 50.0), 808.0f, 16.0), beat) << beat;
        }
        click (404.0f, stripMiddle());
        EXPECT_EQ (view().selectedBlock, 0);
        EXPECT_EQ (page->blockLabel.getText(), "BLOCK 1: 4 BARS");

        // An empty song still shows four beats: the ruler has a bar to draw.
        EXPECT_DOUBLE_EQ (zui::SongView::beatAt (404.0f, 808.0f, 0.0), 2.0);
    }

    TEST_F (SongPageTest, ClicksPastTheEndsPickTheOuterBlocksAndTheRulerSelectsToo)
    {
        setBlocks ({{4, 0, 0}, {8, 1, 1}});
        view().setBounds (0, 0, 808, 300);
        click (807.5f, stripMiddle());
        EXPECT_EQ (view().selectedBlock, 1);
        EXPECT_EQ (page->blockLabel.getText(), "BLOCK 2: 8 BARS");
        click (1.0f, stripMiddle());
        EXPECT_EQ (view().selectedBlock, 0);
        // The ruler above the strip selects as the strip does.
        click (700.0f, 5.0f);
        EXPECT_EQ (view().selectedBlock, 1);

        // A double-click in the strip plays from the block.
        click (100.0f, stripMiddle(), 2);
        view().mouseDoubleClick (event (view(), {100.0f, stripMiddle()}, 2));
        EXPECT_TRUE (proc->song.on.load());
        EXPECT_DOUBLE_EQ (proc->song.playFromBeat.load(), 0.0);
        view().mouseDoubleClick (event (view(), {700.0f, stripMiddle()}, 2));
        EXPECT_DOUBLE_EQ (proc->song.playFromBeat.load(), 16.0);
    }

    TEST_F (SongPageTest, AViewNoWiderThanItsMarginsFindsNoBlockAndDrawsNothing)
    {
        for (int width : {0, 1, 8})
        {
            view().setBounds (0, 0, width, 200);
            EXPECT_EQ (view().blockAt (4.0f), -1) << width;
            EXPECT_DOUBLE_EQ (zui::SongView::beatAt (4.0f, (float) width, 16.0), 0.0);
            click (4.0f, stripMiddle());
            EXPECT_EQ (view().selectedBlock, 0);
            if (width > 0)
            {
                const auto image = paintOnly (view(), width, 200);
                for (int x = 0; x < width; ++x)
                    for (int y = 0; y < 200; y += 7)
                        ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << width << " " << x << " " << y;
            }
        }
        view().setBounds (0, 0, 9, 200);
        EXPECT_EQ (view().blockAt (4.5f), 0);
    }

    TEST_F (SongPageTest, RulerLabelsEveryBarUpToTwelveThenCoarser)
    {
        struct Case
        {
            int bars, step;
        };
        const Case cases[] = {{1, 1},  {12, 1}, {13, 2},  {24, 2},  {25, 4},  {48, 4},
                              {49, 8}, {96, 8}, {97, 16}, {100, 16}, {4096, 16}};
        for (const auto& c : cases)
            EXPECT_EQ (zui::SongView::labelStep (c.bars), c.step) << c.bars;

        // 100 bars: bar 17 has a major line reaching y 10, bar 9 only a minor one from y 15.
        setBlocks ({{64, 0, 0}, {36, 1, 0}});
        const auto image = paintOnly (view(), 1608, 300);
        const auto x17 = (int) std::lround (zui::SongView::xOf (64.0, 1608.0f, 400.0));
        const auto x9 = (int) std::lround (zui::SongView::xOf (32.0, 1608.0f, 400.0));
        EXPECT_GT (image.getPixelAt (x17, 12).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (x9, 12).getAlpha(), 0);
        EXPECT_GT (image.getPixelAt (x9, 17).getAlpha(), 0);
    }

    TEST_F (SongPageTest, BlockEditsStopAtTheirLimitsWhileTheSelectionMoves)
    {
        // One block: "- BAR" at 1 bar stays, DELETE keeps the block, the selection stays 0.
        setBlocks ({{1, 0, 0}});
        page->barMinusButton.onClick();
        EXPECT_EQ (block (0).bars, 1);
        page->deleteButton.onClick();
        ASSERT_EQ (proc->song.blocks.size(), 1u);
        EXPECT_EQ (view().selectedBlock, 0);
        page->lengthButtons[3]->onClick();
        EXPECT_EQ (block (0).bars, 8);
        EXPECT_EQ (page->blockLabel.getText(), "BLOCK 1: 8 BARS");
        page->lengthButtons[0]->onClick();
        EXPECT_EQ (page->blockLabel.getText(), "BLOCK 1: 1 BAR");

        setBlocks ({{64, 0, 0}});
        page->barPlusButton.onClick();
        EXPECT_EQ (block (0).bars, 64);

        // ADD puts a copy after the selection and selects it; DUPLICATE too; MOVE swaps.
        page->lengthButtons[2]->onClick();
        page->addButton.onClick();
        ASSERT_EQ (proc->song.blocks.size(), 2u);
        EXPECT_EQ (view().selectedBlock, 1);
        page->lengthButtons[1]->onClick();
        page->moveLeftButton.onClick();
        EXPECT_EQ (view().selectedBlock, 0);
        EXPECT_EQ (block (0).bars, 2);
        page->moveLeftButton.onClick();   // past the front: nothing moves, the selection stays 0
        EXPECT_EQ (view().selectedBlock, 0);
        EXPECT_EQ (block (0).bars, 2);
        page->moveRightButton.onClick();
        EXPECT_EQ (view().selectedBlock, 1);
        EXPECT_EQ (block (1).bars, 2);
        page->moveRightButton.onClick();   // past the end: stays on the last
        EXPECT_EQ (view().selectedBlock, 1);

        // 64 blocks: ADD adds nothing, yet the selection moves on.
        setBlocks (std::vector<zavo::SongBlock> (64, zavo::SongBlock {2, 1, 1}));
        view().selectedBlock = 10;
        page->addButton.onClick();
        EXPECT_EQ (proc->song.blocks.size(), 64u);
        EXPECT_EQ (view().selectedBlock, 11);
        page->duplicateButton.onClick();
        EXPECT_EQ (proc->song.blocks.size(), 64u);
        EXPECT_EQ (view().selectedBlock, 12);
        view().selectedBlock = 63;
        page->addButton.onClick();
        EXPECT_EQ (view().selectedBlock, 63);

        // Blocks removed elsewhere pull the selection back to the last one on the next tick.
        setBlocks ({{4, 0, 0}, {4, 0, 0}});
        EXPECT_EQ (view().selectedBlock, 1);
        page->tick();
        EXPECT_EQ (page->songLabel.getText(), "SONG: 8 BARS, 2 BLOCKS");
    }

    TEST_F (SongPageTest, SlotSelectorsSetTheSelectedBlockAndOffDrawsADash)
    {
        setBlocks ({{4, 2, 5}});
        page->tick();
        EXPECT_EQ (page->synthSeg->selected, 3);
        EXPECT_EQ (page->drumSeg->selected, 6);

        const int w = page->synthSeg->getWidth();
        ASSERT_GT (w, 0);
        page->synthSeg->mouseDown (event (*page->synthSeg, {2.0f, 5.0f}));
        EXPECT_EQ (block (0).synth, -1);
        EXPECT_EQ (block (0).drums, 5);
        EXPECT_EQ (block (0).bars, 4);
        page->drumSeg->mouseDown (event (*page->drumSeg, {2.0f, 5.0f}));
        EXPECT_EQ (block (0).drums, -1);
        page->drumSeg->mouseDown (event (*page->drumSeg, {(float) w - 2.0f, 5.0f}));
        EXPECT_EQ (block (0).drums, 7);
        page->drumSeg->mouseDown (event (*page->drumSeg, {2.0f, 5.0f}));

        // Neither slot: the block is filled in dimText (left of its texts).
        const auto image = paintOnly (view(), 808, 300);
        const auto fill = image.getPixelAt (10, (int) view().blockStrip.getCentreY());
        EXPECT_LT (ztest::colourDistance (fill.withAlpha (1.0f), zui::Colours::dimText.withAlpha (1.0f)), 24);

        // A synth slot colours the block from the palette instead.
        proc->songSetBlock (0, 4, 0, -1);
        const auto coloured = paintOnly (view(), 808, 300).getPixelAt (10, (int) view().blockStrip.getCentreY());
        EXPECT_LT (ztest::colourDistance (coloured.withAlpha (1.0f), zui::Colours::osc.withAlpha (1.0f)), 24);
    }

    TEST_F (SongPageTest, ADragDrawsTheShownLaneAsJoinedStraightSegments)
    {
        setBlocks ({{4, 0, 0}});   // 16 beats
        addLane ("f_cutoff");
        page->tick();
        EXPECT_EQ (page->laneBox.getNumItems(), 1);
        EXPECT_EQ (view().selectedLane, 0);   // a new lane is shown when none was
        EXPECT_EQ (view().caption(), "Cutoff  -  drag to draw");

        view().setBounds (0, 0, 808, 300);
        const auto lane = view().laneArea;
        const float low = view().yOf (0.0f), high = view().yOf (1.0f), mid = view().yOf (0.5f);
        ASSERT_NEAR (view().valueAt (low), 0.0f, 1e-6f);
        ASSERT_NEAR (view().valueAt (high), 1.0f, 1e-6f);
        ASSERT_TRUE (lane.contains (4.0f, low));

        // (beat 0, 0) -> (8, 1) -> (16, 0.5)
        view().mouseDown (event (view(), {4.0f, low}));
        view().mouseDrag (event (view(), {404.0f, high}));
        view().mouseDrag (event (view(), {804.0f, mid}));
        view().mouseUp (event (view(), {804.0f, mid}));
        const auto& drawn = proc->song.lanes[0];
        for (auto [beat, value] : std::initializer_list<std::pair<double, float>> {
                 {0.0, 0.0f}, {2.0, 0.25f}, {4.0, 0.5f}, {8.0, 1.0f}, {12.0, 0.75f}, {16.0, 0.5f}})
            EXPECT_NEAR (drawn.valueAt (beat), value, 1e-3f) << beat;

        // The line is painted where the curve runs: at beat 4 (x 204), value 0.5.
        const auto image = paintOnly (view(), 808, 300);
        int nearest = 1 << 20;
        const int y = (int) std::lround (view().yOf (0.5f));
        for (int dy = -2; dy <= 2; ++dy)
            nearest = std::min (nearest, ztest::colourDistance (image.getPixelAt (200, y + dy), zui::Colours::filter));
        EXPECT_LT (nearest, 60);
        // Far from the line the lane area keeps its field colour.
        EXPECT_GT (ztest::colourDistance (image.getPixelAt (200, (int) view().yOf (0.1f)), zui::Colours::filter), 150);

        // Another lane is drawn thinly in the mod colour under the shown one, also from the kept
        // picture of the other lanes, and again once its points change.
        addLane ("f_reso", {{0.0, 0.9f}, {16.0, 0.9f}});
        auto faint = [&] (float value)
        {
            const auto picture = paintOnly (view(), 808, 300);
            int best = 1 << 20;
            const int row = (int) std::lround (view().yOf (value));
            const auto expected = zui::Colours::mod.withAlpha (1.0f);
            const auto under = picture.getPixelAt (600, (int) view().yOf (0.05f));
            // The line moves the pixel from the field colour towards the mod colour.
            for (int dy = -1; dy <= 1; ++dy)
                best = std::min (best, ztest::colourDistance (picture.getPixelAt (600, row + dy), expected)
                                           - ztest::colourDistance (under, expected));
            return best;
        };
        EXPECT_LT (faint (0.9f), -20);
        proc->songDrawLane (1, 0.0, 16.0, 0.2f, 0.2f);
        EXPECT_LT (faint (0.2f), -20);
        EXPECT_GT (faint (0.9f), -5);

        // A drag outside the lane area, or with no lane shown, draws nothing.
        const auto before = drawn.points.size();
        view().selectedLane = -1;
        view().mouseDown (event (view(), {300.0f, mid}));
        view().mouseDrag (event (view(), {500.0f, low}));
        view().mouseUp (event (view(), {500.0f, low}));
        EXPECT_EQ (drawn.points.size(), before);
        EXPECT_EQ (view().caption(), "Pick a lane on the left to see and draw it");
    }

    // The picture of the lanes not shown is kept between paints and drawn again after every kind
    // of edit of what it shows, none of which need change the number of lanes or points.
    TEST_F (SongPageTest, KeptLanesPictureIsDrawnAgainAfterEveryEdit)
    {
        setBlocks ({{4, 0, 0}, {4, 1, 1}});
        addLane ("f_cutoff", {{0.0, 0.2f}, {32.0, 0.8f}});
        addLane ("f_reso", {{0.0, 0.9f}, {8.0, 0.4f}, {32.0, 0.9f}});
        addLane ("f_env", {{0.0, 0.1f}, {32.0, 0.3f}});
        page->tick();
        page->laneBox.setSelectedItemIndex (0, juce::sendNotificationSync);
        view().setBounds (0, 0, 808, 300);
        ASSERT_TRUE (sameAsFreshPaint());

        // The steps back and forward load the states before and after a value moved in place:
        // as many lanes and points.
        const auto before = proc->createStateXml();
        std::unique_ptr<juce::XmlElement> after;
        const int reso = proc->apvts.getParameter ("f_reso")->getParameterIndex();
        const int drive = proc->apvts.getParameter ("f_drive")->getParameterIndex();

        const std::pair<const char*, std::function<void()>> edits[] {
            {"a value moved in place", [&]
             {
                 proc->songDrawLane (1, 8.0, 8.0, 0.9f, 0.9f);
                 after = proc->createStateXml();
             }},
            {"a step back (the state before loaded)", [&] { proc->applyStateXml (*before); }},
            {"a step forward (the state after loaded)", [&] { proc->applyStateXml (*after); }},
            {"a point of a lane not shown", [&] { proc->songDrawLane (2, 4.0, 20.0, 0.9f, 0.6f); }},
            {"a point recorded", [&]
             {
                 const juce::SpinLock::ScopedLockType sl (proc->song.lock);
                 proc->songRecorder.record ({reso, 0.05f, 20.0}, 1.0e9, proc->apvts);
             }},
            {"a lane recorded", [&]
             {
                 const juce::SpinLock::ScopedLockType sl (proc->song.lock);
                 proc->songRecorder.record ({drive, 0.5f, 12.0}, 2.0e9, proc->apvts);
             }},
            {"a block's length", [&] { proc->songSetBlock (0, 8, 0, 0); }},
            {"blocks from the workstation", [&] { setBlocks ({{2, 0, 0}, {4, 1, 1}}); }},
            {"a lane removed", [&] { proc->songClearLane (1); }},
            {"every lane removed", [&] { page->clearAllButton.onClick(); }},
        };
        for (const auto& [what, edit] : edits)
        {
            edit();
            page->tick();
            EXPECT_TRUE (sameAsFreshPaint()) << what;
        }
    }

    // Lines sharp enough to show any seam: long lanes that swing over the whole height many
    // times a column (both ways at one x), a lane of two points, a lane of one.
    std::vector<zavo::AutoPoint> swinging (double beats, int count, float phase)
    {
        std::vector<zavo::AutoPoint> points;
        for (int i = 0; i < count; ++i)
            points.push_back ({beats * i / (count - 1), 0.5f + 0.48f * std::sin ((float) i * 0.9f + phase)});
        return points;
    }

    // The page after each step a user takes against a page made afresh for the song as it then
    // is, showing the same lane and block: the same to the bit. The steps show lanes again and
    // again, so that each kept line is used again after what it shows changed.
    TEST_F (SongPageTest, ThePageAfterEachStepPaintsAsAFreshPage)
    {
        setBlocks ({{4, 0, 0}, {8, 1, 1}, {4, 2, -1}});   // 64 beats
        addLane ("f_cutoff", swinging (64.0, 3000, 0.0f));
        addLane ("f_reso", swinging (64.0, 1200, 1.0f));
        addLane ("f_env", {{3.0, 0.2f}, {60.0, 0.9f}});
        addLane ("e1_a", swinging (64.0, 1200, 2.5f));   // as many edits as f_reso's
        addLane ("f_drive", {{10.0, 0.6f}});
        page->tick();
        const int reso = proc->apvts.getParameter ("f_reso")->getParameterIndex();
        const auto loaded = proc->createStateXml();

        // The editor is built again for another theme, with its controls' faces: from then on
        // only the view, which keeps its pictures across, is compared.
        bool wholePage = true;
        auto same = [&] (const std::string& what)
        {
            page->tick();
            const auto size = page->getBounds();
            const auto kept = render (*page, size.getWidth(), size.getHeight());
            auto shot = [] (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); };
            const auto keptView = shot (view());
            auto made = zui::createPage (9, *proc);
            auto* fresh = dynamic_cast<zui::SongPage*> (made.get());
            ASSERT_NE (fresh, nullptr);
            fresh->clockMs = page->clockMs;
            fresh->setBounds (page->getBounds());
            fresh->tick();
            if (view().selectedLane >= 0)
                fresh->laneBox.setSelectedItemIndex (view().selectedLane, juce::sendNotificationSync);
            fresh->view->selectedLane = view().selectedLane;
            fresh->view->selectBlock (view().selectedBlock);
            fresh->updateBlockControls();
            fresh->tick();
            if (wholePage)
            {
                EXPECT_TRUE (samePixels (kept, render (*fresh, size.getWidth(), size.getHeight()))) << what;
            }
            EXPECT_TRUE (samePixels (keptView, shot (*fresh->view))) << what;
        };
        auto choose = [&] (int lane) { page->laneBox.setSelectedItemIndex (lane, juce::sendNotificationSync); };
        auto drag = [&] (float from, float to)
        {
            const auto lane = view().laneArea;
            view().mouseDown (event (view(), {lane.getX() + from, lane.getY() + 10.0f}));
            view().mouseDrag (event (view(), {lane.getX() + (from + to) / 2.0f, lane.getBottom() - 10.0f}));
            view().mouseDrag (event (view(), {lane.getX() + to, lane.getCentreY()}));
            view().mouseUp (event (view(), {lane.getX() + to, lane.getCentreY()}));
        };

        const std::pair<const char*, std::function<void()>> steps[] {
            {"the first paint", [] {}},
            {"another lane chosen", [&] { choose (0); }},
            {"a lane chosen by the down key", [&]
             {
                 page->laneBox.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
                 for (int k = 0; k < 20 && view().selectedLane != 1; ++k)
                     juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
                 EXPECT_EQ (view().selectedLane, 1);
             }},
            {"a lane with as many edits as the shown one chosen", [&] { choose (3); }},
            {"and the lane shown before it", [&] { choose (1); }},
            {"the shown lane drawn", [&] { drag (200.0f, 420.0f); }},
            {"the lane shown before chosen again", [&] { choose (0); }},
            {"the lane drawn in chosen again", [&] { choose (1); }},
            {"a lane not shown recorded", [&]
             {
                 choose (0);
                 const juce::SpinLock::ScopedLockType sl (proc->song.lock);
                 proc->songRecorder.record ({reso, 0.05f, 30.0}, 1.0e9, proc->apvts);
             }},
            {"the recorded lane chosen", [&] { choose (1); }},
            {"the shown lane drawn far past its kept edits", [&]
             {
                 for (int k = 0; k < 30; ++k)
                     proc->songDrawLane (1, 2.0 * k, 2.0 * k + 1.0, 0.1f, 0.8f);
             }},
            {"the shown lane switched off", [&] { page->laneOnButton.onClick(); }},
            {"a lane of one point chosen", [&] { choose (4); }},
            {"no lane", [&] { view().showLane (-1); }},
            {"a lane chosen again", [&] { choose (1); }},
            {"the page resized", [&] { page->setBounds (0, 0, 1180, 700); }},
            {"another theme", [&]
             {
                 useTheme (2);
                 wholePage = false;
             }},
            {"a lane chosen in it", [&] { choose (0); }},
            {"a block's length", [&] { proc->songSetBlock (1, 4, 1, 1); }},
            {"the state loaded as it was", [&] { proc->applyStateXml (*loaded); }},
            {"a lane removed", [&] { proc->songClearLane (0); }},
        };
        for (const auto& [what, step] : steps)
        {
            step();
            same (what);
        }
    }

    // The kept lines blend each pixel as stroking the line onto the same picture would, and a
    // line made in stretches of columns as the line made whole: on the view's pixels and on a
    // scaled screen's, the view lying between its pixels.
    TEST_F (SongPageTest, KeptLinesBlendAsTheirStrokes)
    {
        const juce::Rectangle<int> area (13, 40, 700, 150);
        juce::Path zigzag, outside, single;
        zigzag.startNewSubPath (10.0f, 100.0f);
        for (int i = 0; i < 700; ++i)
        {
            const float x = 13.5f + (float) i * 0.97f;
            zigzag.lineTo (x, 45.0f + (float) ((i * 37) % 140));
            zigzag.lineTo (x, 60.0f + (float) ((i * 53) % 120));   // back the other way at the same x
        }
        outside.startNewSubPath (-40.0f, 20.0f);
        outside.lineTo (300.3f, 230.7f);
        outside.lineTo (760.0f, 41.2f);
        single.startNewSubPath (100.25f, 120.6f);
        single.lineTo (100.25f, 120.6f);

        using Frame = zui::SongView::Frame;
        const std::pair<const char*, Frame> frames[] {
            {"the view's pixels", Frame::ofView (area)},
            {"scaled 0.86", Frame::onScreenOf (area, juce::AffineTransform::scale (0.86f).translated (0.37f, 5.61f))},
            {"scaled 1.5", Frame::onScreenOf (area, juce::AffineTransform::scale (1.5f).translated (-2.3f, 0.8f))},
        };
        const juce::Colour colours[] = {juce::Colours::skyblue.withAlpha (0.25f), juce::Colours::white.withAlpha (0.95f)};
        struct Case
        {
            const char* what;
            const juce::Path* path;
        };
        for (const auto& [where, frame] : frames)
        {
            EXPECT_EQ (frame.onScreen, frame.width != area.getWidth()) << where;
            juce::Image under (juce::Image::ARGB, frame.width, frame.height, true);
            {
                juce::Graphics g (under);
                g.setColour (juce::Colours::orange.withAlpha (0.3f));
                g.fillEllipse (50.0f, 10.0f, 400.0f, 120.0f);
            }
            for (const auto& c : {Case {"zigzag", &zigzag}, Case {"partly outside", &outside}, Case {"a point", &single}})
                for (const float width : {1.0f, 2.0f})
                    for (const int strips : {1, 4})
                    {
                        auto stretch = [&frame = frame, strips] (int k)
                        { return juce::Range<int> (frame.width * k / strips, frame.width * (k + 1) / strips); };
                        zui::SongView::Coverage line;
                        if (strips == 1)
                            line.cover (*c.path, width, frame);
                        else
                        {
                            std::vector<zui::SongView::Coverage> parts ((size_t) strips);
                            for (int k = 0; k < strips; ++k)
                                parts[(size_t) k].cover (*c.path, width, frame, stretch (k));
                            line.join (parts);
                        }
                        for (const auto colour : colours)
                        {
                            auto stroked = under.createCopy(), blended = under.createCopy();
                            {
                                juce::Graphics g (stroked);
                                g.addTransform (frame.toPicture);
                                g.setColour (colour);
                                g.strokePath (*c.path, juce::PathStrokeType (width));
                            }
                            const auto what = juce::String (where) + ", " + c.what + ", " + juce::String (width)
                                              + " wide in " + juce::String (strips);
                            zui::SongView::Coverage::blendInto (blended, colour, {&line});
                            EXPECT_TRUE (samePixels (stroked, blended)) << what;
                            // Blended as it is made.
                            auto made = under.createCopy();
                            zui::SongView::Coverage part;
                            for (int k = 0; k < strips; ++k)
                                part.cover (*c.path, width, frame, stretch (k), &made, colour);
                            EXPECT_TRUE (samePixels (stroked, made)) << what << ", as made";
                        }
                    }
        }

        // A frame that only moves the view by whole pixels, or turns it, is the view's own.
        for (const auto& t : {juce::AffineTransform::translation (7.0f, -3.0f), juce::AffineTransform::rotation (0.3f),
                              juce::AffineTransform::scale (-1.0f, 1.0f)})
        {
            const auto f = Frame::onScreenOf (area, t);
            EXPECT_FALSE (f.onScreen);
            EXPECT_EQ (f.key(), Frame::ofView (area).key());
        }
    }

    // The kept pictures, made in stretches of columns and after a lane switch only where the two
    // lines that changed places touch, against each lane's whole line stroked as a paint would:
    // on the view's pixels, and on a scaled screen on which the page lies between pixels, where
    // they are the screen's own and lie on it as the lines would.
    struct KeptPictures : SongPageTest, ::testing::WithParamInterface<float>
    {
    };

    TEST_P (KeptPictures, AreTheLanesLinesStrokedWhole)
    {
        setBlocks ({{4, 0, 0}, {8, 1, 1}, {4, 2, -1}});   // 64 beats
        addLane ("f_cutoff", swinging (64.0, 6000, 0.0f));
        addLane ("f_reso", swinging (64.0, 2500, 1.0f));
        addLane ("f_env", swinging (64.0, 6000, 2.0f));
        addLane ("f_drive", {{3.0, 0.2f}, {60.0, 0.9f}});
        page->tick();
        const double u = 64.0;
        const float scale = GetParam();
        const auto screen = juce::AffineTransform::scale (scale).translated (scale == 1.0f ? 0.0f : 0.37f, scale == 1.0f ? 0.0f : 0.41f);
        // Painted until it shows every lane: on one core a paint makes a line or two of these.
        auto paint = [&]
        {
            juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) page->getWidth() * scale) + 1,
                               (int) std::ceil ((float) page->getHeight() * scale) + 1, true);
            for (int k = 0; k < 10; ++k)
            {
                juce::Graphics g (image);
                g.addTransform (screen);
                page->paintEntireComponent (g, false);
                if (view().showsEveryLane())
                    break;
            }
            return image;
        };
        auto viewToScreen = [&]
        { return juce::AffineTransform::translation (page->getLocalPoint (&view(), juce::Point<float>())).followedBy (screen); };
        auto strokes = [&] (bool shown)
        {
            const auto& frame = view().pictureFrame();
            juce::Image expected (juce::Image::ARGB, frame.width, frame.height, true);
            juce::Graphics g (expected);
            g.addTransform (frame.toPicture);
            const auto& lanes = proc->song.lanes;
            for (int i = 0; i < (int) lanes.size(); ++i)
            {
                if ((i == view().selectedLane) != shown)
                    continue;
                g.setColour (shown ? zui::Colours::filter.withAlpha (0.95f) : zui::Colours::mod.withAlpha (0.25f));
                g.strokePath (view().lanePath (lanes[(size_t) i], u), juce::PathStrokeType (shown ? 2.0f : 1.0f));
            }
            return expected;
        };
        auto choose = [&] (int lane) { page->laneBox.setSelectedItemIndex (lane, juce::sendNotificationSync); };
        const std::pair<const char*, std::function<void()>> steps[] {
            {"the first paint", [] {}},
            {"another lane chosen", [&] { choose (0); }},
            {"after a tick at rest, another", [&] { choose (2); }},
            {"the first one again", [&] { choose (1); }},
            // At rest long enough for the record of which lines cover each pixel and for every
            // lane's wide line to be made ahead: a switch then strokes and replays no line.
            {"after a long rest, another", [&] { for (int i = 0; i < 12; ++i) page->tick(); choose (3); }},
            {"after a long rest, one made ahead", [&] { for (int i = 0; i < 12; ++i) page->tick(); choose (0); }},
            {"a stretch drawn", [&] { proc->songDrawLane (0, 20.0, 23.5, 0.1f, 0.9f); }},
            {"another lane's points moved", [&]
             {
                 const juce::SpinLock::ScopedLockType sl (proc->song.lock);
                 proc->song.lanes[2].insertPoint (30.1, 0.05f);
             }},
            {"the page narrower", [&] { page->setBounds (0, 0, 900, 700); }},
            {"a lane chosen in it", [&] { choose (3); }},
        };
        for (const auto& [what, step] : steps)
        {
            step();
            page->tick();
            paint();
            page->tick();
            const auto& frame = view().pictureFrame();
            ASSERT_EQ (frame.onScreen, scale != 1.0f) << what;
            // The lane area's pixels on the screen.
            const auto onScreen = view().laneArea.getSmallestIntegerContainer().toFloat().transformedBy (viewToScreen())
                                      .getSmallestIntegerContainer();
            EXPECT_EQ (juce::Rectangle<int> (frame.at.x, frame.at.y, frame.width, frame.height),
                       scale == 1.0f ? view().laneArea.getSmallestIntegerContainer() : onScreen) << what;
            EXPECT_TRUE (samePixels (view().otherLanesPicture(), strokes (false))) << what;
            EXPECT_TRUE (samePixels (view().shownLinePicture(), strokes (true))) << what;
        }

        // A window paints a repainted area into a picture that starts where the area does: such
        // a paint makes no picture again.
        {
            const auto* others = view().otherLanesPicture().getPixelData();
            const auto* line = view().shownLinePicture().getPixelData();
            juce::Image part (juce::Image::ARGB, 300, 200, true);
            juce::Graphics g (part);
            g.setOrigin ({-217, -333});
            g.addTransform (screen);
            page->paintEntireComponent (g, false);
            EXPECT_EQ (view().otherLanesPicture().getPixelData(), others);
            EXPECT_EQ (view().shownLinePicture().getPixelData(), line);
        }

        // On the screen the pictures are copied onto its pixels as they are: the page painted
        // with no points (its lanes and caption as they are) and the pictures drawn over it at
        // their place is the page painted, but where the caption is drawn over the lines.
        const auto screenShot = paint();
        const auto others = view().otherLanesPicture().createCopy(), shownLine = view().shownLinePicture().createCopy();
        const auto frame = view().pictureFrame();
        std::vector<std::vector<zavo::AutoPoint>> kept;
        {
            const juce::SpinLock::ScopedLockType sl (proc->song.lock);
            for (auto& lane : proc->song.lanes)
            {
                kept.push_back (lane.points);
                lane.points.clear();
                ++lane.edits;
            }
            ++proc->song.edits;
        }
        auto expected = paint();
        // On the view's pixels the pictures lie at their place in the view.
        const auto at = frame.onScreen ? frame.at : frame.at + page->getLocalPoint (&view(), juce::Point<int>());
        {
            juce::Graphics g (expected);
            g.drawImageAt (others, at.x, at.y);
            g.drawImageAt (shownLine, at.x, at.y);
        }
        const int captionBottom = at.y + (int) std::ceil (24.0f * scale) + 2;
        const auto compared = juce::Rectangle<int> (at.x, captionBottom, frame.width, at.y + frame.height - captionBottom);
        EXPECT_TRUE (samePixels (screenShot.getClippedImage (compared), expected.getClippedImage (compared)));
        {
            const juce::SpinLock::ScopedLockType sl (proc->song.lock);
            for (size_t i = 0; i < kept.size(); ++i)
                proc->song.lanes[i].points = kept[i];
        }
    }

    INSTANTIATE_TEST_SUITE_P (SongPage, KeptPictures, ::testing::Values (1.0f, 0.86f, 1.5f),
                              [] (const auto& p) { return p.param == 1.0f ? std::string ("OnTheViewsPixels")
                                                             : p.param < 1.0f ? std::string ("OnAScreenScaledDown")
                                                                                 : std::string ("OnAScreenScaledUp"); });

    // With many long lanes a first show paints the shown lane's line at once and the others a
    // line a paint, the view asking for a paint on each tick until it shows them all; then, and
    // after a lane chosen or an edit half way, it paints as a page made at once.
    TEST_F (SongPageTest, LongLanesAppearALineAPaintAndEndAsAWholePaint)
    {
        setBlocks ({{4, 0, 0}, {8, 1, 1}});   // 48 beats
        addLane ("f_cutoff", swinging (48.0, 3000, 0.0f));
        addLane ("f_reso", swinging (48.0, 1500, 1.0f));
        addLane ("f_env", swinging (48.0, 2000, 2.0f));
        addLane ("f_drive", {{3.0, 0.2f}, {40.0, 0.9f}});
        addLane ("e1_a", swinging (48.0, 800, 3.0f));
        view().verticesPerPaint = 1;   // a line a paint, however many cores share the work
        page->tick();
        ASSERT_EQ (view().selectedLane, 4);
        ztest::RepaintScreen screen (*page);
        const auto viewArea = page->getLocalArea (&view(), view().getLocalBounds());
        auto paintsUntilWhole = [&]
        {
            int paints = 0;
            for (; ! view().showsEveryLane() && paints < 20; ++paints)
            {
                page->tick();
                EXPECT_GT (screen.update (viewArea), 0.0);   // the tick asked for the lane area
            }
            return paints;
        };
        // The first paint made the shown lane's wide line; then one thin line a paint, the shown
        // lane's last (a first switch to another lane then makes none).
        EXPECT_FALSE (view().showsEveryLane());
        EXPECT_EQ (paintsUntilWhole(), 5);
        EXPECT_TRUE (sameAsFreshPaint());
        page->tick();
        EXPECT_EQ (screen.update (viewArea), 0.0);   // nothing left to paint

        // A lane chosen half way, and a point moved half way: the picture starts again from the
        // lines made so far.
        view().showLane (-1);
        {
            const juce::SpinLock::ScopedLockType sl (proc->song.lock);
            proc->song.lanes[2].insertPoint (20.5, 0.1f);
            ++proc->song.edits;
        }
        page->tick();
        screen.update (viewArea);
        EXPECT_FALSE (view().showsEveryLane());
        page->laneBox.setSelectedItemIndex (0, juce::sendNotificationSync);
        page->tick();
        screen.update (viewArea);
        {
            const juce::SpinLock::ScopedLockType sl (proc->song.lock);
            proc->song.lanes[1].insertPoint (30.25, 0.95f);
        }
        EXPECT_GT (paintsUntilWhole(), 0);
        EXPECT_TRUE (sameAsFreshPaint());
        EXPECT_EQ (screen.againstWhole(), "");
    }

    // A hidden page makes its lines ahead, a lane a step and then the shown lane's wide line; its
    // first paint is then what a page made at once paints, and an edit makes that lane's again.
    TEST_F (SongPageTest, LinesMadeAheadPaintAsAFreshPageAndFollowEdits)
    {
        setBlocks ({{4, 0, 0}, {8, 1, 1}});   // 48 beats
        addLane ("f_cutoff", swinging (48.0, 3000, 0.0f));
        addLane ("f_reso", swinging (48.0, 1500, 1.0f));
        addLane ("f_env");                    // no points: no line
        addLane ("f_drive", {{3.0, 0.2f}, {40.0, 0.9f}});
        int steps = 0;
        while (page->prepareAhead() && steps < 100)
            ++steps;
        // Three thin lines, the shown lane's wide one, the pictures, the record of which lines
        // cover each pixel (two steps) and the wide lines of the two other lanes with points.
        EXPECT_EQ (steps, 9);
        EXPECT_EQ (view().selectedLane, 3);
        EXPECT_FALSE (page->prepareAhead());
        page->tick();
        EXPECT_TRUE (sameAsFreshPaint());
        page->laneBox.setSelectedItemIndex (0, juce::sendNotificationSync);
        EXPECT_TRUE (sameAsFreshPaint());

        {
            const juce::SpinLock::ScopedLockType sl (proc->song.lock);
            proc->song.lanes[1].insertPoint (10.25, 0.9f);
            ++proc->song.edits;
        }
        EXPECT_TRUE (page->prepareAhead());
        page->tick();
        EXPECT_TRUE (sameAsFreshPaint());
    }

    // While the song plays the tick repaints the play head's columns and the blocks that start or
    // stop running, a drawn stretch repaints the columns whose line it changed and a click the
    // two blocks' boxes; what the screen then shows is what a whole paint shows (but for the
    // seams at the repainted areas' edges). An edit made elsewhere repaints the whole view.
    TEST_F (SongPageTest, RepaintsWhatChangedAndTheScreenMatchesAWholePaint)
    {
        setBlocks ({{2, 0, 0}, {2, 1, 1}, {4, -1, 2}});   // 32 beats
        std::vector<zavo::AutoPoint> points;
        for (int i = 0; i <= 256; ++i)
            points.push_back ({i * 0.125, 0.5f + 0.4f * std::sin ((float) i * 0.2f)});
        addLane ("f_cutoff", points);
        addLane ("f_reso", {{0.0, 0.2f}, {30.0, 0.7f}});
        page->tick();
        page->laneBox.setSelectedItemIndex (0, juce::sendNotificationSync);

        proc->song.on = true;   // the SONG button lights: not the view's part
        page->tick();
        ztest::RepaintScreen screen (*page);
        const auto viewArea = page->getLocalArea (&view(), view().getLocalBounds());
        page->tick();
        screen.update (viewArea);

        proc->song.active = true;
        for (int frame = 0; frame < 40; ++frame)
        {
            proc->song.position = 6.0 + 0.13 * frame;   // over the end of the first block at beat 8
            const int block = proc->song.position.load() < 8.0 ? 0 : 1;
            const bool started = frame == 0 || block != proc->song.currentBlock.load();
            proc->song.currentBlock = block;
            page->tick();
            // The play head's columns, and the boxes of the blocks that started or stopped.
            EXPECT_LT (screen.update (viewArea), started ? 0.5 : 0.02) << frame;
            ASSERT_EQ (screen.againstWhole(), "") << "playing, frame " << frame;
        }

        const auto lane = view().laneArea;
        view().mouseDown (event (view(), {lane.getX() + 100.0f, lane.getCentreY()}));
        for (int step = 1; step <= 6; ++step)
        {
            view().mouseDrag (event (view(), {lane.getX() + 100.0f + 30.0f * step, lane.getY() + 10.0f * step}));
            page->tick();
            EXPECT_LT (screen.update (viewArea), 0.2) << "drawing, step " << step;
            EXPECT_EQ (screen.againstWhole(), "") << "drawing, step " << step;
        }
        view().mouseUp (event (view(), {lane.getX() + 280.0f, lane.getY() + 60.0f}));

        for (const float x : {700.0f, 20.0f, 400.0f})
        {
            click (x, stripMiddle());
            page->tick();
            EXPECT_LT (screen.update (viewArea), 0.5) << "block clicked at " << x;
            EXPECT_EQ (screen.againstWhole(), "") << "block clicked at " << x;
        }

        // Another lane shown repaints the lane area, not the ruler and the blocks.
        page->laneBox.setSelectedItemIndex (1, juce::sendNotificationSync);
        page->tick();
        EXPECT_LT (screen.update (viewArea), 0.65) << "lane chosen";
        EXPECT_EQ (screen.againstWhole(), "") << "lane chosen";

        // A recorded move repaints the columns it changed, here in a lane of two points shown:
        // its long segments cross the columns repainted.
        const int cutoff = proc->apvts.getParameter ("f_cutoff")->getParameterIndex();
        for (int frame = 0; frame < 6; ++frame)
        {
            proc->song.position = 20.0 + 0.3 * frame;
            {
                const juce::SpinLock::ScopedLockType sl (proc->song.lock);
                proc->songRecorder.record ({cutoff, 0.1f * (float) frame, 20.0 + 0.3 * frame}, 1.0e9 + 30.0 * frame,
                                           proc->apvts);
            }
            page->tick();
            EXPECT_LT (screen.update (viewArea), 0.2) << "recorded, frame " << frame;
            ASSERT_EQ (screen.againstWhole(), "") << "recorded, frame " << frame;
        }

        // The workstation sends the blocks again after every edit of its track: the same ones
        // repaint nothing.
        const std::vector<zavo::SongBlock> same (proc->song.blocks);
        proc->song.replaceBlocks (same, proc->song.synthCopies, proc->song.drumCopies);
        page->tick();
        EXPECT_LT (screen.update (viewArea), 0.02);

        proc->songDrawLane (1, 0.0, 32.0, 0.5f, 0.5f);
        page->tick();
        EXPECT_GT (screen.update (viewArea), 0.99);
        EXPECT_EQ (screen.againstWhole(), "");
        proc->song.on = false;
        proc->song.active = false;
    }

    TEST_F (SongPageTest, FlattenLaneOnAndClearAllWithTheirCaptions)
    {
        setBlocks ({{4, 0, 0}, {4, 0, 0}});   // 32 beats
        addLane ("f_cutoff", {{2.0, 0.1f}, {20.0, 0.9f}});
        addLane ("f_reso", {{1.0, 0.3f}});
        page->tick();
        EXPECT_EQ (page->laneBox.getNumItems(), 2);
        EXPECT_EQ (view().selectedLane, 1);
        page->laneBox.setSelectedItemIndex (0, juce::sendNotificationSync);
        EXPECT_EQ (view().selectedLane, 0);

        setParam ("f_cutoff", 2000.0f);
        const float v = proc->apvts.getParameter ("f_cutoff")->getValue();
        page->flattenButton.onClick();
        const auto& lane = proc->song.lanes[0];
        for (double beat : {0.0, 2.0, 10.0, 20.0, 32.0})
            EXPECT_NEAR (lane.valueAt (beat), v, 1e-5f) << beat;
        EXPECT_NEAR (lane.points.front().beat, 0.0, 1e-9);
        EXPECT_NEAR (lane.points.back().beat, 32.0, 1e-9);

        // LANE ON switches the shown lane; its text colour follows on the tick.
        page->tick();
        EXPECT_EQ (page->laneOnButton.findColour (juce::TextButton::textColourOffId), zui::Colours::filter);
        page->laneOnButton.onClick();
        EXPECT_FALSE (proc->song.lanes[0].enabled);
        page->tick();
        EXPECT_EQ (page->laneOnButton.findColour (juce::TextButton::textColourOffId), zui::Colours::text);

        page->clearAllButton.onClick();
        EXPECT_TRUE (proc->song.lanes.empty());
        EXPECT_EQ (page->laneBox.getNumItems(), 0);
        EXPECT_EQ (view().selectedLane, -1);
        EXPECT_EQ (view().caption(),
                   "No automation yet: arm REC, press PLAY and turn a knob (or pick a lane and draw here)");
        page->tick();
        EXPECT_EQ (page->laneBox.getNumItems(), 0);
    }

    TEST_F (SongPageTest, RecArmedBlinksInFourHundredMillisecondPhasesWhileStopped)
    {
        page->tick();
        EXPECT_EQ (page->recButton->label, "REC");
        EXPECT_FALSE (page->recButton->lit);
        page->recButton->mouseDown (event (*page->recButton, {3, 3}));
        page->recButton->mouseUp (event (*page->recButton, {3, 3}));
        ASSERT_TRUE (proc->song.recordArmed.load());

        struct Case
        {
            juce::uint32 ms;
            bool lit;
        };
        for (const auto& c : {Case {0, true}, Case {399, true}, Case {400, false}, Case {799, false},
                              Case {800, true}, Case {1200, false}, Case {4000000000u, true}})
        {
            nowMs = c.ms;
            page->tick();
            EXPECT_EQ (page->recButton->label, "REC ARMED");
            EXPECT_EQ (page->recButton->lit, c.lit) << c.ms;
        }
        // Running: steadily lit.
        proc->song.active = true;
        nowMs = 400;
        page->tick();
        EXPECT_TRUE (page->recButton->lit);
        proc->song.active = false;
        proc->song.recordArmed = false;
        page->tick();
        EXPECT_FALSE (page->recButton->lit);
    }

    TEST_F (SongPageTest, SongTransportAndItsLabels)
    {
        setBlocks ({{4, 0, 0}, {4, 1, 1}, {4, 2, 2}, {4, 3, 3}});
        page->tick();
        EXPECT_EQ (page->songButton->label, "SONG OFF");
        EXPECT_EQ (page->songLabel.getText(), "SONG: 16 BARS, 4 BLOCKS");

        view().selectedBlock = 2;
        page->playBlockButton.onClick();
        EXPECT_TRUE (proc->song.on.load());
        EXPECT_DOUBLE_EQ (proc->song.playFromBeat.load(), 32.0);
        EXPECT_TRUE (proc->clockRunning.load());
        page->stopButton.onClick();
        EXPECT_FALSE (proc->clockRunning.load());
        page->playSongButton.onClick();
        EXPECT_DOUBLE_EQ (proc->song.playFromBeat.load(), 0.0);

        proc->song.position = 17.5;
        proc->song.currentBlock = 1;
        page->tick();
        EXPECT_EQ (page->songButton->label, "SONG ON");
        EXPECT_TRUE (page->songButton->lit);
        EXPECT_EQ (page->songLabel.getText(), "BAR 5 / 16   BLOCK 2");
        proc->song.currentBlock = -1;
        page->tick();
        EXPECT_EQ (page->songLabel.getText(), "BAR 5 / 16   BLOCK 1");

        // LOOP, FOLLOW and PLAYBACK invert their flags; the text shows the flag.
        const bool loop = proc->song.loop.load();
        page->loopButton.onClick();
        page->followButton.onClick();
        page->playbackButton.onClick();
        EXPECT_NE (proc->song.loop.load(), loop);
        page->tick();
        EXPECT_EQ (page->followButton.findColour (juce::TextButton::textColourOffId),
                   proc->song.follow.load() ? zui::Colours::filter : zui::Colours::text);
        page->songButton->mouseDown (event (*page->songButton, {3, 3}));
        EXPECT_FALSE (proc->song.on.load());
    }

    TEST_F (SongPageTest, SnapshotSongPageWithBlocksAndALane)
    {
        setBlocks ({{8, 0, 0}, {8, 1, 1}, {4, -1, 2}, {16, 2, -1}, {4, 3, 3}});
        std::vector<zavo::AutoPoint> points;
        for (int i = 0; i <= 160; ++i)
            points.push_back ({i * 0.9, 0.5f + 0.4f * std::sin ((float) i * 0.15f)});
        addLane ("f_cutoff", points);
        addLane ("f_reso", {{0.0, 0.2f}, {60.0, 0.7f}, {100.0, 0.4f}});
        page->tick();
        page->laneBox.setSelectedItemIndex (0, juce::sendNotificationSync);
        view().selectedBlock = 1;
        proc->song.on = true;
        proc->song.active = true;
        proc->song.currentBlock = 1;
        proc->song.position = 44.0;
        page->tick();
        const auto image = ztest::saveSnapshot (*page, "instrument_song_page", 1456, 760);
        EXPECT_EQ (image.getWidth(), 1456);
        proc->song.on = false;
        proc->song.active = false;
    }
} // namespace
