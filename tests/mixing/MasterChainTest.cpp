#include "mixing/core/MasterChain.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <complex>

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

    // A quiet signal (below the soft-clip knee) comes out as the unlimited one, later by the
    // chain's latency: N samples of lookahead and the true-peak detector's look ahead.
    auto plain = chainWith (linearSettings());
    auto limited = chainWith (linearSettings());
    auto a = sines (4800, 440.0, 660.0, 0.2f, 0.2f);
    auto b = a;
    run (*plain, a, false);
    run (*limited, b, true, 333);
    EXPECT_EQ (limited->getLatency(), limited->getLookahead() + 6);
    const size_t n = (size_t) limited->getLatency();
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

//==============================================================================
// The chain's values measured against its settings table: the six EQ filters (frequency, Q,
// gain, the bass and bright tilts and the clamp) and, per compressor band, the ratio, the attack
// and the release. A quadrature pair (left sine, right cosine) goes through unchanged in shape,
// so sqrt(L^2 + R^2) reads the chain's gain at every sample.
namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // A quadrature pair at f whose amplitude is amps[k] from sample starts[k] on.
    Stereo quadrature (int n, double f, std::vector<std::pair<int, float>> steps)
    {
        Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        size_t k = 0;
        for (int i = 0; i < n; ++i)
        {
            while (k + 1 < steps.size() && i >= steps[k + 1].first)
                ++k;
            const double phase = 2.0 * pi * f * i / rate;
            s.l[(size_t) i] = steps[k].second * (float) std::sin (phase);
            s.r[(size_t) i] = steps[k].second * (float) std::cos (phase);
        }
        return s;
    }

    double amplitude (const Stereo& s, size_t i)
    {
        return std::sqrt ((double) s.l[i] * s.l[i] + (double) s.r[i] * s.r[i]);
    }

    // The cookbook designs of the table's filters, evaluated exactly: |H| at f for the given rate.
    double eqMagnitude (int kind, double f0, double q, double db, double f, double sr = rate)
    {
        const double A = std::pow (10.0, db / 40.0);
        const double w0 = 2.0 * pi * f0 / sr, cw = std::cos (w0), sw = std::sin (w0);
        double b0, b1, b2, a0, a1, a2;
        if (kind == 1) // peak
        {
            const double alpha = sw / (2.0 * q);
            b0 = 1 + alpha * A; b1 = -2 * cw; b2 = 1 - alpha * A;
            a0 = 1 + alpha / A; a1 = -2 * cw; a2 = 1 - alpha / A;
        }
        else
        {
            const double beta = sw * std::sqrt (A) / q;
            const double sign = kind == 0 ? 1.0 : -1.0; // low shelf, high shelf
            b0 = A * ((A + 1) - sign * (A - 1) * cw + beta);
            b1 = sign * 2 * A * ((A - 1) - sign * (A + 1) * cw);
            b2 = A * ((A + 1) - sign * (A - 1) * cw - beta);
            a0 = (A + 1) + sign * (A - 1) * cw + beta;
            a1 = -sign * 2 * ((A - 1) + sign * (A + 1) * cw);
            a2 = (A + 1) + sign * (A - 1) * cw - beta;
        }
        const std::complex<double> z = std::polar (1.0, -2.0 * pi * f / sr);
        return std::abs ((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z));
    }

    // Magnitudes of the fourth-order Linkwitz-Riley low- and high-pass at f (bilinear, so at the
    // warped frequency); the two are in phase, as are the three bands built from them.
    double lrLow (double fc, double f)
    {
        const double x = std::pow (std::tan (pi * f / rate) / std::tan (pi * fc / rate), 4.0);
        return 1.0 / (1.0 + x);
    }

    double lrHigh (double fc, double f) { return 1.0 - lrLow (fc, f); }

    // Share of the input at f in each band: low, mid, high.
    std::array<double, 3> bandShares (double f)
    {
        return { lrLow (150.0, f), lrHigh (150.0, f) * lrLow (2500.0, f), lrHigh (150.0, f) * lrHigh (2500.0, f) };
    }
}

