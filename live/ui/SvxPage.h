#pragma once

#include "live/ui/SvxCtx.h"

#include <utility>
#include <vector>

namespace svx
{
    // Base of the module's tab pages: the container, the page's titled panels (rebuilt by
    // resized(), drawn by paint()), refresh() twenty times a second while visible, and flush()
    // just before the module saves.
    class Page : public juce::Component
    {
    public:
        explicit Page (Ctx& c);
        ~Page() override;

        virtual void refresh();
        virtual void flush();

        // The least height at which the page's layout holds at the given width: every control
        // with its room and every text whole. Below it the module scrolls rather than squeeze.
        virtual int minimumHeight (int width) const;

        // The height a label needs to show its text whole at the given width: its words wrapped
        // into lines of its font, its border and a spare line for the fitting's own breaks.
        static int heightFor (const juce::Label& label, int width);

        // Called when a rebuild changed what minimumHeight() answers (the module sets it).
        std::function<void()> onMinimumHeightChanged;

        void paint (juce::Graphics& g) override;

        // Where the page's next paint covers every pixel itself with opaque pictures (the
        // page's coordinates, as far as `within` reaches): what lies below need not be painted
        // there. Empty by default.
        virtual juce::RectangleList<int> opaqueArea (juce::Rectangle<int> within);

        juce::Label& addLabel (juce::Label& label, const juce::String& text, float fontHeight, juce::Colour colour);

        std::vector<std::pair<juce::Rectangle<int>, juce::String>> panels;
        Ctx& ctx;
    };
}
