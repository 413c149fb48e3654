// Whole-workstation figures for projects of 8, 16, 32, 64 and 128 built-in instrument tracks,
// half synth tracks and half drum tracks, each playing an 8-bar pattern clip through the
// instrument's song, rendered on one thread and on the render pool:
//  - the real-time callback's load at 48 kHz and 256 samples: the mean, 99th percentile and
//    longest block time as fractions of the 5.33 ms block, and the mean against the callback on
//    an empty project;
//  - the speed of an offline render of the same 8 bars, as a multiple of real time;
//  - the callback's load for 16 tracks that play nothing (a track between its clips);
//  - a paced run through JACK's dummy back-end (a real device thread calling every 5.33 ms) of
//    64 tracks on the pool, counting the blocks whose callback took longer than the block.
// The machine may be shared: every figure is also printed as a ratio against one measured in
// the same process.
// Run: scripts/bench instrument_tracks            (paced run of 100,000 blocks, about 9 minutes)
//      build/bench/bench_instrument_tracks 5000   (a shorter paced run)
//      build/bench/bench_instrument_tracks 0      (no paced run)
//      build/bench/bench_instrument_tracks 0 16   (no paced run, 16 tracks only: for a profiler)
//      build/bench/bench_instrument_tracks 0 16 0 (the same with a pool of no workers: one thread only)

