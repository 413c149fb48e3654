/*
 * Checks the palette tables, the colours computed from the current look, and the number formatting
 * that controls show. The palette and number tests call functions that take their whole input as
 * arguments, so they run as plain tests. Tests that select a theme change the one record behind
 * look(), so they use the LookTest fixture, which puts that record back afterwards. Their order is
 * fixed: useTheme first, then the colour functions, which read the record at the moment of the
 * call.
 */
#include "app/ui/Look.h"
#include "tests/app/ui/LookFixture.h"

#include <climits>

namespace
{
    using ztest::LookTest;

    // The four themes as the settings dialog offers them, slot by slot (bg, panel, panel2, text,
    // dim, line, orange, lime, amber, cyan, pink, yellow, violet, red, green).
    const char* const expectedThemes[4][zdaw::Palette::numSlots] = {
        { "0E0F12", "23262C", "1B1D22", "D9DDE3", "8B919B", "3A3E46", "FF8A3D", "C6FF3D", "FFD23D", "3DD8FF",
          "FF3DA8", "FFE14D", "B48CFF", "FF3D3D", "3DDC84" },
        { "120C08", "2A1D14", "170F0A", "F6EBE0", "B39A86", "6B4A33", "FF8A3D", "FF9F1C", "FFC04D", "FFB36B",
          "FF6A3D", "FFD166", "FF7B54", "FF3D3D", "FFC04D" },
        { "000000", "000000", "000000", "FFFFFF", "D0D0D0", "CCCCCC", "C6FF3D", "C6FF3D", "C6FF3D", "C6FF3D",
          "C6FF3D", "C6FF3D", "C6FF3D", "FF4040", "C6FF3D" },
        { "0A0E0A", "161C16", "0F140F", "E6F4E3", "8DA689", "2B3A2A", "7DFF5A", "38FD14", "C4FF3D", "2EE6A6",
          "00E5FF", "E1FF4D", "5CFFB0", "FF3D3D", "38FD14" },
    };

    // Alpha comes first in the eight digits, so comparing with "FF" plus the table entry also
    // proves that the colour is opaque.
    juce::String hex (juce::Colour c)
    {
        return c.toDisplayString (true).toUpperCase();
    }

    TEST (Palette, EveryThemeHasItsFifteenOpaqueColoursInSlotOrder)
    {
        for (int theme = 0; theme < 4; ++theme)
        {
            const auto p = zdaw::paletteFor (theme);
            for (int slot = 0; slot < zdaw::Palette::numSlots; ++slot)
                EXPECT_EQ (hex (p.slot (slot)), juce::String ("FF") + expectedThemes[theme][slot])
                    << "theme " << theme << " slot " << slot;
        }

        // The named fields are the slots in order.
        const auto p = zdaw::paletteFor (0);
        EXPECT_EQ (p.bg, p.slot (0));
        EXPECT_EQ (p.lime, p.slot (7));
        EXPECT_EQ (p.green, p.slot (14));
        EXPECT_EQ (zdaw::paletteFor (2).text, juce::Colours::white);
        EXPECT_EQ (zdaw::paletteFor (2).bg, juce::Colours::black);
    }

    TEST (Palette, ThemesOutsideOneToThreeGiveTheFirstTheme)
    {
        const auto first = zdaw::paletteFor (0);
        // The two int limits catch an index computed from the theme number before the range check,
        // since such arithmetic could overflow or read far outside the table.
        for (int theme : { -1, 4, 7, 100, INT_MIN, INT_MAX })
            for (int slot = 0; slot < zdaw::Palette::numSlots; ++slot)
                EXPECT_EQ (zdaw::paletteFor (theme).slot (slot), first.slot (slot)) << "theme " << theme;
        EXPECT_EQ (juce::String (zdaw::themeNames()[3]), "ZAVO GROEN");
    }

    TEST_F (LookTest, LookStartsInTheFirstThemeWithPhotoAndGlow)
    {
        // A fresh record as the first use makes it.
        const zdaw::Look fresh { zdaw::paletteFor (0) };
        EXPECT_EQ (fresh.theme, 0);
        EXPECT_FLOAT_EQ (fresh.panelAlpha, 0.72f);
        EXPECT_TRUE (fresh.photo);
        EXPECT_TRUE (fresh.glow);
        // Both calls must give the same address: useTheme writes through the reference, and that
        // only reaches the colour functions if there is one shared record.
        EXPECT_EQ (&zdaw::look(), &zdaw::look());
    }

