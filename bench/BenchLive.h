#pragma once

#include "bench/BenchHome.h"

#include <juce_events/juce_events.h>

namespace zbench
{
    inline juce::JUCEApplicationBase* noApplication() { return nullptr; }

    // A temporary HOME for the live module whose switcher settings name no address, so the module
    // connects nowhere (reports are applied directly), and no application object. Call it before
    // the framework starts.
    inline juce::File liveModuleHome()
    {
        const auto home = temporaryHome();
        home.getChildFile ("Documents/Sorvantix").createDirectory();
        home.getChildFile ("Documents/Sorvantix/atem.xml").replaceWithText ("<ZavoPanelAtem ip=\"\"/>");
        juce::JUCEApplicationBase::createInstance = &noApplication;
        return home;
    }
}

#include "bench/BenchUtil.h"
#include "tests/support/RepaintNotes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace zbench
{
    constexpr double frame60 = 1.0 / 60.0;

    // Collects what a window's components ask to repaint, as the window's peer would.
    using RepaintRecorder = ztest::RepaintNotes;

    inline RepaintRecorder& recordRepaints (juce::Component& top)
    {
        auto* recorder = new RepaintRecorder (top);
        top.setVisible (true);
        top.setCachedComponentImage (recorder);
        return *recorder;
    }

    // One frame of a window: what the refresh asked to repaint is painted, clipped to it, into
    // the window's picture, as the peer does it.
    inline void paintDirty (juce::Component& top, RepaintRecorder& recorder, juce::Image& window)
    {
        if (! recorder.area.isEmpty())
        {
            juce::Graphics g (window);
            g.reduceClipRegion (recorder.area);
            top.paintEntireComponent (g, true);
        }
        recorder.area.clear();
    }

    // A frame's baseline: the window filled and one whole picture of its size drawn over it.
    inline double fillTime (int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Image picture (juce::Image::RGB, width, height, true);
        picture.clear (picture.getBounds(), juce::Colours::darkgrey);
        return bestSecondsPerCall (5, 20, [&] (int) {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            g.drawImageAt (picture, 0, 0);
            return (float) image.getPixelAt (width / 2, height / 2).getGreen();
        });
    }

    struct FrameFigures
    {
        double mean = 0.0, p99 = 0.0, longest = 0.0;
        int repainted = 0; // frames that painted anything
    };

    // Replays `frames` frames of a window: move (f) changes what the peers and threads would
    // change before frame f (not timed), refresh (f) is the window's own refresh; the frame's time
    // is the refresh plus the paint of what it asked to repaint.
    inline FrameFigures replay (juce::Component& top, RepaintRecorder& recorder, int frames,
                                const std::function<void (int)>& move, const std::function<void (int)>& refresh)
    {
        juce::Image window (juce::Image::RGB, top.getWidth(), top.getHeight(), true);
        recorder.area.clear();
        recorder.area.add (top.getLocalBounds());
        paintDirty (top, recorder, window);
        std::vector<double> times;
        times.reserve ((size_t) frames);
        FrameFigures figures;
        for (int f = 0; f < frames; ++f)
        {
            move (f);
            bool painted = false;
            times.push_back (seconds ([&] {
                refresh (f);
                painted = ! recorder.area.isEmpty();
                paintDirty (top, recorder, window);
            }));
            figures.repainted += painted ? 1 : 0;
        }
        sink = (float) window.getPixelAt (top.getWidth() / 2, top.getHeight() / 2).getGreen();
        double sum = 0.0;
        for (const auto t : times)
            sum += t;
        std::sort (times.begin(), times.end());
        figures.mean = sum / (double) frames;
        figures.p99 = times[(size_t) std::min<double> ((double) frames - 1.0, std::ceil (0.99 * frames) - 1.0)];
        figures.longest = times.back();
        return figures;
    }

    inline void printReplay (const char* what, int frames, const FrameFigures& f, double fill)
    {
        std::printf ("%-34s %4d frames (%3d painted)  mean %.3f  p99 %.3f  max %.3f of a 60 fps frame"
                     "  (p99 %.1fx, max %.1fx the fill)\n",
                     what, frames, f.repainted, f.mean / frame60, f.p99 / frame60, f.longest / frame60, f.p99 / fill,
                     f.longest / fill);
    }
}

#include "live/ui/SvxCtx.h"

#include <cstring>

namespace zbench
{
    inline void report (svx::zatem::AtemClient& c, const char* code, const std::vector<juce::uint8>& p)
    {
        c.handleCommand (code, p.data(), (int) p.size());
    }

    inline std::vector<juce::uint8> inputNameReport (int id, const juce::String& name)
    {
        std::vector<juce::uint8> p (26, 0);
        p[0] = (juce::uint8) (id >> 8);
        p[1] = (juce::uint8) id;
        std::memcpy (p.data() + 2, name.toRawUTF8(), (size_t) juce::jmin (20, (int) name.getNumBytesAsUTF8()));
        return p;
    }

