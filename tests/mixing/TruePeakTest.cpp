#include "mixing/core/LoudnessTarget.h"
#include "mixing/core/MasterChain.h"
#include "mixing/core/MixAnalysis.h"
#include "mixing/core/TruePeak.h"
#include "tests/support/Ebur128.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
    constexpr double rate = 48000.0;
    constexpr double pi = juce::MathConstants<double>::pi;

    // The signal whose peaks all lie between samples: a sine at a quarter of the rate, 45
    // degrees off the sample grid, so every sample sits at 0.707 of its amplitude (-3 dB).
    juce::AudioBuffer<float> betweenSamples (int n, float amplitude)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, amplitude * (float) std::sin (pi / 2.0 * i + pi / 4.0));
        return b;
    }

    // A loud stand-in for a mix with much above 8 kHz (a bright lead, hats), whose soft-clipped
    // and limited peaks come between the samples.
    juce::AudioBuffer<float> brightSong (double seconds, float level)
    {
        const int n = (int) (seconds * rate);
        juce::AudioBuffer<float> b (2, n);
        juce::Random noise (7);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            const double k = std::fmod (t, 0.5);
            const double kick = std::exp (-k * 12.0) * std::sin (2.0 * pi * 55.0 * k);
            const double hat = std::exp (-std::fmod (t, 0.125) * 60.0) * (noise.nextFloat() * 2.0 - 1.0);
            const double lead = 0.4 * std::sin (2.0 * pi * 9100.0 * t) + 0.3 * std::sin (2.0 * pi * 11700.0 * t + 0.5);
            b.setSample (0, i, level * (float) (kick + 0.5 * hat + lead));
            b.setSample (1, i, level * (float) (kick + 0.4 * hat + 0.8 * lead));
        }
        return b;
    }

    double samplePeakDb (const juce::AudioBuffer<float>& b)
    {
        float p = 0.0f;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            p = juce::jmax (p, b.getMagnitude (ch, 0, b.getNumSamples()));
        return 20.0 * std::log10 ((double) p);
    }
}

// The meter finds the peak between the samples, as libebur128 does.
TEST (TruePeak, FindsThePeaksBetweenSamples)
{
    const auto b = betweenSamples (48000, 0.5f);
    const double expected = 20.0 * std::log10 (0.5);
    EXPECT_NEAR (samplePeakDb (b), expected - 3.01, 0.01);
    EXPECT_NEAR (zdaw::truepeak::db (b), expected, 0.1);
    EXPECT_NEAR (zdaw::truepeak::db (b), ztest::ebur128Measure (b, rate).truePeakDb, 0.1);

    juce::AudioBuffer<float> silent (2, 1000);
    silent.clear();
    EXPECT_EQ (zdaw::truepeak::db (silent), -100.0);
    EXPECT_EQ (zdaw::truepeak::db (juce::AudioBuffer<float> (2, 0)), -100.0);

    // A constant passes the interpolator unchanged.
    for (const auto& phase : zdaw::truepeak::phases())
    {
        float sum = 0.0f;
        for (const float tap : phase)
            sum += tap;
        EXPECT_NEAR (sum, 1.0f, 1.0e-6f);
    }
}

// The masters' level work: gain and limiter hold the true peak at the ceiling (before, the
// samples stopped there and the peaks between them went 3 dB over), the loudness search still
// lands on its target.
TEST (TruePeak, GainAndLimitAndTheLoudnessSearchHoldTheCeiling)
{
    auto b = betweenSamples (48000, 0.5f);
    zdaw::gainAndLimit (b, rate, 12.0f, -1.0f);
    const auto meter = ztest::ebur128Measure (b, rate);
    EXPECT_LE (meter.truePeakDb, -0.9);
    EXPECT_GE (meter.truePeakDb, -1.3);   // limited to the ceiling, not far below it
    EXPECT_NEAR (zdaw::truepeak::db (b), meter.truePeakDb, 0.1);

    for (const auto& [target, ceiling] : { std::pair { -9.0, -1.0f }, std::pair { -14.0, -1.0f }, std::pair { -7.0, -0.3f } })
    {
        auto song = brightSong (12.0, 0.1f);
        const double reached = zdaw::loudnessToTarget (song, rate, target, ceiling);
        const auto m = ztest::ebur128Measure (song, rate);
        EXPECT_NEAR (reached, target, 0.15) << target;
        EXPECT_NEAR (m.lufs, target, 0.3) << target;
        EXPECT_LE (m.truePeakDb, ceiling + 0.1) << target;
        EXPECT_NEAR (zdaw::truepeak::db (song), m.truePeakDb, 0.1) << target;
    }
}

// The mastering chain's limiter holds the true peak at its ceiling too, and comes later only by
// the latency it reports.
TEST (TruePeak, TheChainsLimiterHoldsTheCeilingAsATruePeak)
{
    for (const auto& [ceiling, gain] : { std::pair { -1.0f, 12.0f }, std::pair { -0.3f, 18.0f } })
    {
        zdaw::MasterSettings settings;
        settings.ceiling = ceiling;
        settings.outputGainDb = gain;
        zdaw::MasterChain chain;
        chain.prepare (rate);
        chain.setSettings (settings);

        for (auto source : { betweenSamples (96000, 0.5f), brightSong (6.0, 0.2f) })
        {
            auto* l = source.getWritePointer (0);
            auto* r = source.getWritePointer (1);
            for (int i = 0; i < source.getNumSamples(); i += 512)
                chain.process (l + i, r + i, juce::jmin (512, source.getNumSamples() - i), true);
            const auto m = ztest::ebur128Measure (source, rate);
            EXPECT_LE (m.truePeakDb, ceiling + 0.1) << ceiling;
            EXPECT_GE (m.truePeakDb, ceiling - 1.5) << ceiling;
        }
    }
}
