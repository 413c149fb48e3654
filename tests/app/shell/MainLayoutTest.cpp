#include "app/MainLayout.h"

#include <gtest/gtest.h>

using zdaw::computeLayout;
using zdaw::LayoutState;
using zdaw::MainLayout;
using Rect = juce::Rectangle<int>;

namespace
{
    LayoutState state (int view = 0, int tracks = 3)
    {
        LayoutState s;
        s.view = view;
        s.tracks = tracks;
        return s;
    }

    bool allSane (const MainLayout& l)
    {
        std::vector<Rect> rects { l.menuBar, l.headerArea, l.rowArea, l.tempoDown, l.tempoUp, l.tap, l.menu,
                                  l.settings, l.live, l.exportButton, l.lcdArea, l.infoArea, l.meterArea,
                                  l.browserArea, l.paletteArea, l.presetList, l.rootBox, l.addRoot, l.fileTree,
                                  l.scan, l.addPluginFolder, l.browserSplit, l.dockArea, l.dockSplit, l.page,
                                  l.liveModule, l.mixerSmall, l.editor };
        rects.insert (rects.end(), l.transport.begin(), l.transport.end());
        rects.insert (rects.end(), l.rowButtons.begin(), l.rowButtons.end());
        rects.insert (rects.end(), l.tabs.begin(), l.tabs.end());
        for (const auto& r : rects)
            if (r.getWidth() < 0 || r.getHeight() < 0)
                return false;
        return true;
    }
}

TEST (MainLayout, RowButtonsSumTo1270)
{
    int sum = 0;
    for (const auto& b : zdaw::rowButtonSizes())
        sum += b.width + b.gap;
    EXPECT_EQ (sum, 1270);
}

// The bands, the browser, the dock and the pages at 1600 x 1000 for the pages that differ:
// the arrangement (browser, dock with compact mixer), the mixer (dock without it), the live
// module (neither browser nor dock) and mastering (browser, no dock).
TEST (MainLayout, BandsBrowserDockAndPagesPerView)
{
    struct Case
    {
        int view;
        Rect browser, page, dock, mixerSmall, editor, live;
        bool browserSplit, dockSplit, dockShown, mixerShown;
    };
    const Case cases[] = {
        { 0, { 0, 148, 220, 505 }, { 227, 148, 1373, 505 }, { 0, 660, 1600, 340 }, { 1008, 660, 592, 340 },
          { 0, 660, 1008, 340 }, { 227, 148, 1373, 505 }, true, true, true, true },
        { 1, { 0, 148, 220, 505 }, { 227, 148, 1373, 505 }, { 0, 660, 1600, 340 }, {}, { 0, 660, 1600, 340 },
          { 227, 148, 1373, 505 }, true, true, true, false },
        { 2, {}, { 0, 148, 1600, 852 }, {}, {}, {}, { 0, 148, 1600, 852 }, false, false, false, false },
        { 6, { 0, 148, 220, 852 }, { 227, 148, 1373, 852 }, {}, {}, {}, { 227, 148, 1373, 852 }, true, false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.view);
        const auto l = computeLayout ({ 0, 0, 1600, 1000 }, state (c.view));
        EXPECT_EQ (l.menuBar, Rect (0, 0, 1600, 24));
        EXPECT_EQ (l.headerArea, Rect (0, 24, 1600, 80));
        EXPECT_EQ (l.rowArea, Rect (0, 104, 1600, 44));
        EXPECT_EQ (l.browserArea, c.browser);
        EXPECT_EQ (l.page, c.page);
        EXPECT_EQ (l.dockArea, c.dock);
        EXPECT_EQ (l.mixerSmall, c.mixerSmall);
        EXPECT_EQ (l.liveModule, c.live);
        EXPECT_EQ (l.browserSplitVisible, c.browserSplit);
        EXPECT_EQ (l.dockSplitVisible, c.dockSplit);
        EXPECT_EQ (l.dockShown, c.dockShown);
        EXPECT_EQ (l.mixerSmallVisible, c.mixerShown);
        if (c.dockShown)
        {
            EXPECT_EQ (l.editor, c.editor);
            EXPECT_EQ (l.dockSplit, Rect (0, 653, 1600, 7));
            EXPECT_TRUE (l.patternVisible);
        }
        if (c.browserSplit)
        {
            EXPECT_EQ (l.browserSplit, Rect (220, 148, 7, l.page.getHeight()));
        }
    }
}

