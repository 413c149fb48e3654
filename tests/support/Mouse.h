#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ztest
{
    // Synthetic mouse events for driving components in tests, made from the desktop's main
    // mouse source. Positions are in the component's own coordinates.
    inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position,
                                        juce::Point<float> downPosition, int clicks = 1, bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, now, downPosition, now, clicks, dragged);
    }

    // Down and up at one point: a click (clicks = 2 also sends the double-click, as the
    // framework does for the second click).
    inline void click (juce::Component& c, juce::Point<float> at, int clicks = 1)
    {
        c.mouseDown (mouseEvent (c, at, at, clicks));
        if (clicks > 1)
            c.mouseDoubleClick (mouseEvent (c, at, at, clicks));
        c.mouseUp (mouseEvent (c, at, at, clicks));
    }

    // Down at from, drag events along the way in the given number of steps, up at to.
    inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 4)
    {
        c.mouseDown (mouseEvent (c, from, from));
        for (int i = 1; i <= steps; ++i)
        {
            const auto at = from + (to - from) * ((float) i / (float) steps);
            c.mouseDrag (mouseEvent (c, at, from, 1, true));
        }
        c.mouseUp (mouseEvent (c, to, from, 1, true));
    }
}
