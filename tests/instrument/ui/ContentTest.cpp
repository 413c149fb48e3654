/*
 * Exercises the instrument's main content component: where its parts are placed, which modules and
 * pages it shows, and how its timer refresh follows the processor. Two layout tests and the
 * activity test need no processor and call plain functions or a bare Activity; the others build a
 * content on the fixture's processor. In those, the test plays the part of the clock and timer: it
 * changes a parameter or a processor field, moves nowMs on, calls timerCallback and then reads the
 * controls. Clicks sent with triggerClick arrive through the message queue, so they are followed
 * by pumpUntil before the result is checked.
 */
#include "instrument/PluginEditor.h"
#include "instrument/params/Params.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/services/Gift.h"
#include "instrument/ui/Content.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Mouse.h"

#include <cstring>

namespace
{
    using ztest::UiTest;

    // A content with its own clock and mouse, whose timer the test drives by hand.
    class ContentTest : public UiTest
    {
    protected:
        // dawTheme lives at namespace level and would keep a value set by an earlier test.
        // GoogleTest builds a new fixture object for each test, so this runs before each test
        // body.
        ContentTest() { zui::dawTheme = -1; }
        // Runs after the locals of the test body are destroyed, so a content made there is already
        // gone when the gift is set to null.
        ~ContentTest() override { zui::setGiftForTesting (nullptr); }

        // Builds a content whose refresh runs only when the test calls timerCallback. The timer
        // has to be stopped, because pumpUntil runs messages and a live timer could slip in extra
        // ticks and spoil the refresh counts. The three callbacks capture the fixture, so the
        // returned content must not outlive it; as a local of the test body it never does.
        std::unique_ptr<ZavoContent> make()
        {
            auto c = std::make_unique<ZavoContent> (*proc);
            c->stopTimer();
            c->clock = [this] { return nowMs; };
            c->mousePosition = [this] { return mouse; };
            c->mouseDragging = [this] { return dragging; };
            return c;
        }

        // Milliseconds handed to the content through its clock callback. It moves only when a test
        // adds to it, so the idle limit is reached without real waiting. The mouse position and
        // drag flag below stay at their initial values, which means the pointer is at rest for the
        // content.
        double nowMs = 1000.0;
        juce::Point<int> mouse;
        bool dragging = false;
    };

