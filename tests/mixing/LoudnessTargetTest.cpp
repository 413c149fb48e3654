#include "mixing/core/LoudnessTarget.h"
#include "mixing/core/MixAnalysis.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
    constexpr double rate = 48000.0;
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

    float peakOf (const juce::AudioBuffer<float>& b)
    {
        float p = 0.0f;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            p = juce::jmax (p, b.getMagnitude (ch, 0, b.getNumSamples()));
        return p;
    }

    juce::AudioBuffer<float> sine (int n, float amplitude, double hz = 440.0)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, amplitude * (float) std::sin (twoPi * hz * i / rate));
        return b;
    }

    // A dense, punchy stand-in for a mix: a decaying 55 Hz kick every half second over a chord.
    juce::AudioBuffer<float> song (double seconds, float level)
    {
        const int n = (int) (seconds * rate);
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            const double k = std::fmod (t, 0.5);
            const double kick = std::exp (-k * 12.0) * std::sin (twoPi * 55.0 * k);
            const double pad = 0.25 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t) + std::sin (twoPi * 329.6 * t));
            b.setSample (0, i, level * (float) (kick + pad + 0.05 * std::sin (twoPi * 3100.0 * t)));
            b.setSample (1, i, level * (float) (kick + 0.9 * pad));
        }
        return b;
    }
}

TEST (GainAndLimit, PeaksStopAtTheCeiling)
{
    const float ceiling = std::pow (10.0f, -1.0f / 20.0f);
    auto b = sine (48000, 0.5f);   // -6 dBFS
    zdaw::gainAndLimit (b, rate, 12.0f, -1.0f);
    EXPECT_LE (peakOf (b), ceiling);
    EXPECT_GT (peakOf (b), ceiling * 0.97f);

    // A buffer shorter than the 5 ms window is limited with the look-ahead reaching its end.
    auto tiny = sine (100, 0.9f, 1000.0);
    zdaw::gainAndLimit (tiny, rate, 6.0f, -1.0f);
    EXPECT_LE (peakOf (tiny), ceiling);
    EXPECT_GT (peakOf (tiny), 0.1f);

    // A single spike is caught before it arrives: the samples ahead of it are already lowered.
    juce::AudioBuffer<float> spike (2, 4800);
    spike.clear();
    for (int i = 0; i < 4800; ++i)
        spike.setSample (0, i, 0.1f);
    spike.setSample (0, 2400, 1.0f);
    zdaw::gainAndLimit (spike, rate, 0.0f, -6.0f);
    EXPECT_LE (peakOf (spike), 0.5012f);
    EXPECT_LT (spike.getSample (0, 2399), 0.1f);
    EXPECT_FLOAT_EQ (spike.getSample (0, 0), 0.1f);
}

TEST (GainAndLimit, MinusHundredSilencesAndBrokenSamplesBecomeSilence)
{
    for (auto [gain, ceiling] : { std::pair { 0.0f, -100.0f }, std::pair { -100.0f, -1.0f } })
    {
        auto b = sine (4800, 0.5f);
        zdaw::gainAndLimit (b, rate, gain, ceiling);
        EXPECT_EQ (peakOf (b), 0.0f) << gain << " " << ceiling;
    }

    auto b = sine (4800, 0.5f);
    b.setSample (0, 10, std::nanf (""));
    b.setSample (1, 20, -INFINITY);
    zdaw::gainAndLimit (b, rate, 0.0f, -1.0f);
    EXPECT_EQ (b.getSample (0, 10), 0.0f);
    EXPECT_EQ (b.getSample (1, 20), 0.0f);
    EXPECT_TRUE (std::isfinite (peakOf (b)));
}

TEST (LoudnessToTarget, LandsOnTheTargetUnderTheCeiling)
{
    const float ceiling = std::pow (10.0f, -1.0f / 20.0f);
    for (double target : { -14.0, -9.0, -7.0 })
    {
        auto b = song (12.0, 0.2f);
        const double reached = zdaw::loudnessToTarget (b, rate, target, -1.0f);
        EXPECT_NEAR (reached, target, 0.15) << target;
        EXPECT_NEAR (zdaw::integratedLoudness (b, rate), reached, 1.0e-9);
        EXPECT_LE (peakOf (b), ceiling) << target;
    }

    // Silence stays silence, at -70, whatever gain is tried.
    juce::AudioBuffer<float> quiet (2, 48000);
    quiet.clear();
    EXPECT_EQ (zdaw::loudnessToTarget (quiet, rate, -14.0, -1.0f), -70.0);
    EXPECT_EQ (peakOf (quiet), 0.0f);
}

TEST (LoudnessToTarget, AnUnreachableTargetEndsAtTheCeilingWithWhatWasReached)
{
    // -3 LUFS under a -20 dBFS ceiling cannot be had: the search ends after its passes with the
    // buffer at the loudness it returns, and still no sample over the ceiling.
    auto b = song (6.0, 0.2f);
    const double reached = zdaw::loudnessToTarget (b, rate, -3.0, -20.0f);
    EXPECT_LT (reached, -15.0);
    EXPECT_NEAR (zdaw::integratedLoudness (b, rate), reached, 1.0e-9);
    EXPECT_LE (peakOf (b), std::pow (10.0f, -20.0f / 20.0f));
}
