/*
 * Holds the look that the editor's painting code reads: fourteen colours that can be overwritten,
 * plus the theme number and panel opacity. applyTheme copies one palette row over the colours,
 * while fieldBg, outlineCol and moduleAlpha work out their result from theme and panelAlpha at
 * each call. The colours start as row 0 although theme starts at 1, so applyTheme has to run
 * before the two agree. Nothing here repaints, so a component shows a new theme only at its next
 * paint.
 */
#include "instrument/ui/Theme.h"

namespace zui
{
    juce::Colour Colours::bg{0xff0e0f12};
    juce::Colour Colours::panel{0xff23262c};
    juce::Colour Colours::panel2{0xff1b1d22};
    juce::Colour Colours::text{0xffd9dde3};
    juce::Colour Colours::dimText{0xff7d838d};
    juce::Colour Colours::osc{0xffff8a3d};
    juce::Colour Colours::filter{0xffc6ff3d};
    juce::Colour Colours::env{0xffffd23d};
    juce::Colour Colours::mod{0xff3dd8ff};
    juce::Colour Colours::fx{0xffff3da8};
    juce::Colour Colours::seq{0xffffe14d};
    juce::Colour Colours::voice{0xffb48cff};
    juce::Colour Colours::meter{0xffc6ff3d};
    juce::Colour Colours::live{0xffff3d3d};

    int theme = 1;
    float panelAlpha = 0.35f;
    int dawTheme = -1;
    bool keptPictures = true;

    // Rows are filled by position, so the order of values must follow Palette's members and the
    // order of rows must follow the theme numbers in themeName. Two swapped values would still
    // compile.
    const std::array<Palette, numThemes>& palettes()
    {
        //                                          bg          panel       panel2      text        dimText
        //                                          osc         filter      env         mod         fx
        //                                          seq         voice       meter       live
        static const std::array<Palette, numThemes> table{{
            {0xff0e0f12, 0xff23262c, 0xff1b1d22, 0xffd9dde3, 0xff7d838d, // Classic
             0xffff8a3d, 0xffc6ff3d, 0xffffd23d, 0xff3dd8ff, 0xffff3da8, 0xffffe14d, 0xffb48cff, 0xffc6ff3d,
             0xffff3d3d},
            {0xff120c08, 0xff2a1d14, 0xff170f0a, 0xfff6ebe0, 0xffb39a86, // Orange
             0xffff8a3d, 0xffff9f1c, 0xffffc04d, 0xffffb36b, 0xffff6a3d, 0xffffd166, 0xffff7b54, 0xffff9f1c,
             0xffff3d3d},
            {0xff000000, 0xff000000, 0xff000000, 0xffffffff, 0xffd0d0d0, // Delta17
             0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d, 0xffc6ff3d,
             0xffff4040},
            {0xff0a0e0a, 0xff161c16, 0xff0f140f, 0xffe6f4e3, 0xff8da689, // Zavo Groen
             0xff7dff5a, 0xff38fd14, 0xffc4ff3d, 0xff2ee6a6, 0xff00e5ff, 0xffe1ff4d, 0xff5cffb0, 0xff38fd14,
             0xffff3d3d},
        }};
        return table;
    }

    void applyTheme (int t)
    {
        // Clamping comes before the lookup because the result indexes the table: 7 becomes 3 and
        // -1 becomes 0. A dawTheme of -1 passed in here would therefore select row 0.
        theme = juce::jlimit (0, numThemes - 1, t);
        const auto& p = palettes()[static_cast<size_t> (theme)];
        Colours::bg = juce::Colour (p.bg);
        Colours::panel = juce::Colour (p.panel);
        Colours::panel2 = juce::Colour (p.panel2);
        Colours::text = juce::Colour (p.text);
        Colours::dimText = juce::Colour (p.dimText);
        Colours::osc = juce::Colour (p.osc);
        Colours::filter = juce::Colour (p.filter);
        Colours::env = juce::Colour (p.env);
        Colours::mod = juce::Colour (p.mod);
        Colours::fx = juce::Colour (p.fx);
        Colours::seq = juce::Colour (p.seq);
        Colours::voice = juce::Colour (p.voice);
        Colours::meter = juce::Colour (p.meter);
        Colours::live = juce::Colour (p.live);
    }

    juce::String themeName (int t)
    {
        // Numbers outside the table are not clamped as in applyTheme: 9 is named "Classic" here
        // but would apply row 3.
        switch (t)
        {
        case 1:
            return "Orange";
        case 2:
            return "Delta17";
        case 3:
            return "Zavo Groen";
        default:
            return "Classic";
        }
    }

    const juce::String& uiFontFamily()
    {
        // The lambda runs once, at the first call, because listing the installed typefaces is
        // slow. A font installed later is not noticed until the program restarts.
        static const juce::String family = []
        {
            const auto names = juce::Font::findAllTypefaceNames();
            if (names.contains ("Bahnschrift"))
                return juce::String ("Bahnschrift");
            if (names.contains ("DejaVu Sans"))
                return juce::String ("DejaVu Sans");
            return juce::Font::getDefaultSansSerifFontName();
        }();
        return family;
    }

    juce::Font uiFont (float size, bool bold)
    {
        const auto& family = uiFontFamily();
        if (family == "DejaVu Sans")
        {
            // The condensed cut sits under the family name with "Condensed" styles.
            static const bool condensed = []
            {
                // Both weights must exist, otherwise bold and plain text would come from cuts of
                // different width. If one is missing, the normal family with a style flag is used
                // below.
                const auto styles = juce::Font::findAllTypefaceStyles ("DejaVu Sans");
                return styles.contains ("Condensed") && styles.contains ("Condensed Bold");
            }();
            if (condensed)
                return juce::Font (family, bold ? "Condensed Bold" : "Condensed", size);
        }
        return juce::Font (family, size, bold ? juce::Font::bold : juce::Font::plain);
    }

    juce::Colour fieldBg()
    {
        if (theme == 2)
            return juce::Colours::black.withAlpha (0.35f);
        // Fields stay 0.3 more opaque than the panels: 0.35 gives 0.65, 0.1 is raised to 0.45, and
        // from 0.7 up they are solid.
        const float a = panelAlpha >= 1.0f ? 1.0f : juce::jlimit (0.45f, 1.0f, panelAlpha + 0.3f);
        return juce::Colour (fixed::fieldBase).withAlpha (a);
    }

    juce::Colour outlineCol()
    {
        if (theme == 1)
            return juce::Colour (fixed::outlineOrange);
        if (theme == 2)
            return juce::Colours::white.withAlpha (0.8f);
        return juce::Colour (fixed::outline);
    }

    float moduleAlpha()
    {
        // Theme 2 caps the opacity at 0.15, so the starting 0.35 becomes 0.15 there, while a lower
        // setting such as 0.1 passes unchanged.
        return theme == 2 ? std::min (panelAlpha, 0.15f) : panelAlpha;
    }
} // namespace zui
