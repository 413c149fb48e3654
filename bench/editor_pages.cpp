// The DJ decks page painted whole at 1920 x 1080 with two loaded, playing decks (loops, hot cues,
// meters and play positions moving between frames), against the same page with both decks empty;
// then 10 s of playback of both decks replayed frame by frame at 60 frames a second, with a pitch
// fader dragged for 2 s and a jog wheel turned for 2 s: each frame takes the parts the page's
// timer would repaint and paints those, as the window does. It prints the mean, the 99th
// percentile and the longest frame as fractions of a 60 fps frame, and the longest against a fill
// of the same picture (the frame filled and a whole-size picture drawn over it). Then the kick
// designer's shape preview: rendering the 1.2 s shape alone, and the designer's paint at
// 1200 x 240 with the cached shape and with the shape rendered again (as after every knob move),
// each as a fraction of a frame at 30 and at 60 frames a second. Best of five runs.

#include "app/ui/Look.h"
#include "bench/BenchHome.h"
#include "bench/BenchUtil.h"
#include "editors/DJView.h"
#include "editors/KickEditor.h"
#include "engine/dsp/KickSynth.h"

#include <juce_audio_formats/juce_audio_formats.h>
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

    void report (const char* what, double seconds, double baseline, const char* against)
    {
        std::printf ("%-52s %9.1f us  %.4f of a 30 fps frame  %.4f of a 60 fps frame  %.2fx %s\n", what,
                     seconds * 1.0e6, seconds / frame30, seconds / frame60, seconds / baseline, against);
    }

    // Three minutes of a stereo 44.1 kHz kick-and-hat loop at the given tempo.
    juce::File writeTrack (const juce::File& folder, const juce::String& name, double bpm)
    {
        const double rate = 44100.0;
        juce::AudioBuffer<float> buffer (2, (int) (180.0 * rate));
        const double beat = 60.0 / bpm;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = i / rate;
            const double inBeat = std::fmod (t, beat);
            const double kick = std::exp (-inBeat * 18.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * inBeat);
            const double hat = std::fmod (t + beat / 2.0, beat) < 0.02 ? 0.2 * std::sin (i * 1.7) : 0.0;
            const auto v = (float) (0.7 * kick + hat);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    double paintTime (zdaw::DawEngine& engine, juce::Component& page, int calls)
    {
        juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
        return zbench::bestSecondsPerCall (5, calls, [&] (int frame) {
            for (int d = 0; d < 2; ++d)
            {
                auto& deck = engine.dj.decks[(size_t) d];
                deck.position.store (30.0 + 0.033 * frame + d * 7.0);
                deck.meter.store ((float) ((frame * 7 + d * 31) % 100) / 100.0f);
            }
            juce::Graphics g (image);
            g.fillAll (zdaw::look().pal.bg);
            page.paintEntireComponent (g, true);
            return (float) image.getPixelAt (page.getWidth() / 2, page.getHeight() / 2).getGreen();
        });
    }

    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, now, down, now, 1, dragged);
    }

    void playbackReplay (zdaw::DawEngine& engine, zdaw::DJView& page)
    {
        const int width = page.getWidth(), height = page.getHeight();
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Image picture (juce::Image::RGB, width, height, true);
        picture.clear (picture.getBounds(), juce::Colours::darkgrey);
        const double fill = zbench::bestSecondsPerCall (5, 20, [&] (int) {
            juce::Graphics g (image);
            g.fillAll (zdaw::look().pal.bg);
            g.drawImageAt (picture, 0, 0);
            return (float) image.getPixelAt (width / 2, height / 2).getGreen();
        });
        {
            juce::Graphics g (image);
            g.fillAll (zdaw::look().pal.bg);
            page.paintEntireComponent (g, true);
            page.frameChanges();
        }

        const auto pitch = page.decks[0].pitchArea.toFloat().getCentre();
        constexpr int frames = 600;
        std::vector<double> times;
        times.reserve ((size_t) frames);
        for (int frame = 0; frame < frames; ++frame)
        {
            for (int d = 0; d < 2; ++d)
            {
                auto& deck = engine.dj.decks[(size_t) d];
                const double rate = page.effectiveTempo (d) / juce::jmax (1.0, deck.bpm);
                deck.position.store (deck.position.load() + rate / 60.0);
                deck.meter.store ((float) ((frame * 7 + d * 31) % 100) / 100.0f);
            }
            // The pitch fader of deck A dragged from 2 to 4 s, the jog of deck B turned from 5 to 7 s.
            if (frame == 120)
                page.mouseDown (mouseAt (page, pitch, pitch, false));
            else if (frame > 120 && frame < 240)
                page.mouseDrag (mouseAt (page, pitch.translated (0.0f, (float) (frame - 120) * 0.5f), pitch, true));
            else if (frame == 240)
                page.mouseUp (mouseAt (page, pitch.translated (0.0f, 60.0f), pitch, true));
            if (frame >= 300 && frame < 420)
                page.jog (1, frame % 10 < 5 ? 2 : -1);
            times.push_back (zbench::seconds ([&] {
                if (frame % 2 == 0)
                    page.tick();
                const auto changes = page.frameChanges();
                if (changes.isEmpty())
                    return;
                juce::Graphics g (image);
                g.reduceClipRegion (changes);
                g.fillAll (zdaw::look().pal.bg);
                page.paintEntireComponent (g, true);
            }));
            zbench::sink = (float) image.getPixelAt (width / 2, height / 2).getGreen();
        }
        double sum = 0.0;
        for (const auto t : times)
            sum += t;
        std::sort (times.begin(), times.end());
        const double p99 = times[(size_t) std::ceil (0.99 * frames) - 1];
        std::printf ("fill of a %d x %d picture: %.2f ms, %.3f of a 60 fps frame\n", width, height, fill * 1.0e3,
                     fill / frame60);
        std::printf ("%-52s %d frames  mean %.3f  p99 %.3f  max %.3f of a 60 fps frame  (max %.1fx the fill)\n",
                     "DJ page 1920 x 1080, 10 s of playback, pitch and jog", frames, sum / frames / frame60,
                     p99 / frame60, times.back() / frame60, times.back() / fill);
    }
}

