#pragma once

#include "platform/TextFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The live module's own visual identity: a process-wide palette of ten colours chosen from four
// themes, glass buttons lit in the colour of their role, translucent titled panels and the
// background photo. All of it is used on the message thread only.
namespace svx::zui
{
    extern int theme;          // current theme, 0..3
    extern int dawTheme;       // theme last pushed by the workstation; -1 = none yet
    extern float panelAlpha;   // opacity of panels and base of other alphas
    extern float bgDim;        // black overlay over the background photo

    namespace col
    {
        extern juce::Colour bg, panel, line, text, dim, acc, red, green, blue, btn;
    }

    constexpr int themeCount = 4;
    juce::String themeName (int n);

    // Writes the ten palette colours of theme n (clamped to 0..3) and remembers it in `theme`.
    void applyTheme (int n);

    // Labels under root (root included) whose text colour is from[i] get to[i] (first match).
    void retint (juce::Component& root, const juce::Colour* from, const juce::Colour* to, int count);

    // Gives the button the role of colour c (1 red, 2 green, 3 blue, 0 accent) and stops clicks
    // from toggling it: only code sets a button's lit state.
    void styleButton (juce::TextButton& b, juce::Colour c);
    int roleOf (const juce::Button& b);
    juce::Colour roleColour (int role);

    // A translucent rounded panel with an optional title in the accent colour.
    void drawPanel (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title);

    // The opacities the rules derive from the theme and panelAlpha.
    float fieldAlpha();
    float unlitButtonAlpha();
    float panelFillAlpha();
    float headerAlpha();

    // The colour of text on a lit button of this face colour: black on bright faces, else white.
    juce::Colour litTextColour (juce::Colour face);

    // The embedded default photo, decoded through the guarded image path (cached).
    juce::Image defaultPhoto();
    // Decodes a photo file through the guarded path and holds it at most 2720 px wide; null
    // when the file is missing or does not decode.
    juce::Image loadPhoto (const juce::File& file);
    juce::Image fitPhotoWidth (const juce::Image& image);
    constexpr int maxPhotoWidth = 2720;

    class Look : public juce::LookAndFeel_V4
    {
    public:
        Look();
        ~Look() override;

        // Copies the palette into the colour table; follow with sendLookAndFeelChange().
        void refresh();

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                                   bool highlighted, bool down) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        // The framework's button text, in a smaller font rather than cut or spilling over.
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    };
}
