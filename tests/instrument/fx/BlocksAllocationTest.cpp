/*
 * Feeds one stereo sample pair through the drum synth, channel strip, reverb, delay and RecChain
 * in turn, 4800 times, and expects a heap allocation count of zero.
 */
#include "instrument/drums/DrumSynth.h"
#include "instrument/fx/ChannelStrip.h"
#include "instrument/fx/RecChain.h"
#include "instrument/fx/Reverb.h"
#include "instrument/fx/StereoDelay.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <memory>

// The signal blocks run on the audio thread: once prepared, processing allocates nothing.
TEST (InstrumentBlocks, ProcessingAllocatesNothing)
{
    auto drums = std::make_unique<zavo::DrumSynth>();
    auto rec = std::make_unique<zavo::RecChain>();
    zavo::ChannelStrip strip;
    zdsp::Reverb reverb;
    zdsp::StereoDelay delay;
    drums->prepare (48000.0);
    rec->prepare (48000.0);
    strip.prepare (48000.0);
    reverb.prepare (48000.0f);
    delay.prepare (48000.0f);

    zavo::DrumParams drumParams;
    drumParams.lofiOn = true;
    zavo::ChannelParams channel;
    // The strip skips its high-pass unless switched on, and its filter when filt is near zero, so
    // both are set to bring those paths into the count.
    channel.hpf = true;
    channel.lo = -3.0f;
    channel.filt = 0.5f;
    zavo::RecParams recParams;

    // Created after construction and the prepare calls, which may allocate; setParams, update and
    // trigger are counted along with the processing.
    ztest::AllocationCounter counter;
    drums->setParams (drumParams);
    strip.update (channel);
    for (int i = 0; i < 4800; ++i)
    {
        // Hits all eight voices at samples 0, 600, up to 4200, so retriggering is covered too.
        if (i % 600 == 0)
            for (int v = 0; v < 8; ++v)
                drums->trigger (v, 1.0f);
        float l = 0.0f, r = 0.0f;
        drums->render (l, r);
        strip.process (l, r, channel);
        reverb.process (l, r, 0.7f, 0.4f, 1.0f, 0.5f);
        // The third argument climbs from 0.2 to about 0.68, so a setting that moves at each sample
        // is covered.
        delay.process (l, r, 0.2f + 0.0001f * static_cast<float> (i), 0.5f, 0.4f, true, 0.5f);
        rec->process (l, r, recParams);
    }
    EXPECT_EQ (counter.count(), 0);
}
