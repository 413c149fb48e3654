#include "tests/app/fit/FitFixture.h"

#include "app/SettingsDialog.h"
#include "live/ui/SvxSwitcherPage.h"
#include "tests/support/Snapshot.h"

// Texts the size check cannot judge by itself: where a text stands among other things, whether
// it is translated, and how a picture is drawn.

namespace
{
    using ztest::FitSnapshot;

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
    const auto* none = find (drawn, "nog geen effecten");
    ASSERT_NE (none, nullptr);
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
        for (const auto& n : ztest::drawnTexts (m.dj))
            if (n.text.endsWith ("%") && n.text.containsOnly ("-0123456789.%"))
            {
                ++shown;
                const bool inside = m.dj.deckArea[0].toFloat().contains (n.box) ||
                                    m.dj.deckArea[1].toFloat().contains (n.box);
                EXPECT_TRUE (inside) << w << " x " << h << ": " << n.describe();
            }
        EXPECT_EQ (shown, 2) << w << " x " << h;
    }
}

TEST_F (FitSnapshot, SettingsLogoIsDrawnOpaque)
{
    auto& m = window (1600, 1000);
    auto* panel = zdaw::showSettingsDialog (m, zdaw::SettingsPanel::lookTab);
    ASSERT_NE (panel, nullptr);
    const auto image = panel->createComponentSnapshot ({0, 0, 64, 56}, true, 1.0f);
    int bright = 0;
    for (int y = 10; y < 46; ++y)
        for (int x = 14; x < 50; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                ++bright;
    EXPECT_GT (bright, 100) << "the logo shows at full strength";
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
    for (int i = 0; i < m.ai.scaleChoice.getNumItems(); ++i)
        texts.add (m.ai.scaleChoice.getItemText (i));
    texts.add (m.ai.scaleChoice.getText());   // what the closed box shows
    texts.add (m.ai.keyBox.getTextToShowWhenEmpty());
    const auto all = texts.joinIntoString (" | ");
    for (const char* dutch : {"NOTEN", "mineur", " goed, ", " niet, ", "sleutel", "slimme modus"})
        EXPECT_FALSE (all.contains (dutch)) << dutch << " in: " << all;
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
    EXPECT_EQ (name->fault, zfit::Fault::drawn) << name->describe();
    ztest::saveSnapshot (m, "Header-1600x1000-project-name", 1600, 1000);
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
                    lowest = juce::jmax (lowest, live->getLocalArea (&c, child->getBounds()).getBottom());
                    if (dynamic_cast<juce::Viewport*> (child) == nullptr)
                        walk (*child);
                }
        };
        walk (*shown);
        ASSERT_GT (lowest, 0);
        viewport->setViewPosition (0, live->getHeight());
        EXPECT_LE (lowest - viewport->getViewPositionY(), viewport->getViewHeight());
        EXPECT_EQ (live->getWidth() +
                       (viewport->getVerticalScrollBar().isVisible() ? viewport->getScrollBarThickness() : 0),
                   viewport->getWidth());
        ztest::saveSnapshot (m, "Window-960x600-" + page.name + "-scrolled", 960, 600);
        viewport->setViewPosition (0, 0);
    }
}
