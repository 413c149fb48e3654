#pragma once

#include "app/ui/Look.h"
#include "editors/ArrangeView.h"
#include "engine/DawEngine.h"
#include "tests/support/TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ztest
{
    // A real engine (no audio device) under a temporary HOME with an arrangement view on it,
    // 1200 x 700 at the first zoom; the look is restored afterwards.
    class ArrangeTest : public TempHomeTest
    {
    protected:
        ArrangeTest() : savedLook (zdaw::look())
        {
            useTheme (0);
            engine.clear();
            engine.bpm = 120.0;
            engine.baseBpm = 120.0;
            engine.loop = false;
            engine.position = 0.0;
            view.setSize (1200, 700);
            zdaw::ArrangeView::clipboard.clear();
            zdaw::ArrangeView::clipboardKind = -1;
        }
        ~ArrangeTest() override { zdaw::look() = savedLook; }

        static void useTheme (int theme)
        {
            auto& l = zdaw::look();
            l.theme = theme;
            l.pal = zdaw::paletteFor (theme);
        }

        zdaw::Track& add (int kind, const juce::String& name = "T", int colour = 0)
        {
            auto* t = engine.addTrack (kind, name, colour);
            EXPECT_NE (t, nullptr);
            return *t;
        }

        static zdaw::Clip clip (int start, int len)
        {
            zdaw::Clip c;
            c.start = start;
            c.len = len;
            return c;
        }

        static zdaw::Clip noteClip (int start, int len)
        {
            auto c = clip (start, len);
            c.noteClip = true;
            return c;
        }

        static zdaw::Clip fileClip (int start, int len, const juce::String& file)
        {
            auto c = clip (start, len);
            c.file = file;
            return c;
        }

        // A stereo 44.1 kHz WAV from the framework's writer whose level is `level (seconds)`.
        juce::File writeWav (const juce::String& name, double seconds, std::function<float (double)> level)
        {
            const auto file = tempHome.home().getChildFile (name);
            const int frames = (int) (seconds * 44100.0);
            juce::AudioBuffer<float> buffer (2, frames);
            for (int i = 0; i < frames; ++i)
            {
                const double t = i / 44100.0;
                const float v = level (t) * ((i / 20) % 2 == 0 ? 1.0f : -1.0f);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 16, {}, 0));
            EXPECT_NE (writer, nullptr);
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (buffer, 0, frames);
            return file;
        }

        juce::Image paintView()
        {
            juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (zdaw::look().pal.bg);
            view.paintEntireComponent (g, true);
            return image;
        }

        // Distance between two colours in RGB steps (largest channel difference).
        static int diff (juce::Colour a, juce::Colour b)
        {
            return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                               std::abs (a.getBlue() - b.getBlue()));
        }

        zdaw::DawEngine engine;
        zdaw::ArrangeView view{engine};

    private:
        zdaw::Look savedLook;
    };
} // namespace ztest
