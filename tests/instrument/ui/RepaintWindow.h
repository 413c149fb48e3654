#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ztest
{
    // A desktop window of our own for a component under test or measurement: the component sits
    // in a top-level holder whose peer gathers every area its components ask to have repainted
    // instead of drawing on a screen, and paints what it gathered into a picture the way the
    // desktop's window does (the whole hierarchy once, clipped to the gathered areas). A picture
    // kept from frame to frame therefore shows what a screen would show.
    class RepaintWindow : public juce::Component
    {
    public:
        explicit RepaintWindow (juce::Component& shown) : content (shown)
        {
            setOpaque (true);
            setSize (std::max (1, shown.getWidth()), std::max (1, shown.getHeight()));
            addAndMakeVisible (shown);
            shown.setTopLeftPosition (0, 0);
            addToDesktop (0);
            setVisible (true);
        }

        ~RepaintWindow() override
        {
            removeFromDesktop();
            removeChildComponent (&content);
        }

        // What was asked to be repainted since the last paint, in the window's coordinates.
        const juce::RectangleList<int>& pending() const { return areas; }

        void forget() { areas.clear(); }

        // Paints the gathered areas into frame (a picture the window's size) and forgets them;
        // false when nothing was asked for.
        bool paintPending (juce::Image& frame)
        {
            const auto gathered = areas;
            areas.clear();
            if (gathered.isEmpty())
                return false;
            juce::Graphics g (frame);
            g.reduceClipRegion (gathered);
            paintEntireComponent (g, true);
            return true;
        }

        // Paints the whole window into frame, as when it is first shown.
        void paintAll (juce::Image& frame)
        {
            areas.clear();
            juce::Graphics g (frame);
            paintEntireComponent (g, true);
        }

        juce::Image newFrame() const { return juce::Image (juce::Image::RGB, getWidth(), getHeight(), true); }

    private:
        class Peer : public juce::ComponentPeer
        {
        public:
            Peer (RepaintWindow& w, int styleWanted) : juce::ComponentPeer (w, styleWanted), window (w) {}

            void* getNativeHandle() const override { return nullptr; }
            void setVisible (bool) override {}
            void setTitle (const juce::String&) override {}
            void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
            juce::Rectangle<int> getBounds() const override { return bounds; }
            juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
            juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
            void setMinimised (bool) override {}
            bool isMinimised() const override { return false; }
            void setFullScreen (bool) override {}
            bool isFullScreen() const override { return false; }
            void setIcon (const juce::Image&) override {}
            bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
            juce::ComponentPeer::OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
            juce::BorderSize<int> getFrameSize() const override { return {}; }
            bool setAlwaysOnTop (bool) override { return false; }
            void toFront (bool) override {}
            void toBehind (juce::ComponentPeer*) override {}
            bool isFocused() const override { return false; }
            void grabFocus() override {}
            void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
            void repaint (const juce::Rectangle<int>& area) override
            {
                window.areas.add (area.getIntersection (bounds.withZeroOrigin()));
            }
            void performAnyPendingRepaintsNow() override {}
            void setAlpha (float) override {}
            juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

        private:
            RepaintWindow& window;
            juce::Rectangle<int> bounds;
        };

        juce::ComponentPeer* createNewPeer (int style, void*) override { return new Peer (*this, style); }

        juce::Component& content;
        juce::RectangleList<int> areas;
    };
} // namespace ztest
