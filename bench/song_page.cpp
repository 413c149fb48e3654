// Frame cost of the instrument's SONG page at its worst: 64 blocks and 32 automation lanes of
// 20,000 points each, one lane shown, at 1456 x 760 (the page's share of the 1480 x 1092 editor).
// First one 30 Hz tick plus a whole paint of the page, and the song view's whole paint alone,
// against a fill of the same picture measured in the same process; the whole paint again with the
// page on a backdrop as the editor holds it, where its panels and controls paint from their kept
// pictures.
//
// Then interactions replayed frame by frame at 60 frames a second, the song playing at 120 BPM:
// 10 s of playback, a lane drawn for 2 s with the mouse, a knob recorded for 2 s into a lane not
// shown, the blocks clicked one after the other for 2 s, and every lane chosen in turn from the
// lane box, one each sixth of a second, by its menu and by its arrow keys. Each frame is its
// input, the page's tick and a paint of what they asked to repaint; each replay prints the mean,
// the 99th percentile and the longest frame as fractions of a 60 fps frame, and the longest
// against the fill (the frame filled and a whole-size picture drawn over it).
//
// Also timed: another lane chosen and the whole page painted after it, and the page's first show
// (built, its first tick and its first whole paint, then the ticks and paints until it shows every
// lane), as fractions of a 60 fps frame, and again after the page made its lines ahead. "bench_song_page scaled 0.86" replays only the lanes
// chosen in turn on the backdrop, the page shown at that scale as the editor's window shows it.

#include "bench/BenchFrames.h"
#include "instrument/PluginEditor.h"
#include "instrument/PluginProcessor.h"
#include "instrument/ui/LookAndFeel.h"
#include "instrument/ui/SongPage.h"

#include <cmath>
#include <cstdio>
#include <memory>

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
                lane.insertPoint (beat, 0.5f + 0.45f * (float) std::sin (beat * 0.3 + l));
            }
            proc.song.lanes.push_back (std::move (lane));
        }
        ++proc.song.edits;
    }

    // The audio thread's part while the song plays: the position at 120 BPM and its block.
    void play (ZavoVSTProcessor& proc, int frame, double from)
    {
        const double beat = from + 2.0 * frame / 60.0;
        proc.song.position = beat;
        double end = 0.0;
        for (size_t i = 0; i < proc.song.blocks.size(); ++i)
        {
            end += proc.song.blocks[i].bars * 4.0;
            if (beat < end)
            {
                proc.song.currentBlock = (int) i;
                break;
            }
        }
    }
    // The editor's backdrop, here a plain fill.
    struct Backdrop : juce::Component, zui::BackdropSource
    {
        juce::Colour backdropFill() const override { return juce::Colour (0xff101010); }
        juce::Image backdropPicture() const override { return {}; }
    };
} // namespace

