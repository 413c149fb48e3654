#include "live/ui/SvxPage.h"

#include "live/ui/SvxLook.h"

namespace svx
{
    Page::Page (Ctx& c) : ctx (c) {}
    Page::~Page() = default;

    void Page::refresh() {}
    juce::RectangleList<int> Page::opaqueArea (juce::Rectangle<int>) { return {}; }
    void Page::flush() {}

    void Page::paint (juce::Graphics& g)
    {
        for (const auto& [area, title] : panels)
            zui::drawPanel (g, area, title);
    }

    juce::Label& Page::addLabel (juce::Label& label, const juce::String& text, float fontHeight, juce::Colour colour)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (fontHeight));
        label.setColour (juce::Label::textColourId, colour);
        addAndMakeVisible (label);
        return label;
    }
}
