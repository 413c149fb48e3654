// Cost of the mastering work on a 3-minute song at 48 kHz, as multiples of real time (how many
// times faster than the song plays): the mix analysis, the loudness measurement, the level work
// of a -14 LUFS master (gain and limiter passes, and the chain master's soft-knee search), and
// a whole -14 LUFS master export of a one-clip project, render and file included, beside the
// dry render alone as the baseline measured in the same process.

#include "bench/BenchHome.h"
#include "bench/BenchUtil.h"
#include "engine/DawEngine.h"
#include "mixing/core/LoudnessTarget.h"
#include "mixing/core/MixAnalysis.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr double rate = 48000.0;
    constexpr double songSeconds = 180.0;
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

    // A dense stand-in for a mix near -20 LUFS: a kick every beat at 120 BPM over a chord and noise.
    juce::AudioBuffer<float> song()
    {
        const int n = (int) (songSeconds * rate);
        juce::AudioBuffer<float> b (2, n);
        juce::Random random (5);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            const double k = std::fmod (t, 0.5);
            const double kick = std::exp (-k * 12.0) * std::sin (twoPi * 55.0 * k);
            const double pad = 0.25 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t));
            const double hiss = 0.05 * (random.nextDouble() - 0.5);
            b.setSample (0, i, 0.12f * (float) (kick + pad + hiss));
            b.setSample (1, i, 0.12f * (float) (kick + 0.9 * pad - hiss));
        }
        return b;
    }

    void print (const char* what, double seconds, double baseline)
    {
        std::printf ("%-58s %8.3f s = %7.1fx real time (%.2fx the dry render)\n", what, seconds, songSeconds / seconds,
                     seconds / baseline);
    }

    void run (const juce::File& home)
    {
        const auto mix = song();

        // A project of one audio clip playing the song, rendered as every export renders it.
        const auto file = home.getChildFile ("song.wav");
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
            writer->writeFromAudioSampleBuffer (mix, 0, mix.getNumSamples());
        }
        zdaw::DawEngine engine;
        engine.sampleRate = rate;
        engine.blockSize = 512;
        engine.bpm = 120.0;
        engine.baseBpm = 120.0;
        engine.projectName = "Bench";
        auto* track = engine.addTrack (zdaw::Track::audioKind, "MIX", 0);
        zdaw::Clip clip;
        clip.start = 0;
        clip.len = 90;   // 3 minutes at 120 BPM
        clip.file = file.getFullPathName();
        track->clips.push_back (clip);
        engine.prepareOfflineRender();

        constexpr int runs = 3;
        double dry = 1.0e30, master = 1.0e30, analysis = 1.0e30, loudness = 1.0e30, plainLevel = 1.0e30, chainLevel = 1.0e30;
        for (int r = 0; r < runs; ++r)
        {
            juce::AudioBuffer<float> rendered;
            double renderedRate = rate;
            dry = std::min (dry, zbench::seconds ([&] { engine.renderDry (rendered, renderedRate, {}); }));

            double before = 0.0, after = 0.0;
            juce::File written;
            master = std::min (master, zbench::seconds ([&] { written = engine.exportMaster (-14.0, {}, before, after); }));
            written.deleteFile();

            analysis = std::min (analysis, zbench::seconds ([&] { zbench::sink = (float) zdaw::analyseMix (mix, rate).lufs; }));
            loudness = std::min (loudness, zbench::seconds ([&] { zbench::sink = (float) zdaw::integratedLoudness (mix, rate); }));

            auto work = mix;
            plainLevel = std::min (plainLevel, zbench::seconds ([&]
            {
                double l = zdaw::integratedLoudness (work, rate);
                for (int pass = 0; pass < 4 && std::abs (l + 14.0) > 0.2; ++pass)
                {
                    zdaw::gainAndLimit (work, rate, (float) (-14.0 - l), -1.0f);
                    l = zdaw::integratedLoudness (work, rate);
                }
                zbench::sink = (float) l;
            }));

            auto chained = mix;
            chainLevel = std::min (chainLevel, zbench::seconds ([&] { zbench::sink = (float) zdaw::loudnessToTarget (chained, rate, -14.0, -1.0f); }));
        }

        std::printf ("3-minute song at 48 kHz, best of %d runs\n", runs);
        print ("dry render of the one-clip project (baseline)", dry, dry);
        print ("analyseMix", analysis, dry);
        print ("integratedLoudness", loudness, dry);
        print ("plain -14 LUFS master: gain and limiter passes", plainLevel, dry);
        print ("chain -14 LUFS master: loudnessToTarget", chainLevel, dry);
        print ("exportMaster (-14): render, level work and 24-bit file", master, dry);
    }
}

int main()
{
    // The exports write under the home folder: keep that out of the user's own.
    const auto home = zbench::temporaryHome();

    {
        juce::ScopedJuceInitialiser_GUI juce;
        run (home);
    }
    home.deleteRecursively();
    return 0;
}
