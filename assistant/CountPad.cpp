/*
 * Turns clicks, wheel turns and menu choices into steps of a bounded track count, and draws that
 * count. The three input routes end in setValueFromUser, which clamps, repaints and then notifies,
 * so the range and the change test live in one place. Code that writes the value directly bypasses
 * all of that and has to repaint the pad itself.
 */
#include "assistant/CountPad.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"

namespace zdaw
{
    CountPad::CountPad (const juce::String& k, int max) : maximum (max), kind (k) {}

    CountPad::~CountPad() = default;

    void CountPad::setValueFromUser (int newValue)
    {
        newValue = juce::jlimit (0, juce::jmax (0, maximum), newValue);
        // A minus at 0 or a plus at the maximum clamps back to the current value, so onChange
        // stays silent and nothing is redrawn.
        if (newValue == value)
            return;
        value = newValue;
        repaint();
        if (onChange)
            onChange (value);
    }

    juce::PopupMenu CountPad::buildMenu() const
    {
        juce::PopupMenu menu;
        menu.addSectionHeader ("Hoeveel " + kind + "-sporen?");
        // Ids start at menuBase because a dismissed menu returns 0, which would otherwise read as
        // the choice of no tracks.
        menu.addItem (menuBase, "0 (geen)", true, value == 0);
        if (maximum > 0)
            menu.addItem (menuBase + 1, "1 spoor", true, value == 1);
        for (int n = 2; n <= maximum; ++n)
            menu.addItem (menuBase + n, juce::String (n) + " sporen", true, value == n);
        return menu;
    }

    void CountPad::handleMenuResult (int result)
    {
        if (result >= menuBase)
            setValueFromUser (juce::jmin (result - menuBase, maximum));
    }

    void CountPad::mouseDown (const juce::MouseEvent& e)
    {
        if (! e.mods.isPopupMenu())
        {
            // At least 1, so a pad without width does not divide by zero. On a pad 100 wide, x
            // below 25 steps down, above 75 steps up, and the edges themselves open the menu.
            const int width = getWidth() < 2 ? 1 : getWidth();
            const float x = e.position.x / (float) width;
            if (x < 0.25f)
            {
                setValueFromUser (value - 1);
                return;
            }
            if (x > 0.75f)
            {
                setValueFromUser (value + 1);
                return;
            }
        }

        // The menu outlives this call; the pad may be deleted while it is open, and the safe
        // pointer is then null.
        juce::Component::SafePointer<CountPad> safe (this);
        buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result) {
            if (safe != nullptr)
                safe->handleMenuResult (result);
        });
    }

    void CountPad::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
    {
        // A purely sideways scroll has no vertical delta and would otherwise count as a step down.
        if (wheel.deltaY == 0.0f)
            return;
        setValueFromUser (value + (wheel.deltaY > 0.0f ? 1 : -1));
    }

    void CountPad::paint (juce::Graphics& g)
    {
        const auto& pal = look().pal;
        const auto b = getLocalBounds().toFloat();
        const juce::Rectangle<float> pad (b.getX() + 1.0f, b.getY() + 1.5f, juce::jmax (0.0f, b.getWidth() - 2.0f),
                                          juce::jmax (0.0f, b.getHeight() - 3.0f));
        const bool lit = value > 0;
        drawPad (g, pad, lit, pal.lime, false, juce::jmin (0.25f * pad.getHeight(), 8.0f));

        g.setColour (lit ? juce::Colour (0xff0b0c0f) : pal.dim);
        auto middle = pad;
        const auto minus = middle.removeFromLeft (juce::jmin (middle.getWidth(), 0.22f * middle.getWidth()));
        const auto plus = middle.removeFromRight (0.28f * middle.getWidth());
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        zfit::drawText (g, juce::String::charToString ((juce::juce_wchar)0x2212), minus,
                        juce::Justification::centred, false);
        zfit::drawText (g, "+", plus, juce::Justification::centred, false);

        const auto upper = middle.removeFromTop (middle.getHeight() * 0.5f);
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        zfit::drawFitting (g, TR (kind), upper, juce::Justification::centredBottom, 2);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        zfit::drawText (g, juce::String (value) + "x", middle, juce::Justification::centredTop, false);
    }
}
