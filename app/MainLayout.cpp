/*
 * Computes the rectangles and visibility flags of the main window from its bounds and a
 * LayoutState, without touching a component. computeLayout cuts strips off one shrinking
 * rectangle: menu bar, header, button row, dock, browser, and what is left is the page. The order
 * of the cuts decides who gets the full width and who gives way. The helpers fill in the inside of
 * those strips, handing out pixels from a running remainder so that a narrow window shrinks the
 * later items to zero instead of making them overlap. The cards functions divide the palette's
 * height into rows and map a y position back to a row.
 */
#include "app/MainLayout.h"

namespace zdaw
{
    namespace
    {
        using Rect = juce::Rectangle<int>;

        // Takes up to n pixels from a running width and returns what it took.
        int take (int& rest, int n)
        {
            // With 20 left and 32 asked it returns 20 and leaves 0, and later calls then get 0.
            // The inner jmax keeps the upper limit from falling below the lower one.
            const int taken = juce::jlimit (0, juce::jmax (0, rest), n);
            rest -= taken;
            return taken;
        }

        // These four limit n to what the rectangle has, so a negative n cuts nothing and an
        // oversized one takes all of it.
        Rect cutTop (Rect& r, int n) { return r.removeFromTop (juce::jlimit (0, r.getHeight(), n)); }
        Rect cutBottom (Rect& r, int n) { return r.removeFromBottom (juce::jlimit (0, r.getHeight(), n)); }
        Rect cutLeft (Rect& r, int n) { return r.removeFromLeft (juce::jlimit (0, r.getWidth(), n)); }
        Rect cutRight (Rect& r, int n) { return r.removeFromRight (juce::jlimit (0, r.getWidth(), n)); }

        // Places the row's buttons from left to right, with 12 px free at both ends.
        void layoutRow (Rect row, MainLayout& out)
        {
            const int available = juce::jmax (0, row.getWidth() - 24);
            // 1270 is the sum of the widths and gaps in rowButtonSizes, so at that width the scale
            // is 1. A row of 1024 px has 1000 available and scales to about 0.79.
            const float scale = juce::jlimit (0.55f, 1.0f, (float) available / 1270.0f);
            // The text stops shrinking at 0.78 while the buttons go on to 0.55.
            out.fontScale = juce::jmax (scale, 0.78f);

            int left = available;
            int x = row.getX() + 12;
            const auto& sizes = rowButtonSizes();
            for (size_t i = 0; i < sizes.size(); ++i)
            {
                // Below the smallest scale the total no longer fits; take then narrows the last
                // buttons, down to zero.
                const int w = take (left, juce::roundToInt ((float) sizes[i].width * scale));
                out.rowButtons[i] = { x, row.getY() + 7, w, juce::jmax (0, row.getHeight() - 14) };
                const int gap = take (left, juce::roundToInt ((float) sizes[i].gap * scale));
                x += w + gap;
            }
            out.rowEnd = x;
            out.dj = {};
        }

        // Splits the dock into the editor at the left and the small mixer at the right, and
        // chooses the one editor that shows.
        void layoutDock (Rect dock, const LayoutState& s, MainLayout& out)
        {
            out.editor = dock;
            out.mixerSmall = {};
            if (dock.getWidth() > 0 && dock.getHeight() > 0 && s.view != 1)
            {
                const int w = dock.getWidth();
                // The mixer grows by 92 px a track up to a cap. In a dock of 1400 px, 4 tracks
                // want 684 px and get it, while 8 want 1052 and are held at 700, half the dock.
                const int wanted = juce::jmin (92 * juce::jmax (0, s.tracks) + 316, w < 1520 ? w / 2 : 760);
                out.mixerSmall = cutRight (out.editor, juce::jmin (w, wanted));
            }

            out.dockShown = ! fullPageView (s.view) && dock.getWidth() > 0 && dock.getHeight() > 0;
            // The modes may be on together, so they are ranked: piano, kick, video, and the
            // pattern editor when none is on. At most one of the four flags is true.
            out.pianoVisible = out.dockShown && s.pianoMode;
            out.kickVisible = out.dockShown && ! s.pianoMode && s.kickMode;
            out.videoVisible = out.dockShown && ! s.pianoMode && ! s.kickMode && s.videoMode;
            out.patternVisible = out.dockShown && ! s.pianoMode && ! s.kickMode && ! s.videoMode;
            out.mixerSmallVisible = out.dockShown && s.view != 1;
        }