int main (int argc, char** argv)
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
    const int lanes = (int) proc.song.lanes.size();
    juce::Image image (juce::Image::ARGB, 1456, 760, true);
    Backdrop backdrop;
    backdrop.setBounds (page.getBounds());
    // "bench_song_page scaled 0.86": only the lanes chosen in turn, on the backdrop, with the
    // page shown at that scale as the editor's window shows it.
    // At a stored scale, the one the editor's window shows the content at then.
    const float scale = argc >= 3 && juce::String (argv[1]) == "scaled" ? ZavoVSTEditor::shownScale (juce::String (argv[2]).getDoubleValue()) : 1.0f;

    // Every lane chosen in turn, one each tenth frame: by the menu (a pick gives its choice as
    // the message loop delivers it) and, every other time, by the down and up keys of the focused
    // box, whose change comes the same way. On a page shown for the first time just before (its
    // first paints until it shows every lane not counted), so that each lane is shown for the
    // first time too: on its own, as
    // the replays above, and on the editor's backdrop, where the panels under the lane area paint
    // from their kept pictures.
    auto chooseLanes = [&] (const char* what, juce::Component* holder)
    {
        zui::SongPage fresh (proc);
        fresh.setLookAndFeel (&look);
        fresh.setBounds (page.getBounds());
        fresh.tick();
        fresh.laneBox.setSelectedItemIndex (3, juce::sendNotificationSync);
        // Shown until it shows every lane (timed as the first show below).
        auto showWhole = [&] (juce::Component& c)
        {
            for (int k = 0; k < 1000; ++k)
            {
                fresh.tick();
                juce::Graphics g (image);
                c.paintEntireComponent (g, false);
                if (fresh.view->showsEveryLane())
                    break;
            }
        };
        if (holder != nullptr)
        {
            holder->addAndMakeVisible (fresh);
            fresh.setTransform (juce::AffineTransform::scale (scale));
        }
        juce::Component& content = holder != nullptr ? *holder : fresh;
        {
            zbench::RepaintedArea repainted (content);
            showWhole (content);
            const auto background = juce::Colour (0xff101010);
            const double fill = zbench::fillTime (content.getWidth(), content.getHeight(), background);
            auto deliver = [&] (int want)
            {
                for (int k = 0; k < 100 && fresh.view->selectedLane != want; ++k)
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
            };
            zbench::replay (what, content, repainted, 10 * lanes, [&] (int frame)
            {
                play (proc, frame, 140.0);
                if (frame % 10 == 0)
                {
                    const int k = frame / 10;
                    const int from = fresh.laneBox.getSelectedItemIndex();
                    int next = 0;
                    if (k % 2 == 0)
                    {
                        next = (from + 7) % lanes;
                        fresh.laneBox.setSelectedItemIndex (next, juce::sendNotificationAsync);
                    }
                    else
                    {
                        const bool down = from + 1 < lanes;
                        next = from + (down ? 1 : -1);
                        fresh.laneBox.keyPressed (juce::KeyPress (down ? juce::KeyPress::downKey : juce::KeyPress::upKey));
                    }
                    deliver (next);
                }
                fresh.tick();
            }, background, fill);
        }
        if (holder != nullptr)
            holder->removeChildComponent (&fresh);
        fresh.setLookAndFeel (nullptr);
    };
    if (scale != 1.0f)
    {
        chooseLanes ("every lane chosen in turn, on the backdrop, scaled", &backdrop);
        page.setLookAndFeel (nullptr);
        return 0;
    }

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

    // The page as the editor holds it at a scale of 1: on the editor's backdrop (here a plain
    // fill), where its panels and their controls paint from their kept pictures.
    backdrop.setBounds (page.getBounds());
    backdrop.addAndMakeVisible (page);
    const double onBackdrop = millisecondsPerFrame (
        [&] (int i)
        {
            proc.song.position = (double) i;
            page.tick();
            juce::Graphics g (image);
            page.paintEntireComponent (g, false);
        });

    // Another lane chosen, as a pick from the lane box's menu gives it, then the whole page.
    const double switched = millisecondsPerFrame (
        [&] (int i)
        {
            proc.song.position = (double) i;
            page.laneBox.setSelectedItemIndex ((4 + i) % lanes, juce::sendNotificationSync);
            page.tick();
            juce::Graphics g (image);
            page.paintEntireComponent (g, false);
        });
    backdrop.removeChildComponent (&page);
    page.laneBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    {
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
    }

    // The page's first show: built, its first tick and a whole paint, as the editor shows it;
    // then, replayed frame by frame as below, the ticks and paints of what they repaint until the
    // page shows every lane.
    double firstShow = 0.0, firstShowLongest = 0.0;
    int laterFrames = 0;
    constexpr int shows = 5;
    for (int k = 0; k < shows; ++k)
    {
        std::unique_ptr<zui::SongPage> shown;
        const double s = zbench::seconds ([&]
        {
            shown = std::make_unique<zui::SongPage> (proc);
            shown->setLookAndFeel (&look);
            shown->setBounds (0, 0, 1456, 760);
            shown->tick();
            juce::Graphics g (image);
            shown->paintEntireComponent (g, false);
        });
        firstShow += s / shows;
        firstShowLongest = std::max (firstShowLongest, s);
        if (k == 0)
        {
            zui::SongPage counted (proc);
            counted.setLookAndFeel (&look);
            counted.setBounds (0, 0, 1456, 760);
            counted.tick();
            {
                juce::Graphics g (image);
                counted.paintEntireComponent (g, false);
            }
            for (laterFrames = 0; ! counted.view->showsEveryLane() && laterFrames < 1000; ++laterFrames)
            {
                counted.tick();
                juce::Graphics g (image);
                counted.paintEntireComponent (g, false);
            }
            counted.setLookAndFeel (nullptr);
            zbench::RepaintedArea repainted (*shown);
            const auto background = juce::Colour (0xff101010);
            zbench::replay ("the ticks after a first show", *shown, repainted, laterFrames + 1,
                            [&] (int) { shown->tick(); }, background,
                            zbench::fillTime (shown->getWidth(), shown->getHeight(), background));
        }
        shown->setLookAndFeel (nullptr);
    }

    // The same after the editor made the page's lines ahead while idle, a step at a time (each
    // step timed): only the tick and the paint are left for the show.
    double preparedShow = 0.0, longestStep = 0.0;
    int steps = 0;
    for (int k = 0; k < shows; ++k)
    {
        zui::SongPage shown (proc);
        shown.setLookAndFeel (&look);
        shown.setBounds (0, 0, 1456, 760);
        steps = 0;
        for (;;)
        {
            bool more = false;
            longestStep = std::max (longestStep, zbench::seconds ([&] { more = shown.prepareAhead(); }));
            if (! more)
                break;
            ++steps;
        }
        preparedShow += zbench::seconds ([&]
        {
            shown.tick();
            juce::Graphics g (image);
            shown.paintEntireComponent (g, false);
        }) / shows;
        shown.setLookAndFeel (nullptr);
    }

    std::printf ("SONG page, %d blocks, %d lanes of %d points (%d x %d view)\n", (int) proc.song.blocks.size(),
                 (int) proc.song.lanes.size(), zavo::AutoLane::maxPoints, view.getWidth(), view.getHeight());
    report ("fill of the 1456 x 760 page (baseline)", baseline, baseline);
    report ("tick + paint of the whole page", whole, baseline);
    report ("the same on the editor's backdrop", onBackdrop, baseline);
    report ("paint of the song view alone", viewOnly, baseline);
    report ("another lane chosen + the whole page", switched, baseline);
    std::printf ("first show (built, ticked, painted whole): mean %.3f, longest %.3f of a 60 fps frame; every lane "
                 "shown %d ticks later\n",
                 firstShow / zbench::frame60, firstShowLongest / zbench::frame60, laterFrames);
    std::printf ("first show after its lines were made ahead: mean %.3f of a 60 fps frame (%d steps of at most %.3f)\n",
                 preparedShow / zbench::frame60, steps, longestStep / zbench::frame60);

    {
        const auto background = juce::Colour (0xff101010);
        zbench::RepaintedArea repainted (page);
        const double fill = zbench::fillTime (page.getWidth(), page.getHeight(), background);
        std::printf ("fill of a 1456 x 760 picture: %.2f ms, %.3f of a 60 fps frame\n", fill * 1.0e3,
                     fill / zbench::frame60);
        // A first whole paint, as the window gives when the page is shown.
        page.repaint();

        zbench::replay ("10 s of playback", page, repainted, 600, [&] (int frame)
        {
            play (proc, frame, 40.0);
            page.tick();
        }, background, fill);

        // Across the lane area and back in 2 s, up and down four times, drawing the shown lane.
        const auto lane = view.laneArea;
        zbench::replay ("a lane drawn for 2 s, playing", page, repainted, 120, [&] (int frame)
        {
            play (proc, frame, 80.0);
            const float phase = (float) frame / 119.0f;
            const float x = lane.getX() + 4.0f + (lane.getWidth() - 8.0f) * (phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase);
            const float y = lane.getCentreY() + 0.4f * lane.getHeight() * std::sin (phase * 8.0f * juce::MathConstants<float>::pi);
            const auto e = zbench::mouseAt (view, {x, y});
            if (frame == 0)
                view.mouseDown (e);
            else
                view.mouseDrag (e);
            if (frame == 119)
                view.mouseUp (e);
            page.tick();
        }, background, fill);

        // A knob turned for 2 s with REC armed, into a lane not shown: the recorder's moves, as
        // the instrument's tick applies them, at the play position.
        const int knob = proc.song.lanes[7].paramIndex;
        zbench::replay ("a lane not shown recorded for 2 s, playing", page, repainted, 120, [&] (int frame)
        {
            play (proc, frame, 100.0);
            {
                const juce::SpinLock::ScopedLockType sl (proc.song.lock);
                proc.songRecorder.record ({knob, 0.5f + 0.4f * std::sin ((float) frame * 0.2f), proc.song.position.load()},
                                          1.0e9 + 1000.0 * frame / 60.0, proc.apvts);
            }
            page.tick();
        }, background, fill);

        // A block clicked every fourth frame, the next one each time.
        zbench::replay ("blocks clicked for 2 s, playing", page, repainted, 120, [&] (int frame)
        {
            play (proc, frame, 120.0);
            if (frame % 4 == 0)
            {
                const auto box = view.blockStrip;
                const float x = box.getX() + 6.0f + (box.getWidth() - 12.0f) * (float) (frame / 4) / 30.0f;
                const auto e = zbench::mouseAt (view, {x, box.getCentreY()});
                view.mouseDown (e);
                view.mouseUp (e);
            }
            page.tick();
        }, background, fill);

    }

    chooseLanes ("every lane chosen in turn, playing", nullptr);
    chooseLanes ("the same on the editor's backdrop", &backdrop);
    page.setLookAndFeel (nullptr);
    return 0;
}
