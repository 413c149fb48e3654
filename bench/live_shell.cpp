// The live module's 20 Hz tick (header, Resolve follower, visible page, mini panel) against its
// 50 ms period, and a full repaint of the module at 1360 x 860 with the background photo against
// a frame at 60 frames a second, on each of the eight pages. Best of five runs.
//
// Then each page's refresh replayed frame by frame for 10 s at the module's 20 Hz with a show's
// switcher moving (cuts, mixes with the T-bar, macros, faders, meters, the beat) and on SCHERMEN
// a new multiview from the USB preview every frame: each frame is the tick plus the paint of what
// it asked to repaint, as the window paints it; the mean, the 99th percentile and the longest
// frame as fractions of a 60 fps frame, against a fill of the window's picture.

#include "bench/BenchLive.h"
#include "bench/BenchUtil.h"
#include "live/SvxMainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

int main()
{
    const auto home = zbench::liveModuleHome();
    {
        juce::ScopedJuceInitialiser_GUI gui;
        svx::zatem::AtemClient::Options options;
        options.runThread = false;
        auto main = std::make_unique<svx::MainComponent> (options);
        main->setSize (1360, 860);
        std::printf ("photo %d x %d\n", main->background.getWidth(), main->background.getHeight());

        juce::Image image (juce::Image::RGB, 1360, 860, true);
        for (int page = 0; page < svx::MainComponent::pageCount; ++page)
        {
            main->showPage (page);
            const double tick = zbench::bestSecondsPerCall (5, 200, [&] (int i) {
                main->ctx.atem.program.store (1 + i % 4);
                main->tick();
            });
            const double paint = zbench::bestSecondsPerCall (5, 20, [&] (int) {
                juce::Graphics g (image);
                main->paintEntireComponent (g, false);
            });
            std::printf ("%-14s tick %8.1f us (%.5f of 50 ms)   repaint %8.1f us (%.3f of a 60 fps frame)\n",
                         svx::MainComponent::tabTexts[page], tick * 1.0e6, tick / 0.050, paint * 1.0e6,
                         paint / (1.0 / 60.0));
        }

        auto& ctx = main->ctx;
        zbench::fillSwitcher (ctx.atem);
        const juce::Image pictures[] = { zbench::multiviewPicture (1), zbench::multiviewPicture (2) };
        auto& recorder = zbench::recordRepaints (*main);
        const double fill = zbench::fillTime (main->getWidth(), main->getHeight());
        std::printf ("fill of a %d x %d picture: %.2f ms, %.3f of a 60 fps frame\n", main->getWidth(), main->getHeight(),
                     fill * 1.0e3, fill / zbench::frame60);
        constexpr int frames = 200; // 10 s at 20 Hz
        for (int page = 0; page < svx::MainComponent::pageCount; ++page)
        {
            main->showPage (page);
            const auto figures = zbench::replay (
                *main, recorder, frames,
                [&] (int f) {
                    zbench::moveSwitcher (ctx, f);
                    zbench::usbPictureArrives (ctx, pictures[f % 2]);
                },
                [&] (int) { main->tick(); });
            zbench::printReplay (svx::MainComponent::tabTexts[page], frames, figures, fill);
        }
        main.reset();
    }
    home.deleteRecursively();
    return 0;
}
