#pragma once

#include "mixing/MasterView.h"
#include "mixing/core/MixAnalysis.h"
#include "tests/mixing/ui/MixingFixture.h"

#include <cmath>

namespace ztest
{
    // The mastering page on a real engine under a temporary HOME, with its status texts, change
    // calls and shown folders recorded. songClip() gives the project one audio clip of a punchy
    // stand-in for a mix (eight bars at 120 BPM, near -20 LUFS before the track's gain).
    class MasterPageTest : public MixingTest
    {
    protected:
        static constexpr double rate = 48000.0;

        MasterPageTest()
        {
            engine.sampleRate = rate;
            engine.blockSize = 256;
            engine.bpm = 120.0;
            engine.baseBpm = 120.0;
            engine.projectName = "Song";
        }

        ~MasterPageTest() override
        {
            page.reset();
            zdaw::loadCustomProfiles();   // the built-in list again for the next test
        }

        zdaw::MasterView& makePage (int width = 1400, int height = 820)
        {
            page = std::make_unique<zdaw::MasterView> (engine);
            page->onStatus = [this] (const juce::String& t) { statuses.add (t); };
            page->onChange = [this] { ++changes; };
            page->openFolder = [this] (const juce::String& path)
            {
                shown.add (path);
                return true;
            };
            page->setSize (width, height);
            return *page;
        }

        juce::String lastStatus() const { return statuses.isEmpty() ? juce::String() : statuses[statuses.size() - 1]; }

        // Pumps messages until the page's job has posted its result.
        bool waitForJob (int timeoutMs = 60000)
        {
            return ztest::pumpUntil ([this] { return ! page->busy; }, timeoutMs);
        }

        static juce::AudioBuffer<float> song (double seconds, double fileRate, float level)
        {
            constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
            const int n = (int) (seconds * fileRate);
            juce::AudioBuffer<float> b (2, n);
            juce::Random random (7);
            double hat = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double t = i / fileRate;
                const double k = std::fmod (t, 0.5);
                const double kick = std::exp (-k * 12.0) * std::sin (twoPi * 55.0 * k);
                const double pad = 0.25 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t) + std::sin (twoPi * 329.6 * t));
                // Noise on the off-beats, softened a little: the hats and the room of a mix.
                const double noise = random.nextDouble() - 0.5;
                hat = 0.6 * hat + 0.4 * noise;
                const double hats = 0.5 * std::exp (-std::fmod (t + 0.25, 0.5) * 30.0) * (noise - hat) + 0.1 * hat;
                const double lead = 0.12 * std::sin (twoPi * 880.0 * t) + 0.08 * std::sin (twoPi * 1320.0 * t);
                b.setSample (0, i, level * (float) (kick + pad + hats + lead + 0.05 * std::sin (twoPi * 3100.0 * t)));
                b.setSample (1, i, level * (float) (kick + 0.9 * pad + hats + 0.8 * lead));
            }
            return b;
        }

        static void writeWav (const juce::File& file, const juce::AudioBuffer<float>& b, double fileRate)
        {
            file.getParentDirectory().createDirectory();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), fileRate, 2, 24, {}, 0));
            ASSERT_NE (writer, nullptr);
            writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
        }

        // A 10 s track measured at `lufs` (within 0.05 LU).
        static juce::File trackAt (const juce::File& file, double lufs)
        {
            auto b = song (10.0, 44100.0, 0.1f);
            const double measured = zdaw::integratedLoudness (b, 44100.0);
            b.applyGain ((float) std::pow (10.0, (lufs - measured) / 20.0));
            writeWav (file, b, 44100.0);
            return file;
        }

        zdaw::Track& songClip (const juce::AudioBuffer<float>& audio = song (16.5, rate, 0.12f))
        {
            const auto file = tempHome.home().getChildFile ("song.wav");
            writeWav (file, audio, rate);
            auto& track = add (zdaw::Track::audioKind, "MIX", 6);
            zdaw::Clip clip;
            clip.start = 0;
            clip.len = 8;
            clip.file = file.getFullPathName();
            track.clips.push_back (clip);
            return track;
        }

        std::unique_ptr<zdaw::MasterView> page;
        juce::StringArray statuses, shown;
        int changes = 0;
    };
}
