/*
 * Turns vertical drags and double-clicks into a value from 0 to 1 and paints it as a knob. Mouse
 * down stores the starting value, a drag step computes the new value from that start, and both
 * gestures end in setAndNotify, which clamps, repaints and notifies. The dragging flag, set from
 * mouse down to mouse up, lets paint swap the label for the formatted value.
 */
#include "app/ui/KnobControl.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "app/core/Lang.h"

namespace zdaw
{
    KnobControl::KnobControl (const juce::String& l) : label (l) {}

    KnobControl::~KnobControl() = default;

    void KnobControl::mouseDown (const juce::MouseEvent&)
    {
        dragStart = value;
        dragging = true;
        repaint();
    }

    void KnobControl::mouseDrag (const juce::MouseEvent& e)
    {
        // The distance grows downwards, hence the minus: from 0.5, 40 px up gives 0.5 + 40 / 160 =
        // 0.75.
        setAndNotify (dragStart - (float) e.getDistanceFromDragStartY() / dragRange);
    }

    void KnobControl::mouseUp (const juce::MouseEvent&)
    {
        dragging = false;
        repaint();
    }

    void KnobControl::mouseDoubleClick (const juce::MouseEvent&)
    {
        setAndNotify (defaultValue);
    }

    void KnobControl::setAndNotify (float v)
    {
        v = juce::jlimit (0.0f, 1.0f, v);
        // A change of 0.0001 or less is dropped, and onChange below then hears the old value.
        if (std::abs (v - value) > 0.0001f)
        {
            value = v;
            repaint();
        }
        if (onChange)
            onChange (value);
    }

    void KnobControl::paint (juce::Graphics& g)
    {
        const auto& l = look();
        auto area = getLocalBounds().toFloat();
        const float labelHeight = label.isNotEmpty() ? juce::jmin (area.getHeight(), 11.0f) : 0.0f;
        const auto strip = area.removeFromBottom (labelHeight);

        const float side = juce::jmin (area.getWidth(), area.getHeight());
        drawKnob (g, juce::Rectangle<float> (side, side).withCentre (area.getCentre()), value,
                  colour.isTransparent() ? l.pal.lime : colour, bipolar);

        if (labelHeight > 0.0f)
        {
            g.setColour (l.pal.dim);
            g.setFont (juce::Font (8.5f, juce::Font::bold));
            const auto shown = dragging && format ? format (value) : TR (label);
            zfit::drawFitting (g, shown, strip, juce::Justification::centred, 1);
        }
    }
}
