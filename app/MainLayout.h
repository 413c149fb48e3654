#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace zdaw
{
    // What the main window's layout depends on besides its size: the page shown, the browser
    // and dock settings, the browser tab, the track count and the bottom editor's mode.
    struct LayoutState
    {
        int view = 0;
        bool browserOpen = true;
        int browserW = 220;
        bool dockOpen = true;
        int dockH = 340;
        int browserTab = 0;   // 0 instruments, 1 files, 2 plug-ins
        int tracks = 0;
        bool pianoMode = false;
        bool kickMode = false;
        bool videoMode = false;
        int menuNamesWidth = 0; // the menu bar's names side by side (0: the whole strip)
    };

    // Every rectangle of the main window, as computeLayout cuts it: the three bands at the top
    // (menu bar, header rack, page-button row), the browser at the left, the dock at the bottom
    // and the page area between them, with the visibility of the parts that come and go.
    struct MainLayout
    {
        using Rect = juce::Rectangle<int>;

        // The page-button row, left to right.
        enum RowButton
        {
            rowArrange,
            rowMixer,
            rowLive,
            rowSession,
            rowAI,
            rowMaster,
            rowAddSynth,
            rowAddDrums,
            rowZoomOut,
            rowZoomIn,
            rowLoop,
            rowClick,
            rowResolve,
            rowResolume,
            rowHelp,
            rowCount
        };

        // The transport pads in the order the engine's buttons are numbered.
        enum Transport
        {
            transportRecord,
            transportToStart,
            transportPlay,
            transportStop,
            transportLoop,
            transportCount
        };

        Rect menuBar, headerArea, rowArea;
        Rect menuNames;  // the menu bar's names, at the strip's left
        Rect statusLine; // the strip right of them, for the status text where the rack has no
                         // project line to show it in

        // Header rack.
        bool compactHeader = false;
        std::array<Rect, transportCount> transport;
        Rect tempoDown, tempoUp, tap, menu, settings, live, exportButton, save;
        Rect lcdArea, infoArea, meterArea;

        // Page-button row; the "DJ" button always gets empty bounds.
        std::array<Rect, rowCount> rowButtons;
        int rowEnd = 0;          // x just right of the last row button
        float fontScale = 1.0f;  // row button fonts: their base size times this
        Rect dj;

        // Browser.
        Rect browserArea, paletteArea;
        std::array<Rect, 3> tabs;
        Rect presetList, rootBox, addRoot, fileTree, scan, addPluginFolder, pluginList;
        bool tabsVisible = false, presetVisible = false, filesVisible = false, pluginsVisible = false;
        Rect browserSplit;
        bool browserSplitVisible = false;

        // Dock and pages.
        Rect dockArea, dockSplit;
        bool dockSplitVisible = false;
        Rect page;        // every page's area
        Rect liveModule;  // the live module's area
        Rect mixerSmall;  // the compact mixer at the dock's right
        Rect editor;      // the dock's editors: pattern, piano roll, kick designer, video panel
        bool dockShown = false;
        bool pianoVisible = false, kickVisible = false, videoVisible = false, patternVisible = false;
        bool mixerSmallVisible = false;

        // The live status box at the row's right end, when it fits beside the buttons.
        bool liveBoxShown() const { return rowEnd + 430 < rowArea.getRight(); }
        Rect liveBox() const { return { rowArea.getRight() - 420, rowArea.getY() + 7, 408, 30 }; }
    };

    struct RowButtonSize
    {
        int width, gap;
    };

    // The row buttons' nominal widths and the gaps after them, in row order (1270 px in all).
    const std::array<RowButtonSize, MainLayout::rowCount>& rowButtonSizes();

    // Views shown over the whole page area, without the dock: the live module, DJ, assistant,
    // mastering and help.
    bool fullPageView (int view);

    // The whole layout of a window with these bounds. Every size is whole pixels and no
    // subtraction goes below 0, so any size (down to nothing) gives sane rectangles.
    MainLayout computeLayout (juce::Rectangle<int> bounds, const LayoutState& state);

    // The header rack alone: transport, LCD, tempo pads, project line, master box and the
    // buttons at the right.
    void layoutRack (juce::Rectangle<int> header, MainLayout& out);

    // The instrument cards in the browser's palette area: slot height, the card of a slot and
    // the slot under a point (the title strip counts as the first card).
    namespace cards
    {
        constexpr int count = 7;
        constexpr int titleHeight = 16;
        int slotHeight (int paletteHeight);
        // The card rectangle and the height of its slot (0 when no room is left for it).
        juce::Rectangle<int> card (juce::Rectangle<int> palette, int index, int& slot);
        // The card index a click at height y in the palette goes to (may lie outside 0..6).
        int indexAt (juce::Rectangle<int> palette, int y);
    }
}
