#include "instrument/drums/DrumClock.h"
#include "instrument/fx/RackEffects.h"
#include "instrument/fx/RackMixer.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr float rate = 48000.0f;
    constexpr float twoPi = 6.28318530717958647692f;

    float sine (float hz, int i) { return std::sin (twoPi * hz * static_cast<float> (i) / rate); }

    // RMS gain of a stereo in-place effect for a sine, measured over the second half of a second.
    template <typename Fx>
    float sineGain (Fx&& fx, float hz)
    {
        double in = 0.0, out = 0.0;
        for (int i = 0; i < static_cast<int> (rate); ++i)
        {
            const float x = 0.5f * sine (hz, i);
            float l = x, r = x;
            fx (l, r);
            if (i > rate / 2)
            {
                in += static_cast<double> (x) * x;
                out += static_cast<double> (l) * l;
            }
        }
        return static_cast<float> (std::sqrt (out / in));
    }
}

TEST (Crossfader, Curves)
{
    struct Case { float fader; int curve; float a, b; };
    const Case cases[] {
        { -1.0f, 0, 1.0f, 0.0f },   { 0.0f, 0, 0.70711f, 0.70711f }, { 1.0f, 0, 0.0f, 1.0f },
        { -1.0f, 1, 1.0f, 0.0f },   { 1.0f, 1, 0.0f, 1.0f },
        { -1.0f + 2.0f / 12.0f, 1, 1.0f, 1.0f },   // x = 1/12: both full
        { 1.0f - 2.0f / 12.0f, 1, 1.0f, 1.0f },    // x = 11/12
        { 0.0f, 1, 1.0f, 1.0f },
        { -1.0f + 1.0f / 12.0f, 1, 1.0f, 0.5f },   // x = 1/24: B half way in
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fader << " curve " << c.curve);
        const auto g = zavo::crossfaderGains (c.fader, c.curve);
        EXPECT_NEAR (g.a, c.a, 1e-4f);
        EXPECT_NEAR (g.b, c.b, 1e-4f);
    }
}

namespace
{
    struct MixerFixture : ::testing::Test
    {
        std::unique_ptr<zavo::RackMixer> mixer = std::make_unique<zavo::RackMixer>();
        zavo::MixerParams p;

        void SetUp() override
        {
            mixer->prepare (rate);
            p.sendAOn = p.sendBOn = false;
            for (auto& c : p.channels)
            {
                c.level = 1.0f;
                c.xf = 1; // THRU
            }
        }

        // Main and Out 2 levels for a constant 0.5 on the synth and 0.25 on the drums.
        std::array<float, 2> run (int samples = 1)
        {
            mixer->beginBlock (p, 120.0, 0.0f, 0.0f);
            float mainL = 0, mainR = 0, out2L = 0, out2R = 0;
            for (int i = 0; i < samples; ++i)
                mixer->process (0.5f, 0.5f, 0.25f, 0.25f, mainL, mainR, out2L, out2R);
            EXPECT_FLOAT_EQ (mainL, mainR);
            return { mainL, out2L };
        }
    };
}

TEST_F (MixerFixture, MuteSoloAndCrossfaderSides)
{
    struct Case { bool mute1, solo1, mute2, solo2; int xf1, xf2; float fader; float main; };
    const Case cases[] {
        { false, false, false, false, 1, 1, -1.0f, 0.75f },  // both through
        { true, false, false, false, 1, 1, 0.0f, 0.25f },    // synth muted
        { false, true, false, false, 1, 1, 0.0f, 0.5f },     // synth soloed: drums silent
        { true, true, false, false, 1, 1, 0.0f, 0.0f },      // muting a soloed channel silences it
        { false, true, false, true, 1, 1, 0.0f, 0.75f },     // both soloed
        { false, false, false, false, 0, 2, -1.0f, 0.5f },   // fader at A: B silent
        { false, false, false, false, 0, 2, 1.0f, 0.25f },   // fader at B: A silent
        { false, false, false, false, 0, 1, 1.0f, 0.25f },   // THRU ignores the fader
        { false, false, false, false, 0, 2, 0.0f, 0.75f * 0.70711f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.mute1 << c.solo1 << c.mute2 << c.solo2 << " xf " << c.xf1 << c.xf2 << " fader " << c.fader);
        p.channels[0].mute = c.mute1;
        p.channels[0].solo = c.solo1;
        p.channels[1].mute = c.mute2;
        p.channels[1].solo = c.solo2;
        p.channels[0].xf = c.xf1;
        p.channels[1].xf = c.xf2;
        p.xfader = c.fader;
        EXPECT_NEAR (run()[0], c.main, 1e-4f);
    }
}

