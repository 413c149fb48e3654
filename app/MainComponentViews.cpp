/*
 * Switches the main window between its numbered pages and keeps what is drawn in step with the
 * selected track and the settings. Page changes go through setView(), which shows one page, lights
 * its button, runs resized() and repaints only the areas that changed where it can. The mode
 * queries at pianoMode() and its neighbours derive their answer from the current page, the
 * engine's live track and the arrangement's selected clip, and store nothing. Theme and backdrop
 * are pushed out by applyLook(), which has to fill the shared look before open editors are
 * rebuilt.
 */
#include "app/MainComponent.h"

#include <tuple>

#include "live/SvxMain.h"
#include "app/ui/Look.h"
#include "instrument/PluginEditor.h"
#include "instrument/ui/Theme.h"
#include "platform/Images.h"
#include "resources/BinaryData.h"

namespace zdaw
{
    // Pages 2, 3 and 4 share chapter 14, and a page without a case of its own, such as 7, gets
    // chapter 0. setView() passes the page being left, so help opens on the subject the user was
    // just looking at.
    int MainComponent::helpChapterFor (int page)
    {
        switch (page)
        {
            case 0: return 1;
            case 1: return 8;
            case 2:
            case 3:
            case 4: return 14;
            case 5: return 10;
            case 6: return 12;
            default: return 0;
        }
    }

    std::vector<std::pair<PadButton*, int>> MainComponent::pageButtons()
    {
        return { { &arrangeButton, 0 }, { &mixerButton, 1 }, { &livePageButton, 2 }, { &sessionButton, 3 },
                 { &aiButton, 5 }, { &masterButton, 6 }, { &helpButton, 7 } };
    }

    std::vector<PadButton*> MainComponent::headerPads()
    {
        return { &recordButton, &toStartButton, &playButton, &stopButton, &loopButton, &tapButton,
                 &tempoDownButton, &tempoUpButton, &menuButton, &saveButton, &settingsButton, &liveButton,
                 &exportButton, &arrangeButton, &mixerButton, &livePageButton, &sessionButton, &djButton,
                 &aiButton, &masterButton, &helpButton, &clickButton, &addSynthButton, &addDrumsButton,
                 &zoomInButton, &zoomOutButton, &loopTextButton, &resolveButton, &resolumeButton };
    }

    // Page 4 is turned into page 0 before anything is stored, so view never becomes 4 here and the
    // arrangement appears instead. The order matters: the help step needs the old value of view,
    // and the visibility and button steps need the new one.
    void MainComponent::setView (int v)
    {
        // Built on the first visit to page 2 and then kept, so later visits find it in the state
        // it was left in. addChildComponent() adds it hidden, and the setVisible() call further
        // down shows it. Its two callbacks read the engine's transport at the time they are
        // called.
        if (v == 2 && liveModule == nullptr)
        {
            liveModule = createSorvantix ([this] { return engine.position.load(); },
                                          [this] { return engine.playing.load(); });
            addChildComponent (*liveModule);
        }
        if (v == 4)
            v = 0;
        // Only a real change to help records the page to return to. Calling setView (7) while help
        // is open leaves prevView alone, otherwise it would become 7 and the way back would be
        // lost.
        if (v == 7 && view != 7)
        {
            prevView = view;
            help.showChapter (helpChapterFor (view));
        }
        view = v;

        arrange.setVisible (v == 0);
        mixerBigW.setVisible (v == 1);
        mixerBig.setVisible (true);
        sessionW.setVisible (v == 3);
        // JUCE expects a component to be on screen before it takes the keyboard focus, so this is
        // skipped while the window is not showing.
        if (v == 3 && isShowing())
            session.grabKeyboardFocus();
        dj.setVisible (false);
        aiW.setVisible (v == 5);
        masterW.setVisible (v == 6);
        helpW.setVisible (v == 7);
        if (liveModule != nullptr)
            liveModule->setVisible (v == 2);

        auto light = [] (PadButton& b, bool on) {
            // Buttons whose state stays the same are not repainted, so a page change normally
            // touches two or three of them.
            if (b.lit != on)
            {
                b.lit = on;
                b.repaint();
            }
        };
        light (sessionButton, v == 3);
        light (djButton, false);
        light (helpButton, v == 7);
        light (masterButton, v == 6);
        light (aiButton, v == 5);
        light (arrangeButton, v == 0);
        light (mixerButton, v == 1);
        light (livePageButton, v == 2);
        light (liveButton, v == 2);

        // The page's area is painted anew, and where the new layout moves the browser or the
        // dock (shown, hidden, another size, the compact mixer in it or not), their areas as they
        // were and as they are; the header stays as it is (the row's buttons light themselves).
        const auto before = layout;
        // The old layout had to be copied before this call so the two can be compared. A change in
        // the menu bar, header or button row repaints the whole window; otherwise only the
        // rectangles from movedByLayout() are repainted.
        resized();
        if (std::make_tuple (layout.menuBar, layout.headerArea, layout.rowArea)
            != std::make_tuple (before.menuBar, before.headerArea, before.rowArea))
            repaint();
        else
            for (const auto& r : movedByLayout (before, layout))
                repaint (r);
    }

