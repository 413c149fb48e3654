/*
 * Puts one page, dialog or box of the application into a known state and checks what it then
 * shows. A case opens the fixture's window at a fixed size, picks a language or page where that
 * matters, and reads the result from the record of drawn texts, the pixels of a snapshot, or the
 * bounds and contents of child components. The language is set before a dialog or box is opened
 * and before anything is drawn. Time-dependent texts are moved on through the fixture's clockMs,
 * without waiting. A case that opens a dialog or box also closes it, so the next round starts
 * without one.
 */
#include "tests/app/fit/FitFixture.h"

#include "app/SettingsDialog.h"
#include "live/ui/SvxSwitcherPage.h"
#include "tests/support/Snapshot.h"

// Texts the size check cannot judge by itself: where a text stands among other things, whether
// it is translated, and how a picture is drawn.

namespace
{
    using ztest::FitSnapshot;

    // Gives the first note whose text matches exactly, or null when there is none, so callers
    // assert before using it. The pointer leads into drawn: keep that vector in a named local for
    // as long as the note is read.
    const zfit::Note* find (const std::vector<zfit::Note>& drawn, const juce::String& text)
    {
        for (const auto& n : drawn)
            if (n.text == text)
                return &n;
        return nullptr;
    }
} // namespace

TEST_F (FitSnapshot, StripEditorSaysNoEffectsUnderItsAddButton)
{
    auto& m = window (1600, 1000);
    auto* track = m.engine.tracks[0].get();
    ASSERT_TRUE (track->inserts.empty());
    zdaw::StripEditor strip (m.engine, track);
    strip.setSize (760, 440);
    const auto drawn = ztest::drawnTexts (strip);
    // The text is looked for in Dutch although no language is set here, so the case depends on the
    // one the fixture starts with.
    const auto* none = find (drawn, "nog geen effecten");
    ASSERT_NE (none, nullptr);
    // The note's box and the button's bounds are compared without conversion, which holds as long
    // as the button is a direct child of the strip.
    EXPECT_FALSE (none->box.intersects (strip.addButton.getBounds().toFloat())) << none->describe();
    EXPECT_TRUE (strip.getLocalBounds().toFloat().contains (none->box));
}

TEST_F (FitSnapshot, DjPitchPercentageStaysInsideTheDeck)
{
    auto& m = window (1600, 1000);
    for (const auto& [w, h] : {std::pair{960, 600}, std::pair{1600, 1000}, std::pair{1920, 1080}})
    {
        m.setSize (w, h);
        m.dj.setVisible (true);
        int shown = 0;
        // Picks out bare percentages: "-3.5%" passes both tests, while "Tempo 8%" ends in the sign
        // but holds other characters and is skipped.
        for (const auto& n : ztest::drawnTexts (m.dj))
            if (n.text.endsWith ("%") && n.text.containsOnly ("-0123456789.%"))
            {
                ++shown;
                // The box must lie wholly within one deck; a text that straddles the two areas
                // fails, even if together they cover it.
                const bool inside = m.dj.deckArea[0].toFloat().contains (n.box) ||
                                    m.dj.deckArea[1].toFloat().contains (n.box);
                EXPECT_TRUE (inside) << w << " x " << h << ": " << n.describe();
            }
        // Without this count a percentage that is no longer drawn would go unnoticed, as the loop
        // would have nothing to judge.
        EXPECT_EQ (shown, 2) << w << " x " << h;
    }
}

