#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zdaw
{
    // A rating row: a name at the left, a hint ("low  -  high") at the right and one to five
    // stars between them. The owner sets `value` (1 .. 5) directly and repaints; a click or drag
    // on the stars picks the star under the pointer and calls onChange only when the value
    // changed. The texts are Dutch and translated when drawn.
    class StarRow : public juce::Component
    {
    public:
        StarRow (const juce::String& name, const juce::String& lowText, const juce::String& highText);
        ~StarRow() override;

        int value = 3;
        std::function<void()> onChange;
        juce::String name, lowText, highText;
        // Where the last paint put the stars (five cells of equal width); empty before it.
        juce::Rectangle<float> starArea;

        static constexpr int numStars = 5;

        // Where the stars of a row with these bounds lie: after the name's min(w, 120) px, as
        // wide as five and a bit stars of size starSize (nothing when there is no room).
        static juce::Rectangle<float> starsIn (juce::Rectangle<float> bounds);
        // The star size of a row with these bounds: what is left between the name and the hint
        // over 5.5, held below the row's height less 10 px and below 34 px (can be 0 or less).
        static float starSize (juce::Rectangle<float> bounds);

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
