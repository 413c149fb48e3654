// Cost of one instrument block at 48 kHz / 256 samples: with the Init program, with the drum
// machine playing, and with every effect switched on, each with one synth note held; as ratios
// against a baseline of one stereo filter section over the same 256 samples, measured in the
// same process.

#include "engine/dsp/Biquad.h"
#include "instrument/PluginProcessor.h"
#include "bench/BenchUtil.h"

#include <cstdio>
#include <memory>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    // At 256 samples a block, 2000 blocks are 512,000 samples, or about 10.7 s of audio at 48 kHz
    // for each timed run.
    constexpr int blocksPerRun = 2000;
    using zbench::sink;

    template <typename Body>
    double nanosecondsPerBlock (Body&& body)
    {
        return 1.0e9 * zbench::bestSecondsPerCall (5, blocksPerRun, body);
    }

    // Takes the value in the parameter's own units and converts it to the 0..1 range that
    // setValueNotifyingHost expects. An id the processor doesn't have is passed over silently, so
    // a misspelt one leaves its setting unchanged and the case measures something else without any
    // message.
    void set (ZavoVSTProcessor& proc, const char* id, float plain)
    {
        if (auto* p = proc.apvts.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // A processor prepared as the workstation prepares it, with a block runner that plays a
    // four-on-the-floor channel-10 groove with hats while the drum machine runs.
    struct Rig
    {
        Rig()
        {
            // The buses are enabled before the buffer is sized, because the channel count read
            // below is the total over the enabled output buses.
            proc.enableAllBuses();
            proc.setRateAndBufferSizeDetails (rate, blockSize);
            proc.prepareToPlay (rate, blockSize);
            buffer.setSize (proc.getTotalNumOutputChannels(), blockSize);
        }

        float run (int blockIndex, bool drums)
        {
            // The MIDI buffer is reused for every block; without this the previous block's events
            // could be played again.
            midi.clear();
            if (blockIndex == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0); // held for the run
            if (drums)
            {
                midi.addEvent (juce::MidiMessage::noteOn (10, 42, (juce::uint8) 90), 0);
                // A block lasts 5.33 ms, so this note comes every 24 blocks = 128 ms, and note 38
                // every 256 ms, starting 12 blocks (64 ms) in. The offsets 17 and 101 must stay
                // below blockSize; they put the events inside the block instead of on its edge.
                if (blockIndex % 24 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 120), 17);
                if (blockIndex % 48 == 12)
                    midi.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8) 110), 101);
            }
            proc.processBlock (buffer, midi);
            return buffer.getSample (0, blockSize - 1);
        }

        ZavoVSTProcessor proc;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
    };
}

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    zdsp::Biquad sectionL, sectionR;
    sectionL.makeLowPass (0.1, 0.05);
    sectionR.copyDesign (sectionL);
    const double baseline = nanosecondsPerBlock ([&] (int b)
    {
        float acc = 0.0f;
        for (int i = 0; i < blockSize; ++i)
        {
            // b * blockSize is a multiple of 256, so the mask leaves just i: every block gets the
            // same ramp from 0 to 0.255, with the right side negated.
            const float x = static_cast<float> ((b * blockSize + i) & 255) * 0.001f;
            acc += sectionL.process (x) + sectionR.process (-x);
        }
        sink = acc;
    });

    // Each case has its own processor, so no voices, tails or settings carry over from the case
    // before.
    auto init = std::make_unique<Rig>();
    init->proc.clockRunning = true;
    const double initCost = nanosecondsPerBlock ([&] (int b) { sink = init->run (b, false); });

    auto drums = std::make_unique<Rig>();
    set (drums->proc, "dm_play", 1.0f);
    drums->proc.clockRunning = true;
    const double drumCost = nanosecondsPerBlock ([&] (int b) { sink = drums->run (b, true); });

    auto effects = std::make_unique<Rig>();
    // dm_play is in the list and the run below passes true for drums, so this case includes the
    // drum groove; its difference from the drum case is the added effects.
    for (const char* id : { "dm_play", "lofi_on", "geq_on", "comp_on", "sat_on", "eq_on", "lim_on", "lufs_auto",
                            "fx_flt_on", "fx_ring_on", "fx_cr_on", "fx_ph_on", "fx_fl_on", "fx_dl_on", "fx_rv_on",
                            "snd_a_on", "snd_b_on", "rec_on_out" })
        set (effects->proc, id, 1.0f);
    set (effects->proc, "mx1_sendA", 0.5f);
    set (effects->proc, "mx1_sendB", 0.5f);
    set (effects->proc, "mx2_sendA", 0.5f);
    set (effects->proc, "mx2_sendB", 0.5f);
    effects->proc.clockRunning = true;
    effects->proc.fxStutter = true;
    effects->proc.fxGate = true;
    const double effectCost = nanosecondsPerBlock ([&] (int b) { sink = effects->run (b, true); });

    // The time one block may take in real time: 256 / 48000 s = about 5,333,333 ns, so a block
    // costing 533,333 ns prints as 10 %.
    const double budget = blockSize / rate * 1.0e9;
    std::printf ("baseline (one stereo biquad, 256 samples): %9.0f ns/block    1.00x\n", baseline);
    std::printf ("block, Init program:                       %9.0f ns/block %7.2fx  %5.2f%% of real time\n",
                 initCost, initCost / baseline, 100.0 * initCost / budget);
    std::printf ("block, drum machine playing:               %9.0f ns/block %7.2fx  %5.2f%% of real time\n",
                 drumCost, drumCost / baseline, 100.0 * drumCost / budget);
    std::printf ("block, every effect on:                    %9.0f ns/block %7.2fx  %5.2f%% of real time\n",
                 effectCost, effectCost / baseline, 100.0 * effectCost / budget);
    return 0;
}
