#pragma once

#include "app/ui/Look.h"
#include "engine/DawEngine.h"
#include "tests/support/TempHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ztest
{
    // A real engine (no audio device) under a temporary HOME for the pages and views drawn on it,
    // with the look restored afterwards.
    class ViewTest : public TempHomeTest
    {
    protected:
        ViewTest() : savedLook (zdaw::look()) {}
        ~ViewTest() override { zdaw::look() = savedLook; }

        zdaw::Track& add (int kind, const juce::String& name = "T", int colour = 0)
        {
            auto* t = engine.addTrack (kind, name, colour);
            EXPECT_NE (t, nullptr);
            return *t;
        }

        static void useTheme (int theme)
        {
            auto& l = zdaw::look();
            l.theme = theme;
            l.pal = zdaw::paletteFor (theme);
        }

        // A mouse event at p with the given buttons, made from the desktop's main mouse source.
        static juce::MouseEvent event (juce::Component& c, juce::Point<float> p, juce::Point<float> down,
                                       juce::ModifierKeys mods, int clicks = 1, bool dragged = false)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &c, &c, now, down, now, clicks, dragged);
        }

        zdaw::DawEngine engine;

    private:
        zdaw::Look savedLook;
    };

    // Paints a page over the window background at the given size, as the main window shows it.
    inline juce::Image paintPage (juce::Component& page, int width, int height)
    {
        page.setSize (width, height);
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (zdaw::look().pal.bg);
        page.paintEntireComponent (g, true);
        return image;
    }
}
