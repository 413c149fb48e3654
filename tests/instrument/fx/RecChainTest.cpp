/*
 * Feeds the record chain constant, impulse and sine signals one sample at a time and checks the
 * output and the public meters against values worked out by hand. Tests of one part switch the
 * other off through the shared parameters, so its delay or gain can't blur the result. Every test
 * calls prepare with a sample rate before it processes anything.
 */
#include "instrument/fx/RecChain.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace
{
    constexpr float twoPi = 6.28318530717958647692f;

    // GoogleTest builds a new fixture for each test, so parameter edits don't carry over.
    struct RecFixture : ::testing::Test
    {
        std::unique_ptr<zavo::RecChain> chain = std::make_unique<zavo::RecChain>();
        zavo::RecParams p;
    };
}

TEST_F (RecFixture, BothPartsOffPassTheSignal)
{
    chain->prepare (48000.0);
    p.mbOn = p.limOn = false;
    // 3.0 is far over full scale, so any leftover clipping or limiting would show.
    float l = 3.0f, r = -0.25f;
    chain->process (l, r, p);
    EXPECT_EQ (l, 3.0f);
    EXPECT_EQ (r, -0.25f);
}

TEST_F (RecFixture, LimiterLooksAheadAndHoldsTheCeiling)
{
    chain->prepare (48000.0);
    EXPECT_EQ (chain->limLen, 72);
    p.mbOn = false;
    p.ceiling = -0.3f;
    const float ceiling = std::pow (10.0f, -0.3f / 20.0f);

    // A quiet impulse comes out unchanged, 72 samples later.
    for (int i = 0; i < 200; ++i)
    {
        float l = i == 0 ? 0.5f : 0.0f, r = l;
        chain->process (l, r, p);
        EXPECT_FLOAT_EQ (l, i == 72 ? 0.5f : 0.0f) << i;
    }

    // A full-scale peak, and then a long run far over the ceiling, never leave above it.
    chain->prepare (48000.0);
    float loudest = 0.0f, settled = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        const float x = i == 1000 ? 1.0f : (i > 5000 ? 2.0f * std::sin (twoPi * 200.0f * static_cast<float> (i) / 48000.0f) : 0.0f);
        // The right side is inverted, so peaks of both signs are tested at once.
        float l = x, r = -x;
        chain->process (l, r, p);
        loudest = std::max ({ loudest, std::abs (l), std::abs (r) });
        if (i > 40000)
            settled = std::max (settled, std::abs (l));
    }
    EXPECT_LE (loudest, ceiling);
    // The lower bound catches a limiter that stays under the ceiling by turning down too far.
    EXPECT_GT (settled, 0.9f * ceiling);
    // A peak of 2.0 is 6.02 dB, about 6.3 dB over the -0.3 dB ceiling.
    EXPECT_GT (chain->limMeter.load(), 5.0f);

    // Rates give the look-ahead within 8 and 256 samples.
    chain->prepare (2000.0);
    // 72 samples at 48 kHz are 1.5 ms, which would be 3 samples here and 576 at 384 kHz, so both
    // limits apply.
    EXPECT_EQ (chain->limLen, 8);
    chain->prepare (384000.0);
    EXPECT_EQ (chain->limLen, 256);
}

TEST_F (RecFixture, SoftKneeAroundTheThreshold)
{
    // Constant 0.5 (-6.02 dB) sits in the low band alone; the envelope settles on it.
    const float level = 20.0f * std::log10 (0.5f);
    struct Case { float overThreshold; float reduction; };
    // At ratio 3, two thirds of the excess is removed: 3 dB over gives 2, 9 gives 6. The 0.5 dB
    // right at the threshold fits a knee 6 dB wide, which ends 3 dB either side.
    const Case cases[] { { 3.0f, 2.0f }, { 0.0f, 0.5f }, { -3.0f, 0.0f }, { 9.0f, 6.0f } };

    p.limOn = false;
    p.makeup = 0.0f;
    p.ratio = 3.0f;
    p.midThr = p.hiThr = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.overThreshold);
        chain->prepare (48000.0);
        p.loThr = level - c.overThreshold;
        float l = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            float r = 0.5f;
            l = 0.5f;
            chain->process (l, r, p);
        }
        EXPECT_NEAR (chain->grMeters[0].load(), c.reduction, 0.02f);
        EXPECT_NEAR (l, 0.5f * std::pow (10.0f, -c.reduction / 20.0f), 0.003f);
    }
}

TEST_F (RecFixture, CrossoverBandsAddUpFlat)
{
    p.limOn = false;
    p.makeup = 0.0f;
    p.loThr = p.midThr = p.hiThr = 0.0f; // far above a 0.25 sine: no reduction
    for (float rate : { 48000.0f, 22050.0f })
        for (float f : { 60.0f, 200.0f, 1000.0f, 3000.0f, 8000.0f })
        {
            SCOPED_TRACE (testing::Message() << f << " Hz @ " << rate);
            chain->prepare (rate);
            double inEnergy = 0.0, outEnergy = 0.0;
            for (int i = 0; i < static_cast<int> (rate); ++i)
            {
                const float x = 0.25f * std::sin (twoPi * f * static_cast<float> (i) / rate);
                float l = x, r = x;
                chain->process (l, r, p);
                // The first half second is left out so that the filters' onset doesn't count.
                if (i > rate / 2)
                {
                    inEnergy += x * x;
                    outEnergy += l * l;
                }
            }
            // Energies are compared, not samples, so a phase shift from the crossovers is allowed.
            EXPECT_NEAR (10.0 * std::log10 (outEnergy / inEnergy), 0.0, 0.1);
        }
}
