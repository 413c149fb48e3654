/*
 * Holds the theme colours in a table and the current look in one shared record, and derives line,
 * fill and track colours and short number texts for painting. paletteFor copies a table row into a
 * Palette through a list of member pointers; look() starts with the row of theme 0. The colour
 * functions read the record at the moment of the call, so a changed theme or panel alpha shows
 * once the components repaint.
 */
#include "app/ui/Look.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace zdaw
{
    namespace
    {
        // This order ties the columns of themeTable to the Palette members and is also the
        // numbering of Palette::slot; moving an entry here without moving its column gives colours
        // to the wrong slots.
        constexpr juce::Colour Palette::*slots[Palette::numSlots] = {
            &Palette::bg,     &Palette::panel, &Palette::panel2, &Palette::text, &Palette::dim,
            &Palette::line,   &Palette::orange, &Palette::lime,  &Palette::amber, &Palette::cyan,
            &Palette::pink,   &Palette::yellow, &Palette::violet, &Palette::red,  &Palette::green,
        };

        // One row per theme, the slots in palette order; 0 stands for opaque black, 1 for
        // opaque white.
        constexpr juce::uint32 themeTable[4][Palette::numSlots] = {
            { 0xff0e0f12, 0xff23262c, 0xff1b1d22, 0xffd9dde3, 0xff8b919b, 0xff3a3e46, 0xffff8a3d, 0xffc6ff3d,
              0xffffd23d, 0xff3dd8ff, 0xffff3da8, 0xffffe14d, 0xffb48cff, 0xffff3d3d, 0xff3ddc84 },
            { 0xff120c08, 0xff2a1d14, 0xff170f0a, 0xfff6ebe0, 0xffb39a86, 0xff6b4a33, 0xffff8a3d, 0xffff9f1c,
              0xffffc04d, 0xffffb36b, 0xffff6a3d, 0xffffd166, 0xffff7b54, 0xffff3d3d, 0xffffc04d },
            { 0xff000000, 0xff000000, 0xff000000, 0xffffffff, 0xffd0d0d0, 0xffcccccc, 0xffc6ff3d, 0xffc6ff3d,
              0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d, 0xffff4040, 0xffc6ff3d },
            { 0xff0a0e0a, 0xff161c16, 0xff0f140f, 0xffe6f4e3, 0xff8da689, 0xff2b3a2a, 0xff7dff5a, 0xff38fd14,
              0xffc4ff3d, 0xff2ee6a6, 0xff00e5ff, 0xffe1ff4d, 0xff5cffb0, 0xffff3d3d, 0xff38fd14 },
        };

        // Palette slot of each track colour index 0 .. 7.
        constexpr juce::Colour Palette::*trackSlots[8] = {
            &Palette::orange, &Palette::lime,   &Palette::cyan,  &Palette::yellow,
            &Palette::pink,   &Palette::violet, &Palette::amber, &Palette::red,
        };

        bool seeThrough() { return look().theme == 2; }

        // The classic locale keeps the decimal sign a point on every system; numText searches for
        // that point when it trims zeros.
        juce::String fixed (double value, int decimals)
        {
            std::ostringstream out;
            out.imbue (std::locale::classic());
            out.setf (std::ios_base::fixed);
            out.precision (decimals);
            out << value;
            return juce::String (out.str());
        }
    }

    juce::Colour Palette::slot (int index) const
    {
        // An index outside 0 .. 14 gives the default colour, which is transparent black, instead
        // of reading past the list.
        return juce::isPositiveAndBelow (index, numSlots) ? this->*slots[index] : juce::Colour();
    }

    Look& look()
    {
        static Look record { paletteFor (0) };
        return record;
    }

    Palette paletteFor (int theme)
    {
        // The index picks a table row below, so it has to be within 0 .. 3 first.
        if (theme < 1 || theme > 3)
            theme = 0;

        Palette p;
        for (int i = 0; i < Palette::numSlots; ++i)
            p.*slots[i] = juce::Colour (themeTable[theme][i]);
        return p;
    }

    const std::array<const char*, 4>& themeNames()
    {
        static const std::array<const char*, 4> names { "CLASSIC", "ORANGE", "DELTA17", "ZAVO GROEN" };
        return names;
    }

    juce::Colour trackColour (int index)
    {
        // The mask wraps in both directions: 8 gives slot 0 (orange), and -1 gives slot 7 (red).
        return look().pal.*trackSlots[index & 7];
    }

    juce::Colour lineColour()
    {
        return seeThrough() ? juce::Colours::white.withAlpha (0.75f) : look().pal.line;
    }

    juce::Colour panelFill()
    {
        const auto& l = look();
        return l.pal.panel2.withAlpha (seeThrough() ? juce::jmin (l.panelAlpha, 0.15f) : l.panelAlpha);
    }

    juce::Colour shadeColour()
    {
        // The default panel alpha of 0.72 gives 0.25 + 0.432 = 0.682; fully clear panels still
        // leave a shade of 0.25.
        const float alpha = seeThrough() ? 0.35f : juce::jmin (0.9f, 0.25f + 0.6f * look().panelAlpha);
        return juce::Colours::black.withAlpha (alpha);
    }

    juce::Colour cardFill()
    {
        const auto& l = look();
        // 0.135 is 0.9 x 0.15, so the two branches meet at a panel alpha of 0.15 and the card does
        // not jump in opacity there.
        const float alpha = seeThrough() && l.panelAlpha > 0.15f ? 0.135f : 0.9f * l.panelAlpha;
        return l.pal.panel.withAlpha (alpha);
    }

    juce::String numText (double value, int decimals)
    {
        const double whole = std::round (value);
        // 3.996 lies within 0.005 of 4 and becomes "4"; -0.003 rounds to -0 and becomes "0".
        if (std::abs (value - whole) < 0.005)
            return fixed (whole + 0.0, 0); // + 0.0 turns -0 into 0

        auto text = fixed (value, juce::jmax (0, decimals));
        // Zeros are trimmed only behind a point: 10.4 with no decimals is "10" and must keep its
        // zero. With one decimal, 2.04 goes from "2.0" to "2." and then to "2".
        if (text.containsChar ('.'))
        {
            text = text.trimCharactersAtEnd ("0");
            if (text.endsWithChar ('.'))
                text = text.dropLastCharacters (1);
        }
        return text;
    }
}
