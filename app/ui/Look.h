#pragma once

#include <juce_graphics/juce_graphics.h>
#include <array>

namespace zdaw
{
    // The colours of one theme. Slot names follow the first theme's hues; in the other themes
    // they only name the slot (the see-through theme has one lime accent in every accent slot).
    struct Palette
    {
        juce::Colour bg;     // window background
        juce::Colour panel;  // raised face: pads, rack top, cards
        juce::Colour panel2; // lower face: rack bottom, panel fills
        juce::Colour text;   // main text
        juce::Colour dim;    // secondary text, labels
        juce::Colour line;   // dividers and outlines
        juce::Colour orange; // accent, track colour 0
        juce::Colour lime;   // main accent: LCD text, meters, default pad and knob colour, hover
        juce::Colour amber;  // accent, track colour 6
        juce::Colour cyan;   // accent, track colour 2
        juce::Colour pink;   // accent, track colour 4
        juce::Colour yellow; // accent, track colour 3
        juce::Colour violet; // accent, track colour 5
        juce::Colour red;    // record, live, peak; track colour 7
        juce::Colour green;  // extra green accent

        static constexpr int numSlots = 15;

        // The colour in slot 0 .. 14, in the order above.
        juce::Colour slot (int index) const;
    };

    // The process-wide look: the current palette and the settings every paint reads. Written
    // only by the theme application on the message thread; read by paints at every repaint.
    struct Look
    {
        Palette pal;
        int theme = 0;            // 0 .. 3
        float panelAlpha = 0.72f; // opacity of panel fills
        bool photo = true;        // a background picture is loaded
        bool glow = true;         // glow effects on
    };

    // The look record, created on first use with theme 0.
    Look& look();

    // The palette of theme 0 ("CLASSIC"), 1 ("ORANGE"), 2 ("DELTA17", see-through) or
    // 3 ("ZAVO GROEN"); any other index gives theme 0.
    Palette paletteFor (int theme);

    // The theme names in the order of their indexes, as the settings dialog shows them.
    const std::array<const char*, 4>& themeNames();

    // The colour of a track's colour index (any int; only its lowest three bits count).
    juce::Colour trackColour (int index);

    // Dividers and outlines: white at 0.75 in the see-through theme, else the line colour.
    juce::Colour lineColour();

    // Panel fills: the lower face at the panel alpha (at most 0.15 in the see-through theme).
    juce::Colour panelFill();

    // Black for shades behind panels, its alpha following the panel alpha.
    juce::Colour shadeColour();

    // Card faces: the raised face at 0.9 x the panel alpha (0.135 in the see-through theme
    // once the panel alpha passes 0.15).
    juce::Colour cardFill();

    // A number as short text: whole numbers (within 0.005) without decimals, others with at
    // most the given decimals and no trailing zeros ("4", "2.5", "-3").
    juce::String numText (double value, int decimals);
}