    TEST_F (LookTest, TrackColoursWrapEveryEightIndexes)
    {
        useTheme (0);
        const auto& p = zdaw::look().pal;
        // The colours are copied here, while p refers to the live palette and changes with the
        // next useTheme.
        const juce::Colour order[8] = { p.orange, p.lime, p.cyan, p.yellow, p.pink, p.violet, p.amber, p.red };
        // The mask also wraps negative indexes upwards: -1 & 7 is 7 (red), where -1 % 8 would give
        // -1 and read before the array. INT_MIN has its low three bits clear, so it lands on 0
        // (orange).
        for (int i = -16; i < 24; ++i)
            EXPECT_EQ (zdaw::trackColour (i), order[i & 7]) << "index " << i;
        EXPECT_EQ (zdaw::trackColour (-1), p.red);
        EXPECT_EQ (zdaw::trackColour (INT_MIN), p.orange);

        // Track colours follow the current theme.
        useTheme (1);
        EXPECT_EQ (hex (zdaw::trackColour (1)), "FFFF9F1C");
    }

    TEST_F (LookTest, DerivedColoursFollowThemeAndPanelAlpha)
    {
        struct Case
        {
            int theme;
            float panelAlpha;
            float panelFillAlpha, shadeAlpha, cardAlpha;
        };
        // Outside theme 2 the shade is 0.25 + 0.6 x panel alpha, so 0.72 gives 0.682. Theme 2 caps
        // the panel fill at 0.15 and fixes the shade at 0.35. The card is 0.9 x the panel fill's
        // alpha after that cap: 0.9 x 0.15 = 0.135.
        const Case cases[] = {
            { 0, 0.72f, 0.72f, 0.682f, 0.648f },
            { 1, 1.0f, 1.0f, 0.85f, 0.9f },
            { 3, 0.2f, 0.2f, 0.37f, 0.18f },
            { 0, 1.0f, 1.0f, 0.85f, 0.9f },
            { 0, 0.0f, 0.0f, 0.25f, 0.0f },
            { 2, 0.72f, 0.15f, 0.35f, 0.135f },
            { 2, 0.15f, 0.15f, 0.35f, 0.135f }, // not above 0.15: 0.9 x 0.15
            { 2, 0.1f, 0.1f, 0.35f, 0.09f },
        };
        for (const auto& c : cases)
        {
            useTheme (c.theme, c.panelAlpha);
            const auto& p = zdaw::look().pal;
            SCOPED_TRACE (testing::Message() << "theme " << c.theme << " alpha " << c.panelAlpha);
            // Setting alpha to 1 leaves only the base colour to compare; the alpha is checked
            // apart, with a tolerance because a colour stores it in steps of 1/255.
            EXPECT_EQ (zdaw::panelFill().withAlpha (1.0f), p.panel2);
            EXPECT_NEAR (zdaw::panelFill().getFloatAlpha(), c.panelFillAlpha, 0.005f);
            EXPECT_EQ (zdaw::shadeColour().withAlpha (1.0f), juce::Colours::black);
            EXPECT_NEAR (zdaw::shadeColour().getFloatAlpha(), c.shadeAlpha, 0.005f);
            EXPECT_EQ (zdaw::cardFill().withAlpha (1.0f), p.panel);
            EXPECT_NEAR (zdaw::cardFill().getFloatAlpha(), c.cardAlpha, 0.005f);
            if (c.theme == 2)
                EXPECT_EQ (zdaw::lineColour(), juce::Colours::white.withAlpha (0.75f));
            else
                EXPECT_EQ (zdaw::lineColour(), p.line);
        }
    }

    TEST (NumText, WholeNumbersLoseTheirDecimalsAndOthersTheirTrailingZeros)
    {
        struct Case
        {
            double value;
            int decimals;
            const char* text;
        };
        // Rounding comes before trimming: 2.996 becomes 3.00 and then "3", while 2.0051 at one
        // decimal becomes 2.0 and then "2". A negative that rounds to zero loses its sign, so
        // -0.001 gives "0".
        const Case cases[] = {
            { 4.0, 2, "4" },        { 2.004, 2, "2" },       { 2.5, 2, "2.5" },      { -3.0, 1, "-3" },
            { 2.996, 2, "3" },      { 128.25, 2, "128.25" }, { 0.1, 3, "0.1" },      { -0.001, 2, "0" },
            { -0.25, 2, "-0.25" },  { 2.0051, 1, "2" },      { 1.23456, 3, "1.235" }, { 0.0, 0, "0" },
            { 1.5e15, 2, "1500000000000000" },              { 120.06, 1, "120.1" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (zdaw::numText (c.value, c.decimals), juce::String (c.text))
                << c.value << " with " << c.decimals << " decimals";
    }

    TEST (NumText, HugeAndNonFiniteValuesGiveTextWithoutOverflow)
    {
        // A one and thirty zeros make 31 characters. The value is far beyond a 64-bit integer, so
        // a whole-number shortcut through an integer cast would fail here.
        EXPECT_EQ (zdaw::numText (1.0e30, 2).length(), 31);
        EXPECT_EQ (zdaw::numText (std::numeric_limits<double>::infinity(), 2), "inf");
        EXPECT_EQ (zdaw::numText (std::nan (""), 2), "nan");
    }
}
