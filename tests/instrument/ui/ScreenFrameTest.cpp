#include "instrument/PluginEditor.h"
#include "instrument/ui/ScreenFrame.h"

#include <gtest/gtest.h>

namespace
{
    // A paint and the components' places add up the same scales and shifts in other orders, so
    // where an edge of an area lands on a pixel's edge one of them may put it a hair inside the
    // pixel before and the other a hair past it. Both must name the same picture: one a pixel
    // wider, or starting a pixel earlier, would be made again on every paint that meets the
    // other (the editor's own scale, 1272 / 1480, puts the photo's right edge on one).
    TEST (ScreenFrame, AnEdgeAHairOffAPixelsEdgeIsOnIt)
    {
        const float editorScale = ZavoVSTEditor::shownScale (0.86);
        struct Case
        {
            float scale;
            juce::Rectangle<int> area;
        };
        const Case cases[] = {
            {editorScale, {0, 0, 1480, 1092}},   // the photo under every panel
            {editorScale, {370, 273, 740, 546}}, // edges on 318 and 954.0 at that scale
            {0.5f, {2, 4, 100, 60}},
            {1.5f, {2, 4, 100, 60}},
        };
        for (const auto& c : cases)
            for (const float hair : {1.0e-5f, -1.0e-5f, 3.0e-4f, -3.0e-4f})
            {
                const auto exact = zui::ScreenFrame::onScreenOf (c.area, juce::AffineTransform::scale (c.scale));
                const auto off = zui::ScreenFrame::onScreenOf (c.area, juce::AffineTransform::scale (c.scale).translated (hair, -hair));
                ASSERT_TRUE (exact.onScreen);
                EXPECT_EQ (off.width, exact.width) << c.scale << " " << hair;
                EXPECT_EQ (off.height, exact.height) << c.scale << " " << hair;
                EXPECT_EQ (off.at, exact.at) << c.scale << " " << hair;
                EXPECT_TRUE (off.matches (exact)) << c.scale << " " << hair;
                EXPECT_EQ (off.key(), exact.key()) << c.scale << " " << hair;
            }
    }

    // An edge past a pixel's edge by more than that hair takes the pixel in: the picture holds
    // all the area shows.
    TEST (ScreenFrame, AnEdgeInsideAPixelTakesItIn)
    {
        for (const auto& [shift, width] : {std::pair {0.0005f, 50}, {0.002f, 51}, {0.3f, 51}})
        {
            const auto f = zui::ScreenFrame::onScreenOf ({0, 0, 100, 12}, juce::AffineTransform::scale (0.5f).translated (shift, 0.0f));
            EXPECT_EQ (f.width, width) << shift;
            EXPECT_EQ (f.height, 6) << shift;
            EXPECT_EQ (f.at, juce::Point<int> (0, 0)) << shift;
        }
    }
} // namespace
