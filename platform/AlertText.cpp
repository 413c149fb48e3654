/*
 * Places and draws the title and message of a message box inside one text column. The column
 * follows from the window's size and icon, the title's height from the lines of the given layout,
 * and the message gets the room below it, ending above the fields and buttons. The layout must
 * belong to the window's current title and size, or the line count and the lower edge do not
 * match. Breaking over-long words is a separate step on the text itself.
 */
#include "platform/AlertText.h"
#include "platform/TextFit.h"

#include <algorithm>

namespace zfit
{
    namespace
    {
        constexpr float alertTextTop = 30.0f, alertTextSide = 12.0f, alertIconSpace = 80.0f;

        juce::Rectangle<float> alertTextColumn (juce::AlertWindow& alert)
        {
            // With an icon the column starts at 80 + 12 = 92, so a window 400 wide leaves 400 - 92
            // - 12 = 296; without one it starts at 12 and is 376 wide.
            const float left =
                (alert.getAlertType() != juce::MessageBoxIconType::NoIcon ? alertIconSpace : 0.0f) + alertTextSide;
            return {left, alertTextTop, std::max (0.0f, (float) alert.getWidth() - left - alertTextSide),
                    std::max (0.0f, (float) alert.getHeight() - alertTextTop)};
        }

        int titleLines (juce::AlertWindow& alert, const juce::TextLayout& layout)
        {
            const auto length = alert.getName().length();
            if (length == 0)
                return 0;
            // The layout holds title and message as one text, so a line belongs to the title when
            // it starts before the title's length. With a title of 20 characters and lines
            // starting at 0, 14 and 21 the answer is 2.
            int lines = 0;
            for (int i = 0; i < layout.getNumLines(); ++i)
                if (layout.getLine (i).stringRange.getStart() < length)
                    ++lines;
            return std::max (1, lines);
        }

        // The window keeps its message only in the description it gives screen readers.
        juce::String messageOf (juce::AlertWindow& alert)
        {
            const auto description = alert.getDescription();
            const auto lead = alert.getName() + ". ";
            return description.startsWith (lead) ? description.substring (lead.length()) : juce::String();
        }
    }

    juce::Rectangle<float> alertTitleBox (juce::AlertWindow& alert, const juce::TextLayout& layout)
    {
        const auto font = alert.getLookAndFeel().getAlertWindowTitleFont();
        return alertTextColumn (alert).withHeight ((float) titleLines (alert, layout) * font.getHeight());
    }

    juce::Rectangle<float> alertMessageBox (juce::AlertWindow& alert, const juce::TextLayout& layout)
    {
        auto column = alertTextColumn (alert);
        const auto font = alert.getLookAndFeel().getAlertWindowMessageFont();
        const float title = alertTitleBox (alert, layout).getHeight();
        // One line of the message font separates the two, but only under a title: with the column
        // at 30, a title 24 high and a font height of 16 the message starts at 70.
        const float top = column.getY() + title + (title > 0.0f ? font.getHeight() : 0.0f);
        // Down to where the window's own layout ends the text, and never under its fields or
        // buttons (a window held to the screen's height puts them over the text).
        float bottom = column.getY() + std::max (layout.getHeight(), title);
        for (auto* child : alert.getChildren())
            if (child->isVisible() && dynamic_cast<juce::Label*> (child) == nullptr) // not the reader's copy
                bottom = std::min (bottom, (float) child->getY() - 4.0f);
        // top wins when a child sits above the message's start, which gives an empty box instead
        // of a negative height.
        return column.withTop (top).withBottom (std::max (top, bottom));
    }

    void drawAlertTexts (juce::Graphics& g, juce::AlertWindow& alert, const juce::TextLayout& layout, float smallest)
    {
        auto& look = alert.getLookAndFeel();
        const auto justification = alert.getAlertType() == juce::MessageBoxIconType::NoIcon
                                       ? juce::Justification::centredTop
                                       : juce::Justification::topLeft;
        const auto before = g.getCurrentFont();
        g.setColour (alert.findColour (juce::AlertWindow::textColourId));
        const auto titleBox = alertTitleBox (alert, layout);
        if (! titleBox.isEmpty())
        {
            g.setFont (look.getAlertWindowTitleFont());
            drawFitting (g, alert.getName(), titleBox, justification, titleLines (alert, layout), smallest);
        }
        const auto message = messageOf (alert);
        if (message.isNotEmpty())
        {
            g.setFont (look.getAlertWindowMessageFont());
            drawFitting (g, message, alertMessageBox (alert, layout), justification, 64, smallest);
        }
        // Only the font is put back; the text colour set above stays on g.
        g.setFont (before);
    }

    juce::String breakLongWords (const juce::String& text, const juce::Font& font, float width)
    {
        juce::String out, word;
        const auto flush = [&]
        {
            while (font.getStringWidthFloat (word) > width)
            {
                // Starts at one character so that each round shortens the word even when a single
                // character is wider than width. With characters 10 wide and a width of 100, a
                // word of 25 becomes pieces of 10, 10 and 5.
                int n = 1;
                while (n < word.length() && font.getStringWidthFloat (word.substring (0, n + 1)) <= width)
                    ++n;
                out << word.substring (0, n) << "\n";
                word = word.substring (n);
            }
            out << word;
            word.clear();
        };
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (juce::CharacterFunctions::isWhitespace (c))
            {
                flush();
                out << juce::String::charToString (c);
            }
            else
                word << juce::String::charToString (c);
        }
        flush();
        return out;
    }
}
