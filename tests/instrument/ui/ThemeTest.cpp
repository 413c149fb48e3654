/*
 * Tests the global theme state: the colour variables, the selected theme number, the panel alpha
 * and the values derived from them. applyTheme() overwrites the colours and the number but not the
 * panel alpha, while the field, outline and module values are worked out from theme and alpha when
 * asked for. The tests change these globals freely and rely on the fixture to restore them. The
 * last test checks the font family, its styles and its text width.
 */
#include "tests/instrument/ui/UiFixture.h"

namespace
{
    using ztest::UiTest;
    using Theme = UiTest;

    // The fourteen colours per theme, in the order bg, panel, panel2, text, dimText, osc, filter,
    // env, mod, fx, seq, voice, meter, live.
    const juce::uint32 expected[4][14] = {
        {0xff0e0f12, 0xff23262c, 0xff1b1d22, 0xffd9dde3, 0xff7d838d, 0xffff8a3d, 0xffc6ff3d, 0xffffd23d,
         0xff3dd8ff, 0xffff3da8, 0xffffe14d, 0xffb48cff, 0xffc6ff3d, 0xffff3d3d},
        {0xff120c08, 0xff2a1d14, 0xff170f0a, 0xfff6ebe0, 0xffb39a86, 0xffff8a3d, 0xffff9f1c, 0xffffc04d,
         0xffffb36b, 0xffff6a3d, 0xffffd166, 0xffff7b54, 0xffff9f1c, 0xffff3d3d},
        {0xff000000, 0xff000000, 0xff000000, 0xffffffff, 0xffd0d0d0, 0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d,
         0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d, 0xffff4040},
        {0xff0a0e0a, 0xff161c16, 0xff0f140f, 0xffe6f4e3, 0xff8da689, 0xff7dff5a, 0xff38fd14, 0xffc4ff3d,
         0xff2ee6a6, 0xff00e5ff, 0xffe1ff4d, 0xff5cffb0, 0xff38fd14, 0xffff3d3d},
    };

    // The theme number starts at 1, yet the colours are those of row 0: row 1 takes effect when
    // applyTheme (1) runs.
    TEST_F (Theme, StartsInOrangeStateWithClassicColoursAndNoHostTheme)
    {
        // Every fixture restores the globals, so they still hold their program-start values here.
        EXPECT_EQ (zui::theme, 1);
        EXPECT_FLOAT_EQ (zui::panelAlpha, 0.35f);
        EXPECT_EQ (zui::dawTheme, -1);
        const auto now = colours();
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_EQ (now[i].getARGB(), expected[0][i]) << "colour " << i;
    }

    TEST_F (Theme, EachThemeWritesItsFourteenColours)
    {
        // Each theme in this order differs from the one before it, starting from 1. A colour that
        // applyTheme() left out would keep its old value and fail wherever the two rows differ.
        for (int t : {2, 0, 3, 1})
        {
            zui::applyTheme (t);
            EXPECT_EQ (zui::theme, t);
            const auto now = colours();
            for (size_t i = 0; i < now.size(); ++i)
                EXPECT_EQ (now[i].getARGB(), expected[t][i]) << "theme " << t << " colour " << i;
        }
    }

    TEST_F (Theme, ApplyClampsAndNamesFallBackToClassic)
    {
        const struct
        {
            int asked, selected;
        } clamps[] = {{-3, 0}, {9, 3}, {2, 2}};
        // Theme 2 has a live colour of its own, 0xffff4040, so index 13 tells it apart from the
        // clamped results 0 and 3.
        for (const auto& c : clamps)
        {
            zui::applyTheme (c.asked);
            EXPECT_EQ (zui::theme, c.selected);
            EXPECT_EQ (zui::Colours::live.getARGB(), expected[c.selected][13]);
        }
        zui::applyTheme (0);
        EXPECT_EQ (zui::Colours::live.getARGB(), 0xffff3d3du);

        // Names do not clamp as applyTheme() does: 7 would select theme 3 there, but its name here
        // is Classic.
        const std::pair<int, const char*> names[] = {{0, "Classic"},    {1, "Orange"},  {2, "Delta17"},
                                                     {3, "Zavo Groen"}, {7, "Classic"}, {-1, "Classic"}};
        for (const auto& [t, name] : names)
            EXPECT_EQ (zui::themeName (t), name);
    }

