// Whole-workstation figures for projects of 8, 16 and 32 built-in instrument tracks, half synth
// tracks and half drum tracks, each playing an 8-bar pattern clip through the instrument's song:
//  - the real-time callback's load at 48 kHz and 256 samples (its time as a fraction of the
//    block's duration), and as a ratio against the same callback on an empty project;
//  - the speed of an offline render of the same 8 bars, as a multiple of real time, and the
//    render's time per track against the callback's time per track.
// Run: scripts/bench instrument_tracks

#include "engine/DawEngine.h"
#include "bench/BenchEngine.h"
#include "bench/BenchUtil.h"

#include <cstdio>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    constexpr double tempo = 128.0;
    constexpr int bars = 8;
    constexpr int blocksPerRun = 750; // 4 s of audio
    constexpr double blockSeconds = block / rate;

    void buildProject (zdaw::DawEngine& engine, int tracks)
    {
        zbench::addInstrumentTracks (engine, tracks, bars);
    }

    void startEngine (zdaw::DawEngine& engine)
    {
        zbench::startLooping (engine, rate, block, tempo, bars);
    }

    // Best time of one callback over two runs of 4 s of audio.
    double callbackSeconds (int tracks)
    {
        zdaw::DawEngine engine;
        buildProject (engine, tracks);
        startEngine (engine);

        std::vector<float> left ((size_t) block), right ((size_t) block);
        float* outs[] = { left.data(), right.data() };

        return zbench::bestSecondsPerCall (2, blocksPerRun, [&] (int)
        {
            engine.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, block, {});
        });
    }

    // Wall time of an offline render of the 8 bars.
    double renderSeconds (int tracks)
    {
        zdaw::DawEngine engine;
        buildProject (engine, tracks);
        startEngine (engine);
        engine.playing = false;

        engine.prepareOfflineRender();
        double sum = 0.0;
        const double seconds = zbench::seconds ([&]
        {
            engine.renderOffline (0.0, bars * 4.0, 0.0, [&sum] (const float* l, const float*, int n)
            {
                sum += l[n - 1]; // keeps the work observable
            });
        });
        if (! std::isfinite (sum))
            std::printf ("render produced non-finite samples\n");
        return seconds;
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    const double baseline = callbackSeconds (0);
    std::printf ("callback at 48 kHz / %d samples, empty project (baseline): %.1f us = load %.4f\n", block,
                 baseline * 1.0e6, baseline / blockSeconds);

    const double songSeconds = bars * 4.0 * 60.0 / tempo;
    double perTrack8 = 0.0;
    for (const int tracks : { 8, 16, 32 })
    {
        const double callback = callbackSeconds (tracks);
        const double render = renderSeconds (tracks);
        const double perTrack = (callback - baseline) / tracks;
        if (tracks == 8)
            perTrack8 = perTrack;

        std::printf ("%2d instrument tracks: callback %.1f us = load %.3f of the block, %.1fx the baseline, "
                     "%.2fx the per-track cost at 8 tracks; offline render %.1fx real time "
                     "(render time per audio second %.3fx the callback's)\n",
                     tracks, callback * 1.0e6, callback / blockSeconds, callback / baseline,
                     perTrack / perTrack8, songSeconds / render,
                     (render / songSeconds) / (callback / blockSeconds));
    }
    return 0;
}
