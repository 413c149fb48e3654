// The instrument editor's content: building it (every module, control, the analyser and the
// keyboard) and painting all of it at its 1480 x 1092 design size on the SYNTH and MASTER pages,
// each against the frame at 30 and 60 frames a second and as a ratio against a baseline of
// filling the same picture with one colour, measured in the same process. A whole paint repeated
// draws the panels and their controls from their kept pictures. Opening the editor (the build and
// its first paint) draws them all anew in a process that kept none yet, and finds them kept when
// an editor was open before; a page shown for the first time (built then, and painted as the
// window paints what it asks for) draws its own anew, unless the editor prepared it while idle
// (every step of that preparation timed); a page shown again copies them.
//
// Then 10 s of an acid line and the drum machine playing on SYNTH and on MASTER, replayed frame
// by frame (the editor's 30 Hz tick and what it repaints), and a 2 s drag of the cutoff knob at
// 60 frames a second with the pattern playing (a drag event each frame, the tick every second):
// the mean, the 99th percentile and the longest frame as fractions of a 60 fps frame and against
// a fill of the same picture (the frame filled and a whole-size picture drawn over it). Each
// replay is run three times and the best figure of each kind kept.

#include "bench/BenchHome.h"
#include "bench/InstrumentFrames.h"
#include "instrument/PluginEditor.h"
#include "tests/support/Mouse.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
    // The pages by number, as the content numbers them.
    const char* const pageNames[] = {"SYNTH", "MASTER", "DRUMS", "PADS", "MIXER", "FX", "REC", "ATEM", "STREAM", "SONG"};

    void report (const char* what, double ms, double baseline)
    {
        std::printf ("%-44s %8.3f ms %8.1fx  %6.1f%% of a 30 fps frame  %6.1f%% of a 60 fps frame\n", what, ms,
                     ms / baseline, 100.0 * ms / (1000.0 / 30.0), 100.0 * ms / (1000.0 / 60.0));
    }

    zui::Knob* knobFor (ZavoContent& content, const juce::String& paramId)
    {
        for (auto& c : content.controls)
            if (auto* knob = dynamic_cast<zui::Knob*> (c.get()))
                if (knob->getProperties()["paramId"].toString() == paramId)
                    return knob;
        return nullptr;
    }

    // The knob dragged up for a second and back down for one, 2 px a frame.
    zbench::FrameFigures knobDrag (zbench::ContentReplay& r, zui::Knob& knob)
    {
        r.show (0);
        auto& s = knob.slider;
        // Its value bubble is a window of its own, painted apart from the content.
        s.setPopupDisplayEnabled (false, false, nullptr);
        const auto centre = s.getLocalBounds().getCentre().toFloat();
        s.mouseDown (ztest::mouseEvent (s, centre, centre));
        r.dragging = true;
        r.window.paintPending (r.frame);
        std::vector<double> times;
        for (int f = 1; f <= 120; ++f)
        {
            const auto at = centre + juce::Point<float> (0.0f, -2.0f * (float) (f <= 60 ? f : 120 - f));
            const bool tick = f % 2 == 0;
            if (tick)
            {
                r.player.play();
                r.nowMs += 1000.0 / 30.0;
            }
            times.push_back (zbench::seconds ([&] {
                s.mouseDrag (ztest::mouseEvent (s, at, centre, 1, true));
                if (tick)
                    r.content.timerCallback();
                r.window.paintPending (r.frame);
            }));
        }
        s.mouseUp (ztest::mouseEvent (s, centre, centre, 1, true));
        r.dragging = false;
        return zbench::summarise (times);
    }

    // The replays of the pattern playing on SYNTH and on MASTER and of the cutoff knob dragged.
    void printReplays (zbench::ContentReplay& replay, zui::Knob* cutoff)
    {
        const double fill = zbench::fillSeconds (replay.frame);
        zbench::printFill (replay.frame, fill);
        zbench::printFrames ("SYNTH, 10 s of the pattern playing", replay.playing (0), fill);
        zbench::printFrames ("MASTER, 10 s of the pattern playing", replay.playing (1), fill);
        if (cutoff != nullptr)
            zbench::printFrames ("SYNTH, cutoff knob dragged 2 s at 60 fps",
                                 zbench::bestOf ({knobDrag (replay, *cutoff), knobDrag (replay, *cutoff),
                                                  knobDrag (replay, *cutoff)}),
                                 fill);
    }

    // A content with nothing kept from an editor before it, its timers stopped, painted whole
    // once through a window as the desktop paints it.
    struct FreshContent
    {
        struct Forgotten
        {
            Forgotten() { zui::sharedPictures::forget(); }
        } forgotten;
        ZavoContent content;
        ztest::RepaintWindow window { content };
        juce::Image frame;

        explicit FreshContent (ZavoVSTProcessor& proc) : content (proc)
        {
            content.stopTimer();
            content.prepareTimer.stopTimer();
            frame = window.newFrame();
            window.paintAll (frame);
        }
    };
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto home = zbench::temporaryHome();
    zui::applyTheme (1);

    // The first editor of the process, in a process of its own: "process warm" lets the
    // warm-up (the font scan and the photo, on a worker since the processor was made) finish
    // while the user has not opened the editor yet, "process cold" starts none, "process ahead"
    // also has the editor's pictures drawn ahead then (each slice timed), as a plug-in has. With
    // "scaled" (and always ahead) the editor opens at its stored size (the usual 0.86), else the
    // content is painted at its own size.
    const bool processRun = argc >= 3 && juce::String (argv[1]) == "process";
    const juce::String processMode = processRun ? juce::String (argv[2]) : juce::String();
    if (processMode == "warm" || processMode == "ahead")
        ZavoContent::startWarmUp (true);
    ZavoVSTProcessor proc;
    zbench::startPattern (proc);
    if (processRun)
    {
        const bool atEditor = processMode == "ahead" || (argc >= 4 && juce::String (argv[3]) == "scaled");
        if (processMode != "cold")
            juce::Thread::sleep (600);
        double longestSlice = 0.0;
        if (processMode == "ahead")
        {
            ZavoEditorAhead ahead (proc);
            for (int n = 0, more = 1; more; ++n)
            {
                const double t = zbench::seconds ([&] { more = ahead.slice(); });
                if (std::getenv ("ZAVO_BENCH_SLICES") != nullptr)
                    std::fprintf (stderr, "slice %d: %.2f ms\n", n, t * 1.0e3);
                longestSlice = std::max (longestSlice, t);
            }
        }
        const auto opened = ZavoVSTEditor::openingBounds();
        juce::Image frame (juce::Image::ARGB, atEditor ? opened.getWidth() : ZavoContent::designWidth,
                           atEditor ? opened.getHeight() : ZavoContent::designHeight, true);
        juce::Component window;
        std::unique_ptr<ZavoContent> fresh;
        const double built = zbench::seconds ([&] {
            fresh = std::make_unique<ZavoContent> (proc);
            fresh->stopTimer();
            fresh->prepareTimer.stopTimer();
            if (atEditor)
            {
                window.setSize (opened.getWidth(), opened.getHeight());
                window.addAndMakeVisible (*fresh);
                fresh->setTransform (juce::AffineTransform::scale (ZavoVSTEditor::shownScale (ZavoVSTEditor::savedScale())));
            }
        });
        const double painted = zbench::seconds ([&] {
            juce::Graphics g (frame);
            if (atEditor)
                window.paintEntireComponent (g, false);
            else
                fresh->paintEntireComponent (g, false);
        });
        // The whole first, then its build, its paint and the longest slice drawn ahead apart.
        std::printf ("%.3f %.3f %.3f %.3f\n", 1.0e3 * (built + painted), 1.0e3 * built, 1.0e3 * painted,
                     1.0e3 * longestSlice);
        fresh.reset();
        home.deleteRecursively();
        return 0;
    }

    // The opening and the replays alone with the content shown at another scale, as the editor's
    // window shows it at its usual 0.86: "scaled 0.86".
    if (argc >= 3 && juce::String (argv[1]) == "scaled")
    {
        // The scale stored, and the one the content is shown at in the editor's window then.
        const double stored = juce::String (argv[2]).getDoubleValue();
        const float scale = ZavoVSTEditor::shownScale (stored);
        // Opening the editor at that scale: the build and the first paint of the window, with
        // nothing kept in the process, and again as an editor opened again finds its pictures.
        {
            juce::Image shot (juce::Image::ARGB, ZavoContent::designWidth, ZavoContent::designHeight, true);
            auto opening = [&] (bool shared)
            {
                return 1.0e3 * zbench::bestSecondsPerCall (3, 3, [&] (int) {
                    if (! shared)
                        zui::sharedPictures::forget();
                    juce::Component window;
                    ZavoContent fresh (proc);
                    fresh.stopTimer();
                    fresh.prepareTimer.stopTimer();
                    window.addAndMakeVisible (fresh);
                    fresh.setTransform (juce::AffineTransform::scale (scale));
                    window.setSize (juce::roundToInt ((float) fresh.getWidth() * scale),
                                    juce::roundToInt ((float) fresh.getHeight() * scale));
                    juce::Graphics g (shot);
                    window.paintEntireComponent (g, false);
                });
            };
            // "scaled 0.86 open": only the opening with nothing kept, ten times, for a profiler.
            if (argc >= 4 && juce::String (argv[3]) == "open")
            {
                for (int i = 0; i < 10; ++i)
                    opening (false);
                proc.clockRunning = false;
                home.deleteRecursively();
                return 0;
            }
            const double first = opening (false), again = opening (true);
            std::printf ("opening at %.2f: with nothing kept %.2f ms (%.2f of a 60 fps frame), again %.2f ms (%.2f)\n", stored,
                         first, first / (1.0e3 * zbench::frame60), again, again / (1.0e3 * zbench::frame60));
        }
        // The first editor of a process once its pictures were drawn ahead while none was open
        // (the editor stored at that scale): the slices of that, the opening, and each page's
        // first show in that editor then, against the same with nothing drawn ahead; the best of
        // three.
        {
            juce::XmlElement settings ("ZavoVSTSettings");
            settings.setAttribute ("scale", stored);
            zui::settings::write (settings);
            // The window the editor opens at that scale.
            const auto opened = ZavoVSTEditor::openingBounds();
            double longest = 0.0, total = 1.0e30;
            int slices = 0;
            std::array<double, 2> open { 1.0e30, 1.0e30 };
            std::array<std::vector<double>, 2> shows;
            for (auto& s : shows)
                s.assign (ZavoContent::numPages, 1.0e30);
            for (int run = 0; run < 3; ++run)
                for (const int ahead : {0, 1})
                {
                    zui::sharedPictures::forget();
                    if (ahead)
                    {
                        ZavoEditorAhead drawing (proc);
                        double all = 0.0;
                        slices = 0;
                        for (bool more = true; more; ++slices)
                        {
                            const double t = zbench::seconds ([&] { more = drawing.slice(); });
                            all += t;
                            longest = run == 0 ? std::max (longest, t) : longest;
                        }
                        total = std::min (total, all);
                    }
                    ZavoContent fresh (proc);
                    fresh.stopTimer();
                    fresh.prepareTimer.stopTimer();
                    fresh.setPage (0);
                    std::unique_ptr<ztest::RepaintWindow> window;
                    juce::Image frame (juce::Image::RGB, opened.getWidth(), opened.getHeight(), true);
                    open[(size_t) ahead] = std::min (open[(size_t) ahead], zbench::seconds ([&] {
                        fresh.setTransform (juce::AffineTransform::scale (scale));
                        window = std::make_unique<ztest::RepaintWindow> (fresh);
                        window->setSize (frame.getWidth(), frame.getHeight());
                        window->paintAll (frame);
                    }));
                    for (int page = 2; page < ZavoContent::numPages; ++page)
                    {
                        auto& best = shows[(size_t) ahead][(size_t) page];
                        best = std::min (best, zbench::seconds ([&] {
                            fresh.setPage (page);
                            window->paintPending (frame);
                        }));
                    }
                }
            const double f = zbench::frame60;
            std::printf ("drawn ahead at %.2f: %d slices, the longest %.2f ms (%.2f of a frame, first run), %.1f ms in all\n",
                         stored, slices, longest * 1.0e3, longest / f, total * 1.0e3);
            for (const int ahead : {0, 1})
            {
                std::printf ("  %s: opening %.2f ms (%.2f of a frame), then first shown:", ahead ? "drawn ahead" : "nothing kept",
                             open[(size_t) ahead] * 1.0e3, open[(size_t) ahead] / f);
                for (int page = 2; page < ZavoContent::numPages; ++page)
                    std::printf (" %s %.2f", pageNames[page], shows[(size_t) ahead][(size_t) page] / f);
                std::printf ("\n");
            }
            // The first editor of a process of its own at that size, without and with its
            // pictures drawn ahead: the best of three processes each way (the whole opening, then
            // its build and its paint; the longest slice drawn ahead).
            for (const auto* mode : {"warm", "ahead"})
            {
                juce::StringArray best;
                double bestWhole = 1.0e30;
                for (int run = 0; run < 3; ++run)
                {
                    juce::ChildProcess child;
                    if (child.start (juce::StringArray {juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                                            .getFullPathName(),
                                                        "process", mode, "scaled"}))
                    {
                        const auto figures = juce::StringArray::fromTokens (child.readAllProcessOutput().trim(), " ", "");
                        if (figures.size() == 4 && figures[0].getDoubleValue() < bestWhole)
                        {
                            bestWhole = figures[0].getDoubleValue();
                            best = figures;
                        }
                    }
                }
                if (best.size() == 4)
                    std::printf ("  first editor of a process, %s: %.2f ms (%.2f of a frame; build %.2f ms, paint %.2f ms%s%s)\n",
                                 mode, bestWhole, bestWhole / (1.0e3 * f), best[1].getDoubleValue(), best[2].getDoubleValue(),
                                 juce::String (mode) == "ahead" ? ", the longest slice drawn ahead " : "",
                                 juce::String (mode) == "ahead" ? (best[3] + " ms").toRawUTF8() : "");
            }
            // Drawn ahead at a scale the editor does not open at, nothing would match.
            zui::settings::file().deleteFile();
        }
        zbench::ContentReplay replay (proc, scale);
        printReplays (replay, knobFor (replay.content, "f_cutoff"));
        proc.clockRunning = false;
        home.deleteRecursively();
        return 0;
    }

    if (argc >= 2 && juce::String (argv[1]) == "steps")
    for (int run = 0; run < 2; ++run)
    {
        FreshContent made (proc);
        auto& fresh = made.content;
        for (int i = 0;; ++i)
        {
            int built = 0;
            for (auto& p : fresh.pages) built += p != nullptr;
            bool more = true;
            const double t = zbench::seconds ([&] { more = fresh.prepareStep(); });
            int after = 0;
            for (auto& p : fresh.pages) after += p != nullptr;
            if (t > 0.002) std::printf ("step %d %.2f ms built %d->%d\n", i, t * 1e3, built, after);
            if (! more) break;
        }
        if (run == 1) return 0;
    }
    // For a profiler: "open N" opens the editor N times with nothing kept, "reopen N" with what
    // the last one kept, "first PAGE N" shows a page first N times, "prepared PAGE N" after the
    // editor prepared its pages.
    if (argc >= 3)
    {
        const juce::String what (argv[1]);
        const int page = what == "first" || what == "prepared" ? juce::String (argv[2]).getIntValue() : 0;
        const int times = juce::String (argv[argc - 1]).getIntValue();
        juce::Image frame (juce::Image::RGB, ZavoContent::designWidth, ZavoContent::designHeight, true);
        for (int i = 0; i < times; ++i)
        {
            if (what != "reopen")
                zui::sharedPictures::forget();
            ZavoContent fresh (proc);
            fresh.stopTimer();
            fresh.prepareTimer.stopTimer();
            ztest::RepaintWindow window (fresh);
            window.paintAll (frame);
            if (page >= 2)
            {
                if (what == "prepared")
                    while (fresh.prepareSlice())
                    {
                    }
                const double t0 = juce::Time::getMillisecondCounterHiRes();
                fresh.setPage (page);
                const double t1 = juce::Time::getMillisecondCounterHiRes();
                window.paintPending (frame);
                std::fprintf (stderr, "setPage %.2f ms, paint %.2f ms\n", t1 - t0,
                              juce::Time::getMillisecondCounterHiRes() - t1);
            }
        }
        home.deleteRecursively();
        return 0;
    }

    juce::Image picture (juce::Image::ARGB, ZavoContent::designWidth, ZavoContent::designHeight, true);
    const double baseline = 1.0e3 * zbench::bestSecondsPerCall (5, 20, [&] (int i) {
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xff101010).withAlpha ((float) (i % 2) * 0.5f + 0.5f));
    });

    const double build = 1.0e3 * zbench::bestSecondsPerCall (3, 3, [&] (int) {
        ZavoContent content (proc);
        zbench::sink = (float) content.getNumChildComponents();
    });

    // What opening the editor costs before it shows: the build and the first whole paint, once
    // with nothing kept in the process (the first editor, after the fonts were scanned) and once
    // as an editor opened again finds the pictures the last one kept.
    const auto opening = [&] (bool shared) {
        return 1.0e3 * zbench::bestSecondsPerCall (3, 3, [&] (int) {
            if (! shared)
                zui::sharedPictures::forget();
            ZavoContent fresh (proc);
            fresh.stopTimer();
            fresh.prepareTimer.stopTimer();
            juce::Graphics g (picture);
            fresh.paintEntireComponent (g, false);
        });
    };
    const double openFirst = opening (false);
    const double open = opening (true);

    // A page shown for the first time: built then, and what the window paints; with nothing kept
    // in the process and nothing prepared, and after the editor prepared its pages while idle
    // (each step of that timed: the longest slice and the time all of it took).
    struct FirstShow
    {
        int page;
        double cold, prepared;
    };
    std::vector<FirstShow> firstShows;
    // The longest slice of each run: the first also meets the fonts a page uses first.
    std::vector<double> longestSlices (3, 0.0);
    double preparing = 1.0e30;
    int slices = 0;
    for (int page = 2; page < ZavoContent::numPages; ++page)
        firstShows.push_back ({page, 1.0e30, 1.0e30});
    for (int run = 0; run < 3; ++run)
        for (auto& f : firstShows)
            for (const bool prepare : {false, true})
            {
                FreshContent made (proc);
                auto& fresh = made.content;
                if (prepare)
                {
                    double total = 0.0;
                    int n = 0;
                    for (bool more = true; more; ++n)
                    {
                        const double t = zbench::seconds ([&] { more = fresh.prepareSlice(); });
                        total += t;
                        longestSlices[(size_t) run] = std::max (longestSlices[(size_t) run], t);
                    }
                    preparing = std::min (preparing, total);
                    slices = n;
                }
                auto& best = prepare ? f.prepared : f.cold;
                best = std::min (best, 1.0e3 * zbench::seconds ([&] {
                    fresh.setPage (f.page);
                    made.window.paintPending (made.frame);
                }));
            }

    zbench::ContentReplay replay (proc);
    auto& content = replay.content;
    const auto paintPage = [&] (int page) {
        content.setPage (page);
        return 1.0e3 * zbench::bestSecondsPerCall (3, 10, [&] (int) {
            juce::Graphics g (picture);
            content.paintEntireComponent (g, false);
        });
    };
    const double synth = paintPage (0);
    const double master = paintPage (1);

    report ("baseline (fill 1480 x 1092 once):", baseline, baseline);
    report ("build the content:", build, baseline);
    report ("paint the SYNTH page, 1480 x 1092:", synth, baseline);
    report ("paint the MASTER page, 1480 x 1092:", master, baseline);
    report ("open, nothing kept yet: build and paint:", openFirst, baseline);
    report ("open again: build and the first paint:", open, baseline);
    // The very first editor of a process, the font scan and the photo included: the best of three
    // processes each way.
    for (const auto* mode : {"cold", "warm"})
    {
        double best = 1.0e30;
        for (int run = 0; run < 3; ++run)
        {
            juce::ChildProcess child;
            if (child.start (juce::StringArray {juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                                    .getFullPathName(),
                                                "process", mode}))
                best = std::min (best, child.readAllProcessOutput().trim().upToFirstOccurrenceOf (" ", false, false)
                                           .getDoubleValue());
        }
        report (juce::String (juce::String ("first editor of a process, ") + mode + ":").toRawUTF8(), best, baseline);
    }
    for (const auto& f : firstShows)
        report ((juce::String (pageNames[f.page]) + " first shown, nothing kept:").toRawUTF8(), f.cold, baseline);
    for (const auto& f : firstShows)
        report ((juce::String (pageNames[f.page]) + " first shown, prepared:").toRawUTF8(), f.prepared, baseline);
    const double longestSlice = std::min (longestSlices[1], longestSlices[2]);
    std::printf ("preparing every page while idle: %d slices of %.1f ms at most (%.3f of a 60 fps frame; %.1f ms in "
                 "the first run), %.1f ms in all; %d pictures kept, %.1f MB\n",
                 slices, 1.0e3 * longestSlice, longestSlice / zbench::frame60, 1.0e3 * longestSlices[0],
                 1.0e3 * preparing, zui::sharedPictures::count(), (double) zui::sharedPictures::bytes() / (1 << 20));

    // A page shown again (SYNTH after MASTER, then DRUMS after SYNTH, each shown before), as the
    // window paints what setPage asks for.
    const auto shownAgain = [&] (int from, int to) {
        replay.content.setPage (to);
        replay.window.paintPending (replay.frame);
        double best = 1.0e30;
        for (int run = 0; run < 5; ++run)
        {
            replay.content.setPage (from);
            replay.window.paintPending (replay.frame);
            best = std::min (best, zbench::seconds ([&] {
                replay.content.setPage (to);
                replay.window.paintPending (replay.frame);
            }));
        }
        return 1.0e3 * best;
    };
    report ("SYNTH shown again after MASTER:", shownAgain (1, 0), baseline);
    report ("DRUMS shown again after SYNTH:", shownAgain (0, 2), baseline);

    printReplays (replay, knobFor (content, "f_cutoff"));
    proc.clockRunning = false;
    home.deleteRecursively();
    return 0;
}