TEST_F (FitSnapshot, SettingsLogoIsDrawnOpaque)
{
    auto& m = window (1600, 1000);
    auto* panel = zdaw::showSettingsDialog (m, zdaw::SettingsPanel::lookTab);
    ASSERT_NE (panel, nullptr);
    // At scale 1 a pixel of the image is a point of the panel, so the ranges below are panel
    // coordinates.
    const auto image = panel->createComponentSnapshot ({0, 0, 64, 56}, true, 1.0f);
    int bright = 0;
    // The square is 36 by 36, or 1296 pixels, of which more than 100 must be brighter than half. A
    // logo painted half transparent over a dark ground stays under that brightness.
    for (int y = 10; y < 46; ++y)
        for (int x = 14; x < 50; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                ++bright;
    EXPECT_GT (bright, 100) << "the logo shows at full strength";
    // The panel lives inside this window, so the pointer must not be used after this.
    delete panel->findParentComponentOfClass<juce::DialogWindow>();
}

TEST_F (FitSnapshot, AssistantPageSpeaksTheChosenLanguage)
{
    auto& m = window (1600, 1000);
    useLanguage (zdaw::langEnglish);
    showPage ({"assistant", 5, -1, false});
    juce::StringArray texts;
    for (const auto& n : ztest::drawnTexts (m.ai))
        texts.add (n.text);
    // The choices of a closed box are not painted, so they are added by hand to be searched as
    // well.
    for (int i = 0; i < m.ai.scaleChoice.getNumItems(); ++i)
        texts.add (m.ai.scaleChoice.getItemText (i));
    texts.add (m.ai.scaleChoice.getText());   // what the closed box shows
    texts.add (m.ai.keyBox.getTextToShowWhenEmpty());
    // The separator keeps a fragment such as " goed, " from matching across the end of one text
    // and the start of the next.
    const auto all = texts.joinIntoString (" | ");
    for (const char* dutch : {"NOTEN", "mineur", " goed, ", " niet, ", "sleutel", "slimme modus"})
        EXPECT_FALSE (all.contains (dutch)) << dutch << " in: " << all;
}

// The workstation's message boxes (about, deleting a track, the assistant's forgetting) draw
// their title and message through the text record, whole, in every language at the smallest
// window.
TEST_F (FitSnapshot, MessageBoxesShowTheirTextsWhole)
{
    auto& m = window (960, 600);
    auto& modal = *juce::ModalComponentManager::getInstance();
    const std::pair<const char*, std::function<void()>> boxes[] {
        { "about", [&] { m.menuItemSelected (703, 0); } },
        { "delete-track", [&] { m.engine.liveTrack.store (0); m.deleteSelection(); } },
        { "forget", [&] { m.ai.forget(); } },
    };
    std::vector<zfit::Note> faults;
    for (int lang = 0; lang < zdaw::langCount; ++lang)
    {
        useLanguage (lang);
        for (const auto& [name, open] : boxes)
        {
            SCOPED_TRACE (name);
            open();
            // The call that opens a box may return before the box is modal, so the message loop
            // runs until it is there.
            ASSERT_TRUE (ztest::pumpUntil ([&] { return modal.getNumModalComponents() > 0; }, 3000));
            auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0));
            ASSERT_NE (alert, nullptr);
            const auto drawn = ztest::drawnTexts (*alert);
            const auto title = std::find_if (drawn.begin(), drawn.end(),
                                             [&] (const zfit::Note& n) { return n.text == alert->getName(); });
            EXPECT_NE (title, drawn.end()) << "the title is not in the record";
            EXPECT_GE (drawn.size(), 2u) << "the message is not in the record";
            // In Dutch these words may rightly appear, so the search for leftovers runs in the
            // other languages only.
            if (lang != zdaw::langDutch && juce::String (name) != "about")
            {
                for (const auto& n : drawn)
                    EXPECT_FALSE (n.text.contains ("verwijderen") || n.text.contains ("geleerd")) << n.text;
            }
            // Faults are gathered over all rounds and judged once at the end, so a single run
            // reports every language and box.
            append (faults, ztest::textFaults (*alert, "MessageBox-" + juce::String (name) + "-" + langCode (lang)));
            if (lang == zdaw::langGerman)
                ztest::saveSnapshot (*alert, "MessageBox-" + juce::String (name) + "-de", alert->getWidth(),
                                     alert->getHeight());
            alert->exitModalState (0);
            // The box must be gone before the next one opens; otherwise the next wait would end at
            // once on this one and its texts would be judged under the wrong name.
            ASSERT_TRUE (ztest::pumpUntil ([&] { return modal.getNumModalComponents() == 0; }, 3000));
        }
    }
    EXPECT_TRUE (faults.empty()) << ztest::describe (faults);
    ASSERT_FALSE (m.engine.tracks.empty()); // every box was answered "no"
}

// A note clip's title in the arrangement speaks the interface language.
TEST_F (FitSnapshot, NoteClipTitlesSpeakTheChosenLanguage)
{
    auto& m = window (1600, 1000);
    useLanguage (zdaw::langEnglish);
    juce::StringArray titles;
    for (const auto& n : ztest::drawnTexts (m.arrange))
        if (n.text.startsWith ("NOTE"))
            titles.add (n.text);
    ASSERT_FALSE (titles.isEmpty());
    for (const auto& t : titles)
        EXPECT_TRUE (t.startsWith ("NOTES  ")) << t;
}

