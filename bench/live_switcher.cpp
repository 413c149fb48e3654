// One refresh and one paint of the live module's SWITCHER page at 1340 x 724 with 20 named inputs
// and 16 macros against the module's 50 ms tick: a refresh with an unchanged switcher (the lit
// states move), a refresh that rebuilds every source, keyer and macro button (an input renamed),
// and a full paint in the module's look. Best of five runs.
//
// Then the page's refresh replayed frame by frame for 10 s at the module's 20 Hz with a show's
// switcher moving (a cut every 1.5 s, a mix with the T-bar every 4 s, macros running): each
// frame is the refresh plus the paint of what it asked to repaint, as the window paints it; the
// mean, the 99th percentile and the longest frame as fractions of a 60 fps frame, against a fill
// of the page's picture.

#include "bench/BenchLive.h"
#include "bench/BenchUtil.h"
#include "live/ui/SvxLook.h"
#include "live/ui/SvxSwitcherPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main()
{
    const auto home = zbench::liveModuleHome();
    {
        juce::ScopedJuceInitialiser_GUI gui;
        svx::zatem::AtemClient::Options options;
        options.runThread = false;
        auto ctx = std::make_unique<svx::Ctx> (options);
        auto& atem = ctx->atem;
        zbench::fillSwitcher (atem);

        svx::zui::Look look;
        auto page = std::make_unique<svx::SwitcherPage> (*ctx);
        page->setLookAndFeel (&look);
        page->setSize (1340, 724);
        page->refresh();
        std::printf ("%d program buttons, %d macro buttons\n", page->programButtons.size(), page->macroButtons.size());

        constexpr double tick = 0.050;
        const double steady = zbench::bestSecondsPerCall (5, 200, [&] (int i) {
            atem.program = 1 + i % 20;
            atem.preview = 1 + (i + 1) % 20;
            atem.runningMacro = i % 16;
            atem.transitionPosition = (i * 97) % 10000;
            page->refresh();
        });
        const double rebuild = zbench::bestSecondsPerCall (5, 20, [&] (int i) {
            zbench::report (atem, "InPr", zbench::inputNameReport (3, "Preekstoel " + juce::String (i)));
            page->refresh();
        });
        juce::Image image (juce::Image::ARGB, 1340, 724, true);
        const double paint = zbench::bestSecondsPerCall (5, 20, [&] (int i) {
            atem.program = 1 + i % 20;
            page->refresh();
            juce::Graphics g (image);
            page->paintEntireComponent (g, false);
        });

        std::printf ("refresh, unchanged switcher: %8.1f us (%.5f of the 50 ms tick)\n", steady * 1e6, steady / tick);
        std::printf ("refresh with a rebuild:      %8.1f us (%.5f of the 50 ms tick)\n", rebuild * 1e6, rebuild / tick);
        std::printf ("refresh and full paint:      %8.1f us (%.4f of the 50 ms tick, %.3f of a 60 fps frame)\n", paint * 1e6,
                     paint / tick, paint / (1.0 / 60.0));

        auto& recorder = zbench::recordRepaints (*page);
        const double fill = zbench::fillTime (page->getWidth(), page->getHeight());
        std::printf ("fill of a %d x %d picture: %.2f ms, %.3f of a 60 fps frame\n", page->getWidth(), page->getHeight(),
                     fill * 1.0e3, fill / zbench::frame60);
        constexpr int frames = 200; // 10 s at 20 Hz
        const auto figures = zbench::replay (
            *page, recorder, frames, [&] (int f) { zbench::moveSwitcher (*ctx, f); }, [&] (int) { page->refresh(); });
        zbench::printReplay ("SWITCHER, 10 s of a show", frames, figures, fill);
        page->setLookAndFeel (nullptr);
        page.reset();
        ctx.reset();
    }
    home.deleteRecursively();
    return 0;
}
