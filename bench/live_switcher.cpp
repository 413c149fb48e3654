// One refresh and one paint of the live module's SWITCHER page at 1340 x 724 with 20 named inputs
// and 16 macros against the module's 50 ms tick: a refresh with an unchanged switcher (the lit
// states move), a refresh that rebuilds every source, keyer and macro button (an input renamed),
// and a full paint in the module's look. Best of five runs.

#include "bench/BenchLive.h"
#include "bench/BenchUtil.h"
#include "live/ui/SvxLook.h"
#include "live/ui/SvxSwitcherPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    void report (svx::zatem::AtemClient& c, const char* code, const std::vector<juce::uint8>& p)
    {
        c.handleCommand (code, p.data(), (int) p.size());
    }

    std::vector<juce::uint8> inputName (int id, const juce::String& name)
    {
        std::vector<juce::uint8> p (26, 0);
        p[0] = (juce::uint8) (id >> 8);
        p[1] = (juce::uint8) id;
        std::memcpy (p.data() + 2, name.toRawUTF8(), (size_t) juce::jmin (20, (int) name.getNumBytesAsUTF8()));
        return p;
    }

    std::vector<juce::uint8> macro (int index, const juce::String& name)
    {
        const auto n = (size_t) name.getNumBytesAsUTF8();
        std::vector<juce::uint8> p (8 + n, 0);
        p[1] = (juce::uint8) index;
        p[2] = 1;
        p[5] = (juce::uint8) n;
        std::memcpy (p.data() + 8, name.toRawUTF8(), n);
        return p;
    }
}

int main()
{
    const auto home = zbench::liveModuleHome();
    {
        juce::ScopedJuceInitialiser_GUI gui;
        svx::zatem::AtemClient::Options options;
        options.runThread = false;
        auto ctx = std::make_unique<svx::Ctx> (options);
        auto& atem = ctx->atem;
        for (int i = 1; i <= 20; ++i)
            report (atem, "InPr", inputName (i, "Camera " + juce::String (i)));
        for (int m = 0; m < 16; ++m)
            report (atem, "MPrp", macro (m, "Macro " + juce::String (m + 1)));
        for (const int k : { 0, 1 })
            report (atem, "KeOn", { 0, (juce::uint8) k, 1 });
        report (atem, "DskS", { 0, 1 });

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
            report (atem, "InPr", inputName (3, "Preekstoel " + juce::String (i)));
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
        page->setLookAndFeel (nullptr);
        page.reset();
        ctx.reset();
    }
    home.deleteRecursively();
    return 0;
}
