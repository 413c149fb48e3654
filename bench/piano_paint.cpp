// The piano roll's paint of a 5,000-note clip at 1920 x 480 (32 bars of sixteenths over 30
// rows, every note visible, velocities varied, the transport playing so the play head moves),
// against the same roll with an empty note clip, as fractions of a frame at 30 and at 60 frames
// a second. Best of five runs.

#include "app/ui/Look.h"
#include "bench/BenchHome.h"
#include "bench/BenchUtil.h"
#include "editors/PianoRoll.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr double frame30 = 1.0 / 30.0;
    constexpr double frame60 = 1.0 / 60.0;

    void report (const char* what, double seconds, double baseline, const char* against)
    {
        std::printf ("%-52s %9.1f us  %.4f of a 30 fps frame  %.4f of a 60 fps frame  %.2fx %s\n", what,
                     seconds * 1.0e6, seconds / frame30, seconds / frame60, seconds / baseline, against);
    }

    double paintTime (zdaw::DawEngine& engine, zdaw::PianoRoll& roll, int calls)
    {
        juce::Image image (juce::Image::ARGB, roll.getWidth(), roll.getHeight(), true);
        return zbench::bestSecondsPerCall (5, calls, [&] (int frame) {
            engine.position.store (8.0 + 0.05 * frame);
            juce::Graphics g (image);
            g.fillAll (zdaw::look().pal.bg);
            roll.paintEntireComponent (g, true);
            return (float) image.getPixelAt (roll.getWidth() / 2, roll.getHeight() / 2).getGreen();
        });
    }
}

int main()
{
    const auto home = zbench::temporaryHome();
    juce::ScopedJuceInitialiser_GUI gui;
    {
        zdaw::DawEngine engine;
        auto* track = engine.addTrack (zdaw::Track::instrumentKind, "LEAD", 2);
        zdaw::Clip clip;
        clip.start = 2;
        clip.len = 32;
        clip.noteClip = true;
        track->clips.push_back (clip);
        engine.liveTrack.store (0);
        engine.playing.store (true);

        zdaw::PianoRoll roll (engine);
        roll.currentClip = [] { return 0; };
        roll.setSize (1920, 480);
        roll.refresh();
        const double empty = paintTime (engine, roll, 30);
        report ("piano roll 1920 x 480, empty note clip", empty, empty, "the empty clip");

        auto& notes = track->clips[0].notes;
        for (int i = 0; i < 5000; ++i)
            notes.push_back ({ (i % 512) * 0.25, 0.25, 55 + (i * 7) % 30, 40 + (i * 13) % 88 });
        roll.topPitch = 84;
        roll.selectedNote = 1234;
        report ("piano roll 1920 x 480, 5,000 notes", paintTime (engine, roll, 10), empty, "the empty clip");
        engine.playing.store (false);
    }
    home.deleteRecursively();
    return 0;
}
