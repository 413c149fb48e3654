// The piano roll's paint of a 5,000-note clip at 1920 x 480 (32 bars of sixteenths over 30
// rows, every note visible, velocities varied, the transport playing so the play head moves),
// against the same roll with an empty note clip, as fractions of a frame at 30 and at 60 frames
// a second. Best of five runs.
//
// Then interactions with the 5,000 notes replayed frame by frame at 60 frames a second, the
// transport playing at 120 BPM and the roll's 30 Hz timer ticking: 10 s of playback, a scroll
// through the pitches (a wheel step a frame, down and back up), a zoom sweep (the roll has no
// zoom of its own: the grid spans the whole clip, so the window's splitters zoom it; here from
// 1920 x 480 to 1280 x 300 and back, a step a frame), a note dragged for 2 s and notes drawn
// (a click on an empty place and a short drag, 20 of them). Each frame is its input, the timer's
// tick and a paint of what they asked to repaint; each replay prints the mean, the 99th
// percentile and the longest frame as fractions of a 60 fps frame, and the longest against a
// fill of the same picture (the frame filled and a whole-size picture drawn over it).

#include "app/ui/Look.h"
#include "bench/BenchFrames.h"
#include "bench/BenchHome.h"
#include "editors/PianoRoll.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

    void replays (zdaw::DawEngine& engine, zdaw::PianoRoll& roll)
    {
        const auto background = zdaw::look().pal.bg;
        const double fill = zbench::fillTime (roll.getWidth(), roll.getHeight(), background);
        std::printf ("fill of a %d x %d picture: %.2f ms, %.3f of a 60 fps frame\n", roll.getWidth(), roll.getHeight(),
                     fill * 1.0e3, fill / frame60);
        zbench::RepaintedArea repainted (roll);
        roll.setVisible (true);
        engine.playing.store (true);
        double beat = 8.0;
        // The audio thread's play position at 120 BPM and the roll's 30 Hz timer.
        const auto play = [&] (int frame)
        {
            beat += 2.0 / 60.0;
            engine.position.store (beat);
            if (frame % 2 == 0)
                roll.timerCallback();
        };
        roll.timerCallback();

        zbench::replay ("10 s of playback", roll, repainted, 600, play, background, fill);

        // A wheel step a frame, from the top pitch down to the lowest and back up.
        const int high = 127, low = roll.rowCount() + 12;
        const int steps = (high - low) / 2;
        juce::MouseWheelDetails wheel {};
        zbench::replay ("scroll through the pitches, a step a frame", roll, repainted, 2 * steps, [&] (int frame)
        {
            wheel.deltaY = frame < steps ? -0.1f : 0.1f;
            roll.mouseWheelMove (zbench::mouseAt (roll, roll.gridArea.getCentre().toFloat()), wheel);
            play (frame);
        }, background, fill);
        roll.topPitch = 84;
        roll.timerCallback();

        // Smaller by 8 x 3 pixels a frame down to 1280 x 300, and back.
        constexpr int sweep = 80;
        zbench::replay ("zoom sweep, 1920 x 480 to 1280 x 300 and back", roll, repainted, 2 * sweep, [&] (int frame)
        {
            const int k = frame < sweep ? frame + 1 : 2 * sweep - 1 - frame;
            roll.setSize (1920 - 8 * k, 480 - 9 * k / 4);
            play (frame);
        }, background, fill);
        roll.setSize (1920, 480);
        roll.timerCallback();

        // Note 1234, made 2 beats long, taken up by its start and moved around for 2 s: over the
        // clip and across the rows.
        auto& notes = engine.tracks[0]->clips[0].notes;
        notes[1234].len = 2.0;
        roll.timerCallback();
        const auto centre = [&] (int index)
        {
            const auto& n = notes[(size_t) index];
            return juce::Point<float> (roll.xOf (n.start) + 1.0f,
                                       roll.gridArea.getY() + (roll.rowOfPitch (n.pitch) + 0.5f) * roll.rowHeight());
        };
        const auto from = centre (1234);
        zbench::replay ("a note dragged for 2 s", roll, repainted, 120, [&] (int frame)
        {
            if (frame == 0)
                roll.mouseDown (zbench::mouseAt (roll, from));
            const float phase = (float) frame / 119.0f;
            const juce::Point<float> to (from.x + 600.0f * std::sin (phase * juce::MathConstants<float>::twoPi),
                                         from.y + 80.0f * std::sin (phase * 3.0f * juce::MathConstants<float>::twoPi));
            roll.mouseDrag (zbench::mouseAt (roll, to));
            if (frame == 119)
                roll.mouseUp (zbench::mouseAt (roll, to));
            play (frame);
        }, background, fill);

        // 20 notes drawn: a click on an empty place, then five frames of a drag moving the new
        // note along the row.
        std::vector<juce::Point<float>> places;
        for (int k = 0; (int) places.size() < 20 && k < 4000; ++k)
        {
            const juce::Point<float> at (roll.xOf (0.125 + 0.25 * (k % 500)) + 1.0f,
                                         roll.gridArea.getY() + (1.5f + (float) (k % 23)) * roll.rowHeight());
            if (roll.noteAt (at) < 0 && roll.noteAt (at.translated (24.0f, 0.0f)) < 0)
                places.push_back (at);
        }
        zbench::replay ("notes drawn, 20 in 2 s", roll, repainted, 6 * (int) places.size(), [&] (int frame)
        {
            const int step = frame % 6;
            const auto at = places[(size_t) (frame / 6)];
            const juce::Point<float> now (at.x + 4.0f * step, at.y);
            if (step == 0)
                roll.mouseDown (zbench::mouseAt (roll, now));
            else
                roll.mouseDrag (zbench::mouseAt (roll, now));
            if (step == 5)
                roll.mouseUp (zbench::mouseAt (roll, now));
            play (frame);
        }, background, fill);
        engine.playing.store (false);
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
        replays (engine, roll);
        engine.playing.store (false);
    }
    home.deleteRecursively();
    return 0;
}
