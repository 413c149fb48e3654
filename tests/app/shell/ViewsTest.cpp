/*
 * Starts the shell's main component in each test, moves it between pages, tracks, themes and
 * browser tabs, and compares the resulting visibility, lit flags and counters with expected
 * values. Pages change through setView or a header button. The bottom editor depends on three
 * pieces of shared state, the page in view, the engine's liveTrack and arrange.selectedClip, so a
 * test sets all three before it asks which editor applies. Settings take effect only after
 * applyLook, and time passes by raising clockMs instead of waiting.
 */
#include "ShellFixture.h"

#include "live/SvxMain.h"
#include "instrument/PluginEditor.h"
#include "instrument/ui/Theme.h"

using ztest::ShellTest;

namespace
{
    // asked and shown are separate because a page number can land on another page: asking for 4
    // must show the arrangement, page 0.
    struct ViewCase
    {
        int asked;
        int shown;
        const char* lit;   // texts of the lit page buttons
    };
}

TEST_F (ShellTest, SetViewShowsOnePageAndLightsItsButtons)
{
    auto& m = start();
    const ViewCase cases[] = { { 0, 0, "ARRANGE" }, { 1, 1, "MIXER" },      { 2, 2, "LIVE LIVE" },
                               { 3, 3, "SESSION" }, { 4, 0, "ARRANGE" },    { 5, 5, "ZAVO AI" },
                               { 6, 6, "ZAVO MASTER" }, { 7, 7, "? HULP" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        m.setView (c.asked);
        EXPECT_EQ (m.view, c.shown);
        EXPECT_EQ (m.arrange.isVisible(), c.shown == 0);
        EXPECT_EQ (m.mixerBigW.isVisible(), c.shown == 1);
        EXPECT_EQ (m.sessionW.isVisible(), c.shown == 3);
        EXPECT_EQ (m.aiW.isVisible(), c.shown == 5);
        EXPECT_EQ (m.masterW.isVisible(), c.shown == 6);
        EXPECT_EQ (m.helpW.isVisible(), c.shown == 7);
        EXPECT_FALSE (m.dj.isVisible());
        // The module does not exist right after start, so the rows before page 2 have nothing to
        // check. The rows after it prove that leaving the page hides the module.
        if (m.liveModule != nullptr)
        {
            EXPECT_EQ (m.liveModule->isVisible(), c.shown == 2);
        }

        juce::StringArray lit;
        // The export button is one of the header pads but stands for no page, so its lit flag is
        // left out of the joined text.
        for (auto* b : m.headerPads())
            if (b->lit && b != &m.exportButton)
                lit.add (b->text);
        EXPECT_EQ (lit.joinIntoString (" "), c.lit);
    }
}

TEST_F (ShellTest, TheLiveModuleIsMadeOnceAndKeptWhileOtherPagesShow)
{
    auto& m = start();
    // Counted as a difference, so that modules made by earlier tests in the same process do not
    // matter.
    const int before = zdaw::sorvantixCreated();
    EXPECT_EQ (m.liveModule, nullptr);
    EXPECT_EQ (zdaw::sorvantixStatus (m.liveModule.get()), "Sorvantix  -  klik LIVE");
    m.liveButton.onClick();
    auto* first = m.liveModule.get();
    ASSERT_NE (first, nullptr);
    m.liveButton.onClick();   // the header button toggles back to the arrangement
    EXPECT_EQ (m.view, 0);
    m.setView (2);
    EXPECT_EQ (m.liveModule.get(), first);
    EXPECT_EQ (zdaw::sorvantixCreated(), before + 1);
}

TEST_F (ShellTest, HelpOpensTheChapterOfThePageBeforeAndItsButtonGoesBack)
{
    auto& m = start();
    const std::pair<int, int> chapters[] = { { 0, 1 }, { 1, 8 }, { 2, 14 }, { 3, 14 }, { 5, 10 }, { 6, 12 } };
    for (const auto& [page, chapter] : chapters)
    {
        SCOPED_TRACE (page);
        m.setView (page);
        // The first click stores the page in prevView and opens its chapter; the second click uses
        // prevView to return.
        m.helpButton.onClick();
        EXPECT_EQ (m.view, 7);
        EXPECT_EQ (m.help.currentChapter(), chapter);
        EXPECT_EQ (m.prevView, page);
        m.helpButton.onClick();
        EXPECT_EQ (m.view, page);
    }

    // Help asked from help changes neither the chapter nor the way back.
    m.setView (6);
    m.setView (7);
    // Page 6 opened chapter 12, so moving to 3 by hand would expose a second setView (7) that
    // picks the chapter anew.
    m.help.showChapter (3);
    m.setView (7);
    // If prevView took the current page, 7, the help button would lead back to help itself.
    EXPECT_EQ (m.prevView, 6);
    EXPECT_EQ (m.help.currentChapter(), 3);
    EXPECT_EQ (zdaw::MainComponent::helpChapterFor (9), 0);
}

TEST_F (ShellTest, TheBottomEditorFollowsTheSelectedTrackAndClip)
{
    auto& m = start();
    auto& e = m.engine;
    // The started project has three tracks, so these four get the indexes 3 to 6 used in the cases
    // below.
    auto* plug = e.addTrack (4, "PLUG", 0);
    auto* audio = e.addTrack (2, "AUDIO", 0);
    auto* kickTrack = e.addTrack (3, "KICK", 0);
    auto* videoTrack = e.addTrack (5, "VIDEO", 0);
    ASSERT_TRUE (plug && audio && kickTrack && videoTrack);
    zdaw::Clip notes;
    notes.noteClip = true;
    audio->clips.push_back (notes);
    e.tracks[0]->clips.push_back (notes);   // ACID 303 gets a note clip as its last clip

    // A selection and page to set, and the editor that must answer to it. At most one of the three
    // flags is true in a row.
    struct Case
    {
        int track, clip, view;
        bool piano, kick, video;
    };
    // Taken after the push_back, so it holds however many pattern clips the project starts with.
    const int acidNoteClip = (int) e.tracks[0]->clips.size() - 1;
    const Case cases[] = {
        { 3, -1, 0, true, false, false },           // a plug-in instrument always gets the piano roll
        { 4, 0, 0, false, false, false },           // an audio track never does
        { 0, acidNoteClip, 0, true, false, false }, // a note clip selected on an instrument track
        { 0, 0, 0, false, false, false },           // a pattern clip
        { 0, 99, 0, false, false, false },          // no such clip
        { 5, -1, 1, false, true, false },
        { 6, -1, 3, false, false, true },
        { 3, -1, 2, false, false, false },          // the live page has no bottom editor
        { 3, -1, 5, false, false, false },
        { 40, -1, 0, false, false, false },         // no such track
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.track) + "/" + juce::String (c.clip) + "/" + juce::String (c.view));
        m.setView (c.view);
        // Stored directly, because selectTrack would clamp 40 to the last track and the
        // missing-track case would never be reached.
        e.liveTrack.store (c.track);
        m.arrange.selectedClip = c.clip;
        EXPECT_EQ (m.pianoMode(), c.piano);
        EXPECT_EQ (m.kickMode(), c.kick);
        EXPECT_EQ (m.videoMode(), c.video);
    }

    // The layout shows the matching editor.
    m.setView (0);
    m.selectTrack (3);
    // A visible flag alone would not prove that the editor can be seen: it must also sit in the
    // main component and have an area.
    EXPECT_TRUE (m.piano.isVisible());
    EXPECT_EQ (m.piano.getParentComponent(), &m);
    EXPECT_FALSE (m.piano.getBounds().isEmpty());
    m.selectTrack (5);
    EXPECT_TRUE (m.kickW.isVisible());
    EXPECT_FALSE (m.patternW.isVisible());
    m.selectTrack (1);
    EXPECT_TRUE (m.patternW.isVisible());
    m.selectTrack (99);
    // With seven tracks, 99 is brought down to 6.
    EXPECT_EQ (e.liveTrack.load(), (int) e.tracks.size() - 1);
}

