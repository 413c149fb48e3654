#pragma once

#include "platform/TextFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace zdaw
{
    // The workstation's push pad: a raised face that lights in its colour, with an optional LED
    // bar and icon. Clicks on release inside the pad; releasing outside only clears the pressed
    // look. Pages set the fields directly and repaint. The text is Dutch and translated when drawn.
    // Its face is kept as a picture, drawn again when anything it shows changes (its fields, its
    // size, the theme, the palette, the language), so that a page shown again copies its pads.
    class PadButton : public juce::Component
    {
    public:
        explicit PadButton (const juce::String& text);
        ~PadButton() override;

        std::function<void()> onClick;
        juce::String text;
        bool lit = false;
        bool led = false;
        juce::Colour colour { juce::Colours::transparentBlack };     // transparent: the lime accent
        juce::Colour textColour { juce::Colours::transparentBlack }; // transparent: the text colour
        float fontSize = 12.0f;
        juce::Path icon;
        bool iconFilled = false;
        bool pressed = false;
        // Off for a text of the user's own (a cue's name), which shows as it stands.
        bool translated = true;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        // The text as drawn: translated whole, or, for a number followed by a blank and a word
        // that has no translation as a whole ("16 MATEN"), the number and the translated rest.
        static juce::String shownText (const juce::String& text);

        // How often the face was drawn anew (the kept picture painted again).
        int faceRedraws = 0;

    private:
        // The key of everything the face shows.
        uint64_t faceKey() const;
        void paintFace (juce::Graphics&);
        juce::Image facePicture;
        uint64_t faceShows = 0;
        zfit::KeptNotes faceTexts;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadButton)
    };
}
