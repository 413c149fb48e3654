#pragma once

// Frame-by-frame replays of the instrument editor, shared by its benchmarks: the content sits in
// a window of our own (tests/instrument/ui/RepaintWindow.h) that gathers what each frame asks to
// have repainted and paints just that into a picture kept between frames, as the desktop does.
// A frame is the editor's timer tick (or a mouse event) plus that paint; the processor plays the
// time between frames. Figures are fractions of a 60 fps frame and multiples of a fill of the
// same picture measured in the same process, so they stay comparable on a busy machine.

#include "bench/BenchUtil.h"
#include "instrument/PluginProcessor.h"
#include "instrument/patterns/PatternText.h"
#include "instrument/ui/Content.h"
#include "tests/instrument/ui/RepaintWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace zbench
{
    constexpr double frame60 = 1.0 / 60.0;

    struct FrameFigures
    {
        int frames = 0;
        double mean = 0.0, p99 = 0.0, longest = 0.0; // seconds
    };

    inline FrameFigures summarise (std::vector<double> seconds)
    {
        FrameFigures f;
        f.frames = (int) seconds.size();
        if (seconds.empty())
            return f;
        double sum = 0.0;
        for (const auto s : seconds)
            sum += s;
        std::sort (seconds.begin(), seconds.end());
        f.mean = sum / (double) seconds.size();
        f.p99 = seconds[(size_t) std::ceil (0.99 * (double) seconds.size()) - 1];
        f.longest = seconds.back();
        return f;
    }

    // Filling a picture of the frame's size and drawing one whole-size picture over it: the
    // least a frame that showed everything anew would cost.
    inline double fillSeconds (juce::Image& frame)
    {
        juce::Image picture (juce::Image::RGB, frame.getWidth(), frame.getHeight(), true);
        picture.clear (picture.getBounds(), juce::Colours::darkgrey);
        return bestSecondsPerCall (5, 20, [&] (int i) {
            juce::Graphics g (frame);
            g.fillAll (juce::Colour (0xff101010).withAlpha ((float) (i % 2) * 0.5f + 0.5f));
            g.drawImageAt (picture, 0, 0);
            return (float) frame.getPixelAt (10, 10).getGreen();
        });
    }

    // The best of several runs, statistic by statistic, so a burst of other work on a shared
    // machine does not stand for the editor.
    inline FrameFigures bestOf (const std::vector<FrameFigures>& runs)
    {
        auto best = runs.front();
        for (const auto& r : runs)
        {
            best.mean = std::min (best.mean, r.mean);
            best.p99 = std::min (best.p99, r.p99);
            best.longest = std::min (best.longest, r.longest);
        }
        return best;
    }

    inline void printFill (const juce::Image& frame, double fill)
    {
        std::printf ("fill of a %d x %d picture: %.2f ms, %.3f of a 60 fps frame\n", frame.getWidth(),
                     frame.getHeight(), fill * 1.0e3, fill / frame60);
    }

    inline void printFrames (const char* what, const FrameFigures& f, double fill)
    {
        std::printf ("%-44s %4d frames  mean %.3f  p99 %.3f  max %.3f of a 60 fps frame  (p99 %.2fx, max %.2fx "
                     "the fill)\n",
                     what, f.frames, f.mean / frame60, f.p99 / frame60, f.longest / frame60, f.p99 / fill,
                     f.longest / fill);
    }

    // The processor playing as between two ticks of a 30 Hz timer: 1600 samples at 48 kHz in
    // blocks of 256, the remainder carried to the next tick.
    class TickPlayer
    {
    public:
        explicit TickPlayer (ZavoVSTProcessor& p) : proc (p) {}

        void play()
        {
            owed += 1600;
            for (; owed >= 256; owed -= 256)
            {
                buffer.clear();
                midi.clear();
                proc.processBlock (buffer, midi);
            }
        }

    private:
        ZavoVSTProcessor& proc;
        juce::AudioBuffer<float> buffer { 2, 256 };
        juce::MidiBuffer midi;
        int owed = 0;
    };

    // An acid line in the sequencer and the drum machine, both playing on the processor's own
    // clock, with live effects and a muted voice so every light has something to show.
    inline void startPattern (ZavoVSTProcessor& proc)
    {
        proc.setRateAndBufferSizeDetails (48000.0, 256);
        proc.prepareToPlay (48000.0, 256);
        juce::Random seeded (5);
        zavo::generateAcidPattern (proc.apvts, seeded, false);
        if (auto* mode = proc.apvts.getParameter ("play_mode"))
            mode->setValueNotifyingHost (mode->convertTo0to1 (1.0f));
        if (auto* play = proc.apvts.getParameter ("dm_play"))
            play->setValueNotifyingHost (1.0f);
        proc.drums.muteMask = 0x10;
        proc.fxGate = true;
        proc.clockRunning = true;
    }

    // The content in its window with a clock and mouse of the bench's own: the clock moves a
    // 30th of a second a tick, the mouse rests outside the content unless a drag says otherwise.
    struct ContentReplay
    {
        // At a scale other than 1 the content is shown scaled, as the editor's window shows it.
        explicit ContentReplay (ZavoVSTProcessor& p, float scale = 1.0f) : proc (p), content (p), window (content), player (p)
        {
            content.stopTimer();
            content.clock = [this] { return nowMs; };
            content.mousePosition = [] { return juce::Point<int> (-100, -100); };
            content.mouseDragging = [this] { return dragging; };
            if (scale != 1.0f)
            {
                content.setTransform (juce::AffineTransform::scale (scale));
                window.setSize (juce::roundToInt ((float) content.getWidth() * scale),
                                juce::roundToInt ((float) content.getHeight() * scale));
            }
            frame = window.newFrame();
            window.paintAll (frame);
        }

        // Shows the page and lets it settle (one second of ticks, painted but not counted).
        void show (int page)
        {
            content.setPage (page);
            for (int i = 0; i < 30; ++i)
                tickFrame();
            window.paintAll (frame);
        }

        // One 30 Hz frame: the processor plays a tick's worth, then the tick and its paint are timed.
        double tickFrame()
        {
            player.play();
            nowMs += 1000.0 / 30.0;
            return seconds ([this] {
                content.timerCallback();
                window.paintPending (frame);
            });
        }

        // Ten seconds of the pattern playing on the page, frame by frame; the best of three.
        FrameFigures playing (int page, int frames = 300)
        {
            std::vector<FrameFigures> runs;
            for (int run = 0; run < 3; ++run)
            {
                show (page);
                std::vector<double> times;
                for (int i = 0; i < frames; ++i)
                    times.push_back (tickFrame());
                runs.push_back (summarise (times));
            }
            return bestOf (runs);
        }

        ZavoVSTProcessor& proc;
        ZavoContent content;
        ztest::RepaintWindow window;
        TickPlayer player;
        juce::Image frame;
        double nowMs = 1000.0;
        bool dragging = false;
    };
} // namespace zbench
