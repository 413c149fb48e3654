#include "mixing/core/MixAnalysis.h"

#include <gtest/gtest.h>
#include <cmath>

using zdaw::analyseMix;
using zdaw::integratedLoudness;
using zdaw::loudestExcerpt;

namespace
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

    float dbToGain (double db) { return (float) std::pow (10.0, db / 20.0); }

    // A sine on every channel of a buffer, optionally from a given sample on.
    void addSine (juce::AudioBuffer<float>& b, double rate, double hz, double peakDb, int from = 0, int to = -1)
    {
        const float a = dbToGain (peakDb);
        const int end = to < 0 ? b.getNumSamples() : to;
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = from; i < end; ++i)
                b.getWritePointer (ch)[i] += a * (float) std::sin (twoPi * hz * (i - from) / rate);
    }

    juce::AudioBuffer<float> silence (int channels, int n)
    {
        juce::AudioBuffer<float> b (channels, n);
        b.clear();
        return b;
    }
}

TEST (IntegratedLoudness, SineAtMinus20dBFSReadsMinus20LufsAtBothRates)
{
    for (double rate : { 44100.0, 48000.0 })
        for (double hz : { 1000.0, 997.0 })
        {
            auto b = silence (2, (int) (rate * 5));
            addSine (b, rate, hz, -20.0);
            EXPECT_NEAR (integratedLoudness (b, rate), -20.0, 0.1) << rate << " Hz, sine " << hz;
        }
}

TEST (IntegratedLoudness, GatesLeaveLongSilencesAndQuietStretchesOut)
{
    constexpr double rate = 48000.0;

    // 10 s of silence, 5 s of sine at -20 dBFS, 30 s of silence: the absolute gate drops the
    // silent blocks, so the reading is that of the sine alone: 47 blocks wholly inside it and
    // three at each edge holding a quarter, half and three quarters of it.
    auto gated = silence (2, (int) (rate * 45));
    addSine (gated, rate, 1000.0, -20.0, (int) (rate * 10), (int) (rate * 15));
    EXPECT_NEAR (integratedLoudness (gated, rate), -20.0 + 10.0 * std::log10 (50.0 / 53.0), 0.05);

    // A stretch 20 dB quieter lies under the relative gate (10 LU below the mean of the loud
    // part) and is left out; one only 6 dB quieter is above it and pulls the reading down.
    auto quiet = silence (2, (int) (rate * 20));
    addSine (quiet, rate, 1000.0, -20.0, 0, (int) (rate * 10));
    addSine (quiet, rate, 1000.0, -40.0, (int) (rate * 10));
    EXPECT_NEAR (integratedLoudness (quiet, rate), -20.0, 0.3);

    auto near = silence (2, (int) (rate * 20));
    addSine (near, rate, 1000.0, -20.0, 0, (int) (rate * 10));
    addSine (near, rate, 1000.0, -26.0, (int) (rate * 10));
    const double expected = 10.0 * std::log10 ((1.0 + std::pow (10.0, -0.6)) / 2.0) - 20.0;   // the power mean
    EXPECT_NEAR (integratedLoudness (near, rate), expected, 0.3);
    EXPECT_LT (integratedLoudness (near, rate), -21.0);
}

TEST (IntegratedLoudness, MinusSeventyWhenNothingCanBeMeasured)
{
    constexpr double rate = 48000.0;
    EXPECT_EQ (integratedLoudness (silence (2, (int) rate * 3), rate), -70.0);
    EXPECT_EQ (integratedLoudness (juce::AudioBuffer<float> (0, 0), rate), -70.0);
    EXPECT_EQ (integratedLoudness (juce::AudioBuffer<float> (2, 0), rate), -70.0);

    // One sample short of a 400 ms block, loud as it is: no block fits. One block exactly fits.
    auto shortOne = silence (2, (int) (0.4 * rate) - 1);
    addSine (shortOne, rate, 1000.0, -6.0);
    EXPECT_EQ (integratedLoudness (shortOne, rate), -70.0);
    auto oneBlock = silence (2, (int) (0.4 * rate));
    addSine (oneBlock, rate, 1000.0, -6.0);
    EXPECT_GT (integratedLoudness (oneBlock, rate), -10.0);

    // Below the absolute gate (-80 dBFS) counts as nothing; not-finite samples count as silence.
    auto faint = silence (2, (int) rate * 2);
    addSine (faint, rate, 1000.0, -80.0);
    EXPECT_EQ (integratedLoudness (faint, rate), -70.0);
    auto broken = silence (2, (int) rate * 2);
    addSine (broken, rate, 1000.0, -20.0);
    broken.setSample (0, 100, std::nanf (""));
    broken.setSample (1, 200, INFINITY);
    EXPECT_NEAR (integratedLoudness (broken, rate), -20.0, 0.1);
}

TEST (IntegratedLoudness, MonoBufferWeighsItsOneChannel)
{
    constexpr double rate = 48000.0;
    auto mono = silence (1, (int) rate * 3);
    addSine (mono, rate, 1000.0, -20.0);
    // One channel carries half the power of the same sine on two.
    EXPECT_NEAR (integratedLoudness (mono, rate), -23.01, 0.1);
}

