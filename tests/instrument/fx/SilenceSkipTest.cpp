#include "engine/dsp/SilenceSkip.h"
#include "instrument/PluginProcessor.h"
#include "instrument/fx/Reverb.h"
#include "instrument/fx/StereoDelay.h"
#include "tests/support/SampleCompare.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The instrument skips the work of silence fed into stages that hold only zeros: its effects,
// mixer strips and master bus (with its loudness meter). Each case renders one script twice,
// skipping and not, and every output sample and every reading the pages show must match.
namespace
{
    using ztest::firstDifference;

    constexpr double rate = 48000.0;

    struct Event
    {
        int sample; // from the start of the render
        juce::MidiMessage message;
    };

    struct Script
    {
        const char* name;
        std::vector<std::pair<const char*, float>> params;
        std::vector<Event> events;
        int samples;
    };

    struct Render
    {
        std::vector<float> left, right;
        std::vector<float> readings;   // per block: meters, loudness, automatic gain
        int restingBlocks = 0;         // blocks that ended with the master bus resting
        float loudestAfter = 0.0f;     // the loudest sample from tailFrom on
    };

    class SilenceSkipTest : public ztest::TempHomeTest
    {
    protected:
        Render render (const Script& script, int block, bool skip, int tailFrom = 0)
        {
            const bool before = zdsp::skipSilence;
            zdsp::skipSilence = skip;
            auto proc = std::make_unique<ZavoVSTProcessor>();
            proc->setRateAndBufferSizeDetails (rate, block);
            proc->prepareToPlay (rate, block);
            for (const auto& [id, value] : script.params)
            {
                auto* p = proc->apvts.getParameter (id);
                EXPECT_NE (p, nullptr) << id;
                if (p != nullptr)
                    p->setValueNotifyingHost (p->convertTo0to1 (value));
            }

            juce::AudioBuffer<float> buffer (proc->getTotalNumOutputChannels(), block);
            Render out;
            for (int start = 0; start < script.samples; start += block)
            {
                juce::MidiBuffer midi;
                for (const auto& e : script.events)
                    if (e.sample >= start && e.sample < start + block)
                        midi.addEvent (e.message, e.sample - start);
                buffer.clear();
                proc->processBlock (buffer, midi);

                for (int i = 0; i < block; ++i)
                {
                    out.left.push_back (buffer.getSample (0, i));
                    out.right.push_back (buffer.getSample (1, i));
                    if (start + i >= tailFrom)
                        out.loudestAfter = std::max (out.loudestAfter, std::abs (buffer.getSample (0, i)));
                }
                const auto& bus = proc->engine.masterBus;
                for (const float v : { bus.peakL.load(), bus.peakR.load(), bus.limReductionDb.load(),
                                       bus.compReductionDb.load(), bus.loudness.momentary.load(),
                                       bus.loudness.shortTerm.load(), bus.loudness.integrated.load(),
                                       bus.getAutoGainDb(), bus.autoGainShown.load(), proc->mixMeters[0].load(),
                                       proc->mixMeters[1].load(), proc->programMeanSquare.load() })
                    out.readings.push_back (v);
                out.restingBlocks += bus.isResting() ? 1 : 0;
            }
            zdsp::skipSilence = before;
            return out;
        }
    };

    juce::MidiMessage noteOn (int channel, int note) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100); }
    juce::MidiMessage noteOff (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); }

    // Every master stage on (low cut, EQ, a graphic band, compressor, tape, width, limiter with
    // the automatic loudness gain), mixer strips filtering, and rack effects on each target,
    // the ring modulator and the crusher at mix 0.
    const std::vector<std::pair<const char*, float>> everyStage {
        { "low_cut", 60.0f }, { "eq_on", 1.0f }, { "eq_lg", 3.0f }, { "geq_on", 1.0f }, { "geq_3", 4.0f },
        { "comp_on", 1.0f }, { "comp_thr", -30.0f }, { "sat_on", 1.0f }, { "width", 1.4f }, { "lim_on", 1.0f },
        { "lim_gain", 6.0f }, { "lufs_auto", 1.0f },
        { "mx1_hpf", 1.0f }, { "mx1_hi", 3.0f }, { "mx2_lo", -4.0f }, { "mx2_filt", -0.3f },
        { "fx_flt_on", 1.0f }, { "fx_flt_tgt", 2.0f }, { "fx_flt_freq", -0.4f },
        { "fx_ph_on", 1.0f }, { "fx_ph_tgt", 0.0f }, { "fx_fl_on", 1.0f }, { "fx_fl_tgt", 1.0f },
        { "fx_ring_on", 1.0f }, { "fx_ring_tgt", 2.0f }, { "fx_ring_mix", 0.0f },
        { "fx_cr_on", 1.0f }, { "fx_cr_tgt", 0.0f }, { "fx_cr_mix", 0.0f },
        { "d_mix", 0.4f }, { "c_mix", 0.5f },
    };

    std::vector<std::pair<const char*, float>> with (std::vector<std::pair<const char*, float>> base,
                                                     std::initializer_list<std::pair<const char*, float>> more)
    {
        base.insert (base.end(), more);
        return base;
    }
}