    TEST_F (Theme, ApplyLeavesPanelAlphaAlone)
    {
        zui::panelAlpha = 0.8f;
        zui::applyTheme (3);
        EXPECT_FLOAT_EQ (zui::panelAlpha, 0.8f);
    }

    // Outside theme 2 the field alpha is the panel alpha plus 0.3, kept between 0.45 and 1: 0.35
    // gives 0.65, 0.0 gives 0.45 and 0.9 gives 1.0. The module alpha is the panel alpha itself,
    // even at 1.5. Theme 2 fixes the field at 0.35 and caps the module at 0.15, so 0.6 becomes
    // 0.15 while 0.1 stays.
    TEST_F (Theme, FieldOutlineAndModuleColoursFollowThemeAndPanelAlpha)
    {
        const struct
        {
            int theme;
            float panelAlpha;
            juce::uint32 field;
            float fieldAlpha;
            juce::uint32 outline;
            float outlineAlpha;
            float module;
        } cases[] = {
            {1, 0.0f, 0xff121418, 0.45f, 0xff6b4a33, 1.0f, 0.0f},
            {1, 0.35f, 0xff121418, 0.65f, 0xff6b4a33, 1.0f, 0.35f},
            {1, 0.9f, 0xff121418, 1.0f, 0xff6b4a33, 1.0f, 0.9f},
            {1, 1.0f, 0xff121418, 1.0f, 0xff6b4a33, 1.0f, 1.0f},
            {1, 0.6f, 0xff121418, 0.9f, 0xff6b4a33, 1.0f, 0.6f},
            {0, 0.35f, 0xff121418, 0.65f, 0xff3a3e46, 1.0f, 0.35f},
            {3, 1.5f, 0xff121418, 1.0f, 0xff3a3e46, 1.0f, 1.5f},
            {2, 0.6f, 0xff000000, 0.35f, 0xffffffff, 0.8f, 0.15f},
            {2, 0.1f, 0xff000000, 0.35f, 0xffffffff, 0.8f, 0.1f},
        };
        for (const auto& c : cases)
        {
            useTheme (c.theme, c.panelAlpha);
            SCOPED_TRACE (juce::String (c.theme) + " at " + juce::String (c.panelAlpha));
            // Setting alpha to 1 leaves the plain colour for an exact comparison. The alpha is
            // checked apart and with a tolerance, since a colour stores it in 8 bits and 0.65 has
            // no exact step there.
            EXPECT_EQ (zui::fieldBg().withAlpha (1.0f).getARGB(), c.field);
            EXPECT_NEAR (zui::fieldBg().getFloatAlpha(), c.fieldAlpha, 0.005f);
            EXPECT_EQ (zui::outlineCol().withAlpha (1.0f).getARGB(), c.outline);
            EXPECT_NEAR (zui::outlineCol().getFloatAlpha(), c.outlineAlpha, 0.005f);
            EXPECT_FLOAT_EQ (zui::moduleAlpha(), c.module);
        }
    }

    TEST_F (Theme, UiFontIsBahnschriftOrTheCondensedFaceInEveryStyle)
    {
        const auto plain = zui::uiFont (13.0f, false);
        const auto bold = zui::uiFont (13.0f, true);
        EXPECT_FLOAT_EQ (plain.getHeight(), 13.0f);
        EXPECT_FALSE (plain.isBold());
        EXPECT_TRUE (bold.isBold());

        // The style names and widths below belong to DejaVu Sans, so with Bahnschrift the test
        // ends after checking the typeface.
        if (zui::uiFontFamily() == "Bahnschrift")
        {
            EXPECT_EQ (bold.getTypefaceName(), "Bahnschrift");
            return;
        }
        // The set-up installs the condensed face; without it widths would depend on the machine.
        ASSERT_EQ (zui::uiFontFamily(), "DejaVu Sans");
        EXPECT_EQ (plain.getTypefaceStyle(), "Condensed");
        EXPECT_EQ (bold.getTypefaceStyle(), "Condensed Bold");
        const juce::Font wide ("DejaVu Sans", 13.0f, juce::Font::bold);
        const juce::String text ("SHORT-TERM INTEGRATED");
        // Compared with the normal bold face of the same family and height: below 0.95 shows that
        // the condensed face is really in use, and above 0.5 rules out a width of zero or nearly
        // so.
        EXPECT_LT (bold.getStringWidthFloat (text), 0.95f * wide.getStringWidthFloat (text));
        EXPECT_GT (bold.getStringWidthFloat (text), 0.5f * wide.getStringWidthFloat (text));
    }
} // namespace
