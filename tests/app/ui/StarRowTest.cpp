#include "app/ui/StarRow.h"
#include "tests/app/ui/LookFixture.h"
#include "tests/support/Mouse.h"

namespace
{
    using R = juce::Rectangle<float>;

    // x to stars: the integer part of (x - left) / (width / 5), plus one, held to 1 .. 5.
    TEST (StarRow, XPicksTheStarUnderIt)
    {
        const R stars (100.0f, 0.0f, 150.0f, 20.0f);   // 30 px a star
        struct Case { float x; int value; };
        for (const auto& c : { Case { 100.0f, 1 }, Case { 129.9f, 1 }, Case { 130.0f, 2 }, Case { 159.99f, 2 },
                               Case { 160.0f, 3 }, Case { 219.0f, 4 }, Case { 220.0f, 5 }, Case { 249.9f, 5 },
                               Case { 250.0f, 5 }, Case { 5000.0f, 5 }, Case { 99.0f, 1 }, Case { -40.0f, 1 } })
            EXPECT_EQ (zdaw::StarRow::valueAt (c.x, stars), c.value) << c.x;

        // Stars with no width pick 1.
        EXPECT_EQ (zdaw::StarRow::valueAt (120.0f, R (100.0f, 0.0f, 0.0f, 20.0f)), 1);
    }

    // The stars follow the name's min(w, 120) px; their size is what is left beside the hint's
    // min(rest, 150) px over 5.5, at most the height less 10 and 34 px.
    TEST (StarRow, StarsLieBetweenTheNameAndTheHint)
    {
        struct Case { R bounds, stars; };
        for (const auto& c : { Case { { 0.0f, 0.0f, 420.0f, 30.0f }, { 120.0f, 0.0f, 108.0f, 30.0f } },        // s = 20 (height)
                               Case { { 10.0f, 5.0f, 1000.0f, 60.0f }, { 130.0f, 5.0f, 183.6f, 60.0f } },      // s = 34
                               Case { { 0.0f, 0.0f, 380.0f, 80.0f }, { 120.0f, 0.0f, 108.0f, 80.0f } },        // s = 110 / 5.5
                               Case { { 0.0f, 0.0f, 250.0f, 30.0f }, { 120.0f, 0.0f, 0.0f, 30.0f } },          // no room
                               Case { { 0.0f, 0.0f, 90.0f, 30.0f }, { 90.0f, 0.0f, 0.0f, 30.0f } } })
        {
            const auto stars = zdaw::StarRow::starsIn (c.bounds);
            EXPECT_NEAR (stars.getX(), c.stars.getX(), 1e-3f);
            EXPECT_NEAR (stars.getY(), c.stars.getY(), 1e-3f);
            EXPECT_NEAR (stars.getWidth(), c.stars.getWidth(), 1e-3f) << c.bounds.toString();
            EXPECT_NEAR (stars.getHeight(), c.stars.getHeight(), 1e-3f);
        }

        // A row without room for stars takes no clicks.
        zdaw::StarRow row ("X", "a", "b");
        row.setSize (250, 30);
        int changes = 0;
        row.onChange = [&] { ++changes; };
        ztest::click (row, { 200.0f, 15.0f });
        EXPECT_EQ (changes, 0);
        EXPECT_EQ (row.value, 3);
    }

    // A click or a drag sets the value and tells the owner only when it changed.
    TEST (StarRow, ClickAndDragReportOnlyChanges)
    {
        zdaw::StarRow row ("SLIMME EQ", "nauwelijks", "volledig");
        row.setSize (420, 30);
        EXPECT_EQ (row.value, 3);
        int changes = 0;
        row.onChange = [&] { ++changes; };

        const auto stars = zdaw::StarRow::starsIn (row.getLocalBounds().toFloat());
        ASSERT_GT (stars.getWidth(), 100.0f);
        ASSERT_GT (stars.getX(), 100.0f);   // title and low word come first
        const float cell = stars.getWidth() / 5.0f;
        const auto at = [&] (int star) { return juce::Point<float> (stars.getX() + cell * ((float) star - 0.5f), 15.0f); };

        ztest::click (row, at (3));
        EXPECT_EQ (changes, 0);   // the value it had
        ztest::click (row, at (5));
        EXPECT_EQ (row.value, 5);
        EXPECT_EQ (changes, 1);

        // A drag across the row to the title: each new value once, ending at 1.
        ztest::drag (row, at (5), { 10.0f, 15.0f }, 40);
        EXPECT_EQ (row.value, 1);
        EXPECT_EQ (changes, 5);

        // The owner sets the value directly; no report.
        row.value = 4;
        ztest::click (row, at (4));
        EXPECT_EQ (changes, 5);
    }

    class StarRowPaint : public ztest::LookTest
    {
    };

    // The first `value` stars are filled in the accent colour, the rest dimmed; the paint keeps
    // where the stars are.
    TEST_F (StarRowPaint, FilledStarsShowTheValue)
    {
        for (const bool glow : { true, false })
        {
            useTheme (0, 0.72f, glow);
            zdaw::StarRow row ("BAS", "minder", "meer");
            row.value = 2;
            juce::Image image (juce::Image::ARGB, 420, 30, true);
            row.setSize (420, 30);
            {
                juce::Graphics g (image);
                row.paintEntireComponent (g, true);
            }
            const auto stars = zdaw::StarRow::starsIn (row.getLocalBounds().toFloat());
            EXPECT_EQ (row.starArea, stars);
            const float s = stars.getWidth() / 5.4f;
            const auto lime = zdaw::look().pal.lime;
            for (int i = 0; i < 5; ++i)
            {
                const auto c = image.getPixelAt ((int) (stars.getX() + 0.6f * s + 1.05f * s * (float) i), 15);
                EXPECT_EQ (c == lime, i < 2) << i;
                EXPECT_GT (c.getAlpha(), 0) << i;   // unlit stars are filled too
            }
            // The glow's stroke reaches past a lit star's outer points only while glows are on.
            const auto beyond = image.getPixelAt ((int) (stars.getX() + 0.6f * s), (int) (15.0f - 0.5f * s) - 1);
            EXPECT_EQ (beyond.getAlpha() > 0, glow);
        }
    }
}
