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
