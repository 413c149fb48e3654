// The mastering page's analysis and its changes to the live chain. First the whole analysis run
// (measure, advise, gain search and preview on the loudest 30 s) of a prerendered 3-minute song
// at 48 kHz, as a multiple of real time, beside analyseMix alone measured in the same process.
// Then the longest time a settings change (the page's `changed`: MasterChain::publish) holds
// the chain's spin lock, which the audio callback waits on, against the 5.3 ms of a 256-sample
// block at 48 kHz; beside it the hold when the derived values were designed under the lock.

#include "bench/BenchHome.h"
#include "bench/BenchUtil.h"
#include "engine/DawEngine.h"
#include "mixing/core/MasterAdvice.h"
#include "mixing/core/MasterChain.h"
#include "mixing/core/MixAnalysis.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr double rate = 48000.0;
    constexpr double songSeconds = 180.0;
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double blockSeconds = 256.0 / rate;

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

    // Settings that differ from call to call, as a user moving stars and sliders makes them.
    zdaw::MasterSettings settingsFor (int i)
    {
        zdaw::MasterSettings s;
        s.bass = 1 + i % 5;
        s.bright = 1 + (i / 5) % 5;
        s.punch = 1 + (i / 3) % 5;
        s.warmth = 1 + (i / 7) % 5;
        s.lufs = -16.0 + (i % 110) * 0.1;
        s.eq = { 0.1f * (float) (i % 9), -0.2f, 0.3f, 0.0f, 0.05f * (float) (i % 13), -1.0f };
        s.ref = "/home/muziek/referentie " + juce::String (i) + ".wav";
        return s;
    }

    void analysis()
    {
        const auto mix = song();
        zdaw::DawEngine engine;

        constexpr int runs = 3;
        double whole = 1.0e30, measure = 1.0e30;
        for (int r = 0; r < runs; ++r)
        {
            zdaw::MasterSettings settings;
            zdaw::MasterAnalysis analysed, mastered;
            std::array<float, 6> curve {};
            whole = std::min (whole, zbench::seconds ([&]
            {
                zbench::sink = (float) engine.analyseZavoMaster (settings, analysed, mastered, curve, {}, &mix, rate).size();
            }));
            measure = std::min (measure, zbench::seconds ([&] { zbench::sink = (float) zdaw::analyseMix (mix, rate).lufs; }));
        }

        std::printf ("prerendered 3-minute song at 48 kHz, best of %d runs\n", runs);
        std::printf ("%-52s %8.3f s = %7.1fx real time\n", "analyseMix alone (baseline)", measure, songSeconds / measure);
        std::printf ("%-52s %8.3f s = %7.1fx real time (%.2fx analyseMix)\n", "analyseZavoMaster (prerendered)", whole,
                     songSeconds / whole, whole / measure);
    }

    void lockHold()
    {
        zdaw::MasterChain chain;
        chain.prepare (rate);

        constexpr int calls = 20000;
        using Clock = std::chrono::steady_clock;
        double longest = 0.0, total = 0.0, longestDesigned = 0.0;
        for (int i = 0; i < calls; ++i)
        {
            // What publish does, with the held part timed alone.
            auto s = settingsFor (i);
            const auto derived = zdaw::MasterChain::derive (s, rate);
            const auto start = Clock::now();
            chain.install (s, derived);
            const double held = std::chrono::duration<double> (Clock::now() - start).count();
            longest = std::max (longest, held);
            total += held;

            // The old way: the settings copied and the filters designed while the lock is held.
            const auto copy = settingsFor (i + 1);
            const auto designedStart = Clock::now();
            {
                const juce::SpinLock::ScopedLockType sl (chain.lock);
                chain.settings = copy;
                chain.update();
            }
            longestDesigned = std::max (longestDesigned, std::chrono::duration<double> (Clock::now() - designedStart).count());
        }

        std::printf ("\nchain lock held by a settings change, %d changes, against the %.2f ms block of 256 samples\n", calls,
                     blockSeconds * 1000.0);
        std::printf ("%-52s %8.2f us = %.5f of the block (mean %.2f us)\n", "publish: copy in under the lock (longest)",
                     longest * 1.0e6, longest / blockSeconds, total / calls * 1.0e6);
        std::printf ("%-52s %8.2f us = %.5f of the block (%.1fx publish)\n", "designed under the lock (longest)",
                     longestDesigned * 1.0e6, longestDesigned / blockSeconds, longestDesigned / longest);
    }
}

int main()
{
    const auto home = zbench::temporaryHome();

    analysis();
    lockHold();

    home.deleteRecursively();
    return 0;
}
