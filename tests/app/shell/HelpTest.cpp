/*
 * Checks the help page through the state it exposes: which chapter pad is lit, the layout
 * rectangles, the advice cards, their buttons and the painted pixels. Most advice tests go through
 * a small harness that feeds the view a card list and holds back its delayed calls, so no test
 * waits for a timer. Cards reach the view only on a refresh, started by the test, by the page
 * becoming visible or by a delayed call after a button click. The last test uses the full shell
 * instead and saves a picture.
 */
#include "ShellFixture.h"

#include "app/HelpView.h"
#include "tests/support/Mouse.h"
#include "tests/support/Snapshot.h"

using ztest::ShellTest;

namespace
{
    using zdaw::Advice;
    using zdaw::HelpView;

    int litButtons (const HelpView& h)
    {
        int lit = 0;
        for (const auto& b : h.chapterButtons)
            lit += b->lit ? 1 : 0;
        return lit;
    }

    // A help page whose delayed calls the test runs by hand.
    struct Page
    {
        Page()
        {
            // Both callbacks capture this, so a Page has to stay where it was built; a copy would
            // still write to the first one.
            view.later = [this] (int ms, std::function<void()> f) {
                delays.push_back (ms);
                pending.push_back (std::move (f));
            };
            // Hands out a copy, so a test can edit cards freely and the view sees the edit only at
            // its next refresh.
            view.adviceProvider = [this] {
                ++fetched;
                return cards;
            };
            view.setSize (1200, 900);
        }
        void runLater()
        {
            // The list is taken out before the calls run: one that schedules another adds it to
            // pending for the next round instead of growing the vector being looped over.
            auto calls = std::move (pending);
            pending.clear();
            for (auto& f : calls)
                f();
        }
        HelpView view;
        std::vector<Advice> cards;
        int fetched = 0;
        std::vector<int> delays;
        std::vector<std::function<void()>> pending;
    };

    // The default action is callable but does nothing, which still earns a button. Passing {}
    // gives an empty function instead, and the button is hidden.
    Advice card (const char* title, int priority, std::function<void()> action = [] {}, const char* label = "")
    {
        return { title, "tekst", { "een", "twee" }, label, std::move (action), priority };
    }
}

TEST_F (ShellTest, HelpChapterIsClampedAndLightsOnePad)
{
    HelpView h;
    h.setSize (1200, 900);
    // One view takes all the requests in turn, so each step also shows that the previous pad went
    // dark, as when 99 lights pad 15 and 7 follows.
    for (const auto& [asked, shown] : std::vector<std::pair<int, int>> { { -3, 0 }, { 99, 15 }, { 7, 7 }, { 0, 0 }, { 15, 15 } })
    {
        h.showChapter (asked);
        EXPECT_EQ (h.currentChapter(), shown) << asked;
        EXPECT_EQ (litButtons (h), 1) << asked;
        EXPECT_TRUE (h.chapterButtons[(size_t) shown]->lit) << asked;
        EXPECT_EQ (h.chapterText.getText(), zdaw::helpChapters()[(size_t) shown].body) << asked;
    }
    EXPECT_EQ (h.chapterButtons[15]->text, "SNELTOETSEN");
    EXPECT_TRUE (h.chapterText.isReadOnly());
    EXPECT_TRUE (h.chapterText.isMultiLine());

    // The body is translated; a click on a pad shows its chapter.
    zdaw::uiLang() = zdaw::langEnglish;
    ztest::click (*h.chapterButtons[3], { 2.0f, 2.0f });
    // The body was picked during the click, so going back to Dutch leaves the translated text in
    // place for the comparison below.
    zdaw::uiLang() = zdaw::langDutch;
    EXPECT_EQ (h.currentChapter(), 3);
    EXPECT_NE (h.chapterText.getText(), zdaw::helpChapters()[3].body);
    EXPECT_EQ (h.chapterText.getCaretPosition(), 0);
}

