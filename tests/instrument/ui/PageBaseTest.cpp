#include "instrument/ui/PageBase.h"
#include "tests/instrument/ui/UiFixture.h"

namespace
{
    using ztest::UiTest;
    using PageFramework = UiTest;

    struct CountingPage : zui::PageBase
    {
        using zui::PageBase::PageBase;
        void tick() override { ++ticks; }
        int ticks = 0;
    };

    TEST_F (PageFramework, LayoutRowsSharesRowsAndCellsByWeight)
    {
        CountingPage page (*proc);
        for (int i = 0; i < 5; ++i)
            page.addModule ("M" + juce::String (i), zui::Colours::seq, 1, {1.0f});
        EXPECT_TRUE (page.modules[0]->isVisible());
        EXPECT_EQ (page.modules[0]->getParentComponent(), &page);

        page.layoutRows ({0, 0, 600, 400}, {{100, {1, 1}}, {0, {1, 2, 1}}});
        const std::vector<juce::Rectangle<int>> expected {
            {0, 0, 297, 100}, {303, 0, 297, 100}, {0, 110, 147, 290}, {153, 110, 294, 290}, {453, 110, 147, 290}};
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (page.modules[i]->getBounds(), expected[i]) << i;

        struct Case
        {
            const char* what;
            std::vector<zui::PageBase::Row> rows;
            size_t modules;
            std::vector<juce::Rectangle<int>> cells;
        };
        const Case cases[] = {
            // A row taller than the area gets what is left; the gap after it shrinks to nothing.
            {"tall row", {{500, {1}}, {50, {1}}}, 5, {{0, 0, 600, 400}, {0, 400, 600, 0}}},
            // Weights summing to 0 divide by 1: empty cells, the last still reaching the edge.
            {"zero weights", {{100, {0, 0, 0}}}, 5, {{0, 0, 0, 100}, {6, 0, 0, 100}, {12, 0, 588, 100}}},
            // Fewer modules than cells: the layout stops after the last module.
            {"few modules", {{100, {1, 1, 1}}}, 2, {{0, 0, 196, 100}, {202, 0, 196, 100}}},
            {"no weights", {{100, {}}, {0, {1}}}, 5, {{0, 110, 600, 290}}},
        };
        for (const auto& c : cases)
            EXPECT_EQ (zui::PageBase::rowCells ({0, 0, 600, 400}, c.rows, c.modules), c.cells) << c.what;

        // Modules past the last cell keep the bounds they had.
        page.modules[4]->setBounds (1, 2, 3, 4);
        page.layoutRows ({0, 0, 600, 400}, {{100, {1, 1}}});
        EXPECT_EQ (page.modules[4]->getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
        EXPECT_EQ (page.modules[1]->getBounds(), juce::Rectangle<int> (303, 0, 297, 100));
    }

    TEST_F (PageFramework, MakeOwnsWithoutShowingAndTheFactoryKnowsOnlyItsPages)
    {
        CountingPage page (*proc);
        auto& label = page.make<juce::Label> (juce::String(), "Text");
        auto& seg = page.make<zui::SimpleSeg> (juce::StringArray {"A", "B"}, zui::Colours::fx);
        EXPECT_EQ (label.getText(), "Text");
        EXPECT_EQ (seg.selected, 0);
        EXPECT_EQ (page.items.size(), 2u);
        EXPECT_EQ (label.getParentComponent(), nullptr);
        EXPECT_EQ (&page.processor, proc.get());

        for (int type : {-1, 0, 1, 10, 99})
            EXPECT_EQ (zui::createPage (type, *proc), nullptr) << type;
        // Pages 2 to 9 are made by their own classes as they are built; whatever the factory
        // makes is a page on this processor.
        for (int type = 2; type <= 9; ++type)
        {
            if (auto made = zui::createPage (type, *proc))
            {
                EXPECT_EQ (&made->processor, proc.get()) << type;
            }
        }
    }
} // namespace