TEST (MasterChainTable, EqFiltersSitAtTheirFrequenciesWithTheirQsGainsTiltsAndClamp)
{
    auto settings = linearSettings();
    settings.bass = 5;     // +2.4 dB on the 70 and 110 Hz filters
    settings.bright = 1;   // -2 dB at 3500 Hz, -2.8 dB on the 8000 Hz shelf
    settings.eq = { 0.5f, -1.0f, 3.0f, 12.0f, 1.0f, -6.0f };

    struct Filter { int kind; double f0, q, db; };
    const Filter table[6] = {
        { 0, 70.0, 0.7, 2.4 + 0.5 },  { 1, 110.0, 0.9, 2.4 - 1.0 }, { 1, 300.0, 0.8, 3.0 },
        { 1, 1000.0, 0.7, 8.0 },      // 12 dB clamped to 8
        { 1, 3500.0, 0.8, -2.0 + 1.0 }, { 2, 8000.0, 0.7, -8.0 },   // -8.8 dB clamped to -8
    };

    for (const double f : { 20.0, 45.0, 70.0, 110.0, 180.0, 300.0, 550.0, 1000.0, 1900.0, 3500.0, 5500.0, 8000.0, 14000.0 })
    {
        double expected = 1.0;
        for (const auto& filter : table)
            expected *= eqMagnitude (filter.kind, filter.f0, filter.q, filter.db, f);

        auto chain = chainWith (settings);
        auto s = quadrature (24000, f, { { 0, 0.05f } });
        run (*chain, s, false);
        for (size_t i = 19000; i < 24000; i += 500)
            ASSERT_NEAR (20.0 * std::log10 (amplitude (s, i) / 0.05), 20.0 * std::log10 (expected), 0.02) << f << " Hz, sample " << i;
    }
}

