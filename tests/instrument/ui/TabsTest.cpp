/*
 * Tests three small controls by sending them mouse events and by painting them into images whose
 * pixels are then read. The tab bar reports a page number when another tab is clicked, while the
 * segment control reports an index on every click, even on the selected segment. The hold button
 * reports press and release separately and lights while it is down or its owner has set lit.
 * Colours are compared with tolerances, because the painted pixels can be blended.
 */
#include "instrument/ui/Tabs.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/Mouse.h"

namespace
{
    using ztest::UiTest;
    using Tabs = UiTest;

    // The page numbers 0, 2 and 5 differ from the positions 0, 1 and 2, so a bar that reported the
    // position would fail the tests.
    std::vector<zui::PageTabs::Tab> threeTabs()
    {
        return {{"SYNTH", 0, juce::Colours::orange},
                {"DRUMS", 2, juce::Colours::red},
                {"MIXER", 5, juce::Colours::green}};
    }

    TEST_F (Tabs, TabBarReportsAnotherTabsPageNumberOnce)
    {
        zui::PageTabs tabs;
        tabs.tabs = threeTabs();
        tabs.setBounds (0, 0, 300, 30);
        std::vector<int> selected;
        tabs.onSelect = [&] (int page) { selected.push_back (page); };

        // Three tabs share 300 pixels, 100 each. x = 50 hits page 0, which is current from the
        // start; 150 hits the second tab and reports 2; 160 is the same tab and stays silent; 299
        // hits the third and reports 5.
        ztest::click (tabs, {50.0f, 15.0f}); // the current tab
        EXPECT_TRUE (selected.empty());
        ztest::click (tabs, {150.0f, 15.0f});
        EXPECT_EQ (selected, std::vector<int>{2});
        EXPECT_EQ (tabs.current, 2);
        ztest::click (tabs, {160.0f, 15.0f});
        EXPECT_EQ (selected.size(), 1u);
        ztest::click (tabs, {299.0f, 15.0f});
        EXPECT_EQ (selected, (std::vector<int>{2, 5}));

        // No tabs, or no width: a click does nothing (and divides by nothing).
        zui::PageTabs empty;
        empty.setBounds (0, 0, 300, 30);
        empty.onSelect = [&] (int page) { selected.push_back (page); };
        ztest::click (empty, {50.0f, 15.0f});
        tabs.setBounds (0, 0, 0, 30);
        ztest::click (tabs, {0.0f, 15.0f});
        EXPECT_EQ (selected.size(), 2u);
        EXPECT_EQ (tabs.current, 5);
    }

    TEST_F (Tabs, DividerOnlyBetweenTabsAndNoOutlineWithoutTabs)
    {
        useTheme (1);
        auto dividerPixel = [] (int divider)
        {
            zui::PageTabs tabs;
            tabs.tabs = threeTabs();
            // With no current tab, no highlight can change the measured pixel.
            tabs.current = -1;
            tabs.divider = divider;
            const auto image = UiTest::paintOnly (tabs, 301, 30);
            // The separator of divider 1 is centred on x = 0.5 + 100 = 100.5, in text at 0.6.
            return image.getPixelAt (100, 15).getBrightness();
        };
        // Divider -1 draws nothing and gives the base brightness. 1 lies between two tabs and must
        // stand out from it; 0 and 3 would be the outer ends of three tabs and must leave the
        // pixel as it was.
        const float none = dividerPixel (-1);
        EXPECT_GT (dividerPixel (1), none + 0.3f);
        EXPECT_LT (std::abs (dividerPixel (0) - none), 0.02f);
        EXPECT_LT (std::abs (dividerPixel (3) - none), 0.02f);

        // Without tabs the edge shows the background only; with tabs the outline covers it.
        auto edgeColour = [] (bool withTabs)
        {
            zui::PageTabs bar;
            if (withTabs)
                bar.tabs = threeTabs();
            return UiTest::paintOnly (bar, 300, 30).getPixelAt (150, 0).withAlpha (1.0f);
        };
        EXPECT_LT (ztest::colourDistance (edgeColour (false), zui::fieldBg().withAlpha (1.0f)), 12);
        EXPECT_LT (ztest::colourDistance (edgeColour (true), zui::outlineCol()), 40);
    }

