/*
 * Turns presses and drags on the switch pads and stars into the on and stars values, and draws
 * those values back. layout() computes the rectangles that both paint() and the mouse handlers
 * use, so what is drawn and what is hit agree. A press flips a switch or starts a star drag, kept
 * in dragAspect. New values are stored before onChange runs, so the owner can read them from the
 * callback.
 */
#include "editors/ShapeBar.h"

#include "app/core/Lang.h"
#include "app/ui/Draw.h"
#include "app/ui/Look.h"

#include <cmath>

namespace zdaw
{
    namespace
    {
        // Half-open containment: the right and bottom edges belong to the next rectangle.
        bool inside (juce::Rectangle<float> r, juce::Point<float> p)
        {
            return p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom();
        }

        constexpr float titleWidth = 52.0f;
    }

    ShapeBar::ShapeBar() = default;
    ShapeBar::~ShapeBar() = default;

    const char* ShapeBar::label (int aspect)
    {
        static const char* const labels[numAspects] = { "AANSLAG", "LENGTE", "SNELHEID", "MELODIE" };
        return juce::isPositiveAndBelow (aspect, numAspects) ? labels[aspect] : "";
    }

    void ShapeBar::layout (float width, float height)
    {
        // A bar narrower than the title leaves cells of zero width. For a bar of 452 by 24, c is
        // 100, pad 41.4 and unit about 8.3, so the stars end near 91 and a gap remains before the
        // next cell.
        const float t = juce::jmin (width, titleWidth);
        const float c = (width - t) / (float) numAspects;
        const float pad = juce::jmax (0.0f, juce::jmin (0.45f * (c - 8.0f), 96.0f, c - 8.0f));
        const float unit = juce::jmin ((c - 8.0f - pad - 6.0f) / 5.4f, height - 6.0f, 18.0f);
        for (int i = 0; i < numAspects; ++i)
        {
            const float x = t + (float) i * c;
            cellRects[(size_t) i] = { x, 0.0f, c, height };
            switchRects[(size_t) i] = { x, 3.0f, pad, juce::jmax (0.0f, height - 6.0f) };
            starRects[(size_t) i] = { x + pad + 6.0f, 0.0f, juce::jmax (0.0f, 5.3f * unit), height };
        }
    }

    void ShapeBar::resized() { layout ((float) getWidth(), (float) getHeight()); }

    int ShapeBar::starValueAt (int aspect, float x) const
    {
        const auto& r = starRects[(size_t) aspect];
        const float cell = r.getWidth() / 5.0f;
        if (! (cell > 0.0f))
            return x < r.getX() ? 1 : 5;
        // Compared as a double before the cast, so a pointer far outside cannot overflow the int.
        // With cells 10 wide, x at 25 from the left gives n = 2 and value 3; from 40 on it is 5.
        const double n = std::trunc ((double) (x - r.getX()) / (double) cell);
        if (n < 0.0)
            return 1;
        return n <= 3.0 ? (int) n + 1 : 5;
    }

    void ShapeBar::pickStars (int aspect, float x)
    {
        const int value = starValueAt (aspect, x);
        auto& s = stars[(size_t) aspect];
        auto& o = on[(size_t) aspect];
        // A drag comes here on every move, and this return keeps onChange to real changes. Picking
        // the current value still counts while the aspect is off, because that switches it on.
        if (value == s && o)
            return;
        s = value;
        o = true;
        repaint();
        if (onChange)
            onChange();
    }

    void ShapeBar::mouseDown (const juce::MouseEvent& e)
    {
        for (int i = 0; i < numAspects; ++i)
        {
            if (! available (i))
                continue;
            if (inside (switchRects[(size_t) i], e.position))
            {
                on[(size_t) i] = ! on[(size_t) i];
                // Clears the aspect of an earlier star drag, so moving after a switch press leaves
                // the stars alone.
                dragAspect = -1;
                repaint();
                if (onChange)
                    onChange();
                return;
            }
            if (inside (starRects[(size_t) i], e.position))
            {
                dragAspect = i;
                pickStars (i, e.position.x);
                return;
            }
        }
        dragAspect = -1;
    }

    void ShapeBar::mouseDrag (const juce::MouseEvent& e)
    {
        // Only x matters here, so a drag may leave the stars in any direction; past either end the
        // value stays at 1 or 5.
        if (juce::isPositiveAndBelow (dragAspect, numAspects))
            pickStars (dragAspect, e.position.x);
    }

    void ShapeBar::paint (juce::Graphics& g)
    {
        const auto& pal = look().pal;
        const float w = (float) getWidth(), h = (float) getHeight();
        layout (w, h);
        const juce::Colour accent = pal.slot (7);

        g.setColour (pal.dim);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        zfit::drawText (g, TR (title), juce::Rectangle<float> (0.0f, 0.0f, juce::jmin (w, titleWidth), h),
                        juce::Justification::centredLeft, true);

        for (int i = 0; i < numAspects; ++i)
        {
            // An aspect that is not available keeps its stored on value but is drawn unlit.
            const bool lit = available (i) && on[(size_t) i];
            const auto sw = switchRects[(size_t) i];
            if (! sw.isEmpty())
            {
                drawPad (g, sw, lit, accent, false, 5.0f);
                g.setColour (lit ? juce::Colour (0xff0b0c0f) : available (i) ? pal.text : pal.dim.withAlpha (0.4f));
                g.setFont (juce::Font (10.0f, juce::Font::bold));
                zfit::drawFitting (g, TR (label (i)), sw, juce::Justification::centred, 2);
            }

            const auto area = starRects[(size_t) i];
            const float unit = area.getWidth() / 5.3f;
            if (! (unit > 0.5f))
                continue;
            for (int k = 1; k <= 5; ++k)
            {
                const bool filled = k <= stars[(size_t) i];
                juce::Path star;
                // The last centre lies at 4.75 units and the points reach 0.5 further, so five
                // stars fit in the area's 5.3 units, each over its own fifth as starValueAt()
                // divides it.
                star.addStar ({ area.getX() + 0.55f * unit + 1.05f * unit * (float) (k - 1), h / 2.0f }, 5,
                              0.22f * unit, 0.5f * unit, 0.0f);
                if (lit)
                    g.setColour (filled ? accent : pal.dim.withAlpha (0.25f));
                else
                    g.setColour (pal.dim.withAlpha (filled ? 0.7f : 0.25f));
                g.fillPath (star);
            }
        }
    }
}
