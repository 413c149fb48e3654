#include "instrument/fx/Reverb.h"
#include "instrument/fx/StereoDelay.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
    // Energy of the reverb's response to an impulse, in consecutive windows of the given length.
    std::vector<double> reverbTail (float size, float damp, int windows, int windowLength)
    {
        zdsp::Reverb reverb;
        reverb.prepare (48000.0f);
        std::vector<double> energy (static_cast<size_t> (windows), 0.0);
        for (int i = 0; i < windows * windowLength; ++i)
        {
            float l = i == 0 ? 1.0f : 0.0f, r = l;
            reverb.process (l, r, size, damp, 1.0f, 1.0f);
            energy[static_cast<size_t> (i / windowLength)] += l * l + r * r;
        }
        return energy;
    }
}

TEST (Reverb, MixSetsTheDryPart)
{
    zdsp::Reverb reverb;
    float l = 0.7f, r = -0.2f;
    reverb.process (l, r, 0.5f, 0.5f, 1.0f, 1.0f); // not prepared: passes unchanged
    EXPECT_EQ (l, 0.7f);

    reverb.prepare (44100.0f);
    reverb.process (l, r, 0.5f, 0.5f, 1.0f, 0.0f);
    EXPECT_EQ (l, 0.7f);
    EXPECT_EQ (r, -0.2f);

    // At mix 1 the first sample is half the input: the lines are still empty.
    reverb.process (l, r, 0.5f, 0.5f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ (l, 0.35f);
    EXPECT_FLOAT_EQ (r, -0.1f);
}

TEST (Reverb, LinesScaleWithTheRate)
{
    zdsp::Reverb reverb;
    reverb.prepare (96000.0f);
    EXPECT_EQ (reverb.combsL[0].buffer.size(), 2429u);  // 1116 x 96000 / 44100
    EXPECT_EQ (reverb.combsR[7].buffer.size(), 3570u);  // 1640 x 96000 / 44100
    EXPECT_EQ (reverb.allPassL[3].buffer.size(), 489u); // 225 x 96000 / 44100
    reverb.prepare (44100.0f);
    EXPECT_EQ (reverb.combsR[0].buffer.size(), 1139u);
    EXPECT_EQ (reverb.allPassR[0].buffer.size(), 579u);
}

TEST (Reverb, TailDecaysAndGrowsWithSize)
{
    const auto small = reverbTail (0.1f, 0.5f, 10, 4800);
    const auto large = reverbTail (1.0f, 0.5f, 10, 4800);
    EXPECT_GT (large[1], 0.0);
    for (size_t w = 2; w < 10; ++w)
        EXPECT_LT (large[w], large[w - 1]) << w;
    EXPECT_GT (large[5], 10.0 * small[5]);
}

TEST (Reverb, WidthZeroIsMono)
{
    zdsp::Reverb reverb;
    reverb.prepare (48000.0f);
    for (int i = 0; i < 5000; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        reverb.process (l, r, 0.8f, 0.3f, 0.0f, 1.0f);
        ASSERT_FLOAT_EQ (l, r) << i;
    }
}

TEST (Reverb, ResetSilencesAndNonFiniteInputIsDropped)
{
    zdsp::Reverb reverb;
    reverb.prepare (48000.0f);
    float l = 1.0f, r = 1.0f;
    reverb.process (l, r, 0.8f, 0.3f, 1.0f, 1.0f);
    l = std::numeric_limits<float>::infinity();
    reverb.process (l, r, 0.8f, 0.3f, 1.0f, 1.0f);
    reverb.reset();
    for (int i = 0; i < 10000; ++i)
    {
        l = r = 0.0f;
        reverb.process (l, r, 0.8f, 0.3f, 1.0f, 1.0f);
        ASSERT_EQ (l, 0.0f);
    }

    // Without a reset, a non-finite input does not get into the lines.
    reverb.prepare (48000.0f);
    for (int i = 0; i < 10000; ++i)
    {
        l = i == 0 ? std::numeric_limits<float>::quiet_NaN() : (i == 1 ? 1.0f : 0.0f);
        r = 0.0f;
        reverb.process (l, r, 0.8f, 0.3f, 1.0f, 1.0f);
        if (i > 0)
        {
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << i;
        }
    }
}

TEST (StereoDelay, FirstEchoIsUnfilteredAtTheDelay)
{
    zdsp::StereoDelay delay;
    delay.prepare (48000.0f);
    EXPECT_EQ (delay.bufL.size(), 196804u);

    std::vector<float> outL, outR;
    for (int i = 0; i < 1500; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = i == 0 ? -0.5f : 0.0f;
        delay.process (l, r, 0.01f, 0.5f, 0.2f, false, 1.0f);
        if (i == 0)
        {
            EXPECT_EQ (delay.delay, 480.0f); // the first call starts at the target
        }
        outL.push_back (l);
        outR.push_back (r);
    }
    EXPECT_EQ (outL[0], 1.0f);   // the direct signal is kept
    EXPECT_EQ (outR[0], -0.5f);
    EXPECT_FLOAT_EQ (outL[480], 1.0f);
    EXPECT_FLOAT_EQ (outR[480], -0.5f);
    for (int i = 1; i < 480; ++i)
        ASSERT_EQ (outL[static_cast<size_t> (i)], 0.0f) << i;
    // Later echoes went through the feedback path: lower and smeared.
    float second = 0.0f;
    for (int i = 900; i < 1100; ++i)
        second = std::max (second, std::abs (outL[static_cast<size_t> (i)]));
    EXPECT_GT (second, 0.0f);
    EXPECT_LT (second, 0.5f * 0.25f);
}

TEST (StereoDelay, PingPongAlternatesSides)
{
    zdsp::StereoDelay delay;
    delay.prepare (48000.0f);
    std::vector<float> outL, outR;
    for (int i = 0; i < 1500; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = 0.0f;
        delay.process (l, r, 0.01f, 0.5f, 1.0f, true, 1.0f);
        outL.push_back (l);
        outR.push_back (r);
    }
    EXPECT_FLOAT_EQ (outL[480], 0.5f); // the left line takes the mono sum
    EXPECT_EQ (outR[480], 0.0f);
    EXPECT_NEAR (outR[960], 0.25f, 0.01f);   // then the right line takes the left echo
    EXPECT_NEAR (outL[960], 0.0f, 0.01f);
    EXPECT_NEAR (outL[1440], 0.125f, 0.02f); // and back
}

TEST (StereoDelay, TimeChangesGlide)
{
    zdsp::StereoDelay delay;
    delay.prepare (48000.0f);
    float previous = 0.0f;
    for (int i = 0; i < 48000 + 2000; ++i)
    {
        float l = 0.1f, r = 0.1f;
        delay.process (l, r, i < 48000 ? 0.25f : 0.5f, 0.3f, 0.5f, false, 1.0f);
        if (i == 47999)
        {
            EXPECT_EQ (delay.delay, 12000.0f);
        }
        if (i >= 48000)
        {
            // Moves 0.0005 of the way to the new time per sample, never in a jump.
            ASSERT_GT (delay.delay, previous);
            ASSERT_LE (delay.delay - previous, 6.01f);
        }
        previous = delay.delay;
    }
    EXPECT_NEAR (delay.delay, 24000.0f - 12000.0f * std::pow (1.0f - 0.0005f, 2000.0f), 2.0f);
}

TEST (StereoDelay, FullFeedbackStaysBounded)
{
    zdsp::StereoDelay delay;
    delay.prepare (44100.0f);
    juce::Random random (5);
    float loudest = 0.0f;
    for (int i = 0; i < 44100 * 4; ++i)
    {
        float l = random.nextFloat() * 2.0f - 1.0f, r = random.nextFloat() * 2.0f - 1.0f;
        delay.process (l, r, 0.05f, 0.95f, 1.0f, i % 2 == 0, 1.0f);
        ASSERT_TRUE (std::isfinite (l));
        loudest = std::max (loudest, std::abs (l));
    }
    EXPECT_LT (loudest, 3.0f);

    // Unprepared lines leave the sample alone.
    zdsp::StereoDelay unprepared;
    float l = 0.5f, r = 0.5f;
    unprepared.process (l, r, 0.1f, 0.5f, 1.0f, false, 1.0f);
    EXPECT_EQ (l, 0.5f);
}

// A reverb or delay that has gone silent skips its lines; what it plays afterwards must match a
// fresh one sample for sample, and a tail must still ring out once the input stops.
TEST (SilentEffects, SkipAfterSilenceMatchesAFreshEffect)
{
    auto burst = [] (int i) { return i < 2000 ? std::sin (0.05f * static_cast<float> (i)) * 0.6f : 0.0f; };

    for (const int idle : { 0, 1, 777, 300000 })
    {
        zdsp::Reverb fresh, idled;
        zdsp::StereoDelay freshDelay, idledDelay;
        fresh.prepare (48000.0f);
        idled.prepare (48000.0f);
        freshDelay.prepare (48000.0f);
        idledDelay.prepare (48000.0f);
        for (int i = 0; i < idle; ++i)
        {
            float l = 0.0f, r = 0.0f;
            idled.process (l, r, 0.8f, 0.3f, 1.0f, 1.0f);
            idledDelay.process (l, r, 0.25f, 0.6f, 0.5f, true, 1.0f);
            ASSERT_EQ (l, 0.0f);
        }

        bool tail = false;
        for (int i = 0; i < 30000; ++i)
        {
            float a = burst (i), b = 0.5f * burst (i), c = a, d = b;
            fresh.process (a, b, 0.8f, 0.3f, 1.0f, 0.7f);
            freshDelay.process (a, b, 0.25f, 0.6f, 0.5f, true, 0.5f);
            idled.process (c, d, 0.8f, 0.3f, 1.0f, 0.7f);
            idledDelay.process (c, d, 0.25f, 0.6f, 0.5f, true, 0.5f);
            ASSERT_EQ (a, c) << "idle " << idle << " sample " << i;
            ASSERT_EQ (b, d) << "idle " << idle << " sample " << i;
            tail = tail || (i > 25000 && a != 0.0f);
        }
        EXPECT_TRUE (tail);
        EXPECT_FALSE (idled.quiet);
        EXPECT_FALSE (idledDelay.quiet);
    }
}

// Once every line has been refilled with zeros the effects count as silent again.
TEST (SilentEffects, BecomeQuietOnlyWhenTheLinesHoldZeros)
{
    zdsp::Reverb reverb;
    zdsp::StereoDelay delay;
    reverb.prepare (48000.0f);
    delay.prepare (48000.0f);
    float l = 0.5f, r = 0.5f;
    reverb.process (l, r, 0.0f, 0.0f, 1.0f, 1.0f);
    l = r = 0.5f;
    delay.process (l, r, 0.01f, 0.0f, 1.0f, false, 1.0f);
    EXPECT_FALSE (reverb.quiet);
    EXPECT_FALSE (delay.quiet);

    reverb.reset();
    delay.reset();
    EXPECT_TRUE (reverb.quiet);
    EXPECT_TRUE (delay.quiet);
}