TEST_F (ShellTest, HelpLayoutRows)
{
    // 1200 x 900, no cards: the panel keeps 74 + 34 px.
    auto l = HelpView::computeLayout ({ 0, 0, 1200, 900 }, 16, 0);
    EXPECT_EQ (l.chapterButtons[0], juce::Rectangle<int> (18, 50, 230, 28));
    // Pads are 28 high with a step of 32, so the last one starts at 530.
    EXPECT_EQ (l.chapterButtons[15], juce::Rectangle<int> (18, 50 + 15 * 32, 230, 28));
    EXPECT_EQ (l.advicePanel, juce::Rectangle<int> (268, 48, 914, 108));
    EXPECT_EQ (l.refreshButton, juce::Rectangle<int> (1072, 48, 110, 24));
    // The text starts 12 px under the panel: 48 + 108 + 12 = 168, and stops 14 px above the
    // bottom.
    EXPECT_EQ (l.chapterText, juce::Rectangle<int> (268, 168, 914, 900 - 14 - 168));

    // Four cards: rows of 74 below the 30 px heading, buttons in the right 150 px.
    l = HelpView::computeLayout ({ 0, 0, 1200, 900 }, 16, 4);
    EXPECT_EQ (l.advicePanel.getHeight(), 4 * 74 + 34);
    ASSERT_EQ (l.cards.size(), 4u);
    // A card is its 74 px row less 3 px above and below, hence 68.
    EXPECT_EQ (l.cards[0], juce::Rectangle<int> (268, 48 + 30 + 3, 914, 68));
    EXPECT_EQ (l.cards[3].getY(), 48 + 30 + 3 * 74 + 3);
    // The 32 px button is centred in the 68 px card, which leaves 18 above it.
    EXPECT_EQ (l.cardButtons[0], juce::Rectangle<int> (1182 - 150 + 10, 48 + 30 + 3 + 18, 130, 32));

    // A low page: the lowest chapter pads get no height, the panel no more than there is.
    l = HelpView::computeLayout ({ 0, 0, 900, 300 }, 16, 4);
    EXPECT_EQ (l.chapterButtons[6].getHeight(), 28);
    // Row 7 runs from 272 to the bottom margin at 286; those 14 px less 2 on either side leave 10.
    EXPECT_EQ (l.chapterButtons[7].getHeight(), 10);
    for (size_t i = 8; i < 16; ++i)
        EXPECT_EQ (l.chapterButtons[i].getHeight(), 0) << i;
    // Four cards would want 330 px, but from 48 to 286 there are only 238. The fourth row would
    // start at 300, so it gets nothing.
    EXPECT_EQ (l.advicePanel.getHeight(), 300 - 28 - 34);
    EXPECT_EQ (l.cards[3].getHeight(), 0);

    // Too small for anything: nothing negative.
    l = HelpView::computeLayout ({ 0, 0, 20, 10 }, 16, 2);
    EXPECT_GE (l.chapterText.getWidth(), 0);
    EXPECT_GE (l.advicePanel.getHeight(), 0);
}

TEST_F (ShellTest, HelpAdviceRefreshFollowsVisibility)
{
    Page p;
    juce::Component parent;
    parent.setSize (1200, 900);
    // Adds the view without making it visible. The parent is never put on the desktop either, so
    // isShowing() would stay false here; the refresh has to follow the visible flags up the
    // parents.
    parent.addChildComponent (p.view);
    p.view.setVisible (true);
    EXPECT_EQ (p.fetched, 0);   // its parent is hidden
    EXPECT_FALSE (p.view.refreshing());
    parent.setVisible (true);
    EXPECT_EQ (p.fetched, 1);   // shown: refreshed at once
    EXPECT_TRUE (p.view.refreshing());

    // Hidden through its parent (as the page switch hides the page's wrapper).
    parent.setVisible (false);
    EXPECT_FALSE (p.view.refreshing());
    parent.setVisible (true);
    EXPECT_EQ (p.fetched, 2);
    EXPECT_TRUE (p.view.refreshing());
    p.view.setVisible (false);
    EXPECT_FALSE (p.view.refreshing());
    EXPECT_EQ (p.fetched, 2);
}

TEST_F (ShellTest, HelpAdviceIsOrderedCutAndButtonsRebuiltOnlyWhenTitlesChange)
{
    Page p;
    p.cards = { card ("E", 9), card ("A", 2), card ("B", 5), card ("C", 2), card ("D", 1), card ("F", 3, {}) };
    p.view.refreshAdvice();
    juce::StringArray titles;
    for (const auto& a : p.view.shownAdvice())
        titles.add (a.title);
    // The lowest priority number comes first, equal numbers keep the order they were given in (A
    // before C), and the list stops at four, so B (5) and E (9) drop out.
    EXPECT_EQ (titles, (juce::StringArray { "D", "A", "C", "F" }));
    ASSERT_EQ (p.view.actionButtons.size(), 4u);
    EXPECT_EQ (p.view.actionButtons[0]->text, "DOE HET");
    EXPECT_TRUE (p.view.actionButtons[0]->lit);
    EXPECT_TRUE (p.view.actionButtons[0]->isVisible());
    // The hidden button still holds its place, so button and card indexes keep matching.
    EXPECT_FALSE (p.view.actionButtons[3]->isVisible());   // no action, no button
    const auto* first = p.view.actionButtons[0].get();

    // Only a text changes: the buttons stay, the new text is shown.
    p.cards[4].text = "CPU 91 %: kans op tikjes.";
    // Index 4 is card D in the unsorted list, which is shown first.
    p.view.refreshAdvice();
    EXPECT_EQ (p.view.actionButtons[0].get(), first);
    EXPECT_EQ (p.view.shownAdvice()[0].text, "CPU 91 %: kans op tikjes.");

    // A title changes: the buttons are made again.
    p.cards[4].title = "G";
    p.view.refreshAdvice();
    EXPECT_NE (p.view.actionButtons[0].get(), first);
    p.cards.clear();
    p.view.refreshAdvice();
    EXPECT_TRUE (p.view.actionButtons.empty());
}