// The header rack at 1600 px: every item where its rules put it, and the compact header from
// 1343 px down (logo space 62, 44 px transport pads, no brand text).
TEST (MainLayout, HeaderRackAndItsCompactForm)
{
    auto l = computeLayout ({ 0, 0, 1600, 1000 }, state());
    EXPECT_FALSE (l.compactHeader);
    const Rect transport[] = { { 428, 38, 54, 52 }, { 204, 38, 54, 52 }, { 260, 38, 54, 52 }, { 316, 38, 54, 52 },
                               { 372, 38, 54, 52 } };
    for (int i = 0; i < MainLayout::transportCount; ++i)
        EXPECT_EQ (l.transport[(size_t) i], transport[i]) << i;
    EXPECT_EQ (l.lcdArea, Rect (500, 38, 372, 52));
    EXPECT_EQ (l.tempoDown, Rect (880, 46, 32, 36));
    EXPECT_EQ (l.tempoUp, Rect (914, 46, 32, 36));
    EXPECT_EQ (l.tap, Rect (952, 38, 54, 52));
    EXPECT_EQ (l.infoArea, Rect (1014, 38, 150, 52));
    EXPECT_EQ (l.meterArea, Rect (1172, 38, 110, 52));
    EXPECT_EQ (l.menu, Rect (1292, 38, 64, 52));
    EXPECT_EQ (l.settings, Rect (1362, 38, 50, 52));
    EXPECT_EQ (l.live, Rect (1418, 38, 64, 52));
    EXPECT_EQ (l.exportButton, Rect (1488, 38, 90, 52));
    EXPECT_TRUE (l.save.isEmpty());

    // 1920 px: the wide master box.
    l = computeLayout ({ 0, 0, 1920, 1000 }, state());
    EXPECT_EQ (l.meterArea.getWidth(), 200);
    EXPECT_EQ (l.meterArea.getRight(), l.menu.getX() - 10);
    EXPECT_EQ (l.infoArea.getWidth(), 380);

    struct Case
    {
        int width;
        bool compact;
        int logo, pad;
    };
    for (const auto& c : { Case { 1343, true, 62, 44 }, Case { 1344, false, 176, 54 } })
    {
        SCOPED_TRACE (c.width);
        l = computeLayout ({ 0, 0, c.width, 800 }, state());
        EXPECT_EQ (l.compactHeader, c.compact);
        EXPECT_EQ (l.transport[MainLayout::transportToStart].getX(), c.logo + 28);
        EXPECT_EQ (l.transport[MainLayout::transportRecord].getWidth(), c.pad);
        EXPECT_EQ (l.exportButton.getWidth(), c.compact ? 74 : 90);
    }

    // The minimum window: the LCD leaves the tempo pads and TAP their room; no master box.
    l = computeLayout ({ 0, 0, 960, 600 }, state());
    EXPECT_TRUE (l.compactHeader);
    EXPECT_EQ (l.lcdArea, Rect (332, 38, 224, 52));
    EXPECT_EQ (l.tap.getRight(), l.menu.getX() - 6);
    EXPECT_EQ (l.meterArea.getWidth(), 0);
}