int main()
{
    const auto home = zbench::temporaryHome();
    juce::ScopedJuceInitialiser_GUI gui;
    {
        zdaw::DawEngine engine;
        zdaw::DJView page (engine);
        page.setSize (1920, 1080);
        const double empty = paintTime (engine, page, 30);
        report ("DJ page 1920 x 1080, both decks empty", empty, empty, "the empty page");

        page.load (0, writeTrack (home, "Anthem.wav", 150.0));
        page.load (1, writeTrack (home, "Warm Up.wav", 128.0));
        for (int d = 0; d < 2; ++d)
        {
            auto& deck = engine.dj.decks[(size_t) d];
            deck.playing.store (true);
            deck.position.store (30.0);
            page.button (d, zdaw::DJView::loop4Button);
            for (int c = 0; c < 4; ++c)
            {
                deck.position.store (28.0 + 2.0 * c);
                page.hotCue (d, c, false);
            }
        }
        report ("DJ page 1920 x 1080, two loaded decks", paintTime (engine, page, 30), empty, "the empty page");
        playbackReplay (engine, page);
    }
    {
        zdaw::DawEngine engine;
        auto* kick = engine.addTrack (zdaw::Track::kickKind, "KICK", 7);
        engine.liveTrack.store (0);
        kick->kick->params = zdaw::KickParams::fromPreset ("GABBER");
        zdaw::KickEditor page (engine);
        page.setSize (1200, 240);
        page.refresh();
        juce::Image image (juce::Image::ARGB, 1200, 240, true);
        const int points = page.previewArea.getWidth() - 16;

        const double cached = zbench::bestSecondsPerCall (5, 40, [&] (int) {
            juce::Graphics g (image);
            page.paintEntireComponent (g, true);
            return (float) page.previewShape.size();
        });
        report ("kick designer 1200 x 240, cached shape", cached, cached, "the cached paint");
        const double shape = zbench::bestSecondsPerCall (5, 20, [&] (int) {
            return kick->kick->previewShape (points, zdaw::KickEditor::previewSeconds)[10];
        });
        report ("kick shape preview alone (1.2 s, one kick)", shape, cached, "the cached paint");
        const double fresh = zbench::bestSecondsPerCall (5, 20, [&] (int frame) {
            kick->kick->params.ps.store (300.0f + (float) (frame % 50));
            page.previewShape.clear();
            juce::Graphics g (image);
            page.paintEntireComponent (g, true);
            return (float) page.previewShape.size();
        });
        report ("kick designer 1200 x 240, shape rendered again", fresh, cached, "the cached paint");
    }
    home.deleteRecursively();
    return 0;
}
