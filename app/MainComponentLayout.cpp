/*
 * Places the main window's children and decides which of them show. The current view, settings and
 * modes are gathered into one state value, computeLayout turns that into rectangles and flags, and
 * resized applies them from the header down to the pages and the dock. Bounds and visibility are
 * set first, because the closing loop lets the visible wrappers arrange their own contents inside
 * them.
 */
#include "app/MainComponent.h"

namespace zdaw
{
    // Leaves menuNamesWidth unfilled: resized adds it before computing, and so must other callers
    // whose layout depends on it.
    LayoutState MainComponent::layoutState() const
    {
        LayoutState s;
        s.view = view;
        s.browserOpen = settings.browserOpen;
        s.browserW = settings.browserW;
        s.dockOpen = settings.dockOpen;
        s.dockH = settings.dockH;
        s.browserTab = browserTab;
        s.tracks = trackCount();
        s.pianoMode = pianoMode();
        s.kickMode = kickMode();
        s.videoMode = videoMode();
        return s;
    }

    // The names side by side as the bar lays them out.
    int MainComponent::menuNamesWidth()
    {
        // Measured through the bar's own look and feel, so the width follows its font: names of
        // 40, 50 and 60 pixels give 150.
        auto& lf = menuBar.getLookAndFeel();
        const auto names = getMenuBarNames();
        int width = 0;
        for (int i = 0; i < names.size(); ++i)
            width += lf.getMenuBarItemWidth (menuBar, i, names[i]);
        return width;
    }

    // The layout itself is computeLayout's; this only hands its rectangles to the children.
    void MainComponent::resized()
    {
        auto state = layoutState();
        state.menuNamesWidth = menuNamesWidth();
        // Kept as a member, so the rectangles of the latest pass stay available after this method
        // returns.
        layout = computeLayout (getLocalBounds(), state);
        const auto& l = layout;
        pageRowArea = l.rowArea;
        browserArea = l.browserArea;
        centreArea = l.page;
        dockArea = l.dockArea;

        menuBar.setBounds (l.menuNames);

        // Paired with l.transport by position, so the order must match the layout's, and the array
        // needs at least as many pads as there are rectangles.
        PadButton* transport[] = { &recordButton, &toStartButton, &playButton, &stopButton, &loopButton };
        for (size_t i = 0; i < l.transport.size(); ++i)
            transport[i]->setBounds (l.transport[i]);
        tempoDownButton.setBounds (l.tempoDown);
        tempoUpButton.setBounds (l.tempoUp);
        tapButton.setBounds (l.tap);
        menuButton.setBounds (l.menu);
        settingsButton.setBounds (l.settings);
        liveButton.setBounds (l.live);
        exportButton.setBounds (l.exportButton);
        saveButton.setBounds (l.save);

        PadButton* row[] = { &arrangeButton, &mixerButton,    &livePageButton, &sessionButton, &aiButton,
                             &masterButton,  &addSynthButton, &addDrumsButton, &zoomOutButton, &zoomInButton,
                             &loopTextButton, &clickButton,   &resolveButton,  &resolumeButton, &helpButton };
        // Guards the number of pads, not their order: rowButtons[6] goes to addSynthButton because
        // it stands seventh here.
        static_assert (std::size (row) == MainLayout::rowCount);
        for (size_t i = 0; i < l.rowButtons.size(); ++i)
            row[i]->setBounds (l.rowButtons[i]);
        // Placed here, but left out of the visibility loop below, so an empty rectangle does not
        // hide it.
        djButton.setBounds (l.dj);
        // A pad the layout gives no room is not shown: nothing invisible may take a click.
        for (auto* pad : headerPads())
            if (pad != &djButton)
                pad->setVisible (! pad->getBounds().isEmpty());
        // The stored sizes are unscaled, so scaling does not build up over repeated passes: a base
        // of 12 at scale 0.5 gives 6 every time. Pads whose size is unchanged are not repainted.
        for (const auto& entry : baseTextSizes)
        {
            const float size = entry.second * l.fontScale;
            if (entry.first->fontSize != size)
            {
                entry.first->fontSize = size;
                entry.first->repaint();
            }
        }

        // Browser.
        PadButton* tabs[] = { &tabInstr, &tabFiles, &tabPlugins };
        for (size_t i = 0; i < l.tabs.size(); ++i)
        {
            tabs[i]->setBounds (l.tabs[i]);
            tabs[i]->setVisible (l.tabsVisible);
        }
        presetList.setBounds (l.presetList);
        presetList.setVisible (l.presetVisible);
        rootBox.setBounds (l.rootBox);
        addRootButton.setBounds (l.addRoot);
        fileTree.setBounds (l.fileTree);
        for (juce::Component* c : std::initializer_list<juce::Component*> { &rootBox, &addRootButton, &fileTree })
            c->setVisible (l.filesVisible);
        scanButton.setBounds (l.scan);
        addVstFolderButton.setBounds (l.addPluginFolder);
        plugList.setBounds (l.pluginList);
        for (juce::Component* c : std::initializer_list<juce::Component*> { &scanButton, &addVstFolderButton, &plugList })
            c->setVisible (l.pluginsVisible);
        browserSplit.setBounds (l.browserSplit);
        browserSplit.setVisible (l.browserSplitVisible);
        dockSplit.setBounds (l.dockSplit);
        dockSplit.setVisible (l.dockSplitVisible);

        // Pages (which one shows is the page switching's choice) and the dock.
        arrange.setBounds (l.page);
        // Hidden pages get their bounds too, so a page is already in place when it is switched to.
        dj.setBounds (l.page);
        for (auto* w : { &mixerBigW, &sessionW, &aiW, &masterW, &helpW })
            w->setBounds (l.page);
        if (liveModule != nullptr)
            liveModule->setBounds (l.liveModule);

        mixerSmallW.setBounds (l.mixerSmall);
        mixerSmallW.setVisible (l.mixerSmallVisible);
        // These four share one rectangle; the flags below decide which of them appear in it.
        for (juce::Component* c : std::initializer_list<juce::Component*> { &videoW, &piano, &patternW, &kickW })
            c->setBounds (l.editor);
        piano.setVisible (l.pianoVisible);
        kickW.setVisible (l.kickVisible);
        videoW.setVisible (l.videoVisible);
        patternW.setVisible (l.patternVisible);

        // Comes last because a wrapper lays out its contents within the bounds just set. Hidden
        // ones are skipped and wait for a pass in which they are visible.
        for (auto* w : { &mixerBigW, &sessionW, &aiW, &masterW, &helpW, &patternW, &kickW, &videoW, &mixerSmallW })
            if (w->isVisible())
                w->layout();
    }
}