TEST_F (MixerFixture, OutTwoTakesItsChannelsAtItsLevel)
{
    p.channels[1].out = 1;
    p.out2Level = 0.5f;
    const auto levels = run();
    EXPECT_NEAR (levels[0], 0.5f, 1e-4f);
    EXPECT_NEAR (levels[1], 0.125f, 1e-4f);
}

TEST_F (MixerFixture, SendsAddOnlyTheirWetSignalAndFeedFromOutTwoChannels)
{
    // The synth goes to Out 2 only, but its send B still echoes into the main mix.
    p.channels[0].out = 1;
    p.channels[1].mute = true;
    p.channels[0].sendB = 1.0f;
    p.sendBOn = true;
    p.sendBDiv = 5; // "1/8": 0.25 s at 120 BPM
    mixer->beginBlock (p, 120.0, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (mixer->sendBSeconds, 0.25f);

    std::vector<float> mainOut, out2Out;
    for (int i = 0; i < 13000; ++i)
    {
        float mainL, mainR, out2L, out2R;
        mixer->process (i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f, 0.0f, 0.0f, mainL, mainR, out2L, out2R);
        mainOut.push_back (mainL + mainR);
        out2Out.push_back (out2L);
    }
    EXPECT_EQ (mainOut[0], 0.0f);                // no dry signal in the main mix
    EXPECT_NEAR (mainOut[12000], 1.0f, 1e-4f);   // the ping-pong echo: the mono sum on the left
    EXPECT_NEAR (out2Out[0], 0.8f, 1e-5f);

    // Send A: only the reverb's wet part reaches the main mix, so the first sample is silent.
    auto fresh = std::make_unique<zavo::RackMixer>();
    fresh->prepare (rate);
    p.sendBOn = false;
    p.sendAOn = true;
    p.channels[0].sendA = 0.0f;
    fresh->beginBlock (p, 120.0, 1.0f, 0.0f); // the reverb throw sends everything
    float energy = 0.0f;
    for (int i = 0; i < 24000; ++i)
    {
        float mainL, mainR, out2L, out2R;
        fresh->process (i == 0 ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f, mainL, mainR, out2L, out2R);
        if (i == 0)
        {
            EXPECT_EQ (mainL, 0.0f);
        }
        energy += mainL * mainL;
    }
    EXPECT_GT (energy, 1e-4f);
}

TEST (DrumClock, StepsShuffleAndWrap)
{
    zavo::DrumClock clock;
    auto stepsOver = [&clock] (double from, double to)
    {
        std::vector<std::pair<double, int>> starts;
        for (int k = static_cast<int> (from * 480.0); k < static_cast<int> (to * 480.0); ++k)
        {
            const double beat = k / 480.0;
            const int step = clock.stepAt (beat);
            if (step >= 0)
                starts.push_back ({ beat, step });
        }
        return starts;
    };

    clock.beginBlock (16, 1, 0.0f); // 1/16, straight
    auto starts = stepsOver (0.0, 1.0);
    ASSERT_EQ (starts.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (starts[i].first, 0.25 * static_cast<double> (i), 1e-6);
        EXPECT_EQ (starts[i].second, static_cast<int> (i));
    }

    // Shuffle 1 delays every second step by half a step; below 0 it plays straight.
    clock.stop();
    clock.beginBlock (16, 1, 1.0f);
    starts = stepsOver (0.0, 0.5);
    ASSERT_EQ (starts.size(), 2u);
    EXPECT_NEAR (starts[1].first, 0.375, 1e-6);
    clock.stop();
    clock.beginBlock (16, 1, -0.5f);
    starts = stepsOver (0.0, 0.5);
    EXPECT_NEAR (starts[1].first, 0.25, 1e-6);

    // Length wraps; a jump plays the step the new position falls into; out-of-range settings clamp.
    clock.stop();
    clock.beginBlock (3, 9, 0.0f); // rate index 9 reads "1/16T"
    EXPECT_NEAR (clock.stepBeats, 1.0 / 6.0, 1e-7);
    EXPECT_EQ (clock.stepAt (4.5 / 6.0), 1); // tick 4
    EXPECT_EQ (clock.stepAt (4.6 / 6.0), -1);
    EXPECT_EQ (clock.stepAt (-0.01), 2);            // tick -1: non-negative step
    clock.beginBlock (40, 1, 0.0f);
    EXPECT_EQ (clock.length, 16);

    // Rolls tick on their own grid.
    int rolls = 0;
    for (double beat = 0.0; beat < 1.0; beat += 1.0 / 480.0)
        rolls += clock.rollAt (beat, zavo::rollBeats (2)) ? 1 : 0;
    EXPECT_EQ (rolls, 8);
    EXPECT_EQ (zavo::rollBeats (9), 0.0625f);
    EXPECT_EQ (zavo::stutterBeats (-2), 1.0f);
    EXPECT_FLOAT_EQ (zavo::gateBeats (8), 1.0f / 6.0f);
}

TEST (RackFx, DjFilter)
{
    zavo::DjFilter filter;
    filter.prepare (rate);
    float l = 0.3f, r = -0.2f;
    filter.process (l, r, 0.015f, 0.3f);
    EXPECT_EQ (l, 0.3f);
    EXPECT_EQ (r, -0.2f);

    auto gain = [&] (float freq, float reso, float hz)
    {
        filter.prepare (rate);
        return sineGain ([&] (float& a, float& b) { filter.process (a, b, freq, reso); }, hz);
    };
    EXPECT_GT (gain (-1.0f, 0.0f, 10.0f), 0.8f);    // low-pass at 24 Hz
    EXPECT_LT (gain (-1.0f, 0.0f, 1000.0f), 0.01f);
    EXPECT_GT (gain (1.0f, 0.0f, 20000.0f), 0.7f);  // high-pass at 16 kHz
    EXPECT_LT (gain (1.0f, 0.0f, 1000.0f), 0.01f);
    // Resonance lifts the corner: k from 2 to 0.2 (gain at the corner 1 / k).
    EXPECT_NEAR (gain (-0.5f, 0.0f, 20000.0f * std::sqrt (0.0012f)), 0.5f, 0.03f);
    EXPECT_NEAR (gain (-0.5f, 1.0f, 20000.0f * std::sqrt (0.0012f)), 5.0f, 0.3f);
}

TEST (RackFx, PhaserNotchesAndMix)
{
    zavo::Phaser phaser;
    phaser.prepare (rate);
    // Depth 0 parks the six stages at 200 Hz: 6 x 90 degrees, a notch there once mixed in.
    EXPECT_LT (sineGain ([&] (float& l, float& r) { phaser.process (l, r, 0.3f, 0.0f, 0.0f, 0.5f); }, 200.0f), 0.02f);
    phaser.prepare (rate);
    EXPECT_GT (sineGain ([&] (float& l, float& r) { phaser.process (l, r, 0.3f, 0.0f, 0.0f, 0.5f); }, 10.0f), 0.95f);
    phaser.prepare (rate);
    EXPECT_NEAR (sineGain ([&] (float& l, float& r) { phaser.process (l, r, 0.3f, 0.7f, 0.9f, 0.0f); }, 200.0f), 1.0f, 1e-6f);
}

TEST (RackFx, FlangerEcho)
{
    zavo::Flanger flanger;
    float l = 0.4f, r = 0.4f;
    flanger.process (l, r, 0.2f, 0.5f, 0.5f, 1.0f); // not prepared: unchanged
    EXPECT_EQ (l, 0.4f);

    flanger.prepare (rate);
    EXPECT_EQ (flanger.ringL.size(), 1444u);
    // Depth 0: a fixed 0.7 ms delay (33.6 samples) behind half the dry signal.
    std::vector<float> out;
    for (int i = 0; i < 100; ++i)
    {
        l = r = i == 0 ? 1.0f : 0.0f;
        flanger.process (l, r, 0.2f, 0.0f, 0.0f, 1.0f);
        out.push_back (l);
    }
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    EXPECT_NEAR (out[33] + out[34], 0.7f, 1e-4f);
    EXPECT_NEAR (out[34], 0.7f * 0.6f, 0.01f);
    EXPECT_EQ (out[50], 0.0f);
}

TEST (RackFx, BitCrusher)
{
    zavo::BitCrusher crusher;
    std::vector<float> out;
    for (int i = 0; i < 8; ++i)
    {
        float l = 0.1f * static_cast<float> (i), r = -l;
        crusher.process (l, r, 1.0f, 4.0f, 1.0f); // bits below 2 act as 2: steps of 0.5
        out.push_back (l);
        EXPECT_EQ (r, -l);
    }
    // Held every fourth sample: 0.3 -> 0.5, 0.7 -> 0.5
    const float expected[] { 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    for (size_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (out[i], expected[i]) << i;
}

namespace
{
    struct LiveFixture : ::testing::Test
    {
        std::unique_ptr<zavo::LiveFx> fx = std::make_unique<zavo::LiveFx>();
        zavo::FxParams p;
        int sample = 0;

        void SetUp() override { fx->prepare (rate); }

        // Feeds a ramp that counts the samples, so that a read-back tells where it came from.
        float step (bool stutter, bool tape, bool gate, bool riser, double bpm = 120.0)
        {
            float l = static_cast<float> (sample) * 1e-5f, r = l;
            fx->process (l, r, p, static_cast<double> (sample) / rate * bpm / 60.0, bpm, stutter, tape, gate, riser);
            ++sample;
            return l;
        }
    };
}

TEST_F (LiveFixture, StutterLoopsTheLastSlice)
{
    for (int i = 0; i < 10000; ++i)
        step (false, false, false, false);
    // "1/16" at 120 BPM: 6000 samples, the ones just before the press.
    std::vector<float> loop;
    for (int i = 0; i < 12000; ++i)
        loop.push_back (step (true, false, false, false));
    EXPECT_EQ (fx->stutter.length, 6000);
    EXPECT_EQ (loop[0], 0.0f);                                  // faded in
    EXPECT_NEAR (loop[100], (4000.0f + 100.0f) * 1e-5f, 1e-7f); // from the slice 4000 ... 9999
    EXPECT_NEAR (loop[6100], loop[100], 1e-9f);                 // and round again
    EXPECT_NEAR (loop[3000], (4000.0f + 3000.0f) * 1e-5f, 1e-7f);

    // Release ends it; the next press captures anew; the loop is cut to half the ring at slow tempi.
    EXPECT_NEAR (step (false, false, false, false), 22000.0f * 1e-5f, 1e-7f);
    p.live.stutterDiv = 0; // "1/4"
    step (true, false, false, false, 5.0);
    EXPECT_EQ (fx->stutter.length, 144000);
    step (false, false, false, false);
    p.live.stutterDiv = 4; // "1/64" at a huge tempo: at least 32 samples
    step (true, false, false, false, 100000.0);
    EXPECT_EQ (fx->stutter.length, 32);
}

TEST_F (LiveFixture, TapeStopSlowsDownFromTheNewestSample)
{
    for (int i = 0; i < 10000; ++i)
        step (false, false, false, false);
    p.live.tapeTime = 0.5f;
    const float first = step (false, true, false, false);
    // Starts at the current input (not at the ring's oldest slot).
    EXPECT_NEAR (first, 10000.0f * 1e-5f, 2e-5f);
    float last = first;
    for (int i = 0; i < 24100; ++i)
        last = step (false, true, false, false);
    EXPECT_EQ (last, 0.0f); // stopped after 0.5 s
    EXPECT_EQ (fx->tape.speed, 0.0f);
    EXPECT_FALSE (std::isnan (last));
}

TEST_F (LiveFixture, GateFollowsTheBeat)
{
    p.live.gateDiv = 0; // one cycle a beat: 24000 samples at 120 BPM
    p.live.gateDuty = 0.5f;
    p.live.gateDepth = 1.0f;
    float open = 0.0f, closed = 1.0f;
    for (int i = 0; i < 48000; ++i)
    {
        step (false, false, true, false);
        const int inBeat = sample % 24000;
        if (inBeat == 11999)
            open = fx->gateGain;
        if (inBeat == 23999)
            closed = fx->gateGain;
    }
    EXPECT_NEAR (open, 1.0f, 1e-4f);
    EXPECT_NEAR (closed, 0.0f, 1e-4f);
    step (false, false, false, false);
    EXPECT_EQ (fx->gateGain, 1.0f);
}

TEST_F (LiveFixture, RiserGrowsAndStartsLowEachPress)
{
    p.live.riserTime = 1.0f;
    auto noiseEnergy = [&] (int samples)
    {
        double energy = 0.0;
        for (int i = 0; i < samples; ++i)
        {
            const float dry = static_cast<float> (sample) * 1e-5f;
            const float y = step (false, false, false, true) - dry;
            energy += static_cast<double> (y) * y;
        }
        return energy;
    };
    const double early = noiseEnergy (4800);
    noiseEnergy (38400);
    const double late = noiseEnergy (4800);
    EXPECT_GT (late, 4.0 * early);
    EXPECT_GT (early, 0.0);
    step (false, false, false, false);
    step (false, false, false, true);
    EXPECT_NEAR (fx->riser.elapsed, 1.0f / rate, 1e-9f);
}

TEST (RackFx, EffectsOnlyTouchTheirTarget)
{
    auto rack = std::make_unique<zavo::RackEffects>();
    rack->prepare (rate);
    zavo::FxParams p;
    p.crusher.on = true;      // aimed at the drums
    p.crusher.bits = 2.0f;
    p.crusher.down = 1.0f;
    p.ring.on = true;         // aimed at the synth
    p.ring.mix = 1.0f;
    p.ring.freq = 12000.0f;   // a quarter turn a sample
    rack->advance (p);
    EXPECT_FLOAT_EQ (rack->ringPhase, 0.25f);

    float l = 0.3f, r = 0.3f;
    rack->apply (l, r, zavo::targetBoth, p, 0.25f);
    EXPECT_EQ (l, 0.3f);
    rack->apply (l, r, zavo::targetDrums, p, 0.25f);
    EXPECT_EQ (l, 0.5f);
    l = 0.3f;
    rack->apply (l, r, zavo::targetSynth, p, 0.25f);
    EXPECT_NEAR (l, 0.3f, 1e-6f); // sin (pi / 2) = 1
    rack->advance (p);
    l = 0.3f;
    rack->apply (l, r, zavo::targetSynth, p, 0.25f);
    EXPECT_NEAR (l, 0.0f, 1e-6f); // sin (pi) = 0
    rack->apply (l, r, 7, p, 0.25f); // no such target
}

TEST (RackFx, ProcessingAllocatesNothing)
{
    auto rack = std::make_unique<zavo::RackEffects>();
    auto mixer = std::make_unique<zavo::RackMixer>();
    rack->prepare (rate);
    mixer->prepare (rate);
    zavo::FxParams p;
    p.filter.on = p.ring.on = p.crusher.on = p.phaser.on = p.flanger.on = p.delay.on = p.reverb.on = true;
    p.filter.freq = 0.4f;
    zavo::MixerParams m;

    zavo::DrumClock clock;
    ztest::AllocationCounter counter;
    mixer->beginBlock (m, 128.0, 1.0f, 1.0f);
    clock.beginBlock (16, 1, 0.5f);
    for (int i = 0; i < 4800; ++i)
    {
        float sL = sine (220.0f, i), sR = sL, dL = sine (60.0f, i), dR = dL;
        clock.stepAt (static_cast<double> (i) / 1000.0);
        rack->advance (p);
        for (int t = 0; t < 2; ++t)
        {
            float& l = t == 0 ? sL : dL;
            float& r = t == 0 ? sR : dR;
            p.filter.target = p.ring.target = p.crusher.target = p.phaser.target = p.flanger.target = t;
            rack->apply (l, r, t, p, 0.3f);
        }
        float mainL, mainR, out2L, out2R;
        mixer->process (sL, sR, dL, dR, mainL, mainR, out2L, out2R);
        rack->apply (mainL, mainR, zavo::targetBoth, p, 0.3f);
        rack->applyLive (mainL, mainR, zavo::targetBoth, p, i / 1000.0, 128.0, i > 100, i > 2000, true, true);
    }
    EXPECT_EQ (counter.count(), 0);
}