TEST (MasterChainTable, CompressorBandsHaveTheirRatiosAttacksAndReleases)
{
    struct Band { int index; double f; double attackMs, releaseMs, ratioBase, ratioSpan; };
    const Band bands[] = {
        { 0, 30.0, 30.0, 160.0, 1.6, 1.6 },
        { 1, 612.0, 12.0, 120.0, 1.4, 1.1 },
        { 2, 12000.0, 4.0, 80.0, 1.5, 1.3 },   // a quarter of the rate: a steady detector level
    };
    constexpr float threshold = -40.0f, low = 0.02f, high = 0.4f;
    constexpr int rise = 48000, fall = 48000 * 5 / 2, length = 48000 * 4;

    for (const int punch : { 1, 3, 5 })
    for (const auto& band : bands)
    {
        SCOPED_TRACE ("punch " + juce::String (punch) + ", band " + juce::String (band.index));
        const double P = (punch - 1) * 0.25;
        const double ratio = band.ratioBase + band.ratioSpan * P;
        const double attack = band.attackMs * 0.001 * (1.0 + 0.6 * P) * rate;   // samples
        const double release = band.releaseMs * 0.001 * rate;

        auto settings = linearSettings();
        settings.punch = punch;
        settings.thresholdDb[(size_t) band.index] = threshold;

        // Quiet, loud from `rise`, quiet again from `fall`.
        auto s = quadrature (length, band.f, { { 0, low }, { rise, high }, { fall, low } });
        auto chain = chainWith (settings);
        run (*chain, s, false);

        // The band's gain at each sample (the other bands pass at unity), and the envelope in dB
        // that gave it.
        const auto shares = bandShares (band.f);
        const double share = shares[(size_t) band.index];
        auto gainAt = [&] (size_t i)
        {
            const double in = i < (size_t) rise || i >= (size_t) fall ? low : high;
            return (amplitude (s, i) / in - (1.0 - share)) / share;
        };
        auto envAt = [&] (size_t i) { return threshold + -20.0 * std::log10 (gainAt (i)) / (1.0 - 1.0 / ratio); };

        // Ratio: the reduction grows by (1 - 1 / ratio) of the level's growth, in steady states.
        auto meanReduction = [&] (size_t end)
        {
            double sum = 0.0;
            for (size_t i = end - 9600; i < end; ++i)
                sum += -20.0 * std::log10 (gainAt (i));
            return sum / 9600.0;
        };
        const double levelStep = 20.0 * std::log10 (high / low);
        const double measuredRatio = 1.0 / (1.0 - (meanReduction (fall) - meanReduction (rise)) / levelStep);
        EXPECT_NEAR (measuredRatio, ratio, 0.01 * ratio);

        // Attack and release: the envelope runs as e = target + (start - target) exp (-t / T) toward
        // the detector's level, so two points give T = (t2 - t1) / ln ((target - e1) / (target - e2)).
        // The detector reads max (|L|, |R|) of the band: a steady level at a quarter of the rate;
        // elsewhere it ripples, and while the envelope stays below the ripple's lowest point every
        // sample takes the attack toward the ripple's mean, 2 sqrt 2 / pi of the band's amplitude.
        // Falling, the envelope stays above the level and every sample takes the release toward the
        // same mean. Each point is averaged over one ripple period, which keeps the formula.
        const bool steadyLevel = band.f == rate / 4.0;
        const auto window = steadyLevel ? 1 : (int) std::lround (rate / (4.0 * band.f));
        auto envelope = [&] (double at)
        {
            double sum = 0.0;
            const auto first = (size_t) std::lround (at) - (size_t) window / 2;
            for (size_t i = first; i < first + (size_t) window; ++i)
                sum += std::pow (10.0, envAt (i) / 20.0);
            return sum / window;
        };
        auto timeConstant = [&] (double t1, double t2, double target)
        {
            return (t2 - t1) / std::log ((target - envelope (t1)) / (target - envelope (t2)));
        };
        const double meanOfRipple = 2.0 * std::sqrt (2.0) / pi;
        const double loudTarget = steadyLevel ? envelope (fall - 2.0) : meanOfRipple * high * share;
        const double quietTarget = steadyLevel ? envelope (length - 2.0) : meanOfRipple * low * share;
        // The band filters ring for a few milliseconds after the step: the attack is read from
        // the points after that, within 5 %.
        if (steadyLevel)
            EXPECT_NEAR (timeConstant (rise + 1.5 * attack, rise + 3.0 * attack, loudTarget), attack, 0.05 * attack);
        else
            EXPECT_NEAR (timeConstant (rise + 0.8 * attack, rise + 1.4 * attack, loudTarget), attack, 0.05 * attack);
        EXPECT_NEAR (timeConstant (fall + 0.5 * release, fall + 2.5 * release, quietTarget), release, 0.03 * release);
    }
}

// A change to a running chain holds the lock only to swap the settings in and copy the derived
// values: no allocation and no filter design under it (the audio callback waits on that lock).
// The old settings leave through the caller's record, and the chain sounds as if updated in place.
TEST (MasterChain, AChangeCopiesItsDesignInUnderTheLock)
{
    MasterSettings s;
    s.bass = 5;
    s.bright = 1;
    s.eq = { 1.0f, -2.0f, 0.5f, 0.0f, 3.0f, -1.0f };
    s.outputGainDb = 4.0f;
    s.ref = "/muziek/een referentie met een lange naam die niet in een korte tekst past.wav";

    MasterChain running;
    running.prepare (rate);
    running.settings.ref = "/muziek/de vorige referentie, ook te lang voor een korte tekst.wav";

    auto incoming = s;
    const auto derived = MasterChain::derive (incoming, rate);
    {
        ztest::AllocationCounter counter;
        running.install (incoming, derived);
        EXPECT_EQ (counter.count(), 0);
    }
    EXPECT_EQ (running.settings.ref, s.ref);
    EXPECT_EQ (incoming.ref, "/muziek/de vorige referentie, ook te lang voor een korte tekst.wav");

    MasterChain inPlace;
    inPlace.prepare (rate);
    inPlace.settings = s;
    inPlace.update();

    auto a = sines (8192, 60.0, 5000.0, 0.4f, 0.3f);
    auto b = a;
    run (running, a, true);
    run (inPlace, b, true);
    EXPECT_EQ (a.l, b.l);
    EXPECT_EQ (a.r, b.r);
}