TEST_F (ShellTest, SelectingATrackRefreshesTheEditorsAndClampsWithNoTracks)
{
    auto& m = start();
    const int before = m.pattern.refreshes;
    m.selectTrack (-5);
    EXPECT_EQ (m.engine.liveTrack.load(), 0);
    // The editors refresh once even though the index asked for was out of range and had to be
    // raised to 0.
    EXPECT_EQ (m.pattern.refreshes, before + 1);
    EXPECT_EQ (m.kick.refreshes, m.piano.refreshes);
    // Without tracks the last index would be -1. The selection must still end at 0, and the three
    // mode checks must cope with a track 0 that does not exist.
    m.engine.clear();
    m.selectTrack (3);
    EXPECT_EQ (m.engine.liveTrack.load(), 0);
    EXPECT_FALSE (m.pianoMode() || m.kickMode() || m.videoMode());
}

TEST_F (ShellTest, AThemeChangeRebuildsEveryOpenInstrumentEditor)
{
    auto& m = start();
    m.openZavoVST (0);
    m.openZavoVST (1);
    ASSERT_EQ (m.edWindows.size(), 2u);
    // Holds the old contents for comparing addresses only; after applyLook they must not be
    // followed. The map is walked in the same order both times, so before[i] belongs to the same
    // window.
    std::vector<juce::Component*> before;
    for (auto& [track, window] : m.edWindows)
    {
        auto* editor = dynamic_cast<ZavoVSTEditor*> (window->getContentComponent());
        ASSERT_NE (editor, nullptr);
        before.push_back (editor->content());
    }

    m.settings.theme = 1;
    m.applyLook();
    EXPECT_EQ (zdaw::look().theme, 1);
    EXPECT_EQ (zdaw::look().pal.bg, zdaw::paletteFor (1).bg);
    EXPECT_EQ (zui::dawTheme, 1);
    EXPECT_EQ (zui::theme, 1); // the instrument kit's palette follows
    EXPECT_EQ (zui::Colours::bg.getARGB(), 0xff120c08u);
    size_t i = 0;
    for (auto& [track, window] : m.edWindows)
    {
        auto* editor = dynamic_cast<ZavoVSTEditor*> (window->getContentComponent());
        EXPECT_NE (editor->content(), before[i++]);
    }

    // Opening again brings the same window forward; removing the track closes its window.
    m.openZavoVST (0);
    EXPECT_EQ (m.edWindows.size(), 2u);
    m.engine.removeTrack (0);
    // The window of the removed track goes and the one opened for the track after it stays.
    EXPECT_EQ (m.edWindows.size(), 1u);
}

