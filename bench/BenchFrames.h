#pragma once

#include "bench/BenchUtil.h"
#include "tests/support/RepaintNotes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// Frames of an interaction replayed one by one, each painting what the components asked to
// repaint, as the window would.
namespace zbench
{
    constexpr double frame60 = 1.0 / 60.0;

    // Holds a component as the window's content and gathers the areas its repaints ask for (a
    // component's repaint reaches its top level, where the window would note it).
    class RepaintedArea
    {
    public:
        explicit RepaintedArea (juce::Component& content)
        {
            top.setBounds (content.getBounds().withZeroOrigin());
            top.addAndMakeVisible (content);
            top.setVisible (true);
            top.setCachedComponentImage (noted = new ztest::RepaintNotes (top));
        }

        ~RepaintedArea() { top.setCachedComponentImage (nullptr); }

        // What was asked for since the last call, in the content's coordinates.
        juce::RectangleList<int> take()
        {
            auto area = noted->area;
            noted->area.clear();
            area.clipTo (top.getLocalBounds());
            return area;
        }

    private:
        juce::Component top;
        ztest::RepaintNotes* noted = nullptr; // owned by top
    };

    // A left-button mouse event at a point of a component, as the mouse gives it.
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, clicks, false };
    }

    // The time to put a whole picture of the given size on the screen: the frame's baseline.
    inline double fillTime (int width, int height, juce::Colour background)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Image picture (juce::Image::RGB, width, height, true);
        picture.clear (picture.getBounds(), juce::Colours::darkgrey);
        return bestSecondsPerCall (5, 20, [&] (int)
        {
            juce::Graphics g (image);
            g.fillAll (background);
            g.drawImageAt (picture, 0, 0);
            return (float) image.getPixelAt (width / 2, height / 2).getGreen();
        });
    }

    // Replays frames: for each, step (frame) gives the input (the handling is timed with the
    // frame), then what was asked to repaint is painted. Prints the mean, the 99th percentile
    // and the longest frame as fractions of a 60 fps frame, and the longest against the fill.
    inline void replay (const char* what, juce::Component& content, RepaintedArea& repainted, int frames,
                        const std::function<void (int)>& step, juce::Colour background, double fill)
    {
        juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
        repainted.take();
        std::vector<double> times;
        times.reserve ((size_t) frames);
        double painted = 0.0;
        for (int frame = 0; frame < frames; ++frame)
        {
            times.push_back (seconds ([&]
            {
                step (frame);
                const auto area = repainted.take();
                if (area.isEmpty())
                    return;
                for (const auto& r : area)
                    painted += (double) r.getWidth() * r.getHeight();
                juce::Graphics g (image);
                g.reduceClipRegion (area);
                g.fillAll (background);
                content.paintEntireComponent (g, true);
            }));
            sink = (float) image.getPixelAt (content.getWidth() / 2, content.getHeight() / 2).getGreen();
        }
        double sum = 0.0;
        for (const auto t : times)
            sum += t;
        // ZAVO_BENCH_SLOWEST=N prints the N slowest frames, by number.
        if (const char* slowest = std::getenv ("ZAVO_BENCH_SLOWEST"); slowest != nullptr && frames > 0)
        {
            std::vector<int> order ((size_t) frames);
            for (int frame = 0; frame < frames; ++frame)
                order[(size_t) frame] = frame;
            std::sort (order.begin(), order.end(), [&] (int a, int b) { return times[(size_t) a] > times[(size_t) b]; });
            for (int k = 0; k < std::min (frames, std::atoi (slowest)); ++k)
                std::printf ("  frame %d: %.3f\n", order[(size_t) k], times[(size_t) order[(size_t) k]] / frame60);
        }
        std::sort (times.begin(), times.end());
        const double p99 = times[(size_t) std::min<double> ((double) frames - 1.0, std::ceil (0.99 * frames) - 1.0)];
        std::printf ("%-44s %4d frames  mean %.3f  p99 %.3f  max %.3f of a 60 fps frame  (max %.1fx the fill; "
                     "%.0f%% of the picture repainted a frame)\n",
                     what, frames, sum / frames / frame60, p99 / frame60, times.back() / frame60, times.back() / fill,
                     100.0 * painted / frames / ((double) content.getWidth() * content.getHeight()));
    }
}
