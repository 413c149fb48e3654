#include "mixing/core/MasterChain.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using zdaw::MasterChain;
using zdaw::MasterSettings;

namespace
{
    constexpr double rate = 48000.0;

    struct Stereo
    {
        std::vector<float> l, r;
    };

    Stereo sines (int n, double fl, double fr, float al, float ar)
    {
        Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            s.l[(size_t) i] = al * (float) std::sin (2.0 * juce::MathConstants<double>::pi * fl * t);
            s.r[(size_t) i] = ar * (float) std::sin (2.0 * juce::MathConstants<double>::pi * fr * t);
        }
        return s;
    }

    // Settings with the compressor, warmth and mono bass out of the way: only linear stages act.
    MasterSettings linearSettings()
    {
        MasterSettings s;
        s.warmth = 1;
        s.mono = false;
        s.thresholdDb = { 40.0f, 40.0f, 40.0f };
        return s;
    }

    void run (MasterChain& chain, Stereo& s, bool limit, int block = 2048)
    {
        const int n = (int) s.l.size();
        for (int i = 0; i < n; i += block)
            chain.process (s.l.data() + i, s.r.data() + i, juce::jmin (block, n - i), limit);
    }

    // RMS over the second half, after the filters have settled.
    double rms (const std::vector<float>& v)
    {
        double sum = 0.0;
        for (size_t i = v.size() / 2; i < v.size(); ++i)
            sum += (double) v[i] * v[i];
        return std::sqrt (sum / (double) (v.size() - v.size() / 2));
    }

    std::vector<float> sideOf (const Stereo& s)
    {
        std::vector<float> side (s.l.size());
        for (size_t i = 0; i < side.size(); ++i)
            side[i] = (s.l[i] - s.r[i]) * 0.5f;
        return side;
    }

    std::unique_ptr<MasterChain> chainWith (const MasterSettings& s, double sr = rate)
    {
        auto chain = std::make_unique<MasterChain>();
        chain->prepare (sr);
        chain->setSettings (s);
        return chain;
    }
}

TEST (MasterChain, LookaheadFollowsTheRate)
{
    MasterChain chain;
    EXPECT_EQ (chain.getLookahead(), 144);
    chain.prepare (44100.0);
    EXPECT_EQ (chain.getLookahead(), 132);
    chain.prepare (48000.0);
    EXPECT_EQ (chain.getLookahead(), 144);
    chain.prepare (500.0);
    EXPECT_EQ (chain.getLookahead(), 1);
}

TEST (MasterChain, NeutralSettingsPassTheLevelUnchanged)
{
    // Unity EQ, neutral width and the band split summing to an all-pass: every tone keeps its level.
    for (const double f : { 40.0, 110.0, 1000.0, 8000.0 })
    {
        auto chain = chainWith (linearSettings());
        auto s = sines (24000, f, f * 1.5, 0.1f, 0.1f);
        const double inL = rms (s.l), inR = rms (s.r);
        run (*chain, s, false);
        EXPECT_NEAR (rms (s.l) / inL, 1.0, 0.01) << f;
        EXPECT_NEAR (rms (s.r) / inR, 1.0, 0.01) << f;
    }
}

TEST (MasterChain, BassAndBrightTiltTheirBands)
{
    auto settings = linearSettings();
    settings.bass = 5;
    settings.bright = 1;
    auto chain = chainWith (settings);

    auto low = sines (24000, 70.0, 70.0, 0.1f, 0.1f);
    const double inLow = rms (low.l);
    run (*chain, low, false);
    EXPECT_GT (20.0 * std::log10 (rms (low.l) / inLow), 2.0);

    chain = chainWith (settings);
    auto high = sines (24000, 12000.0, 12000.0, 0.1f, 0.1f);
    const double inHigh = rms (high.l);
    run (*chain, high, false);
    EXPECT_LT (20.0 * std::log10 (rms (high.l) / inHigh), -2.0);
}

TEST (MasterChain, WidthScalesOnlyTheSideSignal)
{
    for (const int width : { 1, 3, 5 })
    {
        auto settings = linearSettings();
        settings.width = width;
        auto chain = chainWith (settings);
        auto s = sines (24000, 1000.0, 1000.0, 0.2f, 0.05f);
        const double sideIn = rms (sideOf (s));
        run (*chain, s, false);
        EXPECT_NEAR (rms (sideOf (s)) / sideIn, 1.0 + (width - 3) * 0.12, 0.01) << width;
    }
}

TEST (MasterChain, MonoBassRemovesLowSideOnlyWhenOn)
{
    for (const bool mono : { false, true })
    {
        auto settings = linearSettings();
        settings.mono = mono;
        auto chain = chainWith (settings);
        auto s = sines (48000, 40.0, 40.0, 0.2f, -0.2f); // pure side at 40 Hz
        const double sideIn = rms (sideOf (s));
        run (*chain, s, false);
        const double ratio = rms (sideOf (s)) / sideIn;
        if (mono)
            EXPECT_LT (ratio, 0.15);
        else
            EXPECT_NEAR (ratio, 1.0, 0.01);
    }
}