    // The page and live module areas of both layouts always go in, since their content changes
    // even when their bounds do not. Browser and dock are added only when something about them
    // differs, in their old and new places, so that vacated ground is painted too. Rectangles go
    // in unmerged, and consolidate() tidies the list once at the end.
    juce::RectangleList<int> MainComponent::movedByLayout (const MainLayout& a, const MainLayout& b)
    {
        juce::RectangleList<int> moved;
        for (const auto* l : { &a, &b })
        {
            moved.addWithoutMerging (l->page);
            moved.addWithoutMerging (l->liveModule);
        }
        const auto browser = [] (const MainLayout& l) { return l.browserArea.getUnion (l.browserSplit); };
        if (browser (a) != browser (b) || a.paletteArea != b.paletteArea || a.presetList != b.presetList)
        {
            moved.addWithoutMerging (browser (a));
            moved.addWithoutMerging (browser (b));
        }
        // The dock's shade reaches up over its splitter.
        const auto dock = [] (const MainLayout& l) { return l.dockArea.getUnion (l.dockSplit); };
        if (dock (a) != dock (b) || a.mixerSmall != b.mixerSmall || a.mixerSmallVisible != b.mixerSmallVisible
            || a.editor != b.editor || a.dockShown != b.dockShown)
        {
            moved.addWithoutMerging (dock (a));
            moved.addWithoutMerging (dock (b));
        }
        moved.consolidate();
        return moved;
    }

    // An index out of range is pulled to the nearest track: with 3 tracks, 5 selects 2 and -1
    // selects 0. The empty list is handled apart because jlimit() needs an upper bound that is not
    // below the lower one.
    void MainComponent::selectTrack (int i)
    {
        const int n = (int) engine.tracks.size();
        engine.liveTrack.store (n == 0 ? 0 : juce::jlimit (0, n - 1, i));
        editorsRefreshed();
    }

    void MainComponent::editorsRefreshed()
    {
        pattern.refresh();
        kick.refresh();
        piano.refresh();
        resized();
        arrange.repaint();
        mixerSmall.repaint();
        mixerBig.repaint();
    }

    namespace
    {
        // Gives the live track for pages 0, 1 and 3, and null for the other pages or when the
        // index does not fit the list. The three mode queries below rely on that null to answer
        // false.
        const Track* modeTrack (const DawEngine& engine, int view)
        {
            if (view == 2 || view >= 4)
                return nullptr;
            const int i = engine.liveTrack.load();
            if (i < 0 || i >= (int) engine.tracks.size())
                return nullptr;
            return engine.tracks[(size_t) i].get();
        }
    }