// The menu bar's names at the strip's left; the strip right of them carries the status text
// where the rack has no project line for it (and is not used where it has one).
TEST (MainLayout, MenuNamesAndTheStatusStrip)
{
    struct Case
    {
        int width, names;
        Rect menuNames, statusLine;
    };
    for (const auto& c : { Case { 960, 400, { 0, 0, 400, 24 }, { 416, 0, 532, 24 } },
                           Case { 960, 0, { 0, 0, 960, 24 }, {} },
                           Case { 960, 790, { 0, 0, 790, 24 }, {} }, // too little room left
                           Case { 1280, 400, { 0, 0, 400, 24 }, {} },
                           Case { 1600, 400, { 0, 0, 400, 24 }, {} } })
    {
        SCOPED_TRACE (juce::String (c.width) + " " + juce::String (c.names));
        auto s = state();
        s.menuNamesWidth = c.names;
        const auto l = computeLayout ({ 0, 0, c.width, 800 }, s);
        EXPECT_EQ (l.menuNames, c.menuNames);
        EXPECT_EQ (l.statusLine, c.statusLine);
        EXPECT_EQ (l.infoArea.isEmpty(), c.width == 960);
    }
}

// The page-button row: full size from 1294 px, scaled down to 55 % below about 723 px of
// row, where the last buttons are cut or get nothing; fonts never below 78 %.
TEST (MainLayout, PageRowScalesAndCutsOff)
{
    auto l = computeLayout ({ 0, 0, 1600, 1000 }, state());
    EXPECT_FLOAT_EQ (l.fontScale, 1.0f);
    EXPECT_EQ (l.rowButtons[MainLayout::rowArrange], Rect (12, 111, 92, 30));
    EXPECT_EQ (l.rowButtons[MainLayout::rowHelp], Rect (1206, 111, 76, 30));
    EXPECT_EQ (l.rowEnd, 1282);
    EXPECT_TRUE (l.dj.isEmpty());

    l = computeLayout ({ 0, 0, 722, 600 }, state());
    EXPECT_FLOAT_EQ (l.fontScale, 0.78f);
    EXPECT_EQ (l.rowEnd, 12 + 698);   // just enough for every button at 55 %

    l = computeLayout ({ 0, 0, 960, 600 }, state());
    EXPECT_FLOAT_EQ (l.fontScale, 0.78f); // the buttons at 74 %, their fonts at 78 %
    EXPECT_EQ (l.rowButtons[MainLayout::rowArrange].getWidth(), 68);
    EXPECT_LE (l.rowEnd, 948);

    for (const int width : { 700, 600, 200, 30, 0 })
    {
        SCOPED_TRACE (width);
        l = computeLayout ({ 0, 0, width, 600 }, state());
        const int available = juce::jmax (0, width - 24);
        EXPECT_FLOAT_EQ (l.fontScale, 0.78f);
        EXPECT_EQ (l.rowButtons[MainLayout::rowArrange].getWidth(), juce::jmin (available, 51));
        EXPECT_LE (l.rowEnd, 12 + available);
        EXPECT_LT (l.rowButtons[MainLayout::rowHelp].getWidth(), 42);
        EXPECT_TRUE (allSane (l));
    }
}

// The browser's and dock's settings: closed, a stored dock height beyond what the window allows,
// the smallest windows.
TEST (MainLayout, BrowserAndDockOpenClosedAndLimited)
{
    auto s = state();
    s.browserOpen = false;
    s.dockOpen = false;
    auto l = computeLayout ({ 0, 0, 1600, 1000 }, s);
    EXPECT_TRUE (l.browserArea.isEmpty());
    EXPECT_TRUE (l.paletteArea.isEmpty());
    EXPECT_FALSE (l.tabsVisible || l.presetVisible);
    EXPECT_EQ (l.browserSplit, Rect (0, 148, 7, 845));
    EXPECT_TRUE (l.browserSplitVisible);
    EXPECT_EQ (l.dockArea.getHeight(), 0);
    EXPECT_EQ (l.dockSplit, Rect (0, 993, 1600, 7));
    EXPECT_TRUE (l.dockSplitVisible);
    EXPECT_FALSE (l.dockShown || l.patternVisible || l.mixerSmallVisible);
    EXPECT_EQ (l.page, Rect (7, 148, 1593, 845));

    struct Case
    {
        int height, dockH, expected;
    };
    const Case cases[] = {
        { 1000, 5000, 468 }, // 55 % of the 852 px under the row
        { 1000, 100, 150 },  // never below 150
        { 600, 5000, 248 },  // 55 % of 452
        { 400, 5000, 150 },  // free height 252: 55 % and free - 140 both below 150
        { 200, 340, 52 },    // no more than there is
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        s = state();
        s.dockH = c.dockH;
        l = computeLayout ({ 0, 0, 1600, c.height }, s);
        EXPECT_EQ (l.dockArea.getHeight(), c.expected);
        EXPECT_EQ (l.dockArea.getBottom(), c.height);
        EXPECT_TRUE (allSane (l));
    }

    // A stored browser width wider than a third of the window, and one below the minimum.
    s = state();
    s.browserW = 900;
    EXPECT_EQ (computeLayout ({ 0, 0, 1200, 800 }, s).browserArea.getWidth(), 400);
    s.browserW = 100;
    EXPECT_EQ (computeLayout ({ 0, 0, 1200, 800 }, s).browserArea.getWidth(), 180);

    for (const auto& size : { Rect (0, 0, 0, 0), Rect (0, 0, 10, 10), Rect (0, 0, 100, 150), Rect (0, 0, 960, 170) })
        EXPECT_TRUE (allSane (computeLayout (size, state()))) << size.toString();
}

