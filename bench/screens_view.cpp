// The SCHERMEN page's tile view painted at 1292 x 740 from a 1920 x 1080 multiview (a new picture
// on every paint, as the USB preview hands them over) in each of its four layouts, the own layout
// with two network camera pictures; as fractions of a frame at 30 and 60 frames a second and
// against a fill of the same picture. Best of five runs.

#include "bench/BenchLive.h"
#include "bench/BenchUtil.h"
#include "live/ui/SvxLook.h"
#include "live/ui/SvxVideoView.h"

#include <cstdio>

namespace
{
    // A multiview-like picture: cells with gradients and some fine detail, so the scaled paint
    // has real work to do.
    juce::Image multiview (int seed)
    {
        juce::Image im (juce::Image::RGB, 1920, 1080, true);
        juce::Graphics g (im);
        juce::Random random (seed);
        const auto colour = [&random] { return juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u); };
        const juce::Rectangle<int> cells[] = { { 0, 0, 960, 540 }, { 960, 0, 960, 540 } };
        for (const auto& c : cells)
        {
            g.setGradientFill (juce::ColourGradient (colour(), c.getTopLeft().toFloat(),
                                                     colour(), c.getBottomRight().toFloat(), false));
            g.fillRect (c);
        }
        for (int m = 0; m < 8; ++m)
        {
            const juce::Rectangle<int> c ((m % 4) * 480, m < 4 ? 540 : 810, 480, 270);
            g.setGradientFill (juce::ColourGradient (colour(), c.getTopLeft().toFloat(),
                                                     colour(), c.getBottomRight().toFloat(), false));
            g.fillRect (c);
        }
        for (int i = 0; i < 4000; ++i)
        {
            g.setColour (colour());
            g.fillRect (random.nextInt (1920), random.nextInt (1080), 6, 6);
        }
        return im;
    }
}

int main()
{
    const auto home = zbench::liveModuleHome();
    {
        juce::ScopedJuceInitialiser_GUI gui;
        svx::zui::applyTheme (1);
        svx::zatem::AtemClient::Options options;
        options.runThread = false;
        auto ctx = std::make_unique<svx::Ctx> (options);
        svx::zui::Look look;
        svx::VideoView view (*ctx);
        view.setLookAndFeel (&look);
        view.setSize (1292, 740);

        // Two cameras with pictures in the own layout's template of four small tiles.
        auto& cams = ctx->netCams;
        cams.mode = 0;
        cams.setEntry (0, "Voordeur", "rtsp://127.0.0.1:8554/a");
        cams.setEntry (1, "Tuin", "rtsp://127.0.0.1:8554/b");
        cams.sources[4] = { 4, 0 };
        cams.sources[5] = { 4, 1 };
        for (int i = 0; i < 2; ++i)
        {
            const auto picture = multiview (100 + i).rescaled (1280, 720);
            const juce::ScopedLock sl (cams.cams[(size_t) i].frameLock);
            cams.cams[(size_t) i].latest = picture;
        }

        const juce::Image pictures[] = { multiview (1), multiview (2) };
        juce::Image target (juce::Image::ARGB, 1292, 740, true);

        const double fill = zbench::bestSecondsPerCall (5, 50, [&] (int i) {
            juce::Graphics g (target);
            g.drawImageAt (pictures[i % 2].getClippedImage ({ 0, 0, 1292, 740 }), 0, 0);
        });
        std::printf ("fill of the same picture      %8.2f ms\n", fill * 1.0e3);

        const char* const names[] = { "4 inputs", "8 inputs", "whole picture", "own, 2 cameras" };
        for (int layout = 0; layout < 4; ++layout)
        {
            view.layout = layout;
            const double paint = zbench::bestSecondsPerCall (5, 20, [&] (int i) {
                view.picture = pictures[i % 2];
                juce::Graphics g (target);
                view.paintEntireComponent (g, false);
            });
            std::printf ("layout %d %-20s %8.2f ms  (%.3f of a 30 fps frame, %.3f of a 60 fps one; %.1fx the fill)\n", layout,
                         names[layout], paint * 1.0e3, paint / (1.0 / 30.0), paint / (1.0 / 60.0), paint / fill);
        }
        view.setLookAndFeel (nullptr);
        cams.stopAll();
    }
    home.deleteRecursively();
    return 0;
}
