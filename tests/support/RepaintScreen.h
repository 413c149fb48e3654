#pragma once

#include "tests/support/RepaintNotes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace ztest
{
    // A screen for a top-level component: it notes the areas the component and its children ask
    // to repaint (a repaint reaches the top level, where the window would note it) and paints
    // just those onto its picture, as the window would. The picture can then be held against a
    // whole paint.
    class RepaintScreen
    {
    public:
        explicit RepaintScreen (juce::Component& c) : component (c)
        {
            component.setVisible (true);
            component.setCachedComponentImage (noted = new RepaintNotes (component));
            noted->area.clear(); // the repaint that setting it asks for
            picture = whole();
        }

        ~RepaintScreen() { component.setCachedComponentImage (nullptr); }

        // A whole paint of the component onto black.
        juce::Image whole() const { return wholePaint (component); }

        // A whole paint of any component onto black (a fresh one to hold the screen to).
        static juce::Image wholePaint (juce::Component& c)
        {
            juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            c.paintEntireComponent (g, true);
            return image;
        }

        // Paints what was asked for since the last update; returns the share of `part` (in the
        // component's coordinates) it covered.
        double update (juce::Rectangle<int> part)
        {
            auto area = noted->area;
            noted->area.clear();
            area.clipTo (component.getLocalBounds());
            {
                juce::Graphics g (picture);
                g.reduceClipRegion (area);
                g.fillAll (juce::Colours::black);
                component.paintEntireComponent (g, true);
            }
            area.clipTo (part);
            double covered = 0.0;
            for (const auto& r : area)
                covered += (double) r.getWidth() * r.getHeight();
            return covered / std::max (1.0, (double) part.getWidth() * part.getHeight());
        }

        // The picture against a whole paint, to within three steps a channel: where a repaint's
        // area cuts through what is drawn there, the renderer gives the pixels along its edge a
        // coverage of 255 of 256, a step for each layer. Empty when they agree, else where not.
        std::string againstWhole() const { return against (whole(), picture.getBounds()); }

        // The picture against another (a whole paint of a fresh component, say), in the same way.
        std::string against (const juce::Image& w) const { return against (w, picture.getBounds()); }

        // The picture against another one within an area of both, alike.
        std::string against (const juce::Image& w, juce::Rectangle<int> area) const
        {
            area = area.getIntersection (picture.getBounds()).getIntersection (w.getBounds());
            juce::Rectangle<int> box;
            int count = 0, most = 0;
            const juce::Image::BitmapData wd (w, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData pd (picture, juce::Image::BitmapData::readOnly);
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const auto p = wd.getPixelColour (x, y), q = pd.getPixelColour (x, y);
                    const int d = std::max ({std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                             std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha())});
                    if (d > 3)
                    {
                        ++count;
                        most = std::max (most, d);
                        box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({x, y, 1, 1});
                    }
                }
            if (count == 0)
                return {};
            return std::to_string (count) + " pixels differ by up to " + std::to_string (most) + " within "
                   + box.toString().toStdString();
        }

    private:
        juce::Component& component;
        RepaintNotes* noted = nullptr; // owned by the component
        juce::Image picture;
    };
}
