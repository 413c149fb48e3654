// The instrument editor's DRUMS and PADS pages while a drum pattern plays: one page tick (step,
// flash and slot refresh; the pads page repaints its whole grid every tick) and one paint of
// the page's area in the 1480 x 1092 content (photo, panels and page), each against the frame at
// 30 and 60 frames a second, and as a ratio against a baseline of filling the same area with one
// colour, measured in the same process.
//
// Then 10 s of an acid line and the drum machine playing on every page from DRUMS to SONG,
// replayed frame by frame (the editor's 30 Hz tick and what it repaints, the analyser strip
// included): the mean, the 99th percentile and the longest frame as fractions of a 60 fps frame
// and against a fill of the same picture (the frame filled and a whole-size picture drawn over it),
// the best of three runs. "bench_instrument_pages scaled 0.86" runs these replays alone, with the
// content shown at that scale as the editor's window shows it.

#include "bench/BenchHome.h"
#include "bench/BenchUtil.h"
#include "bench/InstrumentFrames.h"
#include "instrument/PluginEditor.h"
#include "instrument/PluginProcessor.h"
#include "instrument/ui/Content.h"
#include "instrument/ui/DrumPage.h"
#include "instrument/ui/PadsPage.h"

#include <cstdio>

namespace
{
    void report (const char* what, double ms, double baseline)
    {
        std::printf ("%-50s %8.3f ms %8.1fx  %6.1f%% of a 30 fps frame  %6.1f%% of a 60 fps frame\n", what,
                     ms, ms / baseline, 100.0 * ms / (1000.0 / 30.0), 100.0 * ms / (1000.0 / 60.0));
    }
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto home = zbench::temporaryHome();
    // At a stored scale, the one the editor's window shows the content at then.
    const float scale = argc >= 3 && juce::String (argv[1]) == "scaled" ? ZavoVSTEditor::shownScale (juce::String (argv[2]).getDoubleValue()) : 1.0f;
    // Every page from DRUMS to SONG while the pattern plays, frame by frame.
    const auto replayPages = [scale]
    {
        ZavoVSTProcessor player;
        zbench::startPattern (player);
        zbench::ContentReplay replay (player, scale);
        const double fill = zbench::fillSeconds (replay.frame);
        zbench::printFill (replay.frame, fill);
        const char* const names[] = {"DRUMS", "PADS", "MIXER", "FX", "REC", "ATEM", "STREAM", "SONG"};
        for (int page = 2; page < ZavoContent::numPages; ++page)
            if (replay.content.page (page) != nullptr)
                zbench::printFrames ((juce::String (names[page - 2]) + ", 10 s of the pattern playing").toRawUTF8(),
                                     replay.playing (page), fill);
        player.clockRunning = false;
    };
    if (scale != 1.0f)
    {
        replayPages();
        home.deleteRecursively();
        return 0;
    }
    zui::applyTheme (1);

    ZavoVSTProcessor proc;
    proc.setRateAndBufferSizeDetails (48000.0, 256);
    proc.prepareToPlay (48000.0, 256);
    if (auto* play = proc.apvts.getParameter ("dm_play"))
        play->setValueNotifyingHost (1.0f);
    proc.clockRunning = true;
    proc.drums.muteMask = 0x10;
    proc.fxGate = true;
    proc.transpose = 12;

    ZavoContent content (proc);
    content.stopTimer();
    juce::Image picture (juce::Image::ARGB, ZavoContent::designWidth, ZavoContent::designHeight, true);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Between ticks the processor plays about a 30th of a second, as it would at 30 Hz.
    const auto playFrame = [&]
    {
        for (int b = 0; b < 6; ++b)
        {
            buffer.clear();
            midi.clear();
            proc.processBlock (buffer, midi);
        }
    };

    struct Figures
    {
        double baseline, tick, paint;
    };
    const auto measure = [&] (int pageNumber)
    {
        content.setPage (pageNumber);
        auto& page = *content.pages[(size_t)pageNumber];
        const auto area = page.getBoundsInParent();
        Figures f{};
        f.baseline =
            1.0e3 * zbench::bestSecondsPerCall (
                        5, 20,
                        [&] (int i)
                        {
                            juce::Graphics g (picture);
                            g.reduceClipRegion (area);
                            g.fillAll (juce::Colour (0xff101010).withAlpha ((float)(i % 2) * 0.5f + 0.5f));
                        });
        double tick = 1.0e30, paint = 1.0e30;
        for (int run = 0; run < 5; ++run)
        {
            double tickSum = 0.0, paintSum = 0.0;
            for (int i = 0; i < 10; ++i)
            {
                playFrame();
                tickSum += zbench::seconds ([&] { page.tick(); });
                paintSum += zbench::seconds (
                    [&]
                    {
                        juce::Graphics g (picture);
                        g.reduceClipRegion (area);
                        content.paintEntireComponent (g, false);
                    });
            }
            tick = std::min (tick, tickSum / 10.0);
            paint = std::min (paint, paintSum / 10.0);
        }
        f.tick = 1.0e3 * tick;
        f.paint = 1.0e3 * paint;
        return f;
    };

    const auto drums = measure (2);
    const auto pads = measure (3);
    // What a tick repaints: the drum grid when the step moves, the whole pads grid every tick.
    const auto paintOf = [&] (int pageNumber, juce::Component* part)
    {
        if (part == nullptr)
            return 0.0;
        content.setPage (pageNumber);
        const auto partArea = content.getLocalArea (part, part->getLocalBounds());
        return 1.0e3 * zbench::bestSecondsPerCall (5, 10,
                                                   [&] (int)
                                                   {
                                                       juce::Graphics g (picture);
                                                       g.reduceClipRegion (partArea);
                                                       content.paintEntireComponent (g, false);
                                                   });
    };
    auto* drumPage = dynamic_cast<zui::DrumPage*> (content.page (2));
    auto* padsPage = dynamic_cast<zui::PadsPage*> (content.page (3));
    const double drumGrid = paintOf (2, drumPage != nullptr ? drumPage->grid : nullptr);
    const double padsGrid = paintOf (3, padsPage != nullptr ? padsPage->padsView : nullptr);

    report ("DRUMS baseline (fill the page area once):", drums.baseline, drums.baseline);
    report ("DRUMS one tick, pattern playing:", drums.tick, drums.baseline);
    report ("DRUMS paint of the page area:", drums.paint, drums.baseline);
    report ("DRUMS tick and paint:", drums.tick + drums.paint, drums.baseline);
    report ("DRUMS paint of the step grid (a step change):", drumGrid, drums.baseline);
    report ("PADS baseline (fill the page area once):", pads.baseline, pads.baseline);
    report ("PADS one tick, pattern playing:", pads.tick, pads.baseline);
    report ("PADS paint of the page area:", pads.paint, pads.baseline);
    report ("PADS tick and paint:", pads.tick + pads.paint, pads.baseline);
    report ("PADS paint of the 8 x 8 grid (every tick):", padsGrid, pads.baseline);

    replayPages();
    proc.clockRunning = false;
    home.deleteRecursively();
    return 0;
}
