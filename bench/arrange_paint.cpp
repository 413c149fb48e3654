// The arrangement page's paint for a 64-track, 200-bar project at 1920 x 1080, as fractions of a
// frame at 30 and at 60 frames a second and against the paint of an empty project at the same
// size: at the first zoom (about 93 bars shown), zoomed out so the whole song shows (4 px a
// bar), and zoomed out with every instrument track's automation lane open. The transport plays
// and the meters move between frames. The tracks are 8 synth and 8 drum tracks with their
// instruments playing pattern clips, 24 audio tracks whose waveforms come from the engine's
// sample cache, 16 kick tracks with note clips of 16 kicks and 8 plug-in tracks with melodies;
// a clip every 4 bars. The rows are kept as pictures between paints, so a frame in which nothing
// but the play line and the meters moved composites them; a frame scrolled by a fraction of a bar
// moves the rows' tiles and paints those it brings in. Best of five runs.
//
// Then interactions replayed frame by frame at 60 frames a second with the transport playing
// (120 BPM) and the meters moving, each after 2 s at rest in its first frame's setting, as the
// window paints them: each frame its input, the interface timer's refresh (every second frame,
// and every frame while a zoom's picture settles, as the view's own frame timer does) and a
// paint of only the areas they asked to repaint (bench/BenchFrames.h catches them at the top
// component). The view lies over a picture of the window's backdrop as the window sets it: opaque,
// it puts its rows over that picture itself and the window draws nothing under it
// (ZAVO_BENCH_SEE_THROUGH=1: see-through, over the backdrop drawn first, as before; the scroll
// is also replayed frame by frame beside a see-through twin, the two in turns each frame). The replays: a scroll of 200 bars (half a bar a frame, to the end
// and back, through the scroll bar), the same with every lane open, a zoom sweep (4 to 120 px a
// bar and back, a wheel step a frame) and the half second after it (with the number of frames
// until the picture is a fresh paint's again), a clip held and dragged for 2 s (up to 700 px
// either way, through the mouse handlers) and 10 s of playback. Each prints the mean, the 99th
// percentile and the longest frame as fractions of a 60 fps frame, the 99th percentile and the
// longest against a fill of the same picture (the frame filled and a whole-size picture drawn
// over it) and the share of the picture repainted a frame. An argument runs only the replays
// whose name holds it (for a profiler); ZAVO_BENCH_FRAMES=1 prints every frame,
// ZAVO_BENCH_DUMP=N writes frame N of each replay to arrange_frame.png in the temporary folder.

