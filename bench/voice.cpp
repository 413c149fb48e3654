// Cost of the synth's one voice at 2x and 4x oversampling, with one and with seven unison voices,
// as a multiple of real time at 48 kHz (how many such voices one core could render), and as a
// ratio against a baseline of one stereo filter section in the same process.

#include "bench/BenchUtil.h"
#include "engine/dsp/Biquad.h"
#include "instrument/voice/Engine.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    constexpr int blocksPerRun = 750; // four seconds

    // Best of seven runs, in nanoseconds per sample.
    template <typename Body>
    double nanosecondsPerSample (Body&& body)
    {
        return 1.0e9 * zbench::bestSecondsPerCall (7, blocksPerRun, body) / block;
    }
}

int main()
{
    std::vector<float> left (block), right (block);

    zdsp::Biquad sectionL, sectionR;
    sectionL.makeLowPass (0.1, 0.05);
    sectionR.copyDesign (sectionL);
    // Measured again beside every case, so that a busy machine shifts both alike.
    auto measureBaseline = [&] {
        return nanosecondsPerSample ([&] (int)
        {
            float acc = 0.0f;
            for (int i = 0; i < block; ++i)
            {
                const float x = static_cast<float> (i & 255) * 0.001f;
                acc += sectionL.process (x) + sectionR.process (-x);
            }
            return acc;
        });
    };

    std::printf ("baseline: one stereo filter section per sample\n");
    std::printf ("%-20s %10s %12s %12s %14s\n", "synth voice, 48 kHz", "ns/sample", "baseline ns", "x baseline",
                 "x real time");

    for (int factor : { 2, 4 })
    {
        for (int unison : { 1, 7 })
        {
            auto engine = std::make_unique<zavo::Engine>();
            engine->prepare (rate);
            auto& p = engine->params;
            p.playMode = zavo::Engine::keysMode;
            p.oversample = factor;
            p.uniVoices = unison;
            p.o1Shape = 2.5f; // saw and pulse blended: both waves computed
            p.o2Level = 0.5f;
            p.subLevel = 0.3f;
            p.e2S = 1.0f;
            p.modSrc[0] = 1;
            p.modDst[0] = 1; // LFO 1 sweeps the cut-off
            p.modAmt[0] = 0.3f;
            engine->noteOn (48, 1.0f);

            const double baseline = measureBaseline();
            const double ns = nanosecondsPerSample ([&] (int b)
            {
                if (b % 250 == 0)
                    engine->noteOn (48 + (b / 250) % 12, 1.0f);
                engine->process (left.data(), right.data(), block);
                return left[0] + right[block - 1];
            });

            char name[64];
            std::snprintf (name, sizeof (name), "%dx, unison %d", factor, unison);
            std::printf ("%-20s %10.1f %12.2f %12.1f %14.1f\n", name, ns, baseline, ns / baseline, 1.0e9 / (ns * rate));
        }
    }
    return 0;
}
