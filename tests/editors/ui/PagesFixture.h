#pragma once

#include "tests/support/ViewFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace ztest
{
    // A real engine (no audio device) under a temporary HOME whose clock the test moves by hand,
    // with the look restored afterwards.
    class PagesTest : public ViewTest
    {
    protected:
        PagesTest()
        {
            engine.nowMs = [this] { return clockMs; };
        }

        // Everything the engine's MIDI collector holds, as the audio thread would take it now.
        juce::MidiBuffer takeMidi()
        {
            juce::MidiBuffer out;
            engine.midiCollector.removeNextBlockOfMessages (out, 512, clockMs);
            return out;
        }

        // A stereo 44.1 kHz WAV of a 4 ms click on every beat from firstBeat on.
        juce::File writeClicks (const juce::String& name, double bpm, double seconds, double firstBeat = 0.0)
        {
            const double rate = 44100.0;
            juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
            buffer.clear();
            const int clickLength = (int) (0.004 * rate);
            for (double t = firstBeat; t < seconds; t += 60.0 / bpm)
            {
                const int start = (int) std::lround (t * rate);
                for (int i = 0; i < clickLength && start + i < buffer.getNumSamples(); ++i)
                {
                    const auto v = (float) (0.8 * std::exp (-i / (0.001 * rate))
                                            * std::sin (2.0 * juce::MathConstants<double>::pi * 2000.0 * i / rate));
                    buffer.setSample (0, start + i, v);
                    buffer.setSample (1, start + i, v);
                }
            }
            const auto file = tempHome.home().getChildFile (name);
            file.deleteFile();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
            EXPECT_NE (writer, nullptr);
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
            return file;
        }

        double clockMs = 100000.0;
    };
}
