#include "instrument/drums/DrumSynth.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    constexpr float rate = 48000.0f;

    struct DrumFixture : ::testing::Test
    {
        std::unique_ptr<zavo::DrumSynth> drums = std::make_unique<zavo::DrumSynth>();
        zavo::DrumParams p;

        void SetUp() override
        {
            drums->prepare (rate);
            drums->setParams (p);
        }

        void apply() { drums->setParams (p); }

        std::vector<float> render (int samples)
        {
            std::vector<float> out;
            out.reserve (static_cast<size_t> (samples));
            for (int i = 0; i < samples; ++i)
            {
                float l = 0.0f, r = 0.0f;
                drums->render (l, r);
                EXPECT_EQ (l, r);
                out.push_back (l);
            }
            return out;
        }

        // Samples until the voice becomes inactive.
        int lifetime (int voice, int limit = 48000 * 10)
        {
            for (int i = 0; i < limit; ++i)
            {
                if (! drums->voiceState[voice].active)
                    return i;
                float l = 0.0f, r = 0.0f;
                drums->render (l, r);
            }
            return limit;
        }
    };

    float peakOf (const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
    {
        float peak = 0.0f;
        for (size_t i = from; i < std::min (to, v.size()); ++i)
            peak = std::max (peak, std::abs (v[i]));
        return peak;
    }
}

TEST_F (DrumFixture, EveryVoiceOfEveryModelSoundsAndEnds)
{
    p.level = 1.0f;
    for (auto& v : p.voices)
        v.level = 1.0f;

    for (int model = 0; model < 3; ++model)
        for (int voice = 0; voice < 8; ++voice)
        {
            SCOPED_TRACE (testing::Message() << "model " << model << " voice " << voice);
            p.model = model;
            drums->prepare (rate);
            apply();
            drums->trigger (voice, 1.0f);
            EXPECT_EQ (drums->flash[voice].load(), 1.0f);

            const auto out = render (static_cast<int> (rate * 0.1f));
            const float peak = peakOf (out);
            EXPECT_GT (peak, 0.05f);
            EXPECT_LT (peak, 4.0f);
            for (float x : out)
                ASSERT_TRUE (std::isfinite (x));

            const int life = lifetime (voice) + static_cast<int> (rate * 0.1f);
            EXPECT_LT (life, static_cast<int> (rate * 8.0f));
            // Silent once every voice has ended.
            float l = 1.0f, r = 1.0f;
            drums->render (l, r);
            EXPECT_EQ (l, 0.0f);
        }
}

TEST_F (DrumFixture, EndTimesFollowDecay)
{
    struct Case { int model; int voice; float decay; float seconds; };
    const Case cases[] {
        { 0, 3, 0.0f, 0.15f },          // closed hat: 6 x 0.025 s
        { 0, 3, 1.0f, 6 * 0.135f },
        { 0, 0, 0.5f, 5 * (1.3f * 0.5f + 0.12f) },  // 808 kick
        { 1, 0, 0.5f, 5 * (0.55f * 0.5f + 0.08f) }, // 909 kick
        { 2, 0, 0.0f, 5 * 0.12f },                  // Gabber kick
        { 0, 1, 0.5f, 1.0f },           // snare: 1.2 decay + 0.4
        { 0, 2, 0.0f, 0.6f },           // clap: 1.5 decay + 0.6
        { 0, 4, 0.5f, 6 * 0.47f },      // open hat
        { 1, 5, 0.0f, 6 * 0.12f },      // tom
        { 0, 7, 1.0f, 2.5f },           // cowbell: 2 decay + 0.5
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "model " << c.model << " voice " << c.voice << " decay " << c.decay);
        p = {};
        p.model = c.model;
        p.voices[c.voice].decay = c.decay;
        drums->prepare (rate);
        apply();
        drums->trigger (c.voice, 1.0f);
        // Time runs in single precision, as the voices do: allow its drift over a few seconds.
        EXPECT_NEAR (static_cast<float> (lifetime (c.voice)) / rate, c.seconds, 2.0f / rate + c.seconds * 3e-3f);
    }
}

