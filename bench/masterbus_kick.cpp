// Cost of the master bus per stereo sample, with the workstation's settings (limiter and meter)
// and with every stage of the instrument's master section on, and of the kick synthesizer per
// 512-sample block, dry and with its rumble layer. Each figure is shown as a multiple of real time
// at 48 kHz and as a ratio against a baseline of one stereo filter section in the same process.

#include "engine/dsp/Biquad.h"
#include "engine/dsp/KickSynth.h"
#include "engine/dsp/MasterBus.h"
#include "bench/BenchUtil.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int samplesPerRun = 48000 * 4;
    constexpr int blockSize = 512;

    // Best of five runs of samplesPerRun calls, in nanoseconds per sample.
    template <typename Body>
    double nanosecondsPerSample (Body&& body)
    {
        return 1.0e9 * zbench::bestSecondsPerCall (5, samplesPerRun, body);
    }

    float testSignal (int i) noexcept
    {
        return 0.5f * std::sin ((float) (i % 4800) * 0.0130899694f) + 0.05f * (float) ((i * 7919) % 1000) * 0.001f;
    }

    void report (const char* name, double nsPerSample, double baseline)
    {
        const double realTime = 1.0e9 / (nsPerSample * rate);
        std::printf ("%-44s %9.1f ns/sample %10.0fx real time %7.1fx baseline\n", name, nsPerSample, realTime,
                     nsPerSample / baseline);
    }

    zdsp::MasterParams instrumentFullSettings()
    {
        zdsp::MasterParams p;
        p.lowCutFreq = 30.0f;
        p.eqLowGain = 2.0f;
        p.eqMidGain = -1.5f;
        p.eqHighGain = 1.0f;
        p.geqOn = true;
        for (size_t band = 0; band < p.geqGain.size(); ++band)
            p.geqGain[band] = band % 2 == 0 ? 1.5f : -1.0f;
        p.compOn = true;
        p.satOn = true;
        p.width = 1.2f;
        p.limGain = 3.0f;
        p.lufsAuto = true;
        return p;
    }

    // Cost of one kick block, expressed per sample so it compares with the rest.
    double kickNanosecondsPerSample (const char* preset)
    {
        auto kick = std::make_unique<zdaw::KickSynth>();
        kick->params = zdaw::KickParams::fromPreset (preset);
        kick->prepare (rate);

        std::vector<float> left (blockSize), right (blockSize);
        juce::MidiBuffer hit, none;
        hit.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), 17);

        const int blocksPerRun = samplesPerRun / blockSize;
        const double best = zbench::bestSecondsPerCall (5, blocksPerRun, [&] (int block)
        {
            // A kick every 0.5 s (about 47 blocks).
            kick->render (block % 47 == 0 ? hit : none, left.data(), right.data(), blockSize);
        });
        zbench::sink = left[0];
        return 1.0e9 * best / blockSize;
    }
}

int main()
{
    zdsp::Biquad sectionL, sectionR;
    sectionL.makePeak (0.1, 0.05, 1.2);
    sectionR = sectionL;
    const double baseline = nanosecondsPerSample ([&] (int i)
    {
        const float x = testSignal (i);
        return sectionL.process (x) + sectionR.process (-x);
    });

    auto workstation = std::make_unique<zdsp::MasterBus>();
    workstation->prepare ((float) rate);
    workstation->setParams (zdsp::MasterParams::workstationDefaults());
    const double workstationCost = nanosecondsPerSample ([&] (int i)
    {
        float l = testSignal (i), r = -l;
        workstation->process (l, r);
        return l + r;
    });

    auto instrument = std::make_unique<zdsp::MasterBus>();
    instrument->prepare ((float) rate);
    const auto full = instrumentFullSettings();
    const double instrumentCost = nanosecondsPerSample ([&] (int i)
    {
        if (i % blockSize == 0)
            instrument->setParams (full); // the instrument hands its settings over every block
        float l = testSignal (i), r = -l;
        instrument->process (l, r);
        return l + r;
    });

    const double kickDry = kickNanosecondsPerSample ("GABBER");
    const double kickRumble = kickNanosecondsPerSample ("RUMBLE TECHNO");

    std::printf ("baseline: one stereo filter section          %9.1f ns/sample\n", baseline);
    report ("MasterBus::process, workstation settings", workstationCost, baseline);
    report ("MasterBus::process, instrument, all stages on", instrumentCost, baseline);
    report ("KickSynth::render, 512-sample blocks, dry", kickDry, baseline);
    report ("KickSynth::render, 512-sample blocks, rumble", kickRumble, baseline);
    std::printf ("KickSynth per 512-sample block: dry %.2f us, rumble %.2f us (a block lasts %.0f us)\n",
                 kickDry * blockSize / 1000.0, kickRumble * blockSize / 1000.0, blockSize / rate * 1.0e6);
    return 0;
}