#include "app/ui/Draw.h"
#include "app/ui/Look.h"
#include "bench/BenchFrames.h"
#include "editors/ArrangeView.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
    constexpr double frame30 = 1.0 / 30.0;
    constexpr double frame60 = 1.0 / 60.0;

    void report (const char* what, double seconds, double baseline)
    {
        std::printf (
            "%-52s %9.2f ms  %.3f of a 30 fps frame  %.3f of a 60 fps frame  %.1fx the empty project\n", what,
            seconds * 1.0e3, seconds / frame30, seconds / frame60, seconds / baseline);
    }

    juce::File writeLoop (const juce::File& folder)
    {
        const auto file = folder.getChildFile ("loop.wav");
        juce::AudioBuffer<float> buffer (2, 44100 * 4);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float v = 0.8f * std::sin ((float) i * 0.03f) * (float) (1.0 - (i % 22050) / 22050.0);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    void buildSong (zdaw::DawEngine& engine, const juce::File& loop)
    {
        engine.clear();
        engine.bars = 200;
        engine.loadSample (loop);
        for (int i = 0; i < 64; ++i)
        {
            const int kind = i < 8 ? 0 : i < 16 ? 1 : i < 40 ? 2 : i < 56 ? 3 : 4;
            zdaw::Track* t = nullptr;
            if (kind <= 1)
            {
                t = engine.addTrack (kind, "SPOOR " + juce::String (i + 1), i);
            }
            else
            {
                auto raw = std::make_unique<zdaw::Track>();
                raw->kind = kind;
                raw->name = "SPOOR " + juce::String (i + 1);
                raw->colour = i;
                t = raw.get();
                engine.tracks.push_back (std::move (raw));
            }
            for (int bar = 0; bar < 200; bar += 4)
            {
                zdaw::Clip c;
                c.start = bar;
                c.len = 4;
                c.slot = (bar / 4) % 8;
                if (kind == 2)
                {
                    c.file = loop.getFullPathName();
                    c.loop = true;
                    c.fadeIn = 1.0;
                }
                else if (kind >= 3)
                {
                    c.noteClip = true;
                    for (int n = 0; n < 16; ++n)
                        c.notes.push_back (
                            {(double) n, kind == 3 ? 0.25 : 0.75, kind == 3 ? 36 : 48 + (n * 5) % 14, 100});
                }
                t->clips.push_back (std::move (c));
            }
        }
        engine.sections = {
            {"INTRO", 0, 16, 0, 0.0, 0.0}, {"BUILD", 16, 16, 1, 140.0, 150.0}, {"DROP", 32, 32, 2, 0.0, 0.0}};
        engine.liveTrack.store (1);
        engine.playing.store (true);
        engine.position.store (24.0 * 4.0);
    }

    // What lies under the view in the window: with an underlay set the view is opaque and the
    // window draws nothing under it, else the window's backdrop is drawn under it as the
    // window draws it.
    juce::Image underView;

    double paintTime (zdaw::DawEngine& engine, zdaw::ArrangeView& view, bool scrolling = false)
    {
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        return zbench::bestSecondsPerCall (
            5, 10,
            [&] (int frame)
            {
                for (size_t i = 0; i < engine.tracks.size(); ++i)
                {
                    const float level = (float) ((frame * 7 + (int) i * 13) % 100) / 100.0f;
                    engine.tracks[i]->meterL.store (level);
                    engine.tracks[i]->meterR.store (1.0f - level);
                }
                engine.position.store (96.0 + 0.1 * frame);
                if (scrolling)
                    view.hScroll.setCurrentRangeStart (0.25 * (frame % 8));
                juce::Graphics g (image);
                if (! view.isOpaque())
                    zdaw::drawPicture (g, underView, 0, 0);
                view.paintEntireComponent (g, true);
                return (float) image.getPixelAt (view.getWidth() / 2, view.getHeight() / 2).getGreen();
            });
    }

    void frameInput (zdaw::DawEngine& engine, int frame)
    {
        for (size_t i = 0; i < engine.tracks.size(); ++i)
        {
            const float level = (float) ((frame * 7 + (int) i * 13) % 100) / 100.0f;
            engine.tracks[i]->meterL.store (level);
            engine.tracks[i]->meterR.store (1.0f - level);
        }
        engine.position.store (engine.position.load() + 2.0 / 60.0); // 120 BPM
    }

    // The time to put a whole picture of the view's size on the screen: the baseline of a frame.
    double fillTime (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Image picture (juce::Image::RGB, width, height, true);
        picture.clear (picture.getBounds(), juce::Colours::darkgrey);
        return zbench::bestSecondsPerCall (5, 20, [&] (int)
        {
            juce::Graphics g (image);
            g.fillAll (zdaw::look().pal.bg);
            g.drawImageAt (picture, 0, 0);
            return (float) image.getPixelAt (width / 2, height / 2).getGreen();
        });
    }

    // The interface timer's refresh at 30 Hz, and the view's own frame timer at 60 Hz while a
    // zoom's picture settles.
    void timers (zdaw::ArrangeView& view, int frame)
    {
        if (frame % 2 == 0 || ! view.pictureSettled())
            view.refresh();
    }

    // The window's backdrop under the view: an opaque picture of the view's size, as the
    // window keeps it (a gradient for the photo, a panel across it).
    juce::Image backdropPicture (int width, int height)
    {
        juce::Image picture (juce::Image::RGB, width, height, false);
        juce::Graphics g (picture);
        const auto bg = zdaw::look().pal.bg;
        g.setGradientFill (juce::ColourGradient::vertical (bg.brighter (0.4f), 0.0f, bg.darker (0.4f), (float) height));
        g.fillAll();
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillRect (0, height / 3, width, height / 5);
        return picture;
    }

    // Paints the frames of an interaction one by one, as the window does: step (frame) gives
    // the frame's input, the timers run, and what they asked to repaint is painted; the three
    // are timed together.
    void replay (const char* what, zdaw::DawEngine& engine, zdaw::ArrangeView& view,
                 zbench::RepaintedArea& repainted, int frames, const std::function<void (int)>& step, double fill,
                 bool fromRest = true)
    {
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        const auto frameOf = [&] ()
        {
            const auto area = repainted.take();
            if (area.isEmpty())
                return 0.0;
            juce::Graphics g (image);
            g.reduceClipRegion (area);
            if (! view.isOpaque())
                zdaw::drawPicture (g, underView, 0, 0);
            view.paintEntireComponent (g, true);
            double painted = 0.0;
            for (const auto& r : area)
                painted += (double) r.getWidth() * r.getHeight();
            return painted / ((double) view.getWidth() * view.getHeight());
        };
        // From rest: the first frame's setting shown for 2 s before.
        if (fromRest)
        {
            step (0);
            view.repaint();
            for (int frame = 0; frame < 120; ++frame)
            {
                frameInput (engine, frame);
                timers (view, frame);
                frameOf();
            }
        }

        std::vector<double> times;
        times.reserve ((size_t) frames);
        double share = 0.0;
        for (int frame = 0; frame < frames; ++frame)
        {
            frameInput (engine, frame);
            times.push_back (zbench::seconds ([&]
            {
                step (frame);
                timers (view, frame);
                share += frameOf();
            }));
            zbench::sink = (float) image.getPixelAt (view.getWidth() / 2, view.getHeight() / 2).getGreen();
            if (const char* dump = std::getenv ("ZAVO_BENCH_DUMP");
                dump != nullptr && frame == std::atoi (dump))
            {
                juce::PNGImageFormat png;
                const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
                juce::FileOutputStream out (temp.getChildFile ("arrange_frame.png"));
                out.setPosition (0);
                out.truncate();
                png.writeImageToStream (image, out);
            }
        }
        if (std::getenv ("ZAVO_BENCH_FRAMES") != nullptr)
            for (int frame = 0; frame < frames; ++frame)
                std::printf ("  frame %d: %.3f\n", frame, times[(size_t) frame] / frame60);
        double sum = 0.0;
        for (const auto t : times)
            sum += t;
        std::sort (times.begin(), times.end());
        const double mean = sum / (double) frames;
        const double p99 = times[(size_t) std::min<double> ((double) frames - 1.0, std::ceil (0.99 * frames) - 1.0)];
        const double longest = times.back();
        std::printf ("%-40s %4d frames  mean %.3f  p99 %.3f  max %.3f of a 60 fps frame  (p99 %.1fx, max %.1fx the "
                     "fill; %.0f%% of the picture repainted a frame)\n",
                     what, frames, mean / frame60, p99 / frame60, longest / frame60, p99 / fill, longest / fill,
                     100.0 * share / frames);
    }

    // Only the replays whose name holds the program's argument, when one is given (for a profiler).
    const char* only = nullptr;

    bool chosen (const char* what)
    {
        return only == nullptr || juce::String (what).contains (only);
    }

    juce::MouseEvent mouseAt (zdaw::ArrangeView& view, juce::Point<float> p, juce::Point<float> down,
                              bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &view, &view, now, down, now, 1, dragged);
    }

    void replays (zdaw::DawEngine& engine, zdaw::ArrangeView& view)
    {
        zbench::RepaintedArea repainted (view);
        const double fill = fillTime (view.getWidth(), view.getHeight());
        std::printf ("fill of a 1920 x 1080 picture: %.2f ms, %.3f of a 60 fps frame\n", fill * 1.0e3, fill / frame60);
        engine.position.store (0.0);
        engine.playing.store (true);

        // 200 bars: to the end of the scroll range and back, half a bar a frame.
        const auto scroll = [&] (int frame)
        {
            const double range = view.hScroll.getMaximumRangeLimit() - view.hScroll.getCurrentRangeSize();
            const double travelled = 0.5 * frame;
            const double bar = std::fmod (travelled, 2.0 * range);
            view.hScroll.setCurrentRangeStart (bar <= range ? bar : 2.0 * range - bar);
            view.hScroll.handleUpdateNowIfNeeded(); // its notification, as the message loop gives it
        };
        for (auto& t : engine.tracks)
            t->showLane = false;
        view.barWidth = 18.0f;
        view.updateScroll();
        view.hScroll.setCurrentRangeStart (0.0);
        if (chosen ("scroll of 200 bars"))
            replay ("scroll of 200 bars, 18 px a bar", engine, view, repainted, 400, scroll, fill);

        // The same beside a twin view that is see-through over the backdrop, as the view was
        // painted before it put its rows over the backdrop itself: each frame both, one after the
        // other, so that both meet the machine as it is then.
        if (chosen ("see-through"))
        {
            zdaw::ArrangeView twin (engine);
            twin.setSize (view.getWidth(), view.getHeight());
            zbench::RepaintedArea twinRepainted (twin);
            const std::pair<zdaw::ArrangeView*, zbench::RepaintedArea*> views[]{{&view, &repainted},
                                                                                 {&twin, &twinRepainted}};
            std::vector<double> times[2];
            juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
            for (auto [v, r] : views)
            {
                v->barWidth = 18.0f;
                v->updateScroll();
                v->hScroll.setCurrentRangeStart (0.0);
                v->repaint();
            }
            for (int frame = -120; frame < 400; ++frame)
            {
                frameInput (engine, frame);
                for (size_t k = 0; k < 2; ++k)
                {
                    auto& [v, r] = views[k];
                    const double t = zbench::seconds ([&, v = v, r = r]
                    {
                        if (frame >= 0)
                        {
                            const double range = v->hScroll.getMaximumRangeLimit() - v->hScroll.getCurrentRangeSize();
                            const double bar = std::fmod (0.5 * frame, 2.0 * range);
                            v->hScroll.setCurrentRangeStart (bar <= range ? bar : 2.0 * range - bar);
                            v->hScroll.handleUpdateNowIfNeeded();
                        }
                        timers (*v, frame + 120);
                        const auto area = r->take();
                        if (area.isEmpty())
                            return;
                        juce::Graphics g (image);
                        g.reduceClipRegion (area);
                        if (! v->isOpaque())
                            zdaw::drawPicture (g, underView, 0, 0);
                        v->paintEntireComponent (g, true);
                    });
                    if (frame >= 0)
                        times[k].push_back (t);
                }
            }
            double mean[2], p99[2];
            for (size_t k = 0; k < 2; ++k)
            {
                auto& t = times[k];
                mean[k] = 0.0;
                for (const auto x : t)
                    mean[k] += x / (double) t.size();
                std::sort (t.begin(), t.end());
                p99[k] = t[(size_t) std::ceil (0.99 * (double) t.size()) - 1];
            }
            std::printf ("%s %4d frames  mean %.3f  p99 %.3f of a 60 fps frame; see-through beside it mean %.3f  p99 "
                         "%.3f (%.2fx, %.2fx)\n",
                         view.isOpaque() ? "the same beside a see-through twin   " : "see-through beside a see-through twin",
                         (int) times[0].size(), mean[0] / frame60, p99[0] / frame60, mean[1] / frame60,
                         p99[1] / frame60, mean[1] / mean[0], p99[1] / p99[0]);
            view.hScroll.setCurrentRangeStart (0.0);
        }

        for (auto& t : engine.tracks)
            t->showLane = t->instrument != nullptr;
        view.hScroll.setCurrentRangeStart (0.0);
        if (chosen ("every lane open"))
            replay ("the same, every lane open", engine, view, repainted, 400, scroll, fill);
        for (auto& t : engine.tracks)
            t->showLane = false;

        // A wheel step a frame: 4 px a bar up to 120 and back down.
        std::vector<float> widths;
        for (float w = zdaw::ArrangeView::minBarWidth; w < zdaw::ArrangeView::maxBarWidth; w *= zdaw::ArrangeView::zoomStep)
            widths.push_back (w);
        const int steps = (int) widths.size();
        view.hScroll.setCurrentRangeStart (20.0);
        if (chosen ("zoom sweep"))
        {
            replay ("zoom sweep, 4 to 120 px a bar and back", engine, view, repainted, 2 * steps, [&] (int frame)
            {
                view.barWidth = widths[(size_t) (frame < steps ? frame : 2 * steps - 1 - frame)];
                view.updateScroll();
                view.repaintTimeline(); // as the wheel does
            }, fill);
            // Then the frames at rest until the picture is the one a fresh paint shows.
            int settled = -1;
            replay ("the half second after the sweep", engine, view, repainted, 30, [&] (int frame)
            {
                if (settled < 0 && view.pictureSettled())
                    settled = frame;
            }, fill, false);
            std::printf ("the picture is a fresh paint's again after %d frames at rest\n", settled);
        }

        // A clip held for 2 s: over a bar or two a frame, up and down its row, and back.
        view.barWidth = 18.0f;
        view.updateScroll();
        view.hScroll.setCurrentRangeStart (0.0);
        if (chosen ("drag"))
        {
            const int track = 3;
            const auto grab = juce::Point<float> (view.xOfBar (8.5), (float) view.rowTop (track) + 40.0f);
            view.mouseDown (mouseAt (view, grab, grab, false));
            replay ("2 s drag of a clip", engine, view, repainted, 120, [&] (int frame)
            {
                const float phase = (float) frame / 120.0f;
                const float dx = 700.0f * std::sin (phase * juce::MathConstants<float>::twoPi);
                view.mouseDrag (mouseAt (view, grab.translated (dx, 0.0f), grab, true));
            }, fill);
            view.mouseUp (mouseAt (view, grab, grab, true));
        }

        view.barWidth = 18.0f;
        view.updateScroll();
        view.hScroll.setCurrentRangeStart (0.0);
        engine.position.store (0.0);
        if (chosen ("playback"))
            replay ("10 s of playback", engine, view, repainted, 600, [] (int) {}, fill);
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1)
        only = argv[1];
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zavo_bench_arrange", "");
    folder.createDirectory();
    {
        zdaw::DawEngine engine;
        zdaw::ArrangeView view (engine);
        view.setSize (1920, 1080);
        // As the window sets it (ZAVO_BENCH_SEE_THROUGH=1: without it, over the backdrop the
        // window draws, as before).
        underView = backdropPicture (view.getWidth(), view.getHeight());
        if (std::getenv ("ZAVO_BENCH_SEE_THROUGH") == nullptr)
            view.setUnderlay ([] { return zdaw::ArrangeView::Underlay { underView, {}, 1 }; });
        engine.clear();
        engine.bars = 200;
        const double baseline = only == nullptr ? paintTime (engine, view) : 1.0;
        if (only == nullptr)
            report ("empty project, 1920 x 1080", baseline, baseline);

        buildSong (engine, writeLoop (folder));
        if (only == nullptr)
        {
            report ("64 tracks, 200 bars, 18 px a bar", paintTime (engine, view), baseline);
            report ("64 tracks, 18 px a bar, scrolled every frame", paintTime (engine, view, true), baseline);
            view.hScroll.setCurrentRangeStart (0.0);
            view.barWidth = 4.0f;
            report ("64 tracks, the whole song at 4 px a bar", paintTime (engine, view), baseline);
            for (auto& t : engine.tracks)
                t->showLane = t->instrument != nullptr;
            report ("64 tracks, whole song, every lane open", paintTime (engine, view), baseline);
        }
        replays (engine, view);
    }
    folder.deleteRecursively();
    return 0;
}
