#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zdaw
{
    // A rating row: a title, a word at each end and one to five stars between them. The owner
    // sets `value` (1 .. 5) directly and repaints; a click or drag on the row picks the star
    // under the pointer and calls onChange only when the value changed. The texts are Dutch
    // and translated when drawn.
    class StarRow : public juce::Component
    {
    public:
        StarRow (const juce::String& title, const juce::String& lowWord, const juce::String& highWord);
        ~StarRow() override;

        std::function<void()> onChange;
        juce::String title, lowWord, highWord;
        int value = 3;

        static constexpr int numStars = 5;

        // Where the stars lie in a row of the given bounds: after the title and the low word,
        // before the high word.
        static juce::Rectangle<float> starsIn (juce::Rectangle<float> bounds);

        // The value a point at x picks on stars in `stars`: the integer part of
        // (x - left) / (width / 5), plus 1, held to 1 .. 5 (left of the stars gives 1).
        static int valueAt (float x, juce::Rectangle<float> stars);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        void pick (float x);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StarRow)
    };
}
