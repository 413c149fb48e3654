/*
 * Gives the master tests an engine that is ready to render offline, with helpers to make, store
 * and read back audio. SetUp synthesises a song, writes it as a WAV under the temporary home and
 * places it as a clip on one track, so a render reads a real file. Tests run an export on the
 * engine, then read the result back and check its level, its peak and the files left on disk.
 */
#pragma once

#include "app/core/Settings.h"
#include "engine/DawEngine.h"
#include "tests/support/TempHome.h"

#include <cmath>

namespace ztest
{
    // An engine under a temporary HOME whose project "Song" plays one audio clip of a dense,
    // punchy stand-in for a mix (a decaying 55 Hz kick every beat over a chord) near -20 LUFS,
    // eight bars at 120 BPM.
    class MasterExportTest : public TempHomeTest
    {
    protected:
        // Shared by the engine, the synthesised song and the WAV writer, so the clip's file has
        // the engine's own rate.
        static constexpr double rate = 48000.0;

        void SetUp() override
        {
            engine.sampleRate = rate;
            engine.blockSize = 256;
            engine.bpm = 120.0;
            engine.baseBpm = 120.0;
            engine.projectName = "Song";

            const auto file = tempHome.home().getChildFile ("song.wav");
            // Eight bars of four beats at 120 BPM last 16 seconds; the extra half second keeps the
            // file longer than the clip.
            writeWav (file, song (16.5, 0.12f));
            auto* track = engine.addTrack (zdaw::Track::audioKind, "MIX", 6);
            ASSERT_NE (track, nullptr);
            zdaw::Clip clip;
            clip.start = 0;
            clip.len = 8;
            clip.file = file.getFullPathName();
            track->clips.push_back (clip);
            // Comes after the clip is in place; a test that changes the clip's file calls it
            // again.
            engine.prepareOfflineRender();
        }

        // Level scales the sum linearly without clipping. The parts add up to at most 1.8, so 0.12
        // stays below 0.22, while 4.0 can go far past full scale.
        static juce::AudioBuffer<float> song (double seconds, float level)
        {
            constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
            const int n = (int) (seconds * rate);
            juce::AudioBuffer<float> b (2, n);
            for (int i = 0; i < n; ++i)
            {
                const double t = i / rate;
                // Time since the last beat, 0.5 s at 120 BPM. The kick's sine restarts at zero
                // with it, after decaying to exp(-6), about 0.0025; the chord runs on t and
                // continues across beats.
                const double k = std::fmod (t, 0.5);
                const double kick = std::exp (-k * 12.0) * std::sin (twoPi * 55.0 * k);
                const double pad = 0.25 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t) + std::sin (twoPi * 329.6 * t));
                b.setSample (0, i, level * (float) (kick + pad + 0.05 * std::sin (twoPi * 3100.0 * t)));
                // The right channel has a softer chord and no 3100 Hz tone, so the two sides
                // differ.
                b.setSample (1, i, level * (float) (kick + 0.9 * pad));
            }
            return b;
        }

        // Expects two channels and a path that does not exist yet, as FileOutputStream opens an
        // existing file at its end. The writer owns the stream and completes the file when it is
        // destroyed on return.
        static void writeWav (const juce::File& file, const juce::AudioBuffer<float>& b)
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
            ASSERT_NE (writer, nullptr);
            writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
        }

        // A written file read back whole.
        static juce::AudioBuffer<float> readWav (const juce::File& file, double& fileRate)
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
            // An unreadable file gives a buffer without channels and leaves fileRate as the caller
            // set it.
            if (reader == nullptr)
                return {};
            juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&b, 0, b.getNumSamples(), 0, true, true);
            fileRate = reader->sampleRate;
            return b;
        }

        // The highest absolute sample of any channel, 0 for an empty buffer; peaks between samples
        // are not seen.
        static float peakOf (const juce::AudioBuffer<float>& b)
        {
            float p = 0.0f;
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                p = juce::jmax (p, b.getMagnitude (ch, 0, b.getNumSamples()));
            return p;
        }

        // -1 dBFS, with room for the 24-bit rounding of the file.
        static float ceilingInFile() { return std::pow (10.0f, -1.0f / 20.0f) + 1.0f / 8388608.0f; }

        // Every file under a folder, by path relative to it.
        static juce::StringArray filesUnder (const juce::File& dir)
        {
            juce::StringArray names;
            for (const auto& f : dir.findChildFiles (juce::File::findFiles, true, "*"))
                names.add (f.getRelativePathFrom (dir));
            // Sorted with case counting, so capitals come first ("Export" before
            // "zavostudio-log.txt") and tests can compare one joined string.
            names.sort (false);
            return names;
        }

        // Only names the folder and does not create it.
        juce::File studio() const { return tempHome.documents().getChildFile ("ZavoStudio"); }

        // The base class with its temporary home is built before this member and destroyed after
        // it, so the engine lives wholly inside that home.
        zdaw::DawEngine engine;
    };
}
