#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The texts of the framework's message boxes drawn through the text record (platform/TextFit):
// the framework writes a message box's title and message itself, past any box, and wraps only
// between words. A look that draws them here keeps them whole and lets the fit check see them.
namespace zfit
{
    // Where the title and the message stand in a message box laid out as it is now (layout is the
    // one the framework made for it): the message never under the window's fields or buttons.
    juce::Rectangle<float> alertTitleBox (juce::AlertWindow& alert, const juce::TextLayout& layout);
    juce::Rectangle<float> alertMessageBox (juce::AlertWindow& alert, const juce::TextLayout& layout);

    // The title and the message, wrapped, in a smaller font down to smallest where their room is
    // short; call it after the look has drawn the frame, the background and the icon.
    void drawAlertTexts (juce::Graphics& g, juce::AlertWindow& alert, const juce::TextLayout& layout,
                         float smallest);

    // A word wider than width (a path, an address, a server's answer) broken into pieces that
    // fit, for a message box's message.
    juce::String breakLongWords (const juce::String& text, const juce::Font& font, float width);
}