    TEST_F (Tabs, SimpleSegReportsEveryClickAlsoOnTheSelectedSegment)
    {
        zui::SimpleSeg seg ({"1/4", "1/8", "1/16"}, zui::Colours::fx);
        seg.setBounds (0, 0, 90, 24);
        std::vector<int> changes;
        seg.onChange = [&] (int i) { changes.push_back (i); };
        // Segments are 30 pixels wide: x = 45 gives 1 and x = 5 gives 0. x = 400 lies beyond the
        // control and is held to the last segment, 2.
        ztest::click (seg, {45.0f, 10.0f});
        ztest::click (seg, {45.0f, 10.0f});
        ztest::click (seg, {5.0f, 10.0f});
        ztest::click (seg, {400.0f, 10.0f});
        EXPECT_EQ (changes, (std::vector<int>{1, 1, 0, 2}));
        EXPECT_EQ (seg.selected, 2);

        // Zero width and an empty list would both spoil the division that finds the segment, so
        // neither click may report anything; the count stays at 4.
        seg.setBounds (0, 0, 0, 24);
        ztest::click (seg, {0.0f, 10.0f});
        zui::SimpleSeg empty ({}, zui::Colours::fx);
        empty.setBounds (0, 0, 90, 24);
        empty.onChange = [&] (int i) { changes.push_back (i); };
        ztest::click (empty, {10.0f, 10.0f});
        EXPECT_EQ (changes.size(), 4u);
    }

    // Rows of the image holding dark caption pixels, grouped into separate bands.
    int textBands (const juce::Image& image, juce::Colour ink)
    {
        int bands = 0;
        bool inBand = false;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            bool ink_ = false;
            // Leaves out 8 columns at either side, so the button's edges do not count as text, and
            // stops at the first match in a row.
            for (int x = 8; x < image.getWidth() - 8 && ! ink_; ++x)
                ink_ = ztest::colourDistance (image.getPixelAt (x, y), ink) < 120;
            // A band is counted at its first row and ends at a row without ink: rows no, yes, yes,
            // no, yes make 2 bands.
            if (ink_ && ! inBand)
                ++bands;
            inBand = ink_;
        }
        return bands;
    }

    TEST_F (Tabs, HoldButtonLightsWhilePressedOrLit)
    {
        useTheme (1);
        zui::HoldButton button ("REC\n(ATEM USB disk)", juce::Colour (0xffff3d3d));
        button.setBounds (0, 0, 140, 64);
        int presses = 0, releases = 0;
        button.onPress = [&] { ++presses; };
        button.onRelease = [&] { ++releases; };

        // The sample at x = 6 lies left of the columns textBands scans, so it reads the button's
        // fill and not its caption.
        auto centre = [&] { return UiTest::paintOnly (button, 140, 64).getPixelAt (6, 32); };
        const auto idle = centre();
        button.mouseDown (ztest::mouseEvent (button, {10, 10}, {10, 10}));
        EXPECT_TRUE (button.down);
        EXPECT_EQ (presses, 1);
        EXPECT_EQ (releases, 0);
        EXPECT_GT (centre().getRed(), 200);
        const auto pressed = UiTest::paintOnly (button, 140, 64);
        EXPECT_EQ (textBands (pressed, juce::Colour (0xff101114)), 2); // two caption lines

        button.mouseUp (ztest::mouseEvent (button, {10, 10}, {10, 10}));
        EXPECT_FALSE (button.down);
        EXPECT_EQ (releases, 1);
        // Compared exactly, unlike the lit state: after the release the button must paint just as
        // before the press.
        EXPECT_EQ (centre().getARGB(), idle.getARGB());

        // lit belongs to the owner, so a full press and release must not clear it.
        button.lit = true;
        button.mouseDown (ztest::mouseEvent (button, {10, 10}, {10, 10}));
        button.mouseUp (ztest::mouseEvent (button, {10, 10}, {10, 10}));
        EXPECT_GT (centre().getRed(), 200); // stays lit for the owner
    }
} // namespace