TEST (MasterChain, WarmthOneIsLinearAndMoreWarmthIsNot)
{
    for (const int warmth : { 1, 5 })
    {
        auto settings = linearSettings();
        settings.warmth = warmth;
        auto quiet = sines (4800, 1000.0, 1000.0, 0.4f, 0.4f);
        auto loud = quiet;
        for (auto* v : { &loud.l, &loud.r })
            for (auto& x : *v)
                x *= 2.0f;

        auto a = chainWith (settings);
        auto b = chainWith (settings);
        run (*a, quiet, false);
        run (*b, loud, false);

        double worst = 0.0;
        for (size_t i = 0; i < quiet.l.size(); ++i)
            worst = juce::jmax (worst, (double) std::abs (loud.l[i] - 2.0f * quiet.l[i]));

        if (warmth == 1)
            EXPECT_LT (worst, 1.0e-5);
        else
            EXPECT_GT (worst, 0.05);
    }
}

TEST (MasterChain, CompressorTurnsALoudBandDown)
{
    auto settings = linearSettings();
    auto gentle = chainWith (settings);
    settings.thresholdDb = { -40.0f, 40.0f, 40.0f };
    auto hard = chainWith (settings);

    auto a = sines (48000, 60.0, 60.0, 0.5f, 0.5f);
    auto b = a;
    run (*gentle, a, false);
    run (*hard, b, false);
    EXPECT_LT (20.0 * std::log10 (rms (b.l) / rms (a.l)), -6.0);
}

TEST (MasterChain, WithoutLimitNothingIsClamped)
{
    auto chain = chainWith (MasterSettings {});
    auto s = sines (9600, 1000.0, 1000.0, 1.0f, 1.0f);
    run (*chain, s, false);
    float peak = 0.0f;
    for (const float x : s.l)
        peak = juce::jmax (peak, std::abs (x));
    EXPECT_GT (peak, 0.95f); // well above the -1 dB ceiling of 0.891
}

TEST (MasterChain, LimiterHoldsTheCeilingAndDelaysByTheLookahead)
{
    MasterSettings settings;
    settings.outputGainDb = 18.0f;
    settings.ceiling = -1.0f;
    auto chain = chainWith (settings);

    auto s = sines (48000, 100.0, 2000.0, 1.0f, 0.7f);
    run (*chain, s, true, 512);
    const float ceiling = std::pow (10.0f, -1.0f / 20.0f);
    for (size_t i = 0; i < s.l.size(); ++i)
    {
        ASSERT_LE (std::abs (s.l[i]), ceiling) << i;
        ASSERT_LE (std::abs (s.r[i]), ceiling) << i;
    }

    // A quiet signal (below the soft-clip knee) comes out as the unlimited one, N samples later.
    auto plain = chainWith (linearSettings());
    auto limited = chainWith (linearSettings());
    auto a = sines (4800, 440.0, 660.0, 0.2f, 0.2f);
    auto b = a;
    run (*plain, a, false);
    run (*limited, b, true, 333);
    const size_t n = (size_t) limited->getLookahead();
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ (b.l[i], 0.0f);
    for (size_t i = n; i < a.l.size(); ++i)
    {
        ASSERT_NEAR (b.l[i], a.l[i - n], 1.0e-6f) << i;
        ASSERT_NEAR (b.r[i], a.r[i - n], 1.0e-6f) << i;
    }
}

TEST (MasterChain, NonFiniteInputOrOverflowDoesNotSilenceTheChain)
{
    struct Case { float value; int width; };
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 3 },
        { std::numeric_limits<float>::infinity(), 3 },
        { 3.0e38f, 5 }, // the width stage overflows to infinity
    };

    for (const auto& c : cases)
    {
        MasterSettings settings;
        settings.width = c.width;
        auto chain = chainWith (settings);

        std::vector<float> l (512, 0.0f), r (512, 0.0f);
        l[10] = c.value;
        r[10] = -c.value;
        chain->process (l.data(), r.data(), 512, true);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;

        auto s = sines (9600, 1000.0, 1000.0, 0.3f, 0.3f);
        run (*chain, s, true, 512);
        EXPECT_GT (rms (s.l), 0.1) << c.value;
        for (const float x : s.l)
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (MasterChain, UnpreparedChainProcessesWithoutHarm)
{
    MasterChain chain;
    auto s = sines (1024, 1000.0, 1000.0, 0.5f, 0.5f);
    run (chain, s, true);
    for (const float x : s.l)
        ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 0.89f);
}

TEST (MasterChain, ProcessingAllocatesNothing)
{
    MasterSettings settings;
    settings.warmth = 4;
    settings.outputGainDb = 6.0f;
    auto chain = chainWith (settings);
    auto s = sines (4096, 80.0, 3000.0, 0.9f, 0.9f);

    ztest::AllocationCounter counter;
    chain->process (s.l.data(), s.r.data(), 2048, true);
    chain->process (s.l.data() + 2048, s.r.data() + 2048, 2048, false);
    EXPECT_EQ (counter.count(), 0);
}
