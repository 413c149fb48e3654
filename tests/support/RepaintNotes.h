#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ztest
{
    // Set as a top-level component's cached image, it notes every area the component and its
    // visible children ask to repaint, within the component's bounds: a repaint reaches the top
    // level, where the window's peer would note it. The component owns it once it is set.
    struct RepaintNotes : juce::CachedComponentImage
    {
        explicit RepaintNotes (juce::Component& c) : owner (c) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            area.add (owner.getLocalBounds());
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& r) override
        {
            area.add (r.getIntersection (owner.getLocalBounds()));
            return false;
        }
        void releaseResources() override {}

        // What was asked for since the last call.
        juce::RectangleList<int> take()
        {
            auto asked = area;
            area.clear();
            return asked;
        }

        juce::Component& owner;
        juce::RectangleList<int> area;
    };
}
