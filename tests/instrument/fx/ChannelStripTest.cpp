#include "instrument/fx/ChannelStrip.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Magnitude response of a section, in dB, at frequency f for the given rate.
    double responseDb (const zdsp::Biquad& s, double f, double rate)
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * f / rate);
        const double b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
        const auto h = (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
        return 20.0 * std::log10 (std::abs (h));
    }

    // Steady-state gain of the strip (ratio of RMS levels) for a sine of frequency f on both sides.
    float sineGain (zavo::ChannelStrip& strip, const zavo::ChannelParams& p, float f, float rate)
    {
        double inEnergy = 0.0, outEnergy = 0.0;
        const int n = static_cast<int> (rate); // one second, measured over the last half
        for (int i = 0; i < n; ++i)
        {
            const float x = std::sin (2.0f * static_cast<float> (pi) * f * static_cast<float> (i) / rate);
            float l = x, r = x;
            strip.process (l, r, p);
            if (i > n / 2)
            {
                inEnergy += static_cast<double> (x) * x;
                outEnergy += static_cast<double> (l) * l;
            }
        }
        return static_cast<float> (std::sqrt (outEnergy / inEnergy));
    }

    struct StripFixture : ::testing::Test
    {
        zavo::ChannelStrip strip;
        zavo::ChannelParams p;

        void prepare (float rate)
        {
            strip.prepare (rate);
            strip.update (p);
        }
    };
}

TEST_F (StripFixture, CentredAtFullLevelPassesTheSignal)
{
    p.level = 1.0f;
    prepare (48000.0f);
    juce::Random random (1);
    for (int i = 0; i < 1000; ++i)
    {
        const float inL = random.nextFloat() * 2.0f - 1.0f, inR = random.nextFloat() * 2.0f - 1.0f;
        float l = inL, r = inR;
        strip.process (l, r, p);
        ASSERT_NEAR (l, inL, 1e-5f);
        ASSERT_NEAR (r, inR, 1e-5f);
    }
}

TEST_F (StripFixture, PanAndGain)
{
    p.level = 1.0f;
    p.pan = 1.0f;
    prepare (48000.0f);
    float l = 0.5f, r = 0.5f;
    strip.process (l, r, p);
    EXPECT_EQ (l, 0.0f);
    EXPECT_NEAR (r, 0.5f * 1.41421f, 1e-6f);

    p.pan = 0.0f;
    p.gain = 6.0f;
    p.level = 0.5f;
    strip.update (p);
    l = r = 0.25f;
    strip.process (l, r, p);
    EXPECT_NEAR (l, 0.25f * std::pow (10.0f, 0.3f) * 0.5f, 1e-5f);
    EXPECT_NEAR (r, l, 1e-7f);
}

TEST_F (StripFixture, EqualiserDesigns)
{
    p.lo = -26.0f;
    p.mid = -26.0f;
    p.mfreq = 2000.0f;
    p.hi = -26.0f;
    prepare (48000.0f);

    // Cookbook shelves reach half their gain at the corner; the peak its full gain at its centre.
    EXPECT_NEAR (responseDb (strip.lowL, 180.0, 48000.0), -13.0, 0.05);
    EXPECT_NEAR (responseDb (strip.lowL, 20.0, 48000.0), -26.0, 0.6);
    EXPECT_NEAR (responseDb (strip.midL, 2000.0, 48000.0), -26.0, 0.05);
    EXPECT_NEAR (responseDb (strip.highL, 4500.0, 48000.0), -13.0, 0.05);
    EXPECT_NEAR (responseDb (strip.hpfL, 100.0, 48000.0), -3.0, 0.05);
    EXPECT_NEAR (responseDb (strip.highR, 4500.0, 48000.0), -13.0, 0.05);

    // The shelf corner is capped at 0.45 x rate.
    prepare (22050.0f);
    EXPECT_NEAR (responseDb (strip.highL, 4500.0, 22050.0), -13.0, 0.05);
    prepare (8000.0f);
    EXPECT_NEAR (responseDb (strip.highL, 3600.0, 8000.0), -13.0, 0.05);

    // A changed mid frequency moves the peak at the next update.
    p.mfreq = 500.0f;
    strip.update (p);
    EXPECT_NEAR (responseDb (strip.midL, 500.0, 8000.0), -26.0, 0.05);
}

TEST_F (StripFixture, SectionsRunOnlyWhenSwitchedOn)
{
    p.level = 1.0f;
    prepare (48000.0f);
    // A 40 Hz sine passes at full level without the high-pass and is cut with it.
    EXPECT_NEAR (sineGain (strip, p, 40.0f, 48000.0f), 1.0f, 0.01f);
    p.hpf = true;
    strip.update (p);
    EXPECT_LT (sineGain (strip, p, 40.0f, 48000.0f), 0.2f);
}

TEST_F (StripFixture, DjFilterRange)
{
    struct Case { float filt; float rate; float freq; float expected; float tolerance; };
    const Case cases[] {
        { 0.019f, 48000.0f, 30.0f, 1.0f, 0.01f },     // dead zone: no filter
        { -0.019f, 48000.0f, 15000.0f, 1.0f, 0.01f },
        { -1.0f, 48000.0f, 24.0f, 1.0f / 1.37f, 0.02f },  // low-pass corner at 24 Hz
        { -1.0f, 48000.0f, 1000.0f, 0.0f, 0.01f },
        { 1.0f, 48000.0f, 16000.0f, 1.0f / 1.37f, 0.02f }, // high-pass corner at 16 kHz
        { 1.0f, 48000.0f, 1000.0f, 0.0f, 0.01f },
        { 1.0f, 22050.0f, 9922.5f, 1.0f / 1.37f, 0.03f },  // capped at 0.45 x rate
    };
    p.level = 1.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.filt << " @ " << c.rate << " f " << c.freq);
        p.filt = c.filt;
        prepare (c.rate);
        EXPECT_NEAR (sineGain (strip, p, c.freq, c.rate), c.expected, c.tolerance);
    }
}

TEST_F (StripFixture, MeterAndRecoveryFromBadSamples)
{
    p.level = 1.0f;
    p.hpf = true;
    p.lo = 3.0f;
    prepare (48000.0f);

    float l = 0.8f, r = -0.9f;
    strip.process (l, r, p);
    const float first = strip.peakMeter;
    EXPECT_GT (first, 0.5f);
    l = r = 0.0f;
    strip.process (l, r, p);
    EXPECT_NEAR (strip.peakMeter, first * 0.9995f, 1e-6f);

    l = std::numeric_limits<float>::quiet_NaN();
    r = 0.0f;
    strip.process (l, r, p);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
    EXPECT_GT (sineGain (strip, p, 1000.0f, 48000.0f), 0.9f);
}
