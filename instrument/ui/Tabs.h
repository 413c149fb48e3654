#pragma once

#include "instrument/ui/Theme.h"

#include <functional>
#include <vector>

namespace zui
{
    // The tab bar that picks the editor's pages. It keeps no pages: a click on another tab
    // reports that tab's page number; the owner switches and writes current back.
    class PageTabs : public juce::Component
    {
    public:
        struct Tab
        {
            juce::String label;
            int page = 0;
            juce::Colour colour;
        };

        PageTabs();
        ~PageTabs() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        std::function<void (int)> onSelect;
        std::vector<Tab> tabs;
        int current = 0;
        int divider = -1; // a separator before this tab; -1 for none

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageTabs)
    };

    // A segmented selector that reports every click, also on the selected segment.
    class SimpleSeg : public juce::Component
    {
    public:
        SimpleSeg (const juce::StringArray& labels, juce::Colour colour);
        ~SimpleSeg() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        std::function<void (int)> onChange;
        juce::StringArray labels;
        juce::Colour colour;
        int selected = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleSeg)
    };

    // A momentary button: reports press and release; lit shows the owner's on-state.
    class HoldButton : public juce::Component
    {
    public:
        HoldButton (const juce::String& label, juce::Colour colour);
        ~HoldButton() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        // Takes a caption and on-state, repainting only when either differs from what it had.
        void show (const juce::String& newLabel, bool newLit);

        std::function<void()> onPress, onRelease;
        bool lit = false;
        juce::String label;
        juce::Colour colour;
        bool down = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoldButton)
    };
} // namespace zui
