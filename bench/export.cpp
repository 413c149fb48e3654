// Speed of the WAV export (exportWav: offline render plus the 24-bit file) of a 120-second song
// at 120 BPM, 48 kHz and 512-sample blocks, as a multiple of real time:
//  - 16 built-in instrument tracks (half synth, half drums) each playing a pattern for the whole
//    song through the instrument's song, all on send A;
//  - 16 audio tracks each looping an 8-second noise file (44.1 kHz, so every track resamples).
// The ratio column is against the export of the same 60 bars of an empty project in the same
// process: the render loop, master bus and file writing alone.
// Run: scripts/bench export

#include "bench/BenchEngine.h"
#include "bench/BenchUtil.h"
#include "engine/DawEngine.h"

#include <cstdio>
#include <thread>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr double tempo = 120.0;
    constexpr int bars = 60;   // 120 s at 120 BPM
    constexpr double audioSeconds = (bars * 4.0 + 2.0) * 60.0 / tempo;   // the tail included

    void prepare (zdaw::DawEngine& engine)
    {
        engine.sampleRate = rate;
        engine.blockSize = block;
        engine.bpm = tempo;
        engine.baseBpm = tempo;
    }

    void addInstrumentTracks (zdaw::DawEngine& engine)
    {
        zbench::addInstrumentTracks (engine, 16, bars);
    }

    void addAudioTracks (zdaw::DawEngine& engine, const juce::File& folder)
    {
        juce::Random random (11);
        for (int i = 0; i < 16; ++i)
        {
            const auto file = folder.getChildFile ("noise " + juce::String (i) + ".wav");
            juce::AudioBuffer<float> noise (2, 44100 * 8);
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < noise.getNumSamples(); ++k)
                    noise.setSample (c, k, random.nextFloat() * 0.2f - 0.1f);
            {
                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatWriter> writer (
                    wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 24, {}, 0));
                if (writer != nullptr)
                    writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
            }

            auto* track = engine.addTrack (zdaw::Track::audioKind, "A" + juce::String (i), 6);
            track->vol = 0.3f;
            track->sendA = 0.1f;
            zdaw::Clip clip;
            clip.start = 0;
            clip.len = bars;
            clip.loop = true;
            clip.file = file.getFullPathName();
            track->clips.push_back (clip);
        }
    }

    // Wall time of the export of bars 0 to 60 on a job thread, the play lists brought up to date
    // first on the message thread, as the export commands do.
    double exportSeconds (zdaw::DawEngine& engine, const juce::File& folder)
    {
        engine.prepareOfflineRender();
        const auto file = folder.getChildFile ("export.wav");
        bool ok = false;
        const double seconds = zbench::seconds ([&]
        {
            std::thread job ([&] { ok = engine.exportWav (file, nullptr, 0, bars); });
            job.join();
        });
        if (! ok || file.getSize() < 1000)
            std::printf ("export failed\n");
        file.deleteFile();
        return seconds;
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zavostudio_bench_export", "");
    folder.createDirectory();

    zdaw::DawEngine empty;
    prepare (empty);
    const double baseline = exportSeconds (empty, folder);
    std::printf ("export of %.0f s at 48 kHz / %d samples, empty project (baseline): %.2f s = %.0fx real time\n",
                 audioSeconds, block, baseline, audioSeconds / baseline);

    {
        zdaw::DawEngine engine;
        prepare (engine);
        addInstrumentTracks (engine);
        const double s = exportSeconds (engine, folder);
        std::printf ("16 instrument tracks: %.2f s = %.1fx real time, %.1fx the baseline's time\n", s, audioSeconds / s,
                     s / baseline);
    }
    {
        zdaw::DawEngine engine;
        prepare (engine);
        addAudioTracks (engine, folder);
        const double s = exportSeconds (engine, folder);
        std::printf ("16 audio tracks: %.2f s = %.1fx real time, %.1fx the baseline's time\n", s, audioSeconds / s,
                     s / baseline);
    }

    folder.deleteRecursively();
    return 0;
}