        // Lays out all three tabs' contents whatever tab is chosen. They share the same space, and
        // the flags at the end let one set show.
        void layoutBrowser (Rect b, int tab, MainLayout& out)
        {
            const int bx = b.getX(), by = b.getY(), bw = b.getWidth(), bh = b.getHeight();

            const int tabsWidth = juce::jmax (0, bw - 12);
            // The last tab absorbs the remainder of the division: a browser of 260 px has 248 for
            // tabs, split 82, 82 and 84, and each is then drawn 2 px narrower.
            const int t = tabsWidth / 3;
            const int v = juce::jmin (tabsWidth - t, t);
            const int last = tabsWidth - t - v;
            out.tabs[0] = { bx + 7, by + 5, juce::jmax (0, t - 2), 24 };
            out.tabs[1] = { bx + t + 7, by + 5, v < 3 ? 0 : v - 2, 24 };
            out.tabs[2] = { bx + t + v + 7, by + 5, last < 3 ? 0 : last - 2, 24 };

            const int d = juce::jmax (0, bh - 34);
            // The palette takes half, and at least what holds its seven cards at 21 px where the
            // browser is low (the preset list below gives way).
            const int e = juce::jmax (juce::jlimit (150, 300, d / 2), juce::jmin (d, 180));
            // With bh at 600, d is 566 and e is 283: the palette gets 271 px and the preset list
            // the remaining 245. With bh at 234, d is 200 and e is held at 180, which leaves the
            // list nothing.
            out.paletteArea = { bx + 10, by + 40, juce::jmax (0, bw - 20), juce::jmax (0, e - 12) };
            out.presetList = { bx + 8, by + e + 68, juce::jmax (0, bw - 16), juce::jmax (0, d - e - 38) };

            const int f = juce::jmax (0, bw - 12);
            const int g = juce::jmin (f, 54);
            const int a2 = juce::jmax (0, bh - 42);
            const int i = juce::jmin (a2, 28);
            const int y = by + 38;
            // The root box gives way to the add button: of 248 px the button takes 54, the gap 4
            // and the box 190.
            out.rootBox = { bx + 6, y, f - g - juce::jmin (f - g, 4), i };
            out.addRoot = { bx + f - g + 6, y, g, i };
            const int treeGap = juce::jmin (a2 - i, 4);
            out.fileTree = { bx + 6, y + i + treeGap, f, a2 - i - treeGap };
            const int k = juce::jmin (f, f / 2 - 2);
            const int scanGap = juce::jmin (f - k, 4);
            // The plugin tab's two buttons use the same row as the root box, and its list the same
            // area as the file tree.
            out.scan = { bx + 6, y, juce::jmax (0, k), i };
            out.addPluginFolder = { bx + 6 + k + scanGap, y, f - k - scanGap, i };
            out.pluginList = out.fileTree;

            const bool open = bw > 0;
            out.tabsVisible = open;
            out.presetVisible = open && tab == 0;
            out.filesVisible = open && tab == 1;
            out.pluginsVisible = open && tab == 2;
        }
    }

    // The order is that of MainLayout::rowButtons, since layoutRow pairs them by index. A changed
    // width or gap also changes the 1270 that layoutRow scales by.
    const std::array<RowButtonSize, MainLayout::rowCount>& rowButtonSizes()
    {
        static const std::array<RowButtonSize, MainLayout::rowCount> sizes { {
            { 92, 2 },   // ARRANGE
            { 80, 2 },   // MIXER
            { 70, 2 },   // LIVE
            { 90, 2 },   // SESSION
            { 84, 2 },   // ZAVO AI
            { 108, 16 }, // ZAVO MASTER
            { 84, 4 },   // + SYNTH
            { 84, 16 },  // + DRUMS
            { 32, 2 },   // zoom out
            { 32, 8 },   // zoom in
            { 64, 4 },   // LOOP
            { 56, 16 },  // KLIK
            { 124, 4 },  // NAAR RESOLVE
            { 98, 16 },  // RESOLUME
            { 76, 0 },   // ? HULP
        } };
        return sizes;
    }

    // True for views 2 and 4 to 7, which get no dock. The browser follows its own rule and is left
    // out only in view 2.
    bool fullPageView (int view)
    {
        return view == 2 || (view >= 4 && view <= 7);
    }

