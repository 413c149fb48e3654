#include "ShellFixture.h"

#include "app/ZavoDAWApp.h"
#include "tests/support/Snapshot.h"

using ztest::ShellTest;

TEST (MainWindowSize, FollowsTheMonitorsUserArea)
{
    struct Case
    {
        int areaW, areaH, w, h;
    };
    const Case cases[] = { { 1366, 768, 1326, 708 }, { 1920, 1080, 1600, 1000 }, { 1920, 1040, 1600, 980 },
                           { 1640, 1060, 1600, 1000 }, { 1639, 1059, 1599, 999 }, { 900, 560, 960, 600 },
                           { 7680, 4320, 1600, 1000 } };
    for (const auto& c : cases)
    {
        const auto size = ZavoDAWApp::MainWindow::sizeFor ({ 0, 0, c.areaW, c.areaH });
        EXPECT_EQ (size, juce::Point<int> (c.w, c.h)) << c.areaW << " x " << c.areaH;
    }
}

namespace
{
    juce::Image draw (int w, int h, std::function<void (juce::Graphics&)> paint)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    using ztest::samePixels;
}

// The look-and-feel draws a translated text exactly as the stock one draws the translation,
// while the component keeps its Dutch text; a text without a translation is drawn in Dutch.
TEST_F (ShellTest, TheLookTranslatesButtonsMenuItemsHeadersAndTooltipsWhenDrawn)
{
    ZavoDAWApp::Laf laf;
    juce::LookAndFeel_V4 stock;
    zdaw::uiLang() = 1;
    ASSERT_EQ (zdaw::TR ("Verwijderen"), "Delete");

    for (const juce::String dutch : { "Verwijderen", "geen vertaling voor dit" })
    {
        SCOPED_TRACE (dutch);
        juce::TextButton button (dutch);
        button.setSize (140, 30);
        const auto ours = draw (140, 30, [&] (juce::Graphics& g) { laf.drawButtonText (g, button, false, false); });
        button.setButtonText (zdaw::TR (dutch));
        button.setLookAndFeel (&stock);
        const auto theirs = draw (140, 30, [&] (juce::Graphics& g) { stock.drawButtonText (g, button, false, false); });
        button.setLookAndFeel (nullptr);
        EXPECT_TRUE (samePixels (ours, theirs));

        const juce::Rectangle<int> area (0, 0, 200, 24);
        const auto item = draw (200, 24, [&] (juce::Graphics& g) {
            laf.drawPopupMenuItem (g, area, false, true, false, false, false, dutch, "Ctrl+S", nullptr, nullptr);
        });
        const auto stockItem = draw (200, 24, [&] (juce::Graphics& g) {
            laf.juce::LookAndFeel_V4::drawPopupMenuItem (g, area, false, true, false, false, false, zdaw::TR (dutch),
                                                         "Ctrl+S", nullptr, nullptr);
        });
        EXPECT_TRUE (samePixels (item, stockItem));

        const auto header = draw (200, 24, [&] (juce::Graphics& g) { laf.drawPopupMenuSectionHeader (g, area, dutch); });
        const auto stockHeader = draw (200, 24, [&] (juce::Graphics& g) {
            laf.juce::LookAndFeel_V2::drawPopupMenuSectionHeader (g, area, zdaw::TR (dutch));
        });
        EXPECT_TRUE (samePixels (header, stockHeader));

        const auto tip = draw (200, 24, [&] (juce::Graphics& g) { laf.drawTooltip (g, dutch, 200, 24); });
        const auto stockTip = draw (200, 24, [&] (juce::Graphics& g) { laf.juce::LookAndFeel_V4::drawTooltip (g, zdaw::TR (dutch), 200, 24); });
        EXPECT_TRUE (samePixels (tip, stockTip));
        EXPECT_EQ (laf.getTooltipBounds (dutch, {}, { 0, 0, 1000, 1000 }),
                   laf.juce::LookAndFeel_V2::getTooltipBounds (zdaw::TR (dutch), {}, { 0, 0, 1000, 1000 }));

        int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        laf.getIdealPopupMenuItemSize (dutch, false, 24, w1, h1);
        laf.juce::LookAndFeel_V4::getIdealPopupMenuItemSize (zdaw::TR (dutch), false, 24, w2, h2);
        EXPECT_EQ (w1, w2);
        EXPECT_EQ (h1, h2);
    }

    // Measured in the shown language: the English text is shorter than the Dutch one.
    int dutchWidth = 0, englishWidth = 0, h = 0;
    zdaw::uiLang() = 0;
    laf.getIdealPopupMenuItemSize ("Spoor verwijderen", false, 24, dutchWidth, h);
    zdaw::uiLang() = 1;
    laf.getIdealPopupMenuItemSize ("Spoor verwijderen", false, 24, englishWidth, h);
    EXPECT_LT (englishWidth, dutchWidth);
}