TEST_F (FitSnapshot, SwitcherMacroRowsBothGetHeight)
{
    window (1560, 940);
    showPage ({"live-switcher", 2, -1, false, 0});
    auto* live = liveRoot();
    ASSERT_NE (live, nullptr);
    auto* page = live->pages[0];
    ASSERT_NE (page, nullptr);
    ASSERT_GT (page->getHeight(), 0);
    // The layout is computed afresh from the page's real bounds, which is why the page must
    // already have been given a height.
    const auto l = svx::SwitcherPage::computeLayout (page->getLocalBounds(), 11, 16);
    ASSERT_EQ (l.macros.size(), 16u);
    for (const auto& cell : l.macros)
        EXPECT_GE (cell.getHeight(), 20) << cell.toString();
}

TEST_F (FitSnapshot, ProjectNameReadsWholeInTheHeader)
{
    auto& m = window (1600, 1000);
    m.engine.projectName = "Acid Night";
    clockMs += 10000.0; // the start-up status is over
    const auto drawn = ztest::drawnTexts (m);
    const auto* name = find (drawn, "Acid Night");
    ASSERT_NE (name, nullptr);
    // Finding the note is not enough: its fault must be Fault::drawn, not a value such as
    // squeezed.
    EXPECT_EQ (name->fault, zfit::Fault::drawn) << name->describe();
    ztest::saveSnapshot (m, "Header-1600x1000-project-name", 1600, 1000);
}

// The menu bar shows its names in the language just chosen (the framework's bar would take them
// on the next turn of the message loop), drawn through the text record.
TEST_F (FitSnapshot, MenuBarNamesFollowTheLanguage)
{
    auto& m = window (1280, 800);
    for (int lang = 0; lang < zdaw::langCount; ++lang)
    {
        useLanguage (lang);
        juce::StringArray shown;
        for (const auto& n : ztest::drawnTexts (m.menuBar))
            shown.add (n.text);
        // The comparison covers order and number too, so the bar may draw nothing besides its
        // names.
        EXPECT_EQ (shown, m.getMenuBarNames()) << langCode (lang);
        // Guards the line above, which would also hold if the bar and getMenuBarNames both stayed
        // in the same wrong language.
        EXPECT_EQ (shown.contains ("Bewerken"), lang == zdaw::langDutch) << shown.joinIntoString (" ");
    }
}

// In the smallest window the rack has no project line: the status text stands whole in the menu
// bar's strip, beside the names, in every language; once it is over, the strip is empty again.
TEST_F (FitSnapshot, StatusTextReadsWholeInTheSmallestWindow)
{
    auto& m = window (960, 600);
    for (int lang = 0; lang < zdaw::langCount; ++lang)
    {
        useLanguage (lang);
        ASSERT_TRUE (m.layout.infoArea.isEmpty());
        ASSERT_FALSE (m.layout.statusLine.isEmpty());
        EXPECT_LE (m.menuBar.getRight(), m.layout.statusLine.getX());
        const auto drawn = ztest::drawnTexts (m);
        // The text is taken from the window itself, so the case follows whatever status is current
        // in each language.
        const auto* status = find (drawn, m.shownStatus());
        ASSERT_NE (status, nullptr) << langCode (lang);
        EXPECT_EQ (status->fault, zfit::Fault::drawn) << status->describe();
        EXPECT_TRUE (m.layout.statusLine.toFloat().contains (status->box)) << status->describe();
    }
    ztest::saveSnapshot (m, "Header-960x600-status", 960, 600);
    // Only the clock moves; the next drawing has to find for itself that the status has run out.
    clockMs += 5000.0;
    for (const auto& n : ztest::drawnTexts (m))
    {
        if (n.owner == zfit::nameOf (m)) // the window's own painting, in its coordinates
        {
            EXPECT_FALSE (m.layout.statusLine.toFloat().intersects (n.box)) << n.describe();
        }
    }
}