TEST_F (ShellTest, PhotoModesChooseTheBackgroundAndThePanelOpacity)
{
    auto& m = start();
    const auto photo = home().getChildFile ("foto.png");
    {
        juce::Image img (juce::Image::RGB, 8, 8, true);
        // The inner block ends the stream's life, so the picture is complete on disk before
        // applyLook reads it.
        juce::FileOutputStream out (photo);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (img, out));
    }
    struct Case
    {
        int mode;
        juce::String path;
        bool shown;
    };
    // Modes 1 and 2 show a picture without a path. Mode 3 depends on photoPath, and an empty,
    // missing or relative path leaves the background invalid.
    const Case cases[] = { { 0, {}, false }, { 1, {}, true }, { 2, {}, true }, { 3, {}, false },
                           { 3, photo.getFullPathName(), true }, { 3, home().getChildFile ("weg.png").getFullPathName(), false },
                           { 3, "relatief.png", false } };
    m.settings.panelAlpha = 0.6f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + c.path);
        m.settings.photoMode = c.mode;
        m.settings.photoPath = c.path;
        m.applyLook();
        EXPECT_EQ (m.background.isValid(), c.shown);
        EXPECT_EQ (zdaw::look().photo, c.shown);
        // Without a picture the panels are fully opaque, although the setting still holds 0.6.
        EXPECT_FLOAT_EQ (zdaw::look().panelAlpha, c.shown ? 0.6f : 1.0f);
    }
}

TEST_F (ShellTest, AStatusTextShowsForFourSecondsUnlessANewerOneReplacesIt)
{
    auto& m = start();
    m.status ("eerste");
    clockMs += 3999.0;
    EXPECT_EQ (m.shownStatus(), "eerste");
    // 3999 + 2 = 4001 ms, just past the limit.
    clockMs += 2.0;
    EXPECT_TRUE (m.shownStatus().isEmpty());

    m.status ("een");
    clockMs += 3000.0;
    m.status ("twee");
    clockMs += 3000.0;
    // The first text would be 6000 ms old by now, but the second is only 3000 ms old: the newer
    // text restarts the time.
    EXPECT_EQ (m.shownStatus(), "twee");
}

TEST_F (ShellTest, TheBrowserTabsLightOneAtATime)
{
    auto& m = start();
    m.tabPlugins.onClick();
    EXPECT_EQ (m.browserTab, 2);
    EXPECT_TRUE (m.tabPlugins.lit);
    EXPECT_FALSE (m.tabInstr.lit || m.tabFiles.lit);
    EXPECT_TRUE (m.plugList.isVisible());
    m.tabFiles.onClick();
    EXPECT_TRUE (m.fileTree.isVisible());
    EXPECT_FALSE (m.plugList.isVisible());
}