// The browser's own rectangles at its default width and the visibility per tab.
TEST (MainLayout, BrowserTabsPaletteAndLists)
{
    auto s = state();
    auto l = computeLayout ({ 0, 0, 1600, 1000 }, s);
    EXPECT_EQ (l.tabs[0], Rect (7, 153, 67, 24));
    EXPECT_EQ (l.tabs[1], Rect (76, 153, 67, 24));
    EXPECT_EQ (l.tabs[2], Rect (145, 153, 68, 24));
    EXPECT_EQ (l.paletteArea, Rect (10, 188, 200, 223));
    EXPECT_EQ (l.presetList, Rect (8, 451, 204, 198));
    EXPECT_EQ (l.rootBox, Rect (6, 186, 150, 28));
    EXPECT_EQ (l.addRoot, Rect (160, 186, 54, 28));
    EXPECT_EQ (l.fileTree, Rect (6, 218, 208, 431));
    EXPECT_EQ (l.scan, Rect (6, 186, 102, 28));
    EXPECT_EQ (l.addPluginFolder, Rect (112, 186, 102, 28));
    EXPECT_EQ (l.pluginList, l.fileTree);

    for (int tab = 0; tab < 3; ++tab)
    {
        s.browserTab = tab;
        l = computeLayout ({ 0, 0, 1600, 1000 }, s);
        EXPECT_TRUE (l.tabsVisible);
        EXPECT_EQ (l.presetVisible, tab == 0);
        EXPECT_EQ (l.filesVisible, tab == 1);
        EXPECT_EQ (l.pluginsVisible, tab == 2);
    }
}

// The compact mixer's width: 92 a track + 316, at most half a dock below 1520 px, else 760.
TEST (MainLayout, CompactMixerWidth)
{
    struct Case
    {
        int width, tracks, expected;
    };
    const Case cases[] = { { 1000, 0, 316 }, { 632, 0, 316 }, { 600, 0, 300 }, { 1600, 3, 592 },
                           { 1600, 10, 760 }, { 1519, 10, 759 }, { 1520, 10, 760 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " " + juce::String (c.tracks));
        const auto l = computeLayout ({ 0, 0, c.width, 1000 }, state (0, c.tracks));
        EXPECT_EQ (l.mixerSmall.getWidth(), c.expected);
        EXPECT_EQ (l.mixerSmall.getRight(), c.width);
        EXPECT_EQ (l.editor.getWidth(), c.width - c.expected);
    }
}

