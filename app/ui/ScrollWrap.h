#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zdaw
{
    // Shows a page (not owned) at no less than its minimum size: the page fills the viewport,
    // and 10 px scroll bars appear only along the sides where the viewport is smaller than the
    // minimum.
    class ScrollWrap : public juce::Viewport
    {
    public:
        ScrollWrap (juce::Component& page, std::function<juce::Point<int>()> minSize);
        ~ScrollWrap() override;

        std::function<juce::Point<int>()> minSize; // may be empty: no minimum

        // Sizes the page for the viewport's size and the minimum; the main window calls it
        // after showing a page.
        void layout();

        void resized() override;

        static constexpr int barThickness = 10;

    private:
        juce::Component& page;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollWrap)
    };
}