// Over the smallest main window the settings dialog is no larger than the window and scrolls its
// panel, which keeps its full size: every control of every tab can be scrolled to.
TEST_F (FitSnapshot, SettingsDialogScrollsOverTheSmallestWindow)
{
    auto& m = window (960, 600);
    auto* panel = zdaw::showSettingsDialog (m, zdaw::SettingsPanel::lookTab);
    ASSERT_NE (panel, nullptr);
    auto* dialog = panel->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (dialog, nullptr);
    auto* content = dialog->getContentComponent();
    ASSERT_NE (content, nullptr);
    EXPECT_LE (content->getWidth(), 960);
    EXPECT_LE (content->getHeight(), 560);
    auto* viewport = panel->findParentComponentOfClass<juce::Viewport>();
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (panel->getLocalBounds(), juce::Rectangle<int> (0, 0, 900, 720));
    // The position asked for lies past the end, and the viewport limits it to the furthest it can
    // scroll. If the whole 900 by 720 panel is reachable, the view's lower right corner then meets
    // the panel's.
    viewport->setViewPosition (panel->getWidth(), panel->getHeight());
    EXPECT_EQ (viewport->getViewArea().getBottomRight(), panel->getLocalBounds().getBottomRight());
    std::vector<zfit::Note> faults;
    // The loop counts on controllerTab being the last tab's index.
    for (int tab = 0; tab <= zdaw::SettingsPanel::controllerTab; ++tab)
    {
        panel->selectTab (tab);
        // The content is judged rather than the panel, so that the texts are taken within the
        // viewport that holds them.
        append (faults, ztest::textFaults (*content, "Settings-960x600-tab" + juce::String (tab)));
    }
    EXPECT_TRUE (faults.empty()) << ztest::describe (faults);
    delete dialog;
}

// The audio tab's device selector speaks the interface language (the framework writes it in
// English).
TEST_F (FitSnapshot, AudioTabSpeaksTheChosenLanguage)
{
    auto& m = window (1600, 1000);
    for (int lang = 0; lang < zdaw::langCount; ++lang)
    {
        useLanguage (lang);
        // The dialog is opened anew for each language and deleted at the end of the round, so the
        // labels read are those built in that language.
        auto* panel = zdaw::showSettingsDialog (m, zdaw::SettingsPanel::audioTab);
        ASSERT_NE (panel, nullptr);
        juce::StringArray labels;
        std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
        {
            if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->isVisible())
                labels.add (label->getText());
            for (auto* child : c.getChildren())
                collect (*child);
        };
        collect (*panel);
        // The Dutch text is the key of the translation, so the expected label changes with the
        // language.
        EXPECT_TRUE (labels.contains (zdaw::TR ("Soort audio-apparaat:"))) << labels.joinIntoString (" | ");
        // Catches the framework's own wording showing through in any language but English.
        EXPECT_EQ (labels.contains ("Audio device type:"), lang == zdaw::langEnglish) << labels.joinIntoString (" | ");
        delete panel->findParentComponentOfClass<juce::DialogWindow>();
    }
}

// At the smallest window the live module's pages are taller than the room under the
// workstation's header: scrolled to the end, the lowest control of each page stands whole in view.
TEST_F (FitSnapshot, LivePagesScrollToTheirLastRowAt960x600)
{
    auto& m = window (960, 600);
    for (const auto& page : pages())
    {
        if (page.livePage < 0)
            continue;
        SCOPED_TRACE (page.name);
        showPage (page);
        auto* live = liveRoot();
        ASSERT_NE (live, nullptr);
        auto* viewport = live->findParentComponentOfClass<juce::Viewport>();
        ASSERT_NE (viewport, nullptr);
        auto* shown = live->pages[page.livePage];
        int lowest = 0;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
                if (child->isVisible() && ! child->getBounds().isEmpty())
                {
                    // A child's bounds are relative to its parent c, so they are converted to the
                    // live module's coordinates before levels of nesting are compared.
                    lowest = juce::jmax (lowest, live->getLocalArea (&c, child->getBounds()).getBottom());
                    // A nested viewport counts with its own frame, but its content is not walked:
                    // that may reach far below the frame and is scrolled there.
                    if (dynamic_cast<juce::Viewport*> (child) == nullptr)
                        walk (*child);
                }
        };
        walk (*shown);
        ASSERT_GT (lowest, 0);
        viewport->setViewPosition (0, live->getHeight());
        // With the lowest edge at 900 and the view scrolled to 400, the edge stands at 500 in the
        // view, so a view height of 500 is just enough.
        EXPECT_LE (lowest - viewport->getViewPositionY(), viewport->getViewHeight());
        // The page and a visible scroll bar together fill the width exactly, so nothing is cut off
        // or left bare at the side.
        EXPECT_EQ (live->getWidth() +
                       (viewport->getVerticalScrollBar().isVisible() ? viewport->getScrollBarThickness() : 0),
                   viewport->getWidth());
        ztest::saveSnapshot (m, "Window-960x600-" + page.name + "-scrolled", 960, 600);
        // Back to the top, so that the next page does not start from this one's scroll position.
        viewport->setViewPosition (0, 0);
    }
}