TEST_F (ShellTest, HelpAdviceButtonRunsItsActionAndRefreshesLater)
{
    Page p;
    int ran = 0;
    p.cards = { card ("A", 4, [&] { ++ran; }, "SIDECHAIN AAN") };
    p.view.refreshAdvice();
    ASSERT_EQ (p.view.actionButtons.size(), 1u);
    EXPECT_EQ (p.view.actionButtons[0]->text, "SIDECHAIN AAN");
    // Taken before the click, to show that the click itself fetches nothing and only the delayed
    // call does.
    const int fetched = p.fetched;
    ztest::click (*p.view.actionButtons[0], { 2.0f, 2.0f });
    EXPECT_EQ (ran, 1);
    EXPECT_EQ (p.delays, std::vector<int> { 300 });
    EXPECT_EQ (p.fetched, fetched);
    p.runLater();
    EXPECT_EQ (p.fetched, fetched + 1);

    // After a refresh with new titles the new buttons work too.
    int other = 0;
    p.cards = { card ("B", 4, [&] { ++other; }) };
    p.view.refreshAdvice();
    p.view.actionButtons[0]->onClick();
    EXPECT_EQ (other, 1);
    // The delayed refresh does nothing once the page is gone.
    auto delayed = std::move (p.pending);
    p.pending.clear();
    {
        Page gone;
        gone.cards = { card ("A", 4) };
        gone.view.refreshAdvice();
        gone.view.actionButtons[0]->onClick();
        // Moved out so the calls outlive their page. This also drops the ones taken from p, so
        // only calls aimed at a destroyed view are run.
        delayed = std::move (gone.pending);
    }
    // There is nothing to compare; the test passes when these calls return without touching the
    // dead view.
    for (auto& f : delayed)
        f();
}

TEST_F (ShellTest, HelpPagePaintsCardsInTheirAccentAndTheEmptyNote)
{
    Page p;
    p.view.refreshAdvice();
    auto empty = p.view.createComponentSnapshot (p.view.getLocalBounds());
    // The "nothing to say" line is dim text below the heading.
    bool dimText = false;
    for (int x = 268; x < 560 && ! dimText; ++x)
        for (int y = 48 + 30; y < 48 + 70 && ! dimText; ++y)
            dimText = empty.getPixelAt (x, y).getBrightness() > 0.35f;
    EXPECT_TRUE (dimText);

    p.cards = { card ("Rood", 1), card ("Groen", 5) };
    p.view.refreshAdvice();
    const auto image = p.view.createComponentSnapshot (p.view.getLocalBounds());
    const auto& pal = zdaw::look().pal;
    // Each card's accent bar at its left edge.
    const auto bar0 = image.getPixelAt (269, 48 + 30 + 3 + 30);
    // The second card starts 74 px lower, at 155, and is sampled 30 px down, like the first.
    const auto bar1 = image.getPixelAt (269, 48 + 30 + 77 + 30);
    // Priority 1 paints red and 5 lime. Only the red and green channels are compared, with some
    // slack.
    EXPECT_LT (std::abs (bar0.getRed() - pal.red.getRed()) + std::abs (bar0.getGreen() - pal.red.getGreen()), 40);
    EXPECT_LT (std::abs (bar1.getRed() - pal.lime.getRed()) + std::abs (bar1.getGreen() - pal.lime.getGreen()), 40);
}

TEST_F (ShellTest, SnapshotHelpPageWithFourCards)
{
    auto& m = start();
    m.adviceAudioDescription = [] { return juce::String ("HDMI 1 / ALSA / 48000 Hz / 512 samples"); };
    m.adviceProcessorLoad = [] { return 0.82; };
    m.clipTicks = 70;
    m.setView (7);
    // Comes after the readings are set, so the cards are built with these fixed values in place.
    m.help.refreshAdvice();
    ASSERT_EQ (m.help.shownAdvice().size(), 4u);
    const auto image = ztest::saveSnapshot (m.help, "help_page", 1200, 860);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (m.help.actionButtons.size(), 4u);
}
