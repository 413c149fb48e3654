#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zdaw
{
    // A rotary knob with its label underneath. Dragging 160 px upwards runs from 0 to 1;
    // a double-click returns to the default. onChange hears every drag step, also one that
    // left the value as it was (at an end of the range).
    class KnobControl : public juce::Component
    {
    public:
        explicit KnobControl (const juce::String& label);
        ~KnobControl() override;

        std::function<void (float)> onChange;
        std::function<juce::String (float)> format; // shown in place of the label while dragging
        juce::String label;
        float value = 0.5f;
        float defaultValue = 0.5f;
        bool bipolar = false;
        juce::Colour colour { juce::Colours::transparentBlack }; // transparent: the lime accent

        // Pixels of vertical drag for the whole range.
        static constexpr float dragRange = 160.0f;

        bool isDragging() const { return dragging; }

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        float dragStart = 0.0f;
        bool dragging = false;

        void setAndNotify (float v);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobControl)
    };
}