// The dock's editor follows the selected track's mode: piano roll first, then the kick
// designer, the video panel, else the pattern editor.
TEST (MainLayout, DockEditorFollowsTheMode)
{
    struct Case
    {
        bool piano, kick, video;
        bool showsPiano, showsKick, showsVideo, showsPattern;
    };
    const Case cases[] = { { false, false, false, false, false, false, true },
                           { true, false, false, true, false, false, false },
                           { true, true, false, true, false, false, false },
                           { false, true, false, false, true, false, false },
                           { false, false, true, false, false, true, false } };
    for (const auto& c : cases)
    {
        auto s = state();
        s.pianoMode = c.piano;
        s.kickMode = c.kick;
        s.videoMode = c.video;
        const auto l = computeLayout ({ 0, 0, 1600, 1000 }, s);
        EXPECT_EQ (l.pianoVisible, c.showsPiano);
        EXPECT_EQ (l.kickVisible, c.showsKick);
        EXPECT_EQ (l.videoVisible, c.showsVideo);
        EXPECT_EQ (l.patternVisible, c.showsPattern);
    }
}

// The live status box stands at the row's right end only where it fits beside the buttons.
TEST (MainLayout, LiveStatusBoxNeedsRoomBesideTheRow)
{
    auto l = computeLayout ({ 0, 0, 1600, 1000 }, state());
    EXPECT_FALSE (l.liveBoxShown());
    l = computeLayout ({ 0, 0, 1920, 1000 }, state());
    EXPECT_TRUE (l.liveBoxShown());
    EXPECT_EQ (l.liveBox(), Rect (1500, 111, 408, 30));
    EXPECT_FALSE (computeLayout ({ 0, 0, 1712, 1000 }, state()).liveBoxShown());
    EXPECT_TRUE (computeLayout ({ 0, 0, 1713, 1000 }, state()).liveBoxShown());
}

// Card slots: a seventh of the palette below its title, up to 38 px, so all seven cards stand
// in a low palette too; the title strip belongs to the first card.
TEST (MainLayout, InstrumentCardSlots)
{
    struct Case
    {
        int height, slot;
    };
    for (const auto& c : { Case { 0, 0 }, Case { 100, 12 }, Case { 151, 19 }, Case { 183, 23 }, Case { 184, 24 },
                           Case { 223, 29 }, Case { 288, 38 }, Case { 500, 38 } })
        EXPECT_EQ (zdaw::cards::slotHeight (c.height), c.slot) << c.height;

    // The smaller windows: every card has its slot inside the palette, which stays in the browser.
    for (const auto& size : { Rect (0, 0, 960, 600), Rect (0, 0, 1280, 800) })
    {
        const auto l = computeLayout (size, state());
        EXPECT_TRUE (l.browserArea.contains (l.paletteArea)) << size.toString();
        for (int i = 0; i < zdaw::cards::count; ++i)
        {
            int slot = 0;
            const auto card = zdaw::cards::card (l.paletteArea, i, slot);
            EXPECT_GE (card.getHeight(), 15) << size.toString() << " card " << i;
            EXPECT_TRUE (l.paletteArea.contains (card)) << size.toString() << " card " << i;
        }
    }

    const Rect palette (10, 188, 200, 223);
    EXPECT_EQ (zdaw::cards::indexAt (palette, 188), 0);
    EXPECT_EQ (zdaw::cards::indexAt (palette, 203), 0);
    EXPECT_EQ (zdaw::cards::indexAt (palette, 204 + 29), 1);
    EXPECT_EQ (zdaw::cards::indexAt (palette, 204 + 6 * 29), 6);
    EXPECT_EQ (zdaw::cards::indexAt (palette, 204 + 7 * 29), 7);

    int slot = 0;
    EXPECT_EQ (zdaw::cards::card (palette, 0, slot), Rect (10, 206, 200, 25));
    EXPECT_EQ (slot, 29);
    EXPECT_EQ (zdaw::cards::card (palette, 6, slot), Rect (10, 380, 200, 25));

    // A very low palette: the seven share it, and a click finds the card drawn under it.
    const Rect low (0, 0, 100, 80);
    EXPECT_EQ (zdaw::cards::card (low, 6, slot), Rect (0, 16 + 6 * 9 + 2, 100, 5));
    EXPECT_EQ (slot, 9);
    EXPECT_EQ (zdaw::cards::indexAt (low, 16 + 6 * 9 + 4), 6);
    EXPECT_EQ (zdaw::cards::card (low, 7, slot).getHeight(), 0);
    EXPECT_EQ (slot, 0);
}