    bool MainComponent::pianoMode() const
    {
        const auto* t = modeTrack (engine, view);
        if (t == nullptr)
            return false;
        if (t->kind == Track::pluginKind)
            return true;
        // The selected clip is only an index, so it is checked against this track's clips: -1
        // means no selection, and an index chosen on another track may lie past the end here.
        const int c = arrange.selectedClip;
        return t->kind != Track::audioKind && c >= 0 && c < (int) t->clips.size() && t->clips[(size_t) c].noteClip;
    }

    bool MainComponent::kickMode() const
    {
        const auto* t = modeTrack (engine, view);
        return t != nullptr && t->kind == Track::kickKind;
    }

    bool MainComponent::videoMode() const
    {
        const auto* t = modeTrack (engine, view);
        return t != nullptr && t->kind == Track::videoKind;
    }

    // Safe to repeat after each settings change, because everything is set again from settings.
    // The photo flag and panel alpha written here are provisional: reloadBackground() sets them
    // once more when it knows whether a picture was really loaded.
    void MainComponent::applyLook()
    {
        // The settings dialog applies each of its changes through here.
        AIGenerator::setPlanEndpoint (settings.planEndpoint);
        auto& lk = look();
        lk.theme = settings.theme;
        lk.pal = paletteFor (settings.theme);
        lk.photo = settings.photoMode != 0;
        lk.panelAlpha = settings.photoMode != 0 ? settings.panelAlpha : 1.0f;
        lk.glow = settings.glow;

        zui::dawTheme = settings.theme;
        zui::applyTheme (settings.theme);
        for (auto& entry : edWindows)
        {
            if (entry.second == nullptr)
                continue;
            // The windows hold both the built-in instrument's editor and editors of hosted
            // plug-ins. Only the first kind can be rebuilt for the new theme; the others are just
            // repainted.
            if (auto* editor = dynamic_cast<ZavoVSTEditor*> (entry.second->getContentComponent()))
                editor->rebuild();
            entry.second->repaint();
        }
        sorvantixSetTheme (liveModule.get(), settings.theme);
        reloadBackground();
        pattern.refresh();
        repaint();
        for (auto* child : getChildren())
            child->repaint();
    }

    void MainComponent::reloadBackground()
    {
        background = juce::Image();
        ++backgroundLoads; // a new picture may stand where the last one was freed
        switch (settings.photoMode)
        {
            case 3:
                if (settings.photoPath.isNotEmpty() && juce::File::isAbsolutePath (settings.photoPath))
                    background = zplat::decodeImageFile (juce::File (settings.photoPath));   // guarded: sizes checked first
                break;
            case 2: background = juce::ImageCache::getFromMemory (BinaryData::default_bg_jpg, BinaryData::default_bg_jpgSize); break;
            case 1: background = juce::ImageCache::getFromMemory (BinaryData::bg_geometric_jpg, BinaryData::bg_geometric_jpgSize); break;
            default: break;
        }
        // What counts is the picture, not the setting: if mode 3 has no usable file, the photo
        // look is off and the panels become fully opaque.
        look().photo = background.isValid();
        look().panelAlpha = background.isValid() ? settings.panelAlpha : 1.0f;
    }

    // Each message replaces the previous one and restarts its time. Nothing clears the text
    // afterwards: shownStatus() simply returns an empty string once now() reaches statusUntil.
    void MainComponent::status (const juce::String& text)
    {
        statusText = text;
        statusUntil = now() + 4000.0;
        refreshHeader();
    }

    juce::String MainComponent::shownStatus() const
    {
        return now() < statusUntil ? statusText : juce::String();
    }

    void MainComponent::setBrowserTab (int tab)
    {
        // The plug-in list is brought up to date each time its tab is chosen, before the layout
        // runs.
        if (tab == 2)
            refreshPlugins();
        browserTab = tab;
        PadButton* tabs[] = { &tabInstr, &tabFiles, &tabPlugins };
        for (int i = 0; i < 3; ++i)
        {
            if (tabs[i]->lit != (i == tab))
            {
                tabs[i]->lit = (i == tab);
                tabs[i]->repaint();
            }
        }
        resized();
        repaint();
    }
}
