// The assistant page painted whole at 1600 x 900 after a generated song, with a taste memory of
// 400 leads and 400 acids, in the built-in and the smart mode, against an empty fill of the same
// picture, as a fraction of a frame at 30 and at 60 frames a second. Best of five runs.

#include "app/ui/Look.h"
#include "assistant/AIView.h"
#include "assistant/core/AIMemory.h"
#include "bench/BenchHome.h"
#include "bench/BenchUtil.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr double frame30 = 1.0 / 30.0;
    constexpr double frame60 = 1.0 / 60.0;

    void report (const char* what, double seconds, double baseline)
    {
        std::printf ("%-52s %9.1f us  %.4f of a 30 fps frame  %.4f of a 60 fps frame  %.1fx the fill\n", what,
                     seconds * 1.0e6, seconds / frame30, seconds / frame60, seconds / baseline);
    }

    double paintTime (juce::Component& page, juce::Image& image)
    {
        return zbench::bestSecondsPerCall (5, 30, [&] (int) {
            juce::Graphics g (image);
            g.fillAll (zdaw::look().pal.bg);
            page.paintEntireComponent (g, true);
            return (float) image.getPixelAt (page.getWidth() / 2, page.getHeight() / 2).getGreen();
        });
    }
}

int main()
{
    const auto home = zbench::temporaryHome();
    juce::ScopedJuceInitialiser_GUI gui;
    {
        auto& memory = zdaw::aiMemory();
        for (int i = 0; i < zdaw::AIMemory::maxMotifs; ++i)
        {
            memory.add (true, { "HARD", i % 3 == 0 ? "midi" : "goed", i % 5 == 0 ? -1 : 1, { { 0, 1, i % 12, 100 } } });
            memory.add (false, { "HARD", "goed", 1, { { 0, 0.5, i % 7, 100 } } });
        }

        zdaw::DawEngine engine;
        zdaw::AIView page (engine);
        page.setSize (1600, 900);
        zdaw::AIGenerator::generate (engine, page.spec, juce::var());
        juce::Image image (juce::Image::ARGB, 1600, 900, true);

        const double fill = zbench::bestSecondsPerCall (5, 30, [&] (int) {
            juce::Graphics g (image);
            g.fillAll (zdaw::look().pal.bg);
            return (float) image.getPixelAt (800, 450).getGreen();
        });
        report ("fill of the 1600 x 900 picture", fill, fill);
        report ("assistant page 1600 x 900, built-in mode", paintTime (page, image), fill);
        page.spec.smart = true;
        page.keyBox.setText ("sk-ant-bench-key", false);
        page.refresh();
        report ("assistant page 1600 x 900, smart mode", paintTime (page, image), fill);
    }
    home.deleteRecursively();
    return 0;
}
