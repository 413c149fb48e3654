// The header band, which the interface timer repaints 30 times a second, and one full layout
// of the main window, as fractions of a frame at 30 and at 60 frames a second. The band is
// painted as the timer's repaint paints it: the main component's own paint and the pads over
// it, clipped to the band, at 1600 x 1000 and 1920 x 1080, with and without a background photo,
// the transport playing and the meters moving. The layout is measured twice: the pure
// computation alone, and resized() with it (every child placed). Best of five runs.

#include "app/MainComponent.h"
#include "app/ui/Look.h"
#include "bench/BenchHome.h"
#include "bench/BenchWindow.h"
#include "bench/BenchUtil.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr double frame30 = 1.0 / 30.0;
    constexpr double frame60 = 1.0 / 60.0;

    void report (const char* what, double seconds)
    {
        std::printf ("%-48s %9.1f us  %.5f of a 30 fps frame  %.5f of a 60 fps frame\n", what, seconds * 1.0e6,
                     seconds / frame30, seconds / frame60);
    }
}

int main()
{
    const auto home = zbench::prepareWindowBench();
    {
        juce::ScopedJuceInitialiser_GUI gui;
        auto main = std::make_unique<zdaw::MainComponent>();
        main->stopTimer();
        main->engine.playing.store (false);

        struct Size
        {
            int w, h;
        };
        for (const int photo : { 0, 1 })
        {
            main->settings.photoMode = photo;
            main->applyLook();
            for (const auto size : { Size { 1600, 1000 }, Size { 1920, 1080 } })
            {
                main->setSize (size.w, size.h);
                const auto band = main->layout.headerArea;
                juce::Image image (juce::Image::RGB, size.w, size.h, true);
                const double paint = zbench::bestSecondsPerCall (5, 60, [&] (int i) {
                    // What the audio thread would have moved since the last frame.
                    main->engine.position.store (64.0 + 0.05 * i);
                    main->engine.masterPeakL.store (0.3f + 0.01f * (float) (i % 50));
                    main->engine.masterPeakR.store (0.8f - 0.01f * (float) (i % 50));
                    main->engine.cpuLoad.store (0.2f);
                    juce::Graphics g (image);
                    g.reduceClipRegion (band);
                    main->paintEntireComponent (g, true);
                    return (float) image.getPixelAt (band.getCentreX(), band.getCentreY()).getGreen();
                });
                const auto name = juce::String ("header band paint, ") + juce::String (size.w) + " x "
                                  + juce::String (size.h) + (photo != 0 ? ", photo" : ", no photo");
                report (name.toRawUTF8(), paint);
            }
        }

        main->setSize (1600, 1000);
        const auto state = main->layoutState();
        const double pure = zbench::bestSecondsPerCall (5, 2000, [&] (int i) {
            const auto l = zdaw::computeLayout ({ 0, 0, 1600 + (i & 1), 1000 }, state);
            return (float) l.page.getWidth();
        });
        report ("computeLayout, 1600 x 1000", pure);
        const double applied = zbench::bestSecondsPerCall (5, 200, [&] (int i) {
            main->setSize (1600 + (i & 1), 1000);
            return (float) main->arrange.getWidth();
        });
        report ("resized() with every child placed, 1600 x 1000", applied);
        main.reset();
    }
    home.deleteRecursively();
    return 0;
}
