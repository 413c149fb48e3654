#pragma once

#include "instrument/ui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zui
{
    using Tree = juce::AudioProcessorValueTreeState;

    // The segment a click at integer x picks on a bar of n equal segments, clamped to 0..n-1;
    // -1 when the bar has no width or no segments (the click then does nothing).
    int segmentAt (int x, int width, int n);

    // A rotary knob bound to one parameter, its caption in upper case under it. Marks itself
    // with "paramId" for MIDI learn; a double-click or an Alt-click returns it to its default.
    class Knob : public juce::Component
    {
    public:
        Knob (Tree& state, const juce::String& paramId, const juce::String& label, juce::Colour colour,
              bool bipolar);
        ~Knob() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        // Made without a text box, so none is built only to be thrown away.
        juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
        juce::String label;
        std::unique_ptr<Tree::SliderAttachment> attachment;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
    };

    // A switch bound to one parameter, drawn as a box that lights in its colour.
    class Toggle : public juce::Component
    {
    public:
        Toggle (Tree& state, const juce::String& paramId, const juce::String& label, juce::Colour colour);
        ~Toggle() override;

        void resized() override;

        juce::ToggleButton button;
        std::unique_ptr<Tree::ButtonAttachment> attachment;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
    };

    // A choice box bound to a choice parameter, with an optional caption above it.
    class Choice : public juce::Component
    {
    public:
        Choice (Tree& state, const juce::String& paramId, const juce::String& label, juce::Colour colour);
        ~Choice() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::ComboBox box;
        juce::String label;
        std::unique_ptr<Tree::ComboBoxAttachment> attachment;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Choice)
    };

    // A row of segments bound to a parameter: segment i stands for value i. An id the tree does
    // not know leaves it unbound (index 0, clicks do nothing). Marks itself with "paramId".
    class Segmented : public juce::Component
    {
    public:
        Segmented (Tree& state, const juce::String& paramId, const juce::StringArray& labels,
                   juce::Colour colour);
        ~Segmented() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        juce::StringArray labels;
        juce::Colour colour;
        int index = 0;
        std::unique_ptr<juce::ParameterAttachment> attachment;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
    };

    // One step of the 16-step sequencer: number and lamp, the note bar and the GATE, ACC and
    // SLIDE switches, bound to the step's parameters. The owner sets current and inRange.
    class StepColumn : public juce::Component
    {
    public:
        StepColumn (Tree& state, int step);
        ~StepColumn() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        // "01" .. "16" for steps 0 .. 15.
        static juce::String numberText (int step);

        const int step;
        bool current = false;
        bool inRange = true;
        juce::Slider noteBar { juce::Slider::LinearBarVertical, juce::Slider::NoTextBox };
        juce::ToggleButton gateButton, accButton, slideButton;
        std::unique_ptr<Tree::SliderAttachment> noteAttachment;
        std::unique_ptr<Tree::ButtonAttachment> gateAttachment, accAttachment, slideAttachment;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepColumn)
    };
} // namespace zui