TEST_F (DrumFixture, KickPitchFollowsModelAndTune)
{
    struct Case { int model; float tune; float hz; };
    const Case cases[] { { 0, 0.0f, 47.0f }, { 0, 12.0f, 94.0f }, { 1, 0.0f, 54.0f }, { 1, -12.0f, 27.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "model " << c.model << " tune " << c.tune);
        p = {};
        p.model = c.model;
        p.voices[0].tune = c.tune;
        p.voices[0].decay = 1.0f;
        drums->prepare (rate);
        apply();
        drums->trigger (0, 1.0f);
        const auto out = render (static_cast<int> (rate * 0.6f));
        // Count rising zero crossings between 0.2 s and 0.6 s, after the pitch sweep.
        int crossings = 0;
        for (size_t i = static_cast<size_t> (rate * 0.2f); i < out.size(); ++i)
            if (out[i - 1] < 0.0f && out[i] >= 0.0f)
                ++crossings;
        EXPECT_NEAR (static_cast<float> (crossings) / 0.4f, c.hz, 0.04f * c.hz + 2.5f);
    }
}

TEST_F (DrumFixture, ClosedHatChokesOpenHat)
{
    drums->trigger (4, 1.0f);
    render (1000);
    ASSERT_TRUE (drums->voiceState[4].active);
    drums->trigger (3, 1.0f);
    EXPECT_FALSE (drums->voiceState[4].active);
    EXPECT_TRUE (drums->voiceState[3].active);

    // The open hat leaves a sounding closed hat alone.
    drums->trigger (4, 1.0f);
    EXPECT_TRUE (drums->voiceState[3].active);
    EXPECT_TRUE (drums->voiceState[4].active);

    // Voices outside 0-7 are ignored.
    drums->trigger (8, 1.0f);
    drums->trigger (-1, 1.0f);
}

TEST_F (DrumFixture, MutedVoicesRunOnAndCanBeUnmuted)
{
    p.voices[0].decay = 1.0f;
    apply();
    const int normal = [this]
    {
        drums->trigger (0, 1.0f);
        return lifetime (0);
    }();

    // Muted by its parameter: silent, but ends at the same time.
    p.voices[0].mute = true;
    apply();
    drums->trigger (0, 1.0f);
    EXPECT_EQ (peakOf (render (4800)), 0.0f);
    EXPECT_EQ (lifetime (0) + 4800, normal);

    // Muted by the pads' mask, un-muted mid-sound: the rest is heard.
    p.voices[0].mute = false;
    apply();
    drums->muteMask = 1u;
    drums->trigger (0, 1.0f);
    EXPECT_EQ (peakOf (render (4800)), 0.0f);
    drums->muteMask = 0u;
    EXPECT_GT (peakOf (render (4800)), 0.1f);

    // Other bits leave the kick alone.
    drums->muteMask = 0xfeu;
    drums->trigger (0, 1.0f);
    EXPECT_GT (peakOf (render (4800)), 0.1f);
}

TEST_F (DrumFixture, LevelsAndGainScaleTheOutput)
{
    // The 808 low tom has no noise, so two hits compare sample by sample.
    drums->trigger (5, 1.0f);
    const auto full = render (2000);
    p.level = 0.4f;
    p.voices[5].level = 0.5f;
    drums->prepare (rate);
    apply();
    drums->trigger (5, 0.5f);
    const auto scaled = render (2000);
    const float ratio = 0.4f * 0.5f * 0.5f / (0.8f * 0.8f);
    for (size_t i = 0; i < full.size(); ++i)
        ASSERT_NEAR (scaled[i], full[i] * ratio, 1e-6f) << i;
    EXPECT_GT (peakOf (full), 0.3f);
}

TEST_F (DrumFixture, GabberDiffersFromTr909OnlyInTheKick)
{
    auto renderModel = [] (int model, int voice)
    {
        auto synth = std::make_unique<zavo::DrumSynth>();
        synth->prepare (rate);
        zavo::DrumParams params;
        params.model = model;
        synth->setParams (params);
        synth->trigger (voice, 1.0f);
        std::vector<float> out;
        for (int i = 0; i < 4800; ++i)
        {
            float l = 0.0f, r = 0.0f;
            synth->render (l, r);
            out.push_back (l);
        }
        return out;
    };
    for (int voice = 1; voice < 8; ++voice)
        EXPECT_EQ (renderModel (1, voice), renderModel (2, voice)) << voice;
    EXPECT_NE (renderModel (1, 0), renderModel (2, 0));
    EXPECT_NE (renderModel (0, 5), renderModel (1, 5));
}