    // Fills the header from both ends: logo and transport from the left, the buttons from the
    // right, then the LCD, tempo and meter in the width between. All draw on the one remainder m,
    // so the two sides cannot meet.
    void layoutRack (Rect header, MainLayout& out)
    {
        const int x = header.getX(), y = header.getY(), w = header.getWidth(), h = header.getHeight();
        const bool compact = w - 44 < 1300;
        out.compactHeader = compact;
        const int itemY = y + 14;
        const int itemH = juce::jmax (0, h - 28);
        const int usable = juce::jmax (0, w - 44);

        // Logo space, then the transport cluster: to start, play, stop, loop, record.
        const int logo = juce::jmin (usable, compact ? 62 : 176);
        int m = usable - logo;
        const int pad = compact ? 44 : 54;
        // Five pads, the 2 px gaps and the margins: 5 * 54 + 22 = 292 px in the wide form, of
        // which the pads and gaps below may use 280.
        const int cluster = juce::jmin (m, 5 * pad + 22);
        {
            int room = juce::jmax (0, cluster - 12);
            int bx = x + logo + 28;
            for (const int index : { MainLayout::transportToStart, MainLayout::transportPlay, MainLayout::transportStop,
                                     MainLayout::transportLoop, MainLayout::transportRecord })
            {
                const int bw = take (room, pad);
                out.transport[(size_t) index] = { bx, itemY, bw, itemH };
                bx += bw + take (room, 2);
            }
        }
        m -= cluster;
        const int clusterGap = take (m, compact ? 6 : 10);
        // The left edge of the middle part; e, computed below, is its width.
        const int start = x + logo + 22 + cluster + clusterGap;

        // From the right end leftwards: EXPORT, LIVE, the gear and MENU.
        int right = x + w - 22;
        auto fromRight = [&] (int width) {
            const int bw = take (m, width);
            right -= bw;
            return Rect (right, itemY, bw, itemH);
        };
        out.exportButton = fromRight (compact ? 74 : 90);
        right -= take (m, 6);
        out.live = fromRight (compact ? 52 : 64);
        right -= take (m, 6);
        out.settings = fromRight (compact ? 44 : 50);
        right -= take (m, 6);
        out.menu = fromRight (compact ? 54 : 64);
        take (m, compact ? 6 : 10);
        const int e = m;

        // The LCD, the tempo pads and TAP, the master box at the right and the project line
        // between them.
        const int k = e < 494 ? 240 : (e < 626 ? e - 254 : 372);
        // The 134 px held back are exactly the tempo pads, TAP and their gaps (8 + 32 + 2 + 32 + 6
        // + 54). The steps of k join up: 240 at e = 494 and 372 at e = 626.
        const int lcdW = juce::jmin (e, juce::jmin (juce::jmax (0, e - 134), k));
        out.lcdArea = { start, itemY, lcdW, itemH };
        int rest = e - lcdW;
        int cx = start + lcdW + take (rest, 8);
        const int tempoY = y + 22;
        const int tempoH = h < 45 ? 0 : h - 44;
        const int downW = take (rest, 32);
        out.tempoDown = { cx, tempoY, downW, tempoH };
        cx += downW + take (rest, 2);
        const int upW = take (rest, 32);
        out.tempoUp = { cx, tempoY, upW, tempoH };
        cx += upW + take (rest, 6);
        const int tapW = take (rest, 54);
        out.tap = { cx, itemY, tapW, itemH };
        cx += tapW;

        take (rest, 8);
        const int x2 = rest;
        // The meter appears only where the project line keeps a usable width: with x2 at 268 it
        // takes 110 and 8 px of gap, which leaves 150 for the line.
        const int z = x2 >= 380 ? 200 : (x2 >= 200 ? 110 : 0);
        const int meterW = take (rest, z);
        out.meterArea = { start + e - meterW, itemY, meterW, itemH };
        if (z > 0)
            take (rest, 8);
        // Under 70 px the project line is dropped, and the empty rectangle tells computeLayout to
        // look for room for the status line in the menu bar.
        out.infoArea = rest < 70 ? Rect() : Rect (cx + 8, itemY, rest, itemH);
        out.save = {};
    }