#include "engine/DawEngine.h"
#include "bench/BenchEngine.h"
#include "bench/BenchUtil.h"
#include "tests/engine/JackServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    constexpr double tempo = 128.0;
    constexpr int bars = 8;
    constexpr int blocksPerRun = 1500; // 8 s of audio
    constexpr double blockSeconds = block / rate;

    struct Load
    {
        double mean = 0.0, p99 = 0.0, max = 0.0;   // seconds per block
    };

    void buildProject (zdaw::DawEngine& engine, int tracks, bool silent = false)
    {
        zbench::addInstrumentTracks (engine, tracks, bars);
        // Silent tracks keep their instruments but play nothing: a track between its clips.
        if (silent)
            for (int i = 0; i < tracks; ++i)
            {
                engine.tracks[(size_t) i]->clips.clear();
                engine.syncTrack (i);
            }
    }

    // Each callback of 8 s of audio timed alone, after a second of warm-up.
    Load callbackLoad (int tracks, int workers, bool silent = false)
    {
        zdaw::DawEngine engine;
        engine.setRenderThreads (workers);
        buildProject (engine, tracks, silent);
        zbench::startLooping (engine, rate, block, tempo, bars);

        std::vector<float> left ((size_t) block), right ((size_t) block);
        float* outs[] = { left.data(), right.data() };
        for (int i = 0; i < 190; ++i)
            engine.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, block, {});

        std::vector<double> times;
        times.reserve (blocksPerRun);
        for (int i = 0; i < blocksPerRun; ++i)
        {
            times.push_back (zbench::seconds ([&]
            {
                engine.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, block, {});
            }));
            zbench::sink = left[0];
        }

        Load load;
        for (const double t : times)
            load.mean += t;
        load.mean /= (double) times.size();
        std::sort (times.begin(), times.end());
        load.p99 = times[(size_t) ((double) times.size() * 0.99)];
        load.max = times.back();
        return load;
    }

    // Wall time of an offline render of the 8 bars.
    double renderSeconds (int tracks, int workers)
    {
        zdaw::DawEngine engine;
        engine.setRenderThreads (workers);
        buildProject (engine, tracks);
        zbench::startLooping (engine, rate, block, tempo, bars);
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

    // Times every callback of the engine as the device calls it; the times go into a buffer
    // reserved beforehand.
    class TimedCallback : public juce::AudioIODeviceCallback
    {
    public:
        TimedCallback (zdaw::DawEngine& e, int blocks) : engine (e) { times.resize ((size_t) blocks); }

        void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut,
                                               int n, const juce::AudioIODeviceCallbackContext& context) override
        {
            const auto start = juce::Time::getHighResolutionTicks();
            engine.audioDeviceIOCallbackWithContext (in, numIn, out, numOut, n, context);
            const auto end = juce::Time::getHighResolutionTicks();
            const int index = count.load();
            if (index < (int) times.size())
            {
                times[(size_t) index] = juce::Time::highResolutionTicksToSeconds (end - start);
                count.store (index + 1);
            }
        }

        void audioDeviceAboutToStart (juce::AudioIODevice* device) override { engine.audioDeviceAboutToStart (device); }
        void audioDeviceStopped() override { engine.audioDeviceStopped(); }

        zdaw::DawEngine& engine;
        std::vector<double> times;
        std::atomic<int> count { 0 };
    };

    void pacedRun (int tracks, int workers, int blocks)
    {
        const auto name = "zavo-bench-" + juce::String (getpid());
        const ztest::ScopedEnv noStart ("JACK_NO_START_SERVER", "1");
        const ztest::ScopedEnv server ("JACK_DEFAULT_SERVER", name);
        const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".log");
        ztest::JackServer jack (name, log);
        if (! jack.started() || ! ztest::JackServer::waitUntilReady())
        {
            std::printf ("paced run skipped: no JACK dummy server (%s%s)\n", jack.failure().toRawUTF8(),
                         log.loadFileAsString().toRawUTF8());
            return;
        }

        zdaw::DawEngine engine;
        engine.setRenderThreads (workers);
        buildProject (engine, tracks);
        engine.idleStop = false;
        engine.countIn = false;
        engine.bpm = tempo;
        engine.loop = true;
        engine.loopStart = 0;
        engine.loopEnd = bars;

        TimedCallback timed (engine, blocks);
        const auto stored = juce::parseXML ("<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                                            "audioInputDeviceName=\"\" audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"256\"/>");
        engine.deviceManager.initialise (0, 2, stored.get(), false);
        auto* device = engine.deviceManager.getCurrentAudioDevice();
        if (device == nullptr || device->getTypeName() != "JACK")
        {
            std::printf ("paced run skipped: the JACK device did not open\n");
            return;
        }
        engine.position = 0.0;
        engine.playing = true;
        engine.deviceManager.addAudioCallback (&timed);

        const double started = juce::Time::getMillisecondCounterHiRes();
        const double limit = blocks * blockSeconds * 1000.0 * 1.5 + 10000.0;
        while (timed.count.load() < blocks && juce::Time::getMillisecondCounterHiRes() - started < limit)
            juce::Thread::sleep (50);
        engine.deviceManager.removeAudioCallback (&timed);
        engine.deviceManager.closeAudioDevice();
        const double wall = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        const int done = timed.count.load();
        std::vector<double> times (timed.times.begin(), timed.times.begin() + done);
        int late = 0;
        double mean = 0.0;
        for (const double t : times)
        {
            late += t > blockSeconds ? 1 : 0;
            mean += t;
        }
        mean /= std::max (1, done);
        std::sort (times.begin(), times.end());
        const double p99 = times.empty() ? 0.0 : times[(size_t) ((double) times.size() * 0.99)];
        const double p9999 = times.empty() ? 0.0 : times[(size_t) ((double) times.size() * 0.9999)];
        const double longest = times.empty() ? 0.0 : times.back();
        std::printf ("paced run through the JACK dummy server, %d instrument tracks, %d workers: %d blocks in %.1f s "
                     "(%.3fx real time); %d over the 5.33 ms budget; load mean %.3f, 99th percentile %.3f, "
                     "99.99th %.3f, longest %.3f\n",
                     tracks, workers, done, wall, done * blockSeconds / wall, late, mean / blockSeconds,
                     p99 / blockSeconds, p9999 / blockSeconds, longest / blockSeconds);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int pacedBlocks = argc > 1 ? std::atoi (argv[1]) : 100000;
    const int onlyTracks = argc > 2 ? std::atoi (argv[2]) : 0;
    const int workers = argc > 3 ? std::atoi (argv[3]) : zdaw::RenderPool::automaticWorkers();

    const double baseline = callbackLoad (0, 0).mean;
    std::printf ("callback at 48 kHz / %d samples, empty project (baseline): %.1f us = load %.4f; pool of %d workers\n",
                 block, baseline * 1.0e6, baseline / blockSeconds, workers);

    const double songSeconds = bars * 4.0 * 60.0 / tempo;
    for (const int tracks : { 8, 16, 32, 64, 128 })
    {
        if (onlyTracks > 0 && tracks != onlyTracks)
            continue;
        const auto one = callbackLoad (tracks, 0);
        const auto pool = callbackLoad (tracks, workers);
        const double renderOne = renderSeconds (tracks, 0);
        const double renderPool = renderSeconds (tracks, workers);

        std::printf ("%3d instrument tracks, one thread: load mean %.3f, 99th %.3f, max %.3f (%.1f us per track, "
                     "%.1fx the baseline); offline %.1fx real time\n",
                     tracks, one.mean / blockSeconds, one.p99 / blockSeconds, one.max / blockSeconds,
                     (one.mean - baseline) / tracks * 1.0e6, one.mean / baseline, songSeconds / renderOne);
        std::printf ("%3d instrument tracks, pool:       load mean %.3f, 99th %.3f, max %.3f (%.2fx faster than one "
                     "thread); offline %.1fx real time (%.2fx one thread)\n",
                     tracks, pool.mean / blockSeconds, pool.p99 / blockSeconds, pool.max / blockSeconds,
                     one.mean / pool.mean, songSeconds / renderPool, renderOne / renderPool);
        std::fflush (stdout);
    }

    // Tracks that play nothing: their instruments' voices still run, their effects, strips and
    // master buses rest once the tails have settled.
    if (onlyTracks == 0 || onlyTracks == 16)
    {
        const auto silent = callbackLoad (16, 0, true);
        std::printf (" 16 silent instrument tracks (no clip), one thread: load mean %.3f (%.1f us per track)\n",
                     silent.mean / blockSeconds, (silent.mean - baseline) / 16 * 1.0e6);
    }

    if (pacedBlocks > 0)
        pacedRun (64, workers, pacedBlocks);
    return 0;
}