    // Pins each rectangle at the design size, so a changed margin shows up under the name of the
    // part that moved. The numbers chain: the page area ends at 268 + 748 = 1016, the keyboard
    // starts 10 lower at 1026 and ends at 1084, which leaves 8 below it in a height of 1092.
    TEST (ContentLayout, DesignSizeGivesTheTableOfPlaces)
    {
        // The 9 is the number of tabs, which also sets the tab bar's width: 9 x 98 = 882. The
        // click on a tab in a later test relies on the same 98 pixels per tab.
        const auto l = zui::computeLayout ({0, 0, 1480, 1092}, 9);
        using R = juce::Rectangle<int>;
        // Each entry holds a name for the failure message, then the computed rectangle followed by
        // the expected one.
        const std::pair<const char*, std::pair<R, R>> cases[] = {
            {"topBar", {l.topBar, {12, 8, 1456, 60}}},          {"prev", {l.prevButton, {330, 22, 32, 32}}},
            {"preset", {l.presetBox, {368, 22, 336, 32}}},      {"next", {l.nextButton, {710, 22, 32, 32}}},
            {"save", {l.saveButton, {748, 22, 66, 32}}},        {"panic", {l.panicButton, {820, 22, 70, 32}}},
            {"play", {l.playButton, {902, 22, 64, 32}}},        {"tempo", {l.tempoSlider, {966, 23, 110, 30}}},
            {"mode", {l.playMode, {1086, 22, 200, 32}}},        {"master", {l.masterKnob, {1294, 8, 62, 60}}},
            {"tabs", {l.tabBar, {12, 74, 882, 34}}},            {"liveAuto", {l.liveAutoButton, {894, 74, 78, 34}}},
            {"stream", {l.streamButton, {978, 74, 90, 34}}},    {"logo", {l.logoButton, {1074, 74, 90, 34}}},
            {"vizora", {l.vizoraButton, {1170, 74, 90, 34}}},   {"rec", {l.recButton, {1266, 74, 112, 34}}},
            {"menu", {l.menuButton, {1388, 74, 80, 34}}},       {"visualizer", {l.visualizer, {12, 116, 1456, 140}}},
            {"pageArea", {l.pageArea, {12, 268, 1456, 748}}},   {"keyboard", {l.keyboard, {12, 1026, 1088, 58}}},
            {"block", {l.buttonBlock, {1108, 1026, 360, 58}}},  {"undo", {l.undoButton, {1110, 1026, 58, 27}}},
            {"redo", {l.redoButton, {1172, 1026, 58, 27}}},     {"a", {l.aButton, {1244, 1026, 36, 27}}},
            {"b", {l.bButton, {1284, 1026, 36, 27}}},           {"copy", {l.copyButton, {1324, 1026, 58, 27}}},
            {"fav", {l.favButton, {1110, 1057, 58, 27}}},       {"find", {l.findButton, {1172, 1057, 58, 27}}},
            {"ref", {l.refButton, {1234, 1057, 46, 27}}},       {"status", {l.statusArea, {1288, 1057, 96, 27}}},
            {"update", {l.updateButton, {1386, 1057, 80, 27}}},
        };
        for (const auto& [name, rects] : cases)
            EXPECT_EQ (rects.first, rects.second) << name;

        // A tiny content never gets negative sizes.
        const auto tiny = zui::computeLayout ({0, 0, 30, 20}, 9);
        // These parts get what remains after fixed margins and neighbours are taken off, and at 30
        // x 20 that remainder would fall below zero without a clamp.
        for (const auto& r : {tiny.pageArea, tiny.keyboard, tiny.presetBox, tiny.statusArea, tiny.tabBar})
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0);
    }

    TEST (ContentLayout, ModuleRowsAndTheStepModuleAtTheDesignSize)
    {
        // The same rectangle as pageArea in the table of places, so both tests have to change
        // together if the page area moves.
        const juce::Rectangle<int> area {12, 268, 1456, 748};
        const auto rows = zui::moduleRows (area);
        // The three heights and two gaps of 12 fill the area exactly: 272 + 12 + 222 + 12 + 230 =
        // 748. The second row therefore starts at 268 + 272 + 12 = 552.
        EXPECT_EQ (rows, (std::vector<juce::Rectangle<int>> {{12, 268, 1456, 272}, {12, 552, 1456, 222}, {12, 786, 1456, 230}}));
        const auto m = zui::moduleBounds (area);
        // Left edges of modules 0 to 6, which share the top row. Widths differ from module to
        // module, so the edges are listed one by one instead of computed.
        const int synthRow1[] = {12, 218, 474, 630, 956, 1112, 1268};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (m[(size_t) i].getX(), synthRow1[i]) << i;
        // Rows close flush with the right edge of the area, 12 + 1456 = 1468, so rounding of the
        // widths must not leave a gap there.
        EXPECT_EQ (m[6].getRight(), 1468);
        EXPECT_EQ (m[13].getRight(), 1468);
        // Modules 14 and 15 split the bottom row with a gap of 6: 12 + 330 = 342, then 348, and
        // 348 + 1120 = 1468.
        EXPECT_EQ (m[14], juce::Rectangle<int> (12, 786, 330, 230));
        EXPECT_EQ (m[15], juce::Rectangle<int> (348, 786, 1120, 230));
        // Module 16 starts again at the top of the area, because 16 to 22 belong to the other
        // module page and reuse the space of 0 to 13. Module 22 takes the whole middle row.
        EXPECT_EQ (m[16].getY(), 268);
        EXPECT_EQ (m[21].getRight(), 1468);
        EXPECT_EQ (m[22], rows[1]);

        // Coordinates here are relative to the module, whose size is that of module 15 above. The
        // eight pattern buttons are 60 wide with gaps of 4, hence the pitch of 64.
        const auto s = zui::stepModuleLayout (1120, 230);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (s.patterns[(size_t) i], juce::Rectangle<int> (12 + 64 * i, 30, 60, 24)) << i;
        EXPECT_EQ (s.shiftLeft, juce::Rectangle<int> (954, 30, 30, 24));
        EXPECT_EQ (s.shiftRight, juce::Rectangle<int> (988, 30, 30, 24));
        // Ends at 1032 + 76 = 1108, which leaves the same margin of 12 on the right as the first
        // pattern button has on the left.
        EXPECT_EQ (s.midi, juce::Rectangle<int> (1032, 30, 76, 24));
        EXPECT_EQ (s.columns[0], juce::Rectangle<int> (12, 58, 65, 160));
        // The pitch is fractional: 1096 inner pixels plus one gap of 4, divided by 16, gives
        // 68.75. Column 15 falls at 1043.25 and rounds to 1043; adding up rounded widths of 65 and
        // gaps of 4 would give 12 + 15 x 69 = 1047 and run over the margin.
        EXPECT_EQ (s.columns[15].getX(), 1043); // 12 + 15 x 68.75
        // A module too small for its children gives them empty rectangles, never negative ones.
        const auto small = zui::stepModuleLayout (30, 20);
        for (const auto& r : small.columns)
            EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0);
        EXPECT_GE (small.midi.getWidth(), 0);
    }

    // Walks the module table and the built modules side by side, so a control that is missing,
    // added or out of order in either one fails with the module's title. The counts are checked
    // first with ASSERT because the loops index both lists by the same number.
    TEST_F (ContentTest, EveryControlSitsInItsModuleCellAndIsBoundToTheTree)
    {
        const auto c = make();
        const auto& specs = zui::synthMasterModules();
        ASSERT_EQ (c->modules.size(), 23u);
        // The two counts cut the module list into three runs: 0 to 13 for the synth page alone, 14
        // and 15 for both module pages, and 16 to 22 for the master page alone.
        EXPECT_EQ (c->synthOnlyCount, 14);
        EXPECT_EQ (c->synthSideCount, 16);
        EXPECT_EQ (c->modules[0]->title, "VCO 1");
        EXPECT_EQ (c->modules[15]->title, "Step Sequencer  -  303 Style");
        EXPECT_EQ (c->modules[22]->title, "Graphic EQ - 20 Band");
        // stepSeqModule is a plain pointer to an element that the modules list owns.
        EXPECT_EQ (c->stepSeqModule, c->modules[15].get());

        for (size_t i = 0; i < specs.size(); ++i)
        {
            const auto& spec = specs[i];
            const auto& m = *c->modules[i];
            EXPECT_EQ (m.title, spec.title);
            EXPECT_EQ (m.colour, *spec.colour) << spec.title;
            // Counts placements separately from the controls, since a stepModule entry has no
            // placement and the two indices drift apart after it.
            size_t placed = 0;
            for (const auto& ctl : spec.controls)
            {
                // The step module's children are placed by stepModuleLayout and not by the column
                // and row grid; they are checked at the end of this test.
                if (ctl.kind == zui::ControlKind::stepModule)
                    continue;
                ASSERT_LT (placed, m.placements.size()) << spec.title;
                const auto& item = m.placements[placed++];
                EXPECT_EQ (std::tuple (item.column, item.row, item.columnSpan, item.rowSpan),
                           std::tuple (ctl.column, ctl.row, ctl.columnSpan, ctl.rowSpan))
                    << spec.title << " " << ctl.id;
                EXPECT_EQ (item.component->getParentComponent(), &m);
                // For these four kinds the id need not name a parameter. A button's id, for
                // instance, is its caption, as the check further down shows.
                const bool bound = ctl.kind != zui::ControlKind::button && ctl.kind != zui::ControlKind::meters
                                   && ctl.kind != zui::ControlKind::lufsView && ctl.kind != zui::ControlKind::graphicEq;
                if (bound)
                {
                    EXPECT_NE (proc->apvts.getParameter (ctl.id), nullptr) << ctl.id;
                }
                if (auto* knob = dynamic_cast<zui::Knob*> (item.component))
                {
                    // Compared in upper case on both sides, so the test holds whichever case the
                    // knob keeps its label in.
                    EXPECT_EQ (knob->label.toUpperCase(), ctl.label.toUpperCase());
                    EXPECT_EQ ((bool) knob->slider.getProperties()["bipolar"],
                               ctl.kind == zui::ControlKind::bipolarKnob) << ctl.id;
                }
                if (auto* button = dynamic_cast<juce::TextButton*> (item.component))
                {
                    EXPECT_EQ (button->getButtonText(), ctl.id);
                }
            }
            // Catches placements left over after the last control, which the loop itself would not
            // notice.
            EXPECT_EQ (placed, m.placements.size()) << spec.title;
        }

        // The mod matrix: slot 0 in columns 0 to 2 of row 0, slot 5 in 3 to 5 of row 1, macro 3 in column 3.
        const auto& matrix = specs[9].controls;
        EXPECT_EQ (matrix[2].id, "macro3");
        EXPECT_EQ (matrix[2].column, 3);
        // Looks up a control by id and returns a copy. The id must be in the matrix, because the
        // iterator is dereferenced without comparing it to the end.
        const auto at = [&] (const juce::String& id) {
            return *std::find_if (matrix.begin(), matrix.end(), [&] (auto& x) { return x.id == id; });
        };
        EXPECT_EQ (std::pair (at ("m0_src").column, at ("m0_amt").column), std::pair (0, 2));
        EXPECT_EQ (std::pair (at ("m5_src").column, at ("m5_src").row), std::pair (3, 1));
        EXPECT_EQ (at ("m5_amt").column, 5);

        // The step sequencer's own children in creation order and at their design places.
        const auto& step = *c->stepSeqModule;
        EXPECT_EQ (step.getBounds(), juce::Rectangle<int> (348, 786, 1120, 230));
        // Child order is part of the check: 16 columns take indices 0 to 15, the eight pattern
        // buttons 16 to 23 and the last three buttons 24 to 26. The size has to be asserted before
        // the children are fetched by index.
        ASSERT_EQ (step.getNumChildComponents(), 16 + 8 + 3);
        EXPECT_EQ (step.getChildComponent (16), c->patButtons[0].get());
        EXPECT_EQ (step.getChildComponent (26), &c->midiButton);
        // Button 2 lies at 12 + 64 x 2 = 140, the place stepModuleLayout gives it.
        EXPECT_EQ (c->patButtons[2]->getBounds(), juce::Rectangle<int> (140, 30, 60, 24));
        EXPECT_EQ (c->midiButton.getBounds(), juce::Rectangle<int> (1032, 30, 76, 24));
        EXPECT_EQ (c->stepColumns[0]->getBounds(), juce::Rectangle<int> (12, 58, 65, 160));
    }

    // Pages 2 to 9 are built when first shown, in the page area and below the analyser, and
    // every content finds the darkened photo the last one made.
    TEST_F (ContentTest, PagesAreBuiltWhenFirstShownAndThePhotoIsShared)
    {
        const auto c = make();
        c->setPage (0);
        for (int n = 2; n < ZavoContent::numPages; ++n)
            EXPECT_EQ (c->pages[(size_t) n], nullptr) << n;
        // Out of numeric order on purpose of the check: each page has to be built by its own
        // number, whatever was shown before it.
        for (int n : {9, 2, 7})
        {
            c->setPage (n);
            ASSERT_NE (c->pages[(size_t) n], nullptr) << n;
            auto& page = *c->pages[(size_t) n];
            EXPECT_TRUE (page.isVisible()) << n;
            EXPECT_EQ (page.getBounds(), c->layout.pageArea) << n;
            // JUCE paints children in index order, so a lower index puts the page behind the
            // visualizer.
            EXPECT_LT (c->getIndexOfChildComponent (&page), c->getIndexOfChildComponent (c->visualizer.get())) << n;
            EXPECT_EQ (c->page (n), &page) << n;
        }
        // Pages 0 and 1 are made of modules and have no page component, so the lookup gives null
        // for 1. numPages is one past the last page and gives null as well instead of reading
        // beyond the list.
        EXPECT_EQ (c->page (1), nullptr);
        EXPECT_EQ (c->page (ZavoContent::numPages), nullptr);

        juce::Image picture (juce::Image::RGB, ZavoContent::designWidth, ZavoContent::designHeight, true);
        // Painting comes before backdropPicture is read, as the darkened photo is looked at only
        // after the content has been drawn at its design size.
        const auto paint = [&picture] (ZavoContent& content)
        {
            juce::Graphics g (picture);
            content.paintEntireComponent (g, true);
        };
        paint (*c);
        const auto second = make();
        paint (*second);
        ASSERT_TRUE (c->backdropPicture().isValid());
        // Compares the pixel data objects and not the pixels: equal pointers mean both contents
        // hold one shared image, where two equal copies would fail.
        EXPECT_EQ (second->backdropPicture().getPixelData(), c->backdropPicture().getPixelData());
        // A stronger darkening needs a picture of its own. The first content must keep the old
        // one, so the two pointers differ and the same pixel is darker in the second.
        second->bgDim = 0.6f;
        paint (*second);
        EXPECT_NE (second->backdropPicture().getPixelData(), c->backdropPicture().getPixelData());
        EXPECT_LT (second->backdropPicture().getPixelAt (700, 500).getBrightness(),
                   c->backdropPicture().getPixelAt (700, 500).getBrightness());
    }

    // The photo the worker darkened as the processor was made: a content takes it where it
    // shows the same darkening over the same fill, and darkens its own where the settings or
    // the theme changed after the worker began; either way the pixels are those of a
    // darkening on the spot.
    TEST_F (ContentTest, TheWarmUpsPhotoIsTakenOnlyWhereItShowsTheSame)
    {
        struct Case
        {
            const char* what;
            float stored;       // the darkening stored when the worker starts
            int storedTheme;    // the theme stored then, which the editor applies as it opens
            float storedAfter;  // the darkening stored when the content is made
            int themeAfter;     // the theme in use then
            bool taken;
        };
        // The third case is the telling one for the theme: theme 1 is in use when the worker
        // starts but 3 is stored, and the photo is still expected to be taken. The worker must
        // therefore go by the stored theme. The last two cases change one thing each after the
        // start, so each alone has to rule the photo out.
        const Case cases[] = {
            {"as stored", 0.3f, 1, 0.3f, 1, true},
            {"another darkening stored", 0.45f, 1, 0.45f, 1, true},
            {"another theme stored", 0.3f, 3, 0.3f, 3, true},
            {"darkening changed after the start", 0.3f, 1, 0.6f, 1, false},
            {"theme changed after the start", 0.3f, 1, 0.3f, 3, false},
        };
        const auto store = [] (float dim, int theme)
        {
            juce::XmlElement xml ("ZavoVSTSettings");
            xml.setAttribute ("bgDim", dim);
            xml.setAttribute ("theme", theme);
            // ASSERT_TRUE returns from this lambda only, so a failed write is recorded and the
            // loop goes on.
            ASSERT_TRUE (zui::settings::write (xml));
        };
        for (const auto& k : cases)
        {
            useTheme (1);
            store (k.stored, k.storedTheme);
            // Order matters here: the first store is what the worker starts from, and the second
            // store and useTheme below are the changes made behind its back.
            ZavoContent::startWarmUp (false, true);
            store (k.storedAfter, k.storedTheme);
            useTheme (k.themeAfter);
            // Read before the content is made, so a darkening done by the content itself moves the
            // count. An unchanged count after painting means the worker's photo was used.
            const int before = ZavoContent::darkenings;
            const auto c = make();
            juce::Image picture (juce::Image::RGB, ZavoContent::designWidth, ZavoContent::designHeight, true);
            {
                juce::Graphics g (picture);
                c->paintEntireComponent (g, true);
            }
            EXPECT_EQ (ZavoContent::darkenings == before, k.taken) << k.what;
            const auto shown = c->backdropPicture();
            ASSERT_TRUE (shown.isValid()) << k.what;
            // The reference is darkened here with the values in force now, storedAfter and the
            // current background colour, not those the worker started with.
            const auto direct = ZavoContent::darkenedPhoto (ZavoContent::defaultBackground(), c->getLocalBounds(),
                                                            k.storedAfter, zui::Colours::bg);
            const juce::Image::BitmapData a (shown, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b (direct, juce::Image::BitmapData::readOnly);
            // Rows are compared one at a time because a bitmap's line stride may include padding.
            // The size check comes first and stops the loop, so memcmp never runs over rows that
            // only one image has.
            bool same = a.width == b.width && a.height == b.height;
            for (int y = 0; same && y < a.height; ++y)
                same = std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)) == 0;
            EXPECT_TRUE (same) << k.what;
        }
    }

    TEST_F (ContentTest, PagesShowTheirModulesAndTheTabBarFollows)
    {
        const auto c = make();
        // Stands in for a real page and counts its ticks, which shows whether the content passes
        // the timer on to it.
        struct FakePage : zui::PageBase
        {
            using zui::PageBase::PageBase;
            void tick() override { ++ticks; }
            int ticks = 0;
        };
        auto fake = std::make_unique<FakePage> (*proc);
        // Taken before the unique_ptr is moved into the pages list, which owns the page from then
        // on.
        auto* page3 = fake.get();
        c->pages[3] = std::move (fake);
        // Added without being made visible, so that it is setPage that has to show it. The direct
        // call to resized then gives it its bounds.
        c->addChildComponent (*page3);
        c->resized();
        EXPECT_EQ (page3->getBounds(), c->layout.pageArea);

        ASSERT_EQ (c->tabBar.tabs.size(), 9u);
        EXPECT_EQ (c->tabBar.divider, 6);
        EXPECT_EQ (c->tabBar.tabs[6].label, "MASTER");
        EXPECT_EQ (c->tabBar.getBounds(), juce::Rectangle<int> (12, 74, 882, 34));

        // Indices of the visible modules in ascending order, which makes them comparable with
        // range below; both ends of that range are included.
        const auto shown = [&] {
            std::vector<int> out;
            for (size_t i = 0; i < c->modules.size(); ++i)
                if (c->modules[i]->isVisible())
                    out.push_back ((int) i);
            return out;
        };
        const auto range = [] (int a, int b) {
            std::vector<int> out;
            for (int i = a; i <= b; ++i)
                out.push_back (i);
            return out;
        };
        c->setPage (0);
        EXPECT_EQ (shown(), range (0, 15));
        // Modules 14 and 15 are on both module pages, and switching between the pages must not
        // move them.
        const auto seqBounds = c->modules[14]->getBounds();
        c->setPage (1);
        EXPECT_EQ (shown(), range (14, 22));
        EXPECT_EQ (c->modules[14]->getBounds(), seqBounds);

        // The tab bar picks a page; only the visible page ticks.
        ztest::click (c->tabBar, {98.0f * 3 + 40.0f, 17.0f}); // "PADS"
        // The click at x = 98 x 3 + 40 = 334 lies in the fourth tab, which covers 294 to 392.
        EXPECT_EQ (c->currentPage(), 3);
        EXPECT_TRUE (shown().empty());
        EXPECT_TRUE (page3->isVisible());
        c->timerCallback();
        EXPECT_EQ (page3->ticks, 1);
        c->setPage (6); // the recorder settings: no tab for it, page 3 hidden
        EXPECT_FALSE (page3->isVisible());
        EXPECT_TRUE (std::none_of (c->tabBar.tabs.begin(), c->tabBar.tabs.end(), [] (auto& t) { return t.page == 6; }));
        nowMs += 40.0;
        c->timerCallback();
        EXPECT_EQ (page3->ticks, 1);

        // Page numbers out of range are clamped to the nearest end: 12 becomes 9, the last page,
        // and -3 becomes 0.
        c->setPage (12);
        EXPECT_EQ (c->currentPage(), 9);
        c->setPage (-3);
        EXPECT_EQ (c->currentPage(), 0);
    }

    TEST_F (ContentTest, SequencerButtonsAndTheRefreshOfColumnsAndMemories)
    {
        const auto c = make();
        // A fixed seed gives the same pattern on every run.
        juce::Random seeded (7);
        zavo::generateAcidPattern (proc->apvts, seeded, false);
        const juce::String cleared = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
        // If the pattern were already the cleared one, the wait after the click would succeed at
        // once and prove nothing.
        ASSERT_NE (zavo::capturePattern (proc->apvts), cleared);
        c->clearButton.triggerClick();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return zavo::capturePattern (proc->apvts) == cleared; }));
        for (int i = 0; i < 16; ++i)
        {
            // A cleared step is not silent in all its parts: note, accent and slide go to 0 but
            // the gate stays on.
            EXPECT_EQ (param (zavo::stepId (i, "note")), 0.0f);
            EXPECT_EQ (param (zavo::stepId (i, "gate")), 1.0f);
            EXPECT_EQ (param (zavo::stepId (i, "acc")), 0.0f);
            EXPECT_EQ (param (zavo::stepId (i, "slide")), 0.0f);
        }
        c->randomButton.triggerClick();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return zavo::capturePattern (proc->apvts) != cleared; }));

        // Column alphas: SEQ with length 5 dims columns 5 to 15; KEYS keeps every column opaque.
        setParam ("play_mode", 1);
        setParam ("seq_len", 5);
        // Written straight into the engine, so the refresh has a current step to show without
        // audio running.
        proc->engine.displayStep = 3;
        c->timerCallback();
        for (int i = 0; i < 16; ++i)
        {
            // JUCE keeps a component's alpha in 8 bits: 0.35 x 255 = 89.25 is stored as 89 and
            // reads back as 0.349, hence the tolerance. Full opacity survives exactly, so the
            // later check for KEYS can use equality.
            EXPECT_NEAR (c->stepColumns[(size_t) i]->getAlpha(), i < 5 ? 1.0f : 0.35f, 0.005f) << i;
            EXPECT_EQ (c->stepColumns[(size_t) i]->inRange, i < 5);
            EXPECT_EQ (c->stepColumns[(size_t) i]->current, i == 3);
        }
        setParam ("play_mode", 0);
        nowMs += 40.0;
        c->timerCallback();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (c->stepColumns[(size_t) i]->getAlpha(), 1.0f) << i;

        // PAT 3 selects memory 2; the selected memory is tinted, empty ones are dimmed.
        ztest::click (*c->patButtons[2], {10.0f, 10.0f});
        // The buttons are captioned from 1 and the memories counted from 0, so the third button
        // gives 2.
        EXPECT_EQ (proc->slots.seqSlot, 2);
        nowMs += 40.0;
        c->timerCallback();
        const auto text = [&] (size_t i) { return c->patButtons[i]->findColour (juce::TextButton::textColourOffId); };
        const auto fill = [&] (size_t i) { return c->patButtons[i]->findColour (juce::TextButton::buttonColourId); };
        EXPECT_EQ (text (2), zui::Colours::seq);
        EXPECT_EQ (fill (2), zui::Colours::seq.withAlpha (0.35f));
        EXPECT_FALSE (proc->slots.seqSlots[0].isEmpty()); // the memory left behind holds its pattern
        EXPECT_EQ (text (0), zui::Colours::text);
        // Memory 5 was never used in this test and is empty, so its text is faded to 0.45 while
        // its face keeps the plain button colour.
        EXPECT_EQ (text (5), zui::Colours::text.withAlpha (0.45f));
        EXPECT_EQ (fill (5), juce::Colour (zui::fixed::buttonFace));

        // Shifts rotate within the length.
        setParam ("seq_len", 16);
        // Each step holds its own position plus one, so a rotation can be read off step 0: one to
        // the right brings 16 there from the end, one to the left brings 1 back. The length is set
        // to 16 first, since with the earlier 5 the last steps would stay outside the rotation.
        zavo::applyPattern (proc->apvts, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
        c->shiftRightButton.triggerClick();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return param (zavo::stepId (0, "note")) == 16.0f; }));
        c->shiftLeftButton.triggerClick();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return param (zavo::stepId (0, "note")) == 1.0f; }));
    }

    TEST_F (ContentTest, TwinLimiterKnobsResetAndFlat)
    {
        const auto c = make();
        // The limiter's gain and ceiling are each shown by two knobs bound to one parameter. They
        // are gathered from the flat list of controls, in its order.
        std::vector<zui::Knob*> gain, ceiling;
        for (auto& ctl : c->controls)
            if (auto* k = dynamic_cast<zui::Knob*> (ctl.get()))
            {
                // The conditions run from left to right, and the cast to Module is reached only
                // for a knob labelled Gain whose parent has no component name. The title then
                // tells the limiter's gain from any other.
                if (k->slider.getProperties()["paramId"].toString() == "lim_gain" || k->label.equalsIgnoreCase ("Lim Gain")
                    || (k->label.equalsIgnoreCase ("Gain") && k->getParentComponent()->getName().isEmpty()
                        && static_cast<zui::Module*> (k->getParentComponent())->title == "Limiter"))
                    gain.push_back (k);
                if (k->label.equalsIgnoreCase ("Ceiling"))
                    ceiling.push_back (k);
            }
        ASSERT_EQ (gain.size(), 2u);
        ASSERT_EQ (ceiling.size(), 2u);
        setParam ("lim_gain", 6.0f);
        setParam ("lim_ceil", -3.0f);
        // Waits for both knobs: equality alone would already hold before the change arrives, so
        // the value 6 is checked too.
        ASSERT_TRUE (ztest::pumpUntil ([&] { return gain[1]->slider.getValue() == gain[0]->slider.getValue()
                                                 && std::abs (gain[0]->slider.getValue() - 6.0) < 0.01; }));
        EXPECT_NEAR (ceiling[0]->slider.getValue(), -3.0, 0.01);
        EXPECT_NEAR (ceiling[1]->slider.getValue(), -3.0, 0.01);
        // The synchronous notification updates the parameter at once, while the twin knob may
        // follow through the message queue and is waited for.
        gain[1]->slider.setValue (2.0, juce::sendNotificationSync);
        EXPECT_NEAR (param ("lim_gain"), 2.0f, 0.01f);
        ASSERT_TRUE (ztest::pumpUntil ([&] { return std::abs (gain[0]->slider.getValue() - 2.0) < 0.01; }));

        // Lowered first, so that only the reset click can account for the flag being up.
        proc->engine.masterBus.loudness.clearHistory = false;
        c->resetButton.triggerClick();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return proc->engine.masterBus.loudness.clearHistory.load(); }));

        // Two bands far apart, one of them the last of the twenty, so flattening only part of the
        // range would fail.
        setParam ("geq_3", 5.0f);
        setParam ("geq_19", -4.0f);
        c->flatButton.triggerClick();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return param ("geq_3") == 0.0f && param ("geq_19") == 0.0f; }));
    }

    TEST (ContentActivity, ActivitySourcesAndTheIdleThrottle)
    {
        struct Case
        {
            const char* what;
            std::function<void (zui::Activity::Readings&)> set;
            bool active;
        };
        // Each case changes one source only. The output power pair pins the comparison as strict:
        // 1.0e-9 is still idle and 2.0e-9 is active. The mouse cases show that movement and being
        // inside are both needed.
        const Case cases[] = {
            {"nothing", [] (auto&) {}, false},
            {"playing", [] (auto& r) { r.playing = true; }, true},
            {"clock running", [] (auto& r) { r.clockRunning = true; }, true},
            {"output power", [] (auto& r) { r.outputPower = 2.0e-9f; }, true},
            {"output power at the floor", [] (auto& r) { r.outputPower = 1.0e-9f; }, false},
            {"left level", [] (auto& r) { r.levels[0] = 2.0e-4f; }, true},
            {"right level", [] (auto& r) { r.levels[1] = 2.0e-4f; }, true},
            {"mouse moved inside", [] (auto& r) { r.mouse = {50, 50}; r.mouseInside = true; }, true},
            {"mouse moved elsewhere", [] (auto& r) { r.mouse = {50, 50}; }, false},
            {"mouse still inside", [] (auto& r) { r.mouse = {10, 10}; r.mouseInside = true; }, false},
            {"dragging", [] (auto& r) { r.dragging = true; }, true},
        };
        for (const auto& c : cases)
        {
            zui::Activity a;
            bool once = false;
            zui::Activity::Readings r;
            // A known position for the first tick, against which the second tick decides whether
            // the mouse moved.
            r.mouse = {10, 10};
            r.nowMs = 100.0;
            EXPECT_EQ (a.tick (r, once), zui::Activity::Step::full); // the first tick counts as activity
            // 4900 ms after the first tick, well beyond the 2000 ms limit, so without an active
            // source this tick must go idle.
            r.nowMs = 5000.0;
            c.set (r);
            const auto step = a.tick (r, once);
            EXPECT_EQ (step == zui::Activity::Step::full, c.active) << c.what;
            // The flag is raised on the tick that enters idle, which here is the opposite of
            // staying active.
            EXPECT_EQ (once, ! c.active) << c.what;
        }

        // Idle: the visualizer once on entering, then work on every 15th tick; activity resumes at once.
        zui::Activity a;
        bool once = false;
        zui::Activity::Readings r;
        r.nowMs = 10.0;
        a.tick (r, once);
        r.nowMs = 2010.0;
        EXPECT_EQ (a.tick (r, once), zui::Activity::Step::full); // 2000 ms is not yet idle
        int idle = 0, once_ = 0;
        for (int i = 1; i <= 45; ++i)
        {
            // The first pass is at 2043.3, which is 2033.3 ms after the activity at 10, so all 45
            // ticks are idle. One in 15 refreshes, giving 45 / 15 = 3, and the flag for entering
            // idle is up on just one of them.
            r.nowMs = 2010.0 + i * 33.3;
            const auto s = a.tick (r, once);
            idle += s == zui::Activity::Step::idleRefresh;
            once_ += once;
            EXPECT_NE (s, zui::Activity::Step::full);
        }
        EXPECT_EQ (idle, 3);
        EXPECT_EQ (once_, 1);
        r.mouse = {3, 3};
        r.mouseInside = true;
        EXPECT_EQ (a.tick (r, once), zui::Activity::Step::full);
        // The latch has to drop on activity, or the next idle spell would not raise the flag on
        // entering again.
        EXPECT_FALSE (a.idleLatched);
    }

    TEST_F (ContentTest, TimerDropsToEveryFifteenthTickWhenIdle)
    {
        const auto c = make();
        c->setPage (1);
        c->timerCallback(); // first tick: active
        EXPECT_EQ (c->fullRefreshes, 1);
        for (int i = 0; i < 60; ++i)
        {
            nowMs += 1000.0 / 30.0;
            c->timerCallback();
        }
        // 2000 ms pass after about 60 ticks of 33 ms: all full until then.
        const int full = c->fullRefreshes;
        // The count includes the first tick. The 60 steps of 33.3 ms add up to about 2000 ms,
        // right at the limit, where rounding may tip the last tick either way; the bound leaves
        // room for that.
        EXPECT_GE (full, 59);
        for (int i = 0; i < 30; ++i)
        {
            nowMs += 1000.0 / 30.0;
            c->timerCallback();
        }
        EXPECT_LE (c->fullRefreshes, full + 1);
        // 30 idle ticks with one refresh in 15 make 2. Were the last tick of the loop before
        // already idle, 31 ticks would still make 2.
        EXPECT_EQ (c->idleRefreshes, 2);

        // A recording counts in the REC button; PLAY follows the clock.
        proc->clockRunning = true;
        nowMs += 33.0;
        c->timerCallback();
        EXPECT_EQ (c->playButton.getButtonText(), "STOP");
        // The button reads STOP at this point, and clicking it has to stop the processor's own
        // clock and not merely change the caption.
        c->playButton.triggerClick();
        ASSERT_TRUE (ztest::pumpUntil ([&] { return ! proc->clockRunning.load(); }));
        proc->hostPlaying = true;
        nowMs += 33.0;
        c->timerCallback();
        // While the host plays, the tempo slider is locked; it is freed once hostPlaying is false
        // again and then shows clockBpm.
        EXPECT_FALSE (c->tempoSlider.isEnabled());
        proc->hostPlaying = false;
        proc->clockBpm = 133.0f;
        proc->playing = true;
        nowMs += 33.0;
        c->timerCallback();
        EXPECT_TRUE (c->tempoSlider.isEnabled());
        EXPECT_DOUBLE_EQ (c->tempoSlider.getValue(), 133.0);
        // The opposite direction: moving the slider writes clockBpm at once, with no tick in
        // between.
        c->tempoSlider.setValue (140.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (proc->clockBpm.load(), 140.0f);
    }

    TEST_F (ContentTest, ABAndReferenceButtonsFollowTheProcessor)
    {
        const auto c = make();
        // The first tick counts as activity and is a full refresh, so the colours are set before
        // they are read.
        c->timerCallback();
        const auto text = [] (juce::TextButton& b) { return b.findColour (juce::TextButton::textColourOffId); };
        EXPECT_EQ (text (c->aButton), zui::Colours::filter);
        EXPECT_EQ (text (c->bButton), zui::Colours::text);
        EXPECT_EQ (text (c->refButton), zui::Colours::dimText);
        c->bButton.triggerClick();
        // abCurrent is 1 for B. The colours change only at the next tick, which is why the clock
        // moves on and timerCallback is called again.
        ASSERT_TRUE (ztest::pumpUntil ([&] { return proc->abCurrent == 1; }));
        nowMs += 33.0;
        c->timerCallback();
        EXPECT_EQ (text (c->bButton), zui::Colours::filter);
        EXPECT_EQ (c->bButton.findColour (juce::TextButton::buttonColourId), zui::Colours::filter.withAlpha (0.3f));
        EXPECT_EQ (text (c->aButton), zui::Colours::text);
        // Only the flag is set, with no audio loaded; the button's colour depends on it alone in
        // this check.
        proc->refLoaded = true;
        nowMs += 33.0;
        c->timerCallback();
        EXPECT_EQ (text (c->refButton), zui::Colours::text);
        proc->refLoaded = false;

        // The preset box follows the playing preset's name.
        proc->programs.presetName = "Acid Line 1";
        // The name was changed behind the editor's back, so the box picks it up from the processor
        // at the tick.
        nowMs += 33.0;
        c->timerCallback();
        EXPECT_EQ (c->presetBox.getText(), "Acid Line 1");
    }
} // namespace