    MainLayout computeLayout (Rect bounds, const LayoutState& s)
    {
        MainLayout out;
        auto r = bounds;
        const int windowW = bounds.getWidth();

        out.menuBar = cutTop (r, 24);
        out.headerArea = cutTop (r, 80);
        // Must come before the menu bar is divided, because the status line depends on infoArea.
        layoutRack (out.headerArea, out);
        {
            auto strip = out.menuBar;
            out.menuNames = s.menuNamesWidth > 0 ? cutLeft (strip, s.menuNamesWidth) : strip;
            cutLeft (strip, 16);
            cutRight (strip, 12);
            // A menuNamesWidth of 0 gives the names the whole bar, so there is no status line
            // then.
            const bool room = s.menuNamesWidth > 0 && strip.getWidth() >= 160;
            out.statusLine = out.infoArea.isEmpty() && room ? strip : Rect();
        }
        out.rowArea = cutTop (r, 44);
        layoutRow (out.rowArea, out);

        // The dock: the whole width at the bottom, with its splitter above it.
        const bool fullPage = fullPageView (s.view);
        out.dockArea = {};
        out.dockSplit = {};
        if (! fullPage)
        {
            int height = 0;
            if (s.dockOpen)
            {
                const int m = r.getHeight();
                // The dock may take 55% of the height and must leave 140 px above it, but its own
                // minimum of 150 wins. With m at 752 the limit is 413, with 300 it is 160.
                const int limit = juce::jmax (150, juce::jmin (m * 55 / 100, m - 140));
                height = s.dockH < 150 ? 150 : juce::jmin (s.dockH, limit);
            }
            out.dockArea = cutBottom (r, height);
            // Cut even when the dock is closed and has height 0, so the splitter then lies at the
            // bottom edge.
            out.dockSplit = cutBottom (r, 7);
        }
        out.dockSplitVisible = ! fullPage;

        // The browser at the left, with its splitter to its right.
        out.browserArea = {};
        out.browserSplit = {};
        if (s.view != 2)
        {
            int width = 0;
            // At most a third of the window, though never under 180 px: a window of 1440 allows
            // 480.
            if (s.browserOpen)
                width = s.browserW < 180 ? 180 : juce::jmin (s.browserW, juce::jmax (180, windowW / 3));
            out.browserArea = cutLeft (r, width);
            out.browserSplit = cutLeft (r, 7);
        }
        out.browserSplitVisible = s.view != 2;
        layoutBrowser (out.browserArea, s.browserTab, out);
        // A zero-width cut still has a position and a height; the closed browser and its palette
        // get plain empty rectangles instead.
        if (out.browserArea.getWidth() <= 0)
        {
            out.browserArea = {};
            out.paletteArea = {};
        }

        out.page = r;
        out.liveModule = s.view == 2 ? Rect (bounds.getX(), out.rowArea.getBottom(), windowW,
                                             juce::jmax (0, bounds.getBottom() - out.rowArea.getBottom()))
                                     : r;
        layoutDock (out.dockArea, s, out);
        return out;
    }

    namespace cards
    {
        // An equal share of the height under the title, rounded down and at most 38 px. A palette
        // lower than its title gives 0.
        int slotHeight (int paletteHeight)
        {
            return juce::jlimit (0, 38, (paletteHeight - titleHeight) / count);
        }

        // Returns the visible card and sets slot to the full height of its row. The card is inset
        // by 2 px above and below, so a slot of 38 gives a card of 34. An index outside the range
        // sets slot to 0, which makes the card's height 0.
        juce::Rectangle<int> card (juce::Rectangle<int> palette, int index, int& slot)
        {
            const int c = slotHeight (palette.getHeight());
            const int top = juce::jmin (palette.getHeight(), titleHeight);
            int left = palette.getHeight() - top;
            int y = palette.getY() + top;
            slot = 0;
            for (int i = 0; i <= index && i < count; ++i)
            {
                slot = juce::jmin (c, juce::jmax (0, left));
                if (i == index)
                    break;
                y += slot;
                left -= slot;
            }
            if (index < 0 || index >= count)
                slot = 0;
            return { palette.getX(), y + 2, juce::jmax (0, palette.getWidth()), juce::jmax (0, slot - 4) };
        }

        // The inverse of card for a y position. The result is not limited to count, so a y below
        // the last card gives an index past the end.
        int indexAt (juce::Rectangle<int> palette, int y)
        {
            // Integer division truncating toward zero: the title strip above the first card
            // belongs to the first card.
            return (y - palette.getY() - titleHeight) / slotHeight (palette.getHeight());
        }
    }
}