    inline std::vector<juce::uint8> macroReport (int index, const juce::String& name)
    {
        const auto n = (size_t) name.getNumBytesAsUTF8();
        std::vector<juce::uint8> p (8 + n, 0);
        p[1] = (juce::uint8) index;
        p[2] = 1;
        p[5] = (juce::uint8) n;
        std::memcpy (p.data() + 8, name.toRawUTF8(), n);
        return p;
    }

    // A Fairlight source report: input, whole-source id, fader.
    inline std::vector<juce::uint8> audioSourceReport (int input, int fader)
    {
        std::vector<juce::uint8> p (56, 0);
        p[0] = (juce::uint8) (input >> 8);
        p[1] = (juce::uint8) input;
        const juce::int64 source = -65280;
        for (int i = 0; i < 8; ++i)
            p[(size_t) (8 + i)] = (juce::uint8) ((juce::uint64) source >> (56 - 8 * i));
        for (int i = 0; i < 4; ++i)
            p[(size_t) (44 + i)] = (juce::uint8) ((juce::uint32) fader >> (24 - 8 * i));
        p[49] = 2;
        return p;
    }

    // A switcher as a show has it: 20 named inputs, 16 macros, two keyers and a logo on air, 12
    // audio sources.
    inline void fillSwitcher (svx::zatem::AtemClient& atem)
    {
        for (int i = 1; i <= 20; ++i)
            report (atem, "InPr", inputNameReport (i, "Camera " + juce::String (i)));
        for (int m = 0; m < 16; ++m)
            report (atem, "MPrp", macroReport (m, "Macro " + juce::String (m + 1)));
        for (const int k : { 0, 1 })
            report (atem, "KeOn", { 0, (juce::uint8) k, 1 });
        report (atem, "DskS", { 0, 1 });
        for (int input = 1; input <= 12; ++input)
            report (atem, "FASP", audioSourceReport (input, -1000 * input));
        atem.program = 1;
        atem.preview = 2;
    }

    // What the switcher, the audio input and the beat clock change before frame f of a show at
    // 20 frames a second: a cut every 1.5 s, a 1 s mix every 4 s with the T-bar moving, a macro
    // now and then, faders riding, the meters and the loudness moving every frame, the beat on.
    inline void moveSwitcher (svx::Ctx& ctx, int f)
    {
        auto& atem = ctx.atem;
        if (f % 30 == 0)
        {
            const int cut = f / 30;
            atem.program = 1 + cut % 8;
            atem.preview = 1 + (cut + 1) % 8;
        }
        const int inMix = f % 80;
        atem.inTransition = inMix < 20;
        atem.transitionPosition = inMix < 20 ? inMix * 500 : 0;
        atem.runningMacro = f % 100 < 10 ? (f / 100) % 16 : -1;
        if (f % 4 == 0)
            report (atem, "FASP", audioSourceReport (1 + (f / 4) % 12, -6000 + (f * 37) % 7000));
        auto& meter = ctx.meter;
        meter.peakL = 0.2f + 0.6f * (float) ((f * 7) % 10) / 10.0f;
        meter.peakR = 0.2f + 0.6f * (float) ((f * 3) % 10) / 10.0f;
        meter.momentary = -20.0f + (float) (f % 13);
        meter.shortTerm = -18.0f + (float) (f % 7) * 0.5f;
        meter.integrated = -16.0f + (float) (f % 200) * 0.01f;
        atem.currentBeat = f * 2.0 / 20.0; // 120 BPM
    }
}

namespace zbench
{
    // A multiview-like 1920 x 1080 picture: cells with gradients and some fine detail, so a
    // scaled paint has real work to do.
    inline juce::Image multiviewPicture (int seed)
    {
        juce::Image im (juce::Image::RGB, 1920, 1080, true);
        juce::Graphics g (im);
        juce::Random random (seed);
        const auto colour = [&random] { return juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u); };
        const juce::Rectangle<int> cells[] = { { 0, 0, 960, 540 }, { 960, 0, 960, 540 } };
        for (const auto& c : cells)
        {
            g.setGradientFill (juce::ColourGradient (colour(), c.getTopLeft().toFloat(), colour(), c.getBottomRight().toFloat(), false));
            g.fillRect (c);
        }
        for (int m = 0; m < 8; ++m)
        {
            const juce::Rectangle<int> c ((m % 4) * 480, m < 4 ? 540 : 810, 480, 270);
            g.setGradientFill (juce::ColourGradient (colour(), c.getTopLeft().toFloat(), colour(), c.getBottomRight().toFloat(), false));
            g.fillRect (c);
        }
        for (int i = 0; i < 4000; ++i)
        {
            g.setColour (colour());
            g.fillRect (random.nextInt (1920), random.nextInt (1080), 6, 6);
        }
        return im;
    }

    // A new picture from the USB preview, as its thread publishes it.
    inline void usbPictureArrives (svx::Ctx& ctx, const juce::Image& picture)
    {
        auto& preview = ctx.usbPreview;
        const juce::ScopedLock sl (preview.lock);
        preview.latest = picture;
        ++preview.frames;
    }
}
