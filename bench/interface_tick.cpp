// One interface tick (the main window's 30 Hz timer, transport playing, meters moving) and one
// undo snapshot (the project as text, compared with the last one) of a 64-track, 200-bar
// project, as fractions of the 30 Hz frame, beside the same on the empty project. The snapshot
// is measured twice: on an unchanged project (text and compare only) and after an edit (text,
// compare and the step stored). Best of five runs.
//
// Then what the user feels of it: the longest hold of the message thread by one timer tick
// while ten bursts of edits are each followed by the timer's snapshot (the project captured on
// the tick, its text made on a worker and stored by a later tick), and by the ticks of ten
// autosaves, as fractions of a 60 fps frame, against the snapshot taken whole on the message
// thread (takeSnapshot, as a command does before it changes the project). The tick after the
// transport stops is printed apart.

#include "app/MainComponent.h"
#include "bench/BenchHome.h"
#include "bench/BenchWindow.h"
#include "bench/BenchProject.h"
#include "bench/BenchUtil.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr double frame30 = 1.0 / 30.0;
    constexpr double frame60 = 1.0 / 60.0;

    double clockMs = 0.0;

    // The longest timer tick from an edit until the snapshot it schedules is stored, over ten
    // edits; the worker is given the time it needs between ticks.
    double longestSnapshotTick (zdaw::MainComponent& main)
    {
        double longest = 0.0;
        for (int i = 0; i < 10; ++i)
        {
            main.engine.tracks[(size_t) i]->name = "BURST " + juce::String (i);
            main.scheduleSnapshot();
            clockMs += zdaw::MainComponent::snapshotDelayMs + 1.0;
            const auto steps = main.undoStack.size();
            for (int tick = 0; tick < 1000; ++tick)
            {
                longest = std::max (longest, zbench::seconds ([&] { main.timerCallback(); }));
                if (main.pendingSnapshot == nullptr && main.snapshotDue == 0.0)
                    break;
                juce::Thread::sleep (2);
            }
            if (main.undoStack.size() == steps)
                std::printf ("a snapshot was not stored\n");
        }
        return longest;
    }

    // The longest tick of ten autosaves (the tick that captures the project; the text and the
    // file follow on a worker).
    double longestAutosaveTick (zdaw::MainComponent& main)
    {
        double longest = 0.0;
        main.settings.autosave = 1;
        for (int i = 0; i < 10; ++i)
        {
            clockMs += 60001.0;
            longest = std::max (longest, zbench::seconds ([&] { main.timerCallback(); }));
            main.autosaveJob.wait();
        }
        main.settings.autosave = 0;
        return longest;
    }

    void reportHold (const char* what, double seconds, double whole)
    {
        std::printf ("%-44s %10.2f ms  %.3f of a 60 fps frame  (%.3fx the snapshot taken whole)\n", what,
                     seconds * 1.0e3, seconds / frame60, whole > 0.0 ? seconds / whole : 0.0);
    }

    struct Times
    {
        double tick = 0.0, unchanged = 0.0, edited = 0.0;
    };

    Times measure (zdaw::MainComponent& main)
    {
        Times t;
        main.engine.playing.store (true);
        t.tick = zbench::bestSecondsPerCall (5, 60, [&] (int i) {
            main.engine.masterPeakL.store (0.3f + 0.01f * (float) (i % 50));
            main.engine.masterPeakR.store (0.5f);
            main.timerCallback();
            return (float) main.clipTicks;
        });
        main.engine.playing.store (false);
        main.takeSnapshot (false);
        t.unchanged = zbench::bestSecondsPerCall (5, 5, [&] (int) {
            main.takeSnapshot (false);
            return (float) main.undoStack.size();
        });
        t.edited = zbench::bestSecondsPerCall (5, 5, [&] (int i) {
            main.engine.projectName = "Bench " + juce::String (i);
            main.takeSnapshot (false);
            return (float) main.undoStack.size();
        });
        return t;
    }

    void report (const char* what, double seconds, double empty)
    {
        std::printf ("%-44s %10.1f us  %.4f of a 30 fps frame  (%.1fx the empty project)\n", what, seconds * 1.0e6,
                     seconds / frame30, empty > 0.0 ? seconds / empty : 0.0);
    }
}

int main()
{
    const auto home = zbench::prepareWindowBench();
    {
        juce::ScopedJuceInitialiser_GUI gui;
        zdaw::MainComponent::clock() = [] { return clockMs; };
        auto main = zbench::benchWindow();

        main->engine.clear();
        main->resetHistory();
        const auto empty = measure (*main);

        zbench::buildLargeProject (main->engine);
        main->resetHistory();
        const auto large = measure (*main);
        std::printf ("project: %d tracks, %d bars, snapshot text %d bytes\n", (int) main->engine.tracks.size(),
                     main->engine.bars.load(), (int) main->lastSnapshot.getNumBytesAsUTF8());

        report ("interface tick, playing", large.tick, empty.tick);
        report ("snapshot of an unchanged project", large.unchanged, empty.unchanged);
        report ("snapshot after an edit (step stored)", large.edited, empty.edited);

        // The tick after the transport stopped (the view goes back to where playback started),
        // apart: the ticks of the edits below then follow a second at rest, as edits do.
        main->engine.playing.store (true);
        main->timerCallback();
        main->engine.playing.store (false);
        double stopTick = 0.0;
        for (int tick = 0; tick < 30; ++tick)
        {
            clockMs += 1000.0 / 30.0;
            const double t = zbench::seconds ([&] { main->timerCallback(); });
            stopTick = tick == 0 ? t : stopTick;
        }
        // And that tick with an edit's snapshot due, as after an edit while playing: the longest
        // of four (the snapshot's text then made on a worker beside the ticks that follow).
        double stopAndSnapshot = 0.0;
        for (int round = 0; round < 4; ++round)
        {
            main->engine.playing.store (true);
            for (int tick = 0; tick < 10; ++tick)
            {
                clockMs += 1000.0 / 30.0;
                main->timerCallback();
            }
            main->engine.tracks[1]->name = "STOPPED " + juce::String (round);
            main->scheduleSnapshot();
            clockMs += zdaw::MainComponent::snapshotDelayMs + 1.0;
            main->engine.playing.store (false);
            stopAndSnapshot = std::max (stopAndSnapshot, zbench::seconds ([&] { main->timerCallback(); }));
            for (int tick = 0; tick < 30; ++tick)
            {
                clockMs += 1000.0 / 30.0;
                main->timerCallback();
                juce::Thread::sleep (2);
            }
            main->snapshotJob.wait();
        }
        const double snapshotTick = longestSnapshotTick (*main);
        const double autosaveTick = longestAutosaveTick (*main);
        reportHold ("the tick after the transport stopped", stopTick, large.edited);
        reportHold ("the same with an edit's snapshot due", stopAndSnapshot, large.edited);
        reportHold ("snapshot taken whole (takeSnapshot)", large.edited, large.edited);
        reportHold ("longest tick, edits and their snapshots", snapshotTick, large.edited);
        reportHold ("longest tick, autosaves", autosaveTick, large.edited);
        main.reset();
        zdaw::MainComponent::clock() = [] { return juce::Time::getMillisecondCounterHiRes(); };
    }
    home.deleteRecursively();
    return 0;
}