TEST_F (SilenceSkipTest, RestingRackAndMasterBusChangeNoSampleOrReading)
{
    // A synth note, seven seconds of silence (long enough for every stage to come to rest),
    // then a note starting mid-block, and a drum hit mid-block after another silence.
    const Script script { "every stage", everyStage,
                          { { 3 * 256 + 17, noteOn (1, 48) }, { 12 * 256 + 100, noteOff (1, 48) },
                            { 1400 * 256 + 131, noteOn (1, 55) }, { 1420 * 256 + 5, noteOff (1, 55) },
                            { 1700 * 256 + 77, noteOn (10, 36) } },
                          1800 * 256 };

    for (const int block : { 256, 61 })
    {
        SCOPED_TRACE (block);
        const auto reference = render (script, block, false);
        const auto skipped = render (script, block, true);
        // Settling a tail happens skipping or not: both rest alike, only one skips the work.
        EXPECT_GT (skipped.restingBlocks, 200) << "the master bus never came to rest: nothing was skipped";
        EXPECT_EQ (reference.restingBlocks, skipped.restingBlocks);
        EXPECT_EQ (firstDifference (reference.left, skipped.left), -1);
        EXPECT_EQ (firstDifference (reference.right, skipped.right), -1);
        EXPECT_EQ (firstDifference (reference.readings, skipped.readings), -1);

        // The notes and the hit after the silences sound.
        float late = 0.0f;
        for (size_t i = 1400 * 256; i < skipped.left.size(); ++i)
            late = std::max (late, std::abs (skipped.left[i]));
        EXPECT_GT (late, 0.01f);
    }
}

TEST_F (SilenceSkipTest, ReverbTailsThatHaveNotDiedAreNotCut)
{
    // The rack's reverb on both targets and the send A reverb ring long after the note: the
    // rack must run them to the end, so the skipping render keeps every sample of the tail.
    const Script script { "reverb tails",
                          with (everyStage, { { "fx_rv_on", 1.0f }, { "fx_rv_tgt", 2.0f }, { "fx_rv_size", 0.95f },
                                              { "fx_rv_mix", 0.6f }, { "mx1_sendA", 0.5f }, { "snd_a_size", 0.95f },
                                              { "fx_ph_tgt", 2.0f }, { "fx_fl_tgt", 2.0f } }),
                          { { 2 * 256 + 9, noteOn (1, 60) }, { 6 * 256, noteOff (1, 60) },
                            { 500 * 256 + 200, noteOn (10, 38) } },
                          700 * 256 };
    const int tailFrom = 400 * 256;   // two seconds after the note

    const auto reference = render (script, 256, false, tailFrom);
    const auto skipped = render (script, 256, true, tailFrom);
    EXPECT_GT (reference.loudestAfter, 1.0e-6f) << "the tail died too soon to test anything";
    EXPECT_EQ (reference.loudestAfter, skipped.loudestAfter);
    EXPECT_EQ (firstDifference (reference.left, skipped.left), -1);
    EXPECT_EQ (firstDifference (reference.right, skipped.right), -1);
    EXPECT_EQ (firstDifference (reference.readings, skipped.readings), -1);
}

TEST (SilenceSkip, QuietLinesTakeTheirStepsAtOnceAndSoundAsIfRunThrough)
{
    // A reverb and a delay that sat quiet for a stretch of any length play a burst (and its tail)
    // exactly as when they ran every silent sample, their time still gliding meanwhile.
    const auto run = [] (bool skip, int idle)
    {
        const bool before = zdsp::skipSilence;
        zdsp::skipSilence = skip;
        zdsp::Reverb reverb;
        zdsp::StereoDelay delay;
        reverb.prepare (48000.0f);
        delay.prepare (48000.0f);
        std::vector<float> out;
        for (int i = 0; i < idle + 20000; ++i)
        {
            const int k = i - idle;
            float l = k >= 0 && k < 1500 ? 0.5f * std::sin (0.03f * (float) k) : 0.0f, r = 0.5f * l;
            reverb.process (l, r, 0.8f, 0.3f, 1.0f, 0.6f);
            delay.process (l, r, i < idle / 2 ? 0.3f : 0.25f, 0.6f, 0.5f, true, 0.5f);
            out.push_back (l);
            out.push_back (r);
        }
        zdsp::skipSilence = before;
        return out;
    };
    for (const int idle : { 1, 333, 123457 })
    {
        const auto reference = run (false, idle);
        const auto skipped = run (true, idle);
        ASSERT_EQ (reference.size(), skipped.size());
        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_EQ (reference[i], skipped[i]) << "idle " << idle << ", sample " << i / 2;
    }
}