TEST_F (DrumFixture, LofiHoldAndBits)
{
    p.lofiOn = true;
    p.lofiCrackle = 0.0f;
    p.lofiRate = 1.9f; // the integer part, at least 1: every sample is taken
    apply();
    for (int i = 0; i < 10; ++i)
    {
        float l = 0.1f * static_cast<float> (i), r = l;
        drums->lofi (l, r);
        EXPECT_EQ (drums->lofiCount, 0);
    }

    p.lofiRate = 4.0f;
    apply();
    std::vector<float> held;
    for (int i = 0; i < 12; ++i)
    {
        float l = 0.05f * static_cast<float> (i), r = l;
        drums->lofi (l, r);
        held.push_back (drums->lofiHeld);
    }
    int changes = 0;
    for (size_t i = 1; i < held.size(); ++i)
        changes += held[i] != held[i - 1] ? 1 : 0;
    EXPECT_EQ (changes, 3); // a new sample every fourth call

    // Bits below 3 act as 3.
    auto runBits = [] (float bits)
    {
        zavo::DrumSynth synth;
        synth.prepare (rate);
        zavo::DrumParams params;
        params.lofiOn = true;
        params.lofiCrackle = 0.0f;
        params.lofiBits = bits;
        params.lofiRate = 1.0f;
        synth.setParams (params);
        std::vector<float> out;
        for (int i = 0; i < 200; ++i)
        {
            float l = std::sin (0.05f * static_cast<float> (i)) * 0.8f, r = l;
            synth.lofi (l, r);
            out.push_back (l);
        }
        return out;
    };
    EXPECT_EQ (runBits (1.0f), runBits (3.0f));
    EXPECT_NE (runBits (3.0f), runBits (8.0f));
}

TEST_F (DrumFixture, LofiCrackleOnlyWhenAsked)
{
    p.lofiOn = true;
    p.lofiCrackle = 0.0f;
    apply();
    drums->lofiPop = 0.3f;
    for (int i = 0; i < 48000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        drums->lofi (l, r);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
    }
    EXPECT_EQ (drums->lofiPop, 0.3f); // the pop memory waits for the crackle to return

    p.lofiCrackle = 1.0f;
    apply();
    drums->lofiPop = 0.0f;
    float loudest = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        drums->lofi (l, r);
        loudest = std::max (loudest, std::abs (l));
    }
    EXPECT_GT (loudest, 0.08f); // pops, not only hiss (hiss peaks at 0.004)
    EXPECT_LT (loudest, 0.8f);
}

namespace
{
    // A drum track as the rack plays it: the settings handed over at every 256-sample block,
    // changing now and then (model, tune, decay, tone, the lo-fi stage), hits on every voice and
    // a change of rate halfway. Returns a hash of every output sample's bits.
    uint64_t playedHash()
    {
        auto synth = std::make_unique<zavo::DrumSynth>();
        auto& drums = *synth;
        uint64_t hash = 1469598103934665603ull;
        auto add = [&hash] (float x)
        {
            uint32_t bits = 0;
            std::memcpy (&bits, &x, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
        };

        zavo::DrumParams p;
        drums.prepare (48000.0);
        for (int block = 0; block < 600; ++block)
        {
            if (block == 300)
                drums.prepare (44100.0);
            if (block % 40 == 10)
            {
                p.model = (block / 40) % 3;
                const int v = (block / 40) % 8;
                p.voices[v].tune = -12.0f + 1.7f * (float) (block % 15);
                p.voices[v].decay = 0.1f + 0.05f * (float) (block % 17);
                p.voices[(v + 3) % 8].tone = 0.03f * (float) (block % 31);
                p.lofiOn = (block / 120) % 2 == 1;
                p.lofiTone = 0.1f * (float) (block % 9);
            }
            drums.setParams (p);
            if (block % 6 == 0)
                drums.trigger ((block / 6) % 8, 0.9f);

            for (int i = 0; i < 256; ++i)
            {
                float l = 0.0f, r = 0.0f;
                drums.render (l, r);
                add (l);
                add (r);
            }
        }
        return hash;
    }
}

TEST (DrumSynthDesign, CoefficientsAreDesignedOnlyWhenASettingOrTheRateChanges)
{
    // The output is bit for bit what designing the coefficients at every block gave (the hash
    // of that output, taken before the designs were kept).
    EXPECT_EQ (playedHash(), 0xbc956fa2a4f5968full);

    auto drums = std::make_unique<zavo::DrumSynth>();
    // A block whose coefficient settings are those already designed designs nothing; levels,
    // mutes and the other lo-fi settings are read as they play.
    drums->prepare (48000.0);
    const auto before = drums->designs();
    zavo::DrumParams p;
    for (int block = 0; block < 100; ++block)
    {
        if (block == 50)
            p.voices[2].decay = 0.9f;
        if (block == 70)
        {
            p.voices[0].level = 0.2f;
            p.voices[5].mute = true;
            p.lofiBits = 6.0f;
        }
        drums->setParams (p);
    }
    EXPECT_EQ (drums->designs() - before, 1u);
}
