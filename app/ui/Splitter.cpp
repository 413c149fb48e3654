/*
 * Draws a divider with three grip dots and passes mouse gestures on through optional callbacks. It
 * moves nothing itself: the receiver gets onDown, then the distance for each drag step, then onUp,
 * and does the resizing. The vertical flag picks the cursor, the drag axis and the direction of
 * the bar.
 */
#include "app/ui/Splitter.h"
#include "app/ui/Look.h"

namespace zdaw
{
    Splitter::Splitter (bool isVertical) : vertical (isVertical)
    {
        setMouseCursor (vertical ? juce::MouseCursor::LeftRightResizeCursor
                                 : juce::MouseCursor::UpDownResizeCursor);
        // Paint depends on the hover and drag state, so the mouse entering or leaving has to cause
        // a repaint.
        setRepaintsOnMouseActivity (true);
    }

    Splitter::~Splitter() = default;

    void Splitter::mouseDown (const juce::MouseEvent&)
    {
        if (onDown)
            onDown();
    }

    void Splitter::mouseDrag (const juce::MouseEvent& e)
    {
        // The distance counts from the mouse down, not from the previous step: moves of 5 and then
        // 7 px report 5 and 12. A receiver adds it to the size it had at onDown.
        if (onDrag)
            onDrag (vertical ? e.getDistanceFromDragStartX() : e.getDistanceFromDragStartY());
    }

    void Splitter::mouseUp (const juce::MouseEvent&)
    {
        if (onUp)
            onUp();
    }

    void Splitter::mouseDoubleClick (const juce::MouseEvent&)
    {
        if (onDoubleClick)
            onDoubleClick();
    }

    void Splitter::paint (juce::Graphics& g)
    {
        const auto& l = look();
        const bool active = isMouseOverOrDragging();
        const float thickness = active ? 3.0f : 1.0f;
        const auto b = getLocalBounds().toFloat();
        const auto c = b.getCentre();

        const float half = thickness / 2.0f;
        const auto bar = vertical ? juce::Rectangle<float> (c.x - half, b.getY(), thickness, b.getHeight())
                                  : juce::Rectangle<float> (b.getX(), c.y - half, b.getWidth(), thickness);
        const auto barColour = active ? l.pal.lime.withAlpha (0.35f)
                                      : (l.theme == 2 ? juce::Colours::white : l.pal.line).withAlpha (0.6f);
        g.setColour (barColour);
        g.fillRect (bar);

        g.setColour (active ? l.pal.lime : l.pal.dim.withAlpha (0.6f));
        // The dots sit 7 px apart along the bar, centred on it, and span 17 px in all.
        for (float along : { -7.0f, 0.0f, 7.0f })
        {
            const auto dot = vertical ? c.translated (0.0f, along) : c.translated (along, 0.0f);
            g.fillEllipse (dot.x - 1.5f, dot.y - 1.5f, 3.0f, 3.0f);
        }
    }
}
