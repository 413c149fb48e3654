#pragma once

#include "editors/ArrangeView.h"
#include "tests/support/ViewFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <map>

namespace ztest
{
    // A real engine (no audio device) under a temporary HOME with an arrangement view on it,
    // 1200 x 700 at the first zoom; the look is restored afterwards.
    class ArrangeTest : public ViewTest
    {
    protected:
        ArrangeTest()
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

        zdaw::ArrangeView view{engine};
    };

    // The arrangement with the view's status texts and change calls recorded, and the clip
    // layouts and dialog boxes the edits leave.
    class RecordingArrangeTest : public ArrangeTest
    {
    protected:
        RecordingArrangeTest()
        {
            view.onStatus = [this] (const juce::String& s) { statuses.add (s); };
            view.onChanged = [this] { ++changes; };
        }

        // start:len of every clip of a track, in list order.
        juce::String layout (int track) const
        {
            juce::StringArray parts;
            for (const auto& c : engine.tracks[(size_t) track]->clips)
                parts.add (juce::String (c.start) + ":" + juce::String (c.len));
            return parts.joinIntoString (" ");
        }

        // The same sorted by start.
        juce::String sortedLayout (int track) const
        {
            auto clips = engine.tracks[(size_t) track]->clips;
            std::sort (clips.begin(), clips.end(), [] (const zdaw::Clip& a, const zdaw::Clip& b) { return a.start < b.start; });
            juce::StringArray parts;
            for (const auto& c : clips)
                parts.add (juce::String (c.start) + ":" + juce::String (c.len));
            return parts.joinIntoString (" ");
        }

        // The open dialog box, or null.
        static juce::AlertWindow* openBox()
        {
            return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        }

        static juce::String dialogTitle()
        {
            auto* box = juce::ModalComponentManager::getInstance()->getModalComponent (0);
            return box != nullptr ? box->getName() : juce::String();
        }

        // The open dialog: its text fields filled in and the button with this result pressed
        // (1: OK); false when no box is open. The box deletes itself once its callback has run.
        static bool answerDialog (const std::map<juce::String, juce::String>& fields, int result = 1)
        {
            auto* box = openBox();
            if (box == nullptr)
                return false;
            for (const auto& [name, value] : fields)
                if (auto* editor = box->getTextEditor (name))
                    editor->setText (value);
            juce::Component::SafePointer<juce::Component> gone (box);
            box->exitModalState (result);
            return pumpUntil ([&gone] { return gone == nullptr; });
        }

        // The open dialog closed as its cancel button would.
        static bool closeDialog() { return answerDialog ({}, 0); }

        juce::StringArray statuses;
        int changes = 0;
    };
} // namespace ztest
