// Frame cost of the instrument's SONG page at its worst: 64 blocks and 32 automation lanes of
// 20,000 points each, one lane shown. One 30 Hz tick plus a whole paint of the page at 1456 x 760
// (the page's share of the 1480 x 1092 editor), and the song view's paint alone, each as a share of
// the frame at 30 and 60 frames a second and against filling the same picture with one colour,
// measured in the same process.

#include "bench/BenchUtil.h"
#include "instrument/PluginProcessor.h"
#include "instrument/ui/LookAndFeel.h"
#include "instrument/ui/SongPage.h"

#include <cmath>
#include <cstdio>

namespace
{
    constexpr int framesPerRun = 20;

    template <typename Body> double millisecondsPerFrame (Body&& body)
    {
        return 1.0e3 * zbench::bestSecondsPerCall (5, framesPerRun, body);
    }

    void report (const char* what, double ms, double baseline)
    {
        std::printf ("%-44s %8.3f ms/frame %8.1fx fill  %6.1f%% of a 30 fps frame  %6.1f%% of a 60 fps frame\n",
                     what, ms, ms / baseline, 100.0 * ms / (1000.0 / 30.0), 100.0 * ms / (1000.0 / 60.0));
    }

    // 64 blocks of 1 to 8 bars and 32 lanes of 20,000 points over the whole song.
    void fillSong (ZavoVSTProcessor& proc)
    {
        std::vector<zavo::SongBlock> blocks;
        for (int i = 0; i < zavo::Song::maxBlocks; ++i)
            blocks.push_back ({1 + (i * 5) % 8, i % 9 - 1, (i * 3) % 9 - 1});
        proc.song.replaceBlocks (blocks, proc.song.synthCopies, proc.song.drumCopies);
        double beats = 0.0;
        for (const auto& b : proc.song.blocks)
            beats += b.bars * 4.0;

        const juce::SpinLock::ScopedLockType sl (proc.song.lock);
        const auto& params = proc.getParameters();
        for (int l = 0; l < zavo::Song::maxLanes && l < params.size(); ++l)
        {
            zavo::AutoLane lane;
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[l]);
            if (p == nullptr || ! lane.bind (p->getParameterID(), proc.apvts))
                continue;
            lane.points.reserve (zavo::AutoLane::maxPoints);
            for (int i = 0; i < zavo::AutoLane::maxPoints; ++i)
            {
                const double beat = beats * i / (zavo::AutoLane::maxPoints - 1);
                lane.points.push_back ({beat, 0.5f + 0.45f * (float) std::sin (beat * 0.3 + l)});
            }
            proc.song.lanes.push_back (std::move (lane));
        }
    }
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    zui::applyTheme (1);

    ZavoVSTProcessor proc;
    proc.setRateAndBufferSizeDetails (48000.0, 256);
    proc.prepareToPlay (48000.0, 256);
    fillSong (proc);

    zui::LookAndFeel look;
    zui::SongPage page (proc);
    page.setLookAndFeel (&look);
    page.setBounds (0, 0, 1456, 760);
    page.tick();
    page.laneBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    proc.song.on = true;
    proc.song.active = true;

    juce::Image image (juce::Image::ARGB, 1456, 760, true);
    const double baseline = millisecondsPerFrame (
        [&] (int i)
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff101010).withAlpha ((float) (i % 2) * 0.5f + 0.5f));
        });

    const double whole = millisecondsPerFrame (
        [&] (int i)
        {
            proc.song.position = (double) i;
            page.tick();
            juce::Graphics g (image);
            page.paintEntireComponent (g, false);
        });

    auto& view = *page.view;
    juce::Image viewImage (juce::Image::ARGB, std::max (view.getWidth(), 1), std::max (view.getHeight(), 1), true);
    const double viewOnly = millisecondsPerFrame (
        [&] (int i)
        {
            proc.song.position = (double) i;
            juce::Graphics g (viewImage);
            view.paintEntireComponent (g, false);
        });

    std::printf ("SONG page, %d blocks, %d lanes of %d points (%d x %d view)\n", (int) proc.song.blocks.size(),
                 (int) proc.song.lanes.size(), zavo::AutoLane::maxPoints, view.getWidth(), view.getHeight());
    report ("fill of the 1456 x 760 page (baseline)", baseline, baseline);
    report ("tick + paint of the whole page", whole, baseline);
    report ("paint of the song view alone", viewOnly, baseline);
    page.setLookAndFeel (nullptr);
    return 0;
}