TEST (AppLook, HasTheProgramsColours)
{
    ZavoDAWApp::Laf laf;
    EXPECT_EQ (laf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff1b1d22));
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff343944));
    EXPECT_EQ (laf.findColour (juce::PopupMenu::textColourId), juce::Colour (0xffd9dde3));
    EXPECT_EQ (laf.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff0b0c0f));
    EXPECT_EQ (laf.findColour (juce::TextEditor::outlineColourId), juce::Colour (0xff3a3e46));
    EXPECT_EQ (laf.findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xff5b616b));
    EXPECT_EQ (laf.findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xff1b1d22));
    EXPECT_EQ (laf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff1b1d22));
    EXPECT_EQ (laf.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff0b0c0f));
    EXPECT_EQ (laf.findColour (juce::ListBox::backgroundColourId), juce::Colour (0xff0b0c0f));
}

TEST_F (ShellTest, TheWindowOpensCentredWithinItsLimits)
{
    ZavoDAWApp::MainWindow window;
    auto* content = dynamic_cast<zdaw::MainComponent*> (window.getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (window.getName(), "ZavoStudio 0.99.9");
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto expected = ZavoDAWApp::MainWindow::sizeFor (display->userArea);
    EXPECT_EQ (content->getWidth(), expected.x);
    EXPECT_EQ (content->getHeight(), expected.y);
    auto* constrainer = window.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 960);
    EXPECT_EQ (constrainer->getMinimumHeight(), 600);
    EXPECT_EQ (constrainer->getMaximumWidth(), 6000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 4000);
}

// The whole window at 1600 x 1000 with a small project: a few tracks with clips, sections, a
// selected track, a status text and moving meters.
TEST_F (ShellTest, WindowSnapshot)
{
    auto& m = start();
    m.engine.addTrack (3, "ZAVOKICK", 7)->clips.push_back ({});
    m.engine.tracks.back()->clips.back().len = 16;
    m.engine.position.store (70.0);
    m.engine.loop.store (true);
    for (auto& t : m.engine.tracks)
        t->vol.store (0.5f + 0.1f * (float) t->colour / 2.0f);
    m.selectTrack (1);
    m.status ("Opgeslagen: Acid Night.zavodaw");
    const auto image = ztest::saveSnapshot (m, "Window", 1600, 1000);
    ASSERT_EQ (image.getWidth(), 1600);

    // The selected track's row of the arrangement shows its clip in the track colour.
    const auto arrangeAt = m.arrange.getBounds().getTopLeft();
    const auto& clip = m.engine.tracks[1]->clips[0];
    const int x = arrangeAt.x + zdaw::ArrangeView::headerWidth + (int) ((float) clip.start * m.arrange.barWidth) + 6;
    const int y = arrangeAt.y + zdaw::ArrangeView::rulerHeight + zdaw::ArrangeView::rowHeight + zdaw::ArrangeView::rowHeight / 2;
    const auto pixel = image.getPixelAt (x, y);
    const auto colour = zdaw::trackColour (m.engine.tracks[1]->colour);
    EXPECT_NEAR (pixel.getHue(), colour.getHue(), 0.08f);
}

TEST_F (ShellTest, MixerPageSnapshot)
{
    auto& m = start();
    m.setView (1);
    m.selectTrack (2);
    const auto image = ztest::saveSnapshot (m, "WindowMixer", 1600, 1000);
    EXPECT_TRUE (m.mixerBigW.isVisible());
    EXPECT_FALSE (m.mixerSmallW.isVisible());   // the page is the mixer: no compact one below
}
