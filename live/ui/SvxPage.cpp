/*
 * Gives tab pages their groundwork: hooks that do nothing until overridden, titled panels drawn
 * from a list the page's layout fills, and label set-up. Text is measured with the font and border
 * the look reports, so a page can add up its minimum height from the result.
 */
#include "live/ui/SvxPage.h"

#include "live/ui/SvxLook.h"

#include <cmath>

namespace svx
{
    Page::Page (Ctx& c) : ctx (c) {}
    Page::~Page() = default;

    void Page::refresh() {}
    juce::RectangleList<int> Page::opaqueArea (juce::Rectangle<int>) { return {}; }
    void Page::flush() {}
    int Page::minimumHeight (int) const { return 0; }

    int Page::heightFor (const juce::Label& label, int width)
    {
        // As the look draws it: its label font and border.
        auto& shown = const_cast<juce::Label&> (label);
        const auto font = label.getLookAndFeel().getLabelFont (shown);
        const auto border = label.getLookAndFeel().getLabelBorderSize (shown);
        // A width narrower than the border still leaves one pixel to wrap in.
        const float textW = (float) juce::jmax (1, width - border.getLeftAndRight());
        int lines = 0;
        for (const auto& line : juce::StringArray::fromLines (label.getText()))
        {
            juce::GlyphArrangement glyphs;
            glyphs.addJustifiedText (font, line, 0.0f, 0.0f, textW, juce::Justification::topLeft);
            int wrapped = 1;
            // A glyph whose baseline lies over half a pixel below the previous one's starts a new
            // line; an empty line has no glyphs and still counts as one.
            for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
                if (glyphs.getGlyph (i).getBaselineY() > glyphs.getGlyph (i - 1).getBaselineY() + 0.5f)
                    ++wrapped;
            lines += wrapped;
        }
        // Two lines at font height 14 with a border of 1 above and below give 3 * 14 + 2 = 44.
        return (int) std::ceil ((float) (lines + 1) * font.getHeight()) + border.getTopAndBottom();
    }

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