TEST (AnalyseMix, FramesNeedAFullWindowAndSoundOnTheLeft)
{
    constexpr double rate = 48000.0;
    auto tooShort = silence (2, 8191);
    addSine (tooShort, rate, 1000.0, -6.0);
    const auto a = analyseMix (tooShort, rate);
    EXPECT_FALSE (a.valid);
    EXPECT_EQ (a.lufs, -70.0);
    EXPECT_EQ (a.peakDb, -100.0);

    auto enough = silence (2, 8192);
    addSine (enough, rate, 1000.0, -6.0);
    EXPECT_TRUE (analyseMix (enough, rate).valid);

    const auto quiet = analyseMix (silence (2, 48000), rate);
    EXPECT_FALSE (quiet.valid);
    EXPECT_EQ (quiet.lufs, -70.0);
    EXPECT_EQ (quiet.peakDb, -100.0);
    EXPECT_EQ (quiet.crestDb, 0.0);

    // Only the left channel decides whether a frame counts.
    auto rightOnly = silence (2, 48000);
    for (int i = 0; i < rightOnly.getNumSamples(); ++i)
        rightOnly.setSample (1, i, 0.5f * (float) std::sin (twoPi * 1000.0 * i / rate));
    const auto r = analyseMix (rightOnly, rate);
    EXPECT_FALSE (r.valid);
    EXPECT_GT (r.peakDb, -7.0);
}

TEST (AnalyseMix, FullScaleSineSitsInTheMidBand)
{
    constexpr double rate = 48000.0;
    auto b = silence (2, (int) rate * 2);
    addSine (b, rate, 1000.0, 0.0);
    const auto a = analyseMix (b, rate);
    ASSERT_TRUE (a.valid);
    EXPECT_NEAR (a.peakDb, 0.0, 0.01);
    EXPECT_NEAR (a.crestDb, 3.01, 0.05);
    EXPECT_EQ (a.curve[3], 0.0f);
    for (int band : { 0, 1, 2, 4, 5 })
        EXPECT_LT (a.curve[(size_t) band], -30.0f) << zdaw::masterBandName (band);
    EXPECT_GT (a.midDb, a.lowDb + 30.0f);
    EXPECT_GT (a.midDb, a.highDb + 30.0f);
    EXPECT_NEAR (a.sideRatioLow, 0.0f, 1.0e-6f);
}

TEST (AnalyseMix, BassWidthAndMonoBuffers)
{
    constexpr double rate = 48000.0;
    const int n = (int) rate * 2;

    // A 60 Hz tone in opposite phase on the two channels is all side.
    juce::AudioBuffer<float> wide (2, n);
    for (int i = 0; i < n; ++i)
    {
        const auto v = 0.5f * (float) std::sin (twoPi * 60.0 * i / rate);
        wide.setSample (0, i, v);
        wide.setSample (1, i, -v);
    }
    const auto w = analyseMix (wide, rate);
    ASSERT_TRUE (w.valid);
    EXPECT_GT (w.sideRatioLow, 0.99f);
    EXPECT_GT (w.curve[0], 20.0f);   // SUB far above an empty MID band

    // A mono buffer is measured as left = right.
    auto mono = silence (1, n);
    addSine (mono, rate, 60.0, -6.0);
    const auto m = analyseMix (mono, rate);
    ASSERT_TRUE (m.valid);
    EXPECT_EQ (m.sideRatioLow, 0.0f);
    EXPECT_NEAR (m.lufs, integratedLoudness (mono, rate), 1.0e-9);
}

TEST (AnalyseMix, BandTables)
{
    const char* names[] = { "SUB", "BAS", "LAAG-MID", "MID", "PRESENCE", "LUCHT" };
    const int hz[] = { 45, 100, 300, 1000, 3500, 10000 };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ (zdaw::masterBandName (i), names[i]);
        EXPECT_EQ (zdaw::masterBandHz (i), hz[i]);
    }
    EXPECT_STREQ (zdaw::masterBandName (6), "");
    EXPECT_EQ (zdaw::masterBandHz (-1), 0);
}

TEST (LoudestExcerpt, PicksTheFirstLoudestSecondStepWindow)
{
    constexpr double rate = 1000.0;   // a small rate keeps the buffers small
    auto b = silence (2, 100000);     // 100 s
    addSine (b, rate, 50.0, -20.0);
    addSine (b, rate, 50.0, -6.0, 40000, 70000);   // 30 s of loud from 40 s
    b.setSample (1, 40000, 0.25f);                 // marks the right channel's start

    const auto e = loudestExcerpt (b, rate, 30.0);
    ASSERT_EQ (e.getNumChannels(), 2);
    ASSERT_EQ (e.getNumSamples(), 30000);
    EXPECT_EQ (e.getSample (1, 0), 0.25f);

    // A song shorter than the excerpt (or exactly as long) comes back whole; mono gives two
    // equal channels.
    auto shortSong = silence (1, 20000);
    addSine (shortSong, rate, 50.0, -6.0);
    const auto whole = loudestExcerpt (shortSong, rate, 30.0);
    ASSERT_EQ (whole.getNumSamples(), 20000);
    for (int i = 0; i < 20000; i += 777)
    {
        EXPECT_EQ (whole.getSample (0, i), shortSong.getSample (0, i));
        EXPECT_EQ (whole.getSample (1, i), shortSong.getSample (0, i));
    }
    EXPECT_EQ (loudestExcerpt (silence (2, 30000), rate, 30.0).getNumSamples(), 30000);
    EXPECT_EQ (loudestExcerpt (juce::AudioBuffer<float> (2, 0), rate, 30.0).getNumSamples(), 0);
}
