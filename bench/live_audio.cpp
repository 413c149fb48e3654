// The live module's loudness meter per stereo sample at 48 kHz as a fraction of real time, with
// an empty gating history and with a full hour of it (every 100 ms block then gates 36,000
// blocks), against the callback's bare loop over the buffer; and one refresh of the AUDIO page
// with 12 source strips (every value moving) against the module's 50 ms tick; and a flood of
// 20,000 distinct Fairlight source reports against the switcher thread's 2 ms pass. Best of five
// runs (three for the flood).

#include "bench/BenchLive.h"
#include "bench/BenchUtil.h"
#include "live/ui/SvxAudioPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;

    struct Buffers
    {
        std::vector<float> left = std::vector<float> ((size_t) block), right = std::vector<float> ((size_t) block);
        const float* ins[2] = { left.data(), right.data() };

        Buffers()
        {
            for (int i = 0; i < block; ++i)
                left[(size_t) i] = right[(size_t) i] = 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
        }
    };
}

int main()
{
    const auto home = zbench::liveModuleHome();
    {
        juce::ScopedJuceInitialiser_GUI gui;

        // The meter: one second of callbacks per call.
        Buffers buffers;
        const int callsPerSecond = (int) rate / block;
        const double realTimePerSample = 1.0 / rate;
        const auto perSample = [&] (auto&& body) {
            return zbench::bestSecondsPerCall (5, 3, [&] (int) {
                for (int c = 0; c < callsPerSecond; ++c)
                    body();
            }) / rate;
        };
        const double bare = perSample ([&] {
            float m = 0.0f;
            for (int i = 0; i < block; ++i)
                m = std::max (m, std::abs (buffers.left[(size_t) i]) + std::abs (buffers.right[(size_t) i]));
            zbench::sink = m;
        });
        {
            svx::zavo::AudioMeter meter;
            const double empty = perSample ([&] { meter.audioDeviceIOCallbackWithContext (buffers.ins, 2, nullptr, 0, block, {}); });
            for (int s = 0; s < 3610; ++s)   // a little over an hour
                for (int c = 0; c < callsPerSecond; ++c)
                    meter.audioDeviceIOCallbackWithContext (buffers.ins, 2, nullptr, 0, block, {});
            const double full = perSample ([&] { meter.audioDeviceIOCallbackWithContext (buffers.ins, 2, nullptr, 0, block, {}); });
            std::printf ("meter, gating from empty:  %7.1f ns per stereo sample (%.5f of real time, %.1fx the bare loop)\n",
                         empty * 1.0e9, empty / realTimePerSample, empty / bare);
            std::printf ("meter, %d gating blocks:  %7.1f ns per stereo sample (%.5f of real time, %.1fx the bare loop)\n",
                         meter.gatingBlocks(), full * 1.0e9, full / realTimePerSample, full / bare);
        }

        // The page: 12 strips, every fader moving from tick to tick.
        svx::zatem::AtemClient::Options options;
        options.runThread = false;
        svx::Ctx ctx (options);
        svx::AudioPage page (ctx);
        page.setSize (1340, 724);
        const auto report = [&ctx] (int tick) {
            for (int input = 1; input <= 12; ++input)
            {
                const auto p = zbench::audioSourceReport (input, -6000 + ((tick * 37 + input * 100) % 7000));
                ctx.atem.handleCommand ("FASP", p.data(), (int) p.size());
            }
        };
        report (0);
        page.refresh();
        const double refresh = zbench::bestSecondsPerCall (5, 100, [&] (int i) {
            report (i + 1);
            page.refresh();
        });
        std::printf ("AUDIO page refresh, %d strips: %8.1f us (%.4f of the 50 ms tick)\n", page.strips.size(),
                     refresh * 1.0e6, refresh / 0.050);

        // A peer that floods the switcher thread with 20,000 distinct source reports: the whole
        // flood, and one report into a full mirror, against the switcher thread's 2 ms pass.
        constexpr double pass = 0.002;
        std::vector<std::vector<juce::uint8>> flood;
        for (int i = 0; i < 20000; ++i)
        {
            auto p = zbench::audioSourceReport (1 + i % 65000, 0);
            p[15] = (juce::uint8) i;   // a source id of its own
            p[14] = (juce::uint8) (i >> 8);
            flood.push_back (std::move (p));
        }
        double whole = 1.0e30;
        for (int run = 0; run < 3; ++run)
        {
            svx::Ctx fresh (options);
            whole = std::min (whole, zbench::seconds ([&] {
                for (const auto& p : flood)
                    fresh.atem.handleCommand ("FASP", p.data(), (int) p.size());
            }));
            zbench::sink = (float) fresh.atem.getAudioSources().size();
        }
        const double one = zbench::bestSecondsPerCall (5, 2000, [&] (int i) {
            const auto& p = flood[(size_t) (i * 7919) % flood.size()];
            ctx.atem.handleCommand ("FASP", p.data(), (int) p.size());
        });
        std::printf ("20,000 distinct source reports (mirror bound %d): %8.2f ms (%.2f switcher passes)\n",
                     svx::zatem::maxAudioSources, whole * 1.0e3, whole / pass);
        std::printf ("one source report into a full mirror: %8.2f us (%.4f of a switcher pass)\n", one * 1.0e6, one / pass);
    }
    home.deleteRecursively();
    return 0;
}
