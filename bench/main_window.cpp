// The whole main window at 1920 x 1080 as the user sees it while the 64-track, 200-bar project
// plays: for each page (the arrangement with the bottom editor of a synth track, the mixer, the
// session launcher, the assistant and mastering), 10 s replayed frame by frame at 60 frames a
// second, the meters moving, with the window's 30 Hz tick (and the session page's own refresh)
// on every second frame; each frame paints what the window's children asked to repaint, as the
// desktop does. A frame's cost is what every part of the window asked for together: the page,
// the header band and its readouts, the bottom editor. It prints the mean, the 99th percentile
// and the longest frame as fractions of a 60 fps frame, against a fill of the same picture. Then
// the frame of a switch to each page, shown before, and the arrangement scrolled and zoomed.

#include "app/MainComponent.h"
#include "app/ui/Look.h"
#include "bench/BenchFrames.h"
#include "bench/BenchHome.h"
#include "bench/BenchWindow.h"
#include "bench/BenchProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    double clockMs = 0.0;
}

int main()
{
    const auto home = zbench::prepareWindowBench();
    {
        juce::ScopedJuceInitialiser_GUI gui;
        zdaw::MainComponent::clock() = [] { return clockMs; };
        auto main = zbench::benchWindow();
        zbench::buildLargeProject (main->engine);
        main->resetHistory();
        main->setSize (1920, 1080);
        main->selectTrack (0);
        auto& engine = main->engine;
        engine.playing.store (true);

        const auto background = zdaw::look().pal.bg;
        const double fill = zbench::fillTime (1920, 1080, background);
        std::printf ("fill of a 1920 x 1080 picture: %.2f ms, %.3f of a 60 fps frame\n", fill * 1.0e3,
                     fill / zbench::frame60);

        // ZAVO_BENCH_SWITCHES=N (for a profiler): only the switches, N rounds of them (three
        // otherwise), after the pages' first 2 s.
        const char* switches = std::getenv ("ZAVO_BENCH_SWITCHES");
        const bool switchesOnly = switches != nullptr;
        const int rounds = switchesOnly ? std::max (1, std::atoi (switches)) : 3;
        if (switchesOnly)
            std::printf ("only the page switches, %d rounds\n", rounds);

        zbench::RepaintedArea repainted (*main);
        int frame = 0;
        const auto step = [&] (int view)
        {
            clockMs += 1000.0 / 60.0;
            engine.position.store (engine.position.load() + 2.0 / 60.0 * 4.0 / 4.0 * 2.0);
            for (size_t i = 0; i < engine.tracks.size(); ++i)
            {
                const float level = (float) ((frame * 7 + (int) i * 13) % 100) / 100.0f;
                engine.tracks[i]->meterL.store (level);
                engine.tracks[i]->meterR.store (level * 0.8f);
            }
            engine.masterPeakL.store (0.5f + 0.004f * (float) (frame % 100));
            engine.masterPeakR.store (0.5f);
            if (frame % 2 == 0)
            {
                main->timerCallback();
                if (view == 3)
                    main->session.refresh();
            }
            ++frame;
        };

        struct Page
        {
            int view;
            const char* name;
        };
        for (const auto& page : { Page { 0, "ARRANGE, synth track below" }, Page { 1, "MIXER" },
                                  Page { 3, "SESSION" }, Page { 5, "assistant" }, Page { 6, "MASTER" } })
        {
            main->setView (page.view);
            engine.position.store (4.0 * 16.0);
            {
                // The switch's own frame, so that the page has been painted whole once.
                const auto area = repainted.take();
                juce::Image image (juce::Image::ARGB, 1920, 1080, true);
                juce::Graphics g (image);
                g.reduceClipRegion (area);
                main->paintEntireComponent (g, true);
            }
            // 2 s shown before, at rest in its setting.
            zbench::replay ("", *main, repainted, 120, [&] (int) { step (page.view); }, background, fill);
            if (switchesOnly)
                continue;
            char what[96];
            std::snprintf (what, sizeof (what), "%s, 10 s playing", page.name);
            zbench::replay (what, *main, repainted, 600, [&] (int) { step (page.view); }, background, fill);
        }
        // The arrangement scrolled and zoomed in the whole window (the bottom editor open): 200
        // bars through its scroll bar, half a bar a frame, to the end and back; a zoom sweep of
        // wheel steps, one a frame, from 4 to 120 px a bar and back. While a zoom's picture
        // settles the page's own frame timer refreshes it on the frames between the ticks.
        if (! switchesOnly)
        {
            main->setView (0);
            auto& arrange = main->arrange;
            // ZAVO_BENCH_SEE_THROUGH=1: the page see-through over the backdrop the window draws
            // under it, as before the page put its rows over the backdrop itself.
            if (std::getenv ("ZAVO_BENCH_SEE_THROUGH") != nullptr)
                arrange.setUnderlay (nullptr);
            const auto arrangeStep = [&]
            {
                const bool tick = frame % 2 == 0;
                step (0);
                if (! tick && ! arrange.pictureSettled())
                    arrange.refresh();
            };
            arrange.barWidth = 18.0f;
            arrange.updateScroll();
            arrange.hScroll.setCurrentRangeStart (0.0);
            zbench::replay ("", *main, repainted, 120, [&] (int) { arrangeStep(); }, background, fill);
            zbench::replay ("ARRANGE, a scroll of 200 bars", *main, repainted, 400, [&] (int k)
            {
                const double range = arrange.hScroll.getMaximumRangeLimit() - arrange.hScroll.getCurrentRangeSize();
                const double bar = std::fmod (0.5 * k, 2.0 * range);
                arrange.hScroll.setCurrentRangeStart (bar <= range ? bar : 2.0 * range - bar);
                arrange.hScroll.handleUpdateNowIfNeeded();
                arrangeStep();
            }, background, fill);

            arrange.barWidth = zdaw::ArrangeView::minBarWidth;
            arrange.updateScroll();
            arrange.hScroll.setCurrentRangeStart (20.0);
            zbench::replay ("", *main, repainted, 120, [&] (int) { arrangeStep(); }, background, fill);
            int steps = 0;
            for (float w = zdaw::ArrangeView::minBarWidth; w < zdaw::ArrangeView::maxBarWidth; w *= zdaw::ArrangeView::zoomStep)
                ++steps;
            const juce::Point<float> at ((float) arrange.getWidth() / 2.0f, (float) arrange.getHeight() / 2.0f);
            zbench::replay ("ARRANGE, a zoom sweep", *main, repainted, 2 * steps, [&] (int k)
            {
                const auto now = juce::Time::getCurrentTime();
                arrange.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                                          juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 1.0f,
                                                          0.0f, 0.0f, 0.0f, 0.0f, &arrange, &arrange, now, at, now, 1,
                                                          false),
                                        { 0.0f, k < steps ? 1.0f : -1.0f, false, false, false });
                arrangeStep();
            }, background, fill);
            arrange.barWidth = 18.0f;
            arrange.updateScroll();
        }

        // Switching pages, each shown before: the frame of the switch (the page's whole paint and
        // whatever the switch asks for besides), three rounds, the longest.
        std::printf ("page switches, each page shown before (longest of three, in 60 fps frames):\n");
        const int order[] = { 0, 1, 3, 5, 6 };
        const char* names[] = { "ARRANGE", "MIXER", "SESSION", "assistant", "MASTER" };
        double longest[5] = {};
        for (int round = 0; round < rounds; ++round)
            for (int k = 0; k < 5; ++k)
            {
                repainted.take();
                juce::Image image (juce::Image::ARGB, 1920, 1080, true);
                const double t = zbench::seconds ([&]
                {
                    main->setView (order[k]);
                    step (order[k]);
                    const auto area = repainted.take();
                    juce::Graphics g (image);
                    g.reduceClipRegion (area);
                    g.fillAll (background);
                    main->paintEntireComponent (g, true);
                });
                longest[k] = std::max (longest[k], t);
                // The frames after it, until the page asks for nothing more than a playing frame.
                for (int after = 0; after < 30; ++after)
                {
                    step (order[k]);
                    const auto area = repainted.take();
                    juce::Graphics g (image);
                    g.reduceClipRegion (area);
                    main->paintEntireComponent (g, true);
                }
            }
        for (int k = 0; k < 5; ++k)
        {
            // And the whole window painted on that page, the best of five.
            main->setView (order[k]);
            juce::Image image (juce::Image::ARGB, 1920, 1080, true);
            const double whole = zbench::bestSecondsPerCall (5, 2, [&] (int)
            {
                juce::Graphics g (image);
                main->paintEntireComponent (g, true);
                return (float) image.getPixelAt (960, 540).getGreen();
            });
            std::printf ("  to %-10s %.3f (the whole window painted: %.3f)\n", names[k], longest[k] / zbench::frame60,
                         whole / zbench::frame60);
        }
        main.reset();
        zdaw::MainComponent::clock() = [] { return juce::Time::getMillisecondCounterHiRes(); };
    }
    home.deleteRecursively();
    return 0;
}
