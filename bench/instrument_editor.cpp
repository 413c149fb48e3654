// The instrument editor's content: building it (every module, control, the analyser and the
// keyboard), painting all of it at its 1480 x 1092 design size on the SYNTH and MASTER pages, and
// one active timer tick (the refresh of meters, analyser, step columns and buttons while a
// pattern plays); each against the frame at 30 and 60 frames a second, and as a ratio against a
// baseline of filling the same picture with one colour, measured in the same process.

#include "bench/BenchHome.h"
#include "bench/BenchUtil.h"
#include "instrument/PluginProcessor.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/ui/Content.h"

#include <cstdio>

namespace
{
    void report (const char* what, double ms, double baseline)
    {
        std::printf ("%-44s %8.3f ms %8.1fx  %6.1f%% of a 30 fps frame  %6.1f%% of a 60 fps frame\n", what, ms,
                     ms / baseline, 100.0 * ms / (1000.0 / 30.0), 100.0 * ms / (1000.0 / 60.0));
    }
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto home = zbench::temporaryHome();
    zui::applyTheme (1);

    ZavoVSTProcessor proc;
    proc.setRateAndBufferSizeDetails (48000.0, 256);
    proc.prepareToPlay (48000.0, 256);
    juce::Random seeded (5);
    zavo::generateAcidPattern (proc.apvts, seeded, false);
    if (auto* mode = proc.apvts.getParameter ("play_mode"))
        mode->setValueNotifyingHost (mode->convertTo0to1 (1.0f));
    proc.clockRunning = true;

    juce::Image picture (juce::Image::ARGB, ZavoContent::designWidth, ZavoContent::designHeight, true);
    const double baseline = 1.0e3 * zbench::bestSecondsPerCall (5, 20, [&] (int i) {
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xff101010).withAlpha ((float) (i % 2) * 0.5f + 0.5f));
    });

    const double build = 1.0e3 * zbench::bestSecondsPerCall (3, 3, [&] (int) {
        ZavoContent content (proc);
        zbench::sink = (float) content.getNumChildComponents();
    });

    ZavoContent content (proc);
    content.stopTimer();
    double t = 1000.0;
    content.clock = [&t] { return t; };
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto paintPage = [&] (int page) {
        content.setPage (page);
        return 1.0e3 * zbench::bestSecondsPerCall (3, 10, [&] (int) {
            juce::Graphics g (picture);
            content.paintEntireComponent (g, false);
        });
    };
    const double synth = paintPage (0);
    const double master = paintPage (1);

    // Between ticks the processor plays about a 30th of a second, as it would at 30 Hz.
    const auto playFrame = [&] {
        for (int b = 0; b < 6; ++b)
        {
            buffer.clear();
            proc.processBlock (buffer, midi);
        }
    };
    const auto tickOn = [&] (int page) {
        content.setPage (page);
        double total = 1.0e30;
        for (int run = 0; run < 5; ++run)
        {
            double sum = 0.0;
            for (int i = 0; i < 10; ++i)
            {
                playFrame();
                t += 33.3;
                sum += zbench::seconds ([&] { content.timerCallback(); });
            }
            total = std::min (total, sum / 10.0);
        }
        return 1.0e3 * total;
    };
    const double tickSynth = tickOn (0);
    const double tickMaster = tickOn (1);

    report ("baseline (fill 1480 x 1092 once):", baseline, baseline);
    report ("build the content:", build, baseline);
    report ("paint the SYNTH page, 1480 x 1092:", synth, baseline);
    report ("paint the MASTER page, 1480 x 1092:", master, baseline);
    report ("one active tick, SYNTH, pattern playing:", tickSynth, baseline);
    report ("one active tick, MASTER, pattern playing:", tickMaster, baseline);
    proc.clockRunning = false;
    home.deleteRecursively();
    return 0;
}
