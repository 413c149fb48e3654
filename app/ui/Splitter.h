#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zdaw
{
    // A bar between two areas that the pages resize by dragging it: a vertical splitter stands
    // between left and right and is dragged sideways, a horizontal one up and down. The page
    // does the resizing in the callbacks; the splitter only reports the drag.
    class Splitter : public juce::Component
    {
    public:
        explicit Splitter (bool vertical);
        ~Splitter() override;

        std::function<void (int)> onDrag; // pixels from the drag start, positive right or down
        std::function<void()> onDown;
        std::function<void()> onUp;
        std::function<void()> onDoubleClick;
        bool vertical;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Splitter)
    };
}
