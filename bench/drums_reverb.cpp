// Cost per stereo sample of the instrument's drum machine with all eight voices sounding, and of
// its reverb, as ratios against a baseline of one stereo filter section in the same process.

#include "bench/BenchUtil.h"
#include "engine/dsp/Biquad.h"
#include "instrument/drums/DrumSynth.h"
#include "instrument/fx/Reverb.h"

#include <cstdio>
#include <memory>

namespace
{
    constexpr int samplesPerRun = 48000 * 4;

    template <typename Body>
    double nanosecondsPerSample (Body&& body)
    {
        return 1.0e9 * zbench::bestSecondsPerCall (5, samplesPerRun, body);
    }
}

int main()
{
    zdsp::Biquad sectionL, sectionR;
    sectionL.makeLowPass (0.1, 0.05);
    sectionR.copyDesign (sectionL);
    const double baseline = nanosecondsPerSample ([&] (int i)
    {
        const float x = static_cast<float> (i & 255) * 0.001f;
        return sectionL.process (x) + sectionR.process (-x);
    });

    auto drums = std::make_unique<zavo::DrumSynth>();
    drums->prepare (48000.0);
    zavo::DrumParams params;
    for (auto& v : params.voices)
        v.decay = 1.0f; // long tails, so that all eight keep sounding
    drums->setParams (params);
    const double allVoices = nanosecondsPerSample ([&] (int i)
    {
        if (i % 24000 == 0)
            for (int v = 0; v < 8; ++v)
                drums->trigger (v == 3 ? 4 : v, 1.0f); // the open hat twice: no choke
        float l = 0.0f, r = 0.0f;
        drums->render (l, r);
        return l + r;
    });

    params.lofiOn = true;
    drums->setParams (params);
    const double withLofi = nanosecondsPerSample ([&] (int i)
    {
        if (i % 24000 == 0)
            for (int v = 0; v < 8; ++v)
                drums->trigger (v == 3 ? 4 : v, 1.0f);
        float l = 0.0f, r = 0.0f;
        drums->render (l, r);
        return l + r;
    });

    zdsp::Reverb reverb;
    reverb.prepare (48000.0f);
    const double reverbCost = nanosecondsPerSample ([&] (int i)
    {
        float l = static_cast<float> (i & 255) * 0.001f, r = -l;
        reverb.process (l, r, 0.7f, 0.5f, 1.0f, 0.5f);
        return l + r;
    });

    std::printf ("baseline (one stereo biquad):   %7.2f ns/sample  1.00x\n", baseline);
    std::printf ("drum synth, 8 voices sounding:  %7.2f ns/sample  %5.2fx\n", allVoices, allVoices / baseline);
    std::printf ("drum synth, 8 voices + lo-fi:   %7.2f ns/sample  %5.2fx\n", withLofi, withLofi / baseline);
    std::printf ("reverb (8 combs, 4 all-passes): %7.2f ns/sample  %5.2fx\n", reverbCost, reverbCost / baseline);
    return 0;
}
