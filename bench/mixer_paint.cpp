// The MIXER page's paint with 64 track strips, as fractions of a frame at 30 and at 60 frames a
// second: the whole console (4974 px wide, the page's minimum width for 64 tracks) and the part
// a 1600 px wide window shows of it (the scroll wrap clips the paint), with every meter moving
// between frames as the audio thread would move it, and a frame in which a fader is dragged (the
// view paints that strip again, not only the meters). A 5-track console is the baseline.
// Best of five runs.
//
// Then a fader dragged for 2 s (a frame every 1/60 s, the volume moving every frame, the meters
// moving) on the 64-strip console shown 1920 x 1080, replayed frame by frame: the mean, the 99th
// percentile and the longest frame as fractions of a 60 fps frame, and the longest against a
// fill of the same picture (the frame filled and a whole-size picture drawn over it). The view
// lies in a 1920 x 1080 holder, as in the window. Once with every frame painted whole, and once
// as the window paints it: each frame only the areas the view's refresh asks for (the strip
// whose fader moves, the rows of the meters whose lit segments changed), as the interface timer
// does.

#include "app/ui/Look.h"
#include "bench/BenchUtil.h"
#include "mixing/MixerView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    constexpr double frame30 = 1.0 / 30.0;
    constexpr double frame60 = 1.0 / 60.0;

    void report (const char* what, double seconds, double baseline)
    {
        std::printf ("%-46s %9.1f us  %.4f of a 30 fps frame  %.4f of a 60 fps frame  %.2fx the 5-track paint\n",
                     what, seconds * 1.0e6, seconds / frame30, seconds / frame60, seconds / baseline);
    }

    void addTracks (zdaw::DawEngine& engine, int count)
    {
        engine.tracks.clear();
        for (int i = 0; i < count; ++i)
        {
            auto t = std::make_unique<zdaw::Track>();
            t->kind = i % 4 == 3 ? 2 : i % 4;
            t->name = "SPOOR " + juce::String (i + 1);
            t->colour = i;
            t->vol.store (0.5f + 0.01f * (float) (i % 50));
            t->sendA.store (0.2f);
            t->duck.store (i % 3 == 0);
            engine.tracks.push_back (std::move (t));
        }
        engine.liveTrack.store (1);
    }

    // The meters' levels of one frame, moving from frame to frame.
    void moveMeters (zdaw::DawEngine& engine, int frame)
    {
        for (size_t i = 0; i < engine.tracks.size(); ++i)
        {
            const float level = (float) ((frame * 7 + (int) i * 13) % 100) / 100.0f;
            engine.tracks[i]->meterL.store (level);
            engine.tracks[i]->meterR.store (1.0f - level);
        }
        engine.masterPeakL.store (0.01f * (float) (frame % 90));
        engine.masterPeakR.store (0.01f * (float) (frame % 80));
    }

    // One frame: the meters move (and, while a fader is dragged, a volume), then the visible
    // part is painted.
    double paintTime (zdaw::DawEngine& engine, zdaw::MixerView& view, juce::Rectangle<int> visible, bool dragging = false)
    {
        juce::Image image (juce::Image::ARGB, visible.getWidth(), visible.getHeight(), true);
        return zbench::bestSecondsPerCall (5, 40, [&] (int frame) {
            moveMeters (engine, frame);
            engine.sendAPeak.store (0.3f);
            engine.cpuLoad.store (0.25f);
            if (dragging)
                engine.tracks[2]->vol.store (0.2f + 0.01f * (float) (frame % 90));
            juce::Graphics g (image);
            g.fillAll (zdaw::look().pal.bg);
            g.setOrigin (-visible.getPosition());
            g.reduceClipRegion (visible);
            view.paintEntireComponent (g, true);
            return (float) image.getPixelAt (visible.getWidth() / 2, visible.getHeight() / 2).getGreen();
        });
    }

    void dragReplay (zdaw::DawEngine& engine, zdaw::MixerView& view, juce::Rectangle<int> visible, bool asked)
    {
        juce::Image image (juce::Image::ARGB, visible.getWidth(), visible.getHeight(), true);
        juce::Image picture (juce::Image::RGB, visible.getWidth(), visible.getHeight(), true);
        picture.clear (picture.getBounds(), juce::Colours::darkgrey);
        const double fill = zbench::bestSecondsPerCall (5, 20, [&] (int) {
            juce::Graphics g (image);
            g.fillAll (zdaw::look().pal.bg);
            g.drawImageAt (picture, 0, 0);
            return (float) image.getPixelAt (10, 10).getGreen();
        });
        const auto frame = [&] {
            juce::Graphics g (image);
            if (asked)
                g.reduceClipRegion (view.changedAreas());
            g.fillAll (zdaw::look().pal.bg);
            g.setOrigin (-visible.getPosition());
            g.reduceClipRegion (visible);
            view.paintEntireComponent (g, true);
        };
        view.changedAreas();
        {
            juce::Graphics g (image);
            g.fillAll (zdaw::look().pal.bg);
            view.paintEntireComponent (g, true);
        }
        std::vector<double> times;
        constexpr int frames = 120;
        for (int f = 0; f < frames; ++f)
        {
            moveMeters (engine, f);
            engine.tracks[5]->vol.store (0.2f + 0.008f * (float) f);
            times.push_back (zbench::seconds (frame));
        }
        double sum = 0.0;
        for (const auto t : times)
            sum += t;
        std::sort (times.begin(), times.end());
        const double p99 = times[(size_t) std::ceil (0.99 * frames) - 1];
        if (! asked)
            std::printf ("fill of a %d x %d picture: %.2f ms, %.3f of a 60 fps frame\n", visible.getWidth(),
                         visible.getHeight(), fill * 1.0e3, fill / frame60);
        std::printf ("%-46s %d frames  mean %.3f  p99 %.3f  max %.3f of a 60 fps frame  (max %.1fx the fill)\n",
                     asked ? "  painting what the refresh asks for" : "fader dragged 2 s, 64 tracks, 1920 x 1080", frames, sum / frames / frame60, p99 / frame60,
                     times.back() / frame60, times.back() / fill);
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    zdaw::DawEngine engine;
    zdaw::MixerView view (engine);
    view.wide = true;

    addTracks (engine, 5);
    view.setSize (1600, 600);
    const double baseline = paintTime (engine, view, { 0, 0, 1600, 600 });
    report ("5 tracks, 1600 x 600", baseline, baseline);

    addTracks (engine, 64);
    view.setSize (74 * 64 + 238, 600);
    report ("64 tracks, whole console 4974 x 600", paintTime (engine, view, view.getLocalBounds()), baseline);
    report ("64 tracks, 1600 x 600 shown of it", paintTime (engine, view, { 0, 0, 1600, 600 }), baseline);
    report ("64 tracks, 1600 x 600 shown, a fader dragged", paintTime (engine, view, { 0, 0, 1600, 600 }, true), baseline);
    view.setSize (1600, 600);
    report ("64 tracks squeezed into 1600 x 600", paintTime (engine, view, { 0, 0, 1600, 600 }), baseline);

    view.setSize (74 * 64 + 238, 1080);
    juce::Component holder;
    holder.setSize (1920, 1080);
    holder.addAndMakeVisible (view);
    dragReplay (engine, view, { 0, 0, 1920, 1080 }, false);
    dragReplay (engine, view, { 0, 0, 1920, 1080 }, true);
    holder.removeChildComponent (&view);
    return 0;
}
