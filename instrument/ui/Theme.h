#pragma once

#include "platform/TextFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The instrument editor's widget kit: palette, theme state, typeface and the controls built on them.
namespace zui
{
    // The editor's fourteen process-wide colours. They hold theme 0 at program start;
    // applyTheme rewrites them in place. Message thread only.
    struct Colours
    {
        static juce::Colour bg, panel, panel2, text, dimText;
        static juce::Colour osc, filter, env, mod, fx, seq, voice, meter, live;
    };

    // Current theme, 0 to 3 (1 at start).
    extern int theme;

    // Transparency of panels over the background photo; 1.0 or more is opaque (0.35 at start).
    // The editor's settings write it; applyTheme leaves it alone.
    extern float panelAlpha;

    // The theme a host application pushed, -1 for none. Editors opened later start in it.
    extern int dawTheme;

    // Whether the panels, their controls and the analyser keep pictures of what they show and
    // draw those (on); off, they paint everything each time (tests compare the two).
    extern bool keptPictures;

    constexpr int numThemes = 4;

    // One theme's fourteen colours as ARGB values, in the order of Colours' members.
    struct Palette
    {
        juce::uint32 bg, panel, panel2, text, dimText, osc, filter, env, mod, fx, seq, voice, meter, live;
    };

    // The palette table, one row per theme.
    const std::array<Palette, numThemes>& palettes();

    // Clamps t to 0..3, stores it in theme and writes every colour from the palette table.
    void applyTheme (int t);

    // "Classic", "Orange", "Delta17", "Zavo Groen"; "Classic" for any other value.
    juce::String themeName (int t);

    // The kit's typeface "Bahnschrift"; where the system has no such family, DejaVu Sans
    // Condensed, so text widths are the same on every machine that runs the set-up.
    juce::Font uiFont (float size, bool bold);

    // The family uiFont resolves to on this machine (cached).
    const juce::String& uiFontFamily();

    // Background of input fields, outline of fields and panels, opacity of module panels,
    // all from the current theme and panelAlpha.
    juce::Colour fieldBg();
    juce::Colour outlineCol();
    float moduleAlpha();

    // Colours of the kit that stay the same in every theme.
    namespace fixed
    {
        constexpr juce::uint32 fieldBase = 0xff121418;
        constexpr juce::uint32 outline = 0xff3a3e46;
        constexpr juce::uint32 outlineOrange = 0xff6b4a33;
        constexpr juce::uint32 buttonFace = 0xff2b2f36;
        constexpr juce::uint32 menuBg = 0xff2a2d33;
        constexpr juce::uint32 menuHighlight = 0xff343944;
        constexpr juce::uint32 alertBg = 0xff1d2025;
        constexpr juce::uint32 buttonOutline = 0xff444952;
        constexpr juce::uint32 darkText = 0xff101114;
        constexpr juce::uint32 bubbleBg = 0xf0101114;
    } // namespace fixed
} // namespace zui
