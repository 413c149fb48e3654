// The live module's 20 Hz tick (header, Resolve follower, visible page, mini panel) against its
// 50 ms period, and a full repaint of the module at 1360 x 860 with the background photo against
// a frame at 60 frames a second, on each of the eight pages. Best of five runs.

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
        main.reset();
    }
    home.deleteRecursively();
    return 0;
}
