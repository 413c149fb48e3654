#include "editors/core/TempoDetect.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
    // A mono click track: a 4 ms decaying 2 kHz burst on every beat, starting at startSeconds.
    juce::AudioBuffer<float> clickTrack (double bpm, double sampleRate, double seconds,
                                         double startSeconds = 0.0, int channels = 1, int clickChannel = 0)
    {
        juce::AudioBuffer<float> buffer (channels, (int) (seconds * sampleRate));
        buffer.clear();
        const double beat = 60.0 / bpm;
        const int clickLength = (int) (0.004 * sampleRate);
        auto* x = buffer.getWritePointer (clickChannel);

        for (double t = startSeconds; t < seconds; t += beat)
        {
            const int start = (int) std::lround (t * sampleRate);
            for (int i = 0; i < clickLength && start + i < buffer.getNumSamples(); ++i)
                x[start + i] = (float) (0.8 * std::exp (-i / (0.001 * sampleRate))
                                        * std::sin (2.0 * juce::MathConstants<double>::pi * 2000.0 * i / sampleRate));
        }
        return buffer;
    }

    struct ClickCase
    {
        double bpm;
        double sampleRate;
        double start;
        double expected;
    };

    class TempoDetectClicks : public ::testing::TestWithParam<ClickCase> {};
}

TEST_P (TempoDetectClicks, FindsTempoAndFirstBeat)
{
    const auto c = GetParam();
    const auto buffer = clickTrack (c.bpm, c.sampleRate, 20.0, c.start);
    double firstBeat = -1.0;
    const double bpm = zdaw::detectBpm (buffer, c.sampleRate, firstBeat);

    EXPECT_DOUBLE_EQ (bpm, c.expected);

    // The first beat is the start of the frame holding a click, within one frame of it
    // (modulo the beat length of the reported tempo, which may be the doubled one).
    const double beat = 60.0 / bpm;
    const double frame = 128.0 / c.sampleRate;
    const double phase = std::fmod (c.start, beat);
    EXPECT_NEAR (firstBeat, phase, frame + 1e-9) << "first beat " << firstBeat;
}

INSTANTIATE_TEST_SUITE_P (Tempi, TempoDetectClicks,
                          ::testing::Values (ClickCase { 128.0, 48000.0, 0.0, 128.0 },
                                             ClickCase { 128.0, 44100.0, 0.0, 128.0 },
                                             ClickCase { 90.0, 48000.0, 0.0, 180.0 },
                                             ClickCase { 110.0, 48000.0, 0.0, 110.0 },
                                             ClickCase { 150.0, 48000.0, 0.0, 150.0 },
                                             ClickCase { 174.0, 44100.0, 0.0, 174.0 },
                                             ClickCase { 140.0, 48000.0, 0.2, 140.0 },
                                             ClickCase { 124.0, 44100.0, 0.31, 124.0 }));

TEST (TempoDetect, WholeTempiAtCommonRatesComeOutWhole)
{
    // The beat of most tempi falls between two 128-sample frames; the result must still be the
    // tempo itself, not the tempo of the nearest whole frame.
    for (double rate : { 44100.0, 48000.0 })
    {
        for (int tempo = 101; tempo <= 199; tempo += 7)
        {
            const auto buffer = clickTrack (tempo, rate, 20.0, 0.05);
            double firstBeat = -1.0;
            EXPECT_EQ (zdaw::detectBpm (buffer, rate, firstBeat), (double) tempo) << tempo << " BPM at " << rate;
            EXPECT_NEAR (firstBeat, 0.05, 128.0 / rate + 1e-9) << tempo << " BPM at " << rate;
        }
    }
}

TEST (TempoDetect, NoTempoInTooShortSilentOrSingleHitBuffers)
{
    double firstBeat = -1.0;

    juce::AudioBuffer<float> tiny (1, 8191);
    tiny.clear();
    for (int i = 0; i < tiny.getNumSamples(); i += 1000)
        tiny.setSample (0, i, 1.0f);
    EXPECT_EQ (zdaw::detectBpm (tiny, 48000.0, firstBeat), 0.0);
    EXPECT_EQ (firstBeat, 0.0);

    // 8192 samples are 64 frames: shorter than the beat lag at 200 BPM at 48 kHz.
    const auto dense = clickTrack (190.0, 48000.0, 8192.0 / 48000.0);
    firstBeat = -1.0;
    EXPECT_EQ (zdaw::detectBpm (dense, 48000.0, firstBeat), 0.0);
    EXPECT_EQ (firstBeat, 0.0);

    juce::AudioBuffer<float> silence (1, 48000 * 5);
    silence.clear();
    firstBeat = -1.0;
    EXPECT_EQ (zdaw::detectBpm (silence, 48000.0, firstBeat), 0.0);
    EXPECT_EQ (firstBeat, 0.0);

    auto single = silence;
    single.setSample (0, 1000, 1.0f);
    firstBeat = -1.0;
    EXPECT_EQ (zdaw::detectBpm (single, 48000.0, firstBeat), 0.0);
    EXPECT_EQ (firstBeat, 0.0);
}

TEST (TempoDetect, ReadsOnlyTheFirstChannel)
{
    const auto rightOnly = clickTrack (128.0, 48000.0, 10.0, 0.0, 2, 1);
    double firstBeat = -1.0;
    EXPECT_EQ (zdaw::detectBpm (rightOnly, 48000.0, firstBeat), 0.0);
    EXPECT_EQ (firstBeat, 0.0);

    const auto leftOnly = clickTrack (128.0, 48000.0, 10.0, 0.0, 2, 0);
    EXPECT_EQ (zdaw::detectBpm (leftOnly, 48000.0, firstBeat), 128.0);
}

TEST (TempoDetect, BadInputGivesNoTempo)
{
    const auto clicks = clickTrack (128.0, 48000.0, 10.0);
    double firstBeat = -1.0;
    EXPECT_EQ (zdaw::detectBpm (clicks, 0.0, firstBeat), 0.0);
    EXPECT_EQ (firstBeat, 0.0);
    EXPECT_EQ (zdaw::detectBpm (clicks, -48000.0, firstBeat), 0.0);
    EXPECT_EQ (zdaw::detectBpm (clicks, std::numeric_limits<double>::quiet_NaN(), firstBeat), 0.0);

    juce::AudioBuffer<float> noChannels;
    EXPECT_EQ (zdaw::detectBpm (noChannels, 48000.0, firstBeat), 0.0);

    // Corrupt samples count as silence rather than poisoning the whole measurement.
    auto damaged = clicks;
    for (int i = 3000; i < 3200; ++i)
        damaged.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
    damaged.setSample (0, 9000, std::numeric_limits<float>::infinity());
    EXPECT_EQ (zdaw::detectBpm (damaged, 48000.0, firstBeat), 128.0);
}

TEST (TempoDetect, NeverAnswersOutsideItsRange)
{
    // Refining between frames moved tempos near the top past 200.5 (201.48 for clicks at
    // 201.35 BPM at 11025 Hz); such a tempo folds down like any other outside the range.
    for (double rate : { 8000.0, 11025.0, 44100.0 })
        for (double bpm = 199.0; bpm <= 203.0; bpm += 0.05)
        {
            double first = 0.0;
            const auto found = zdaw::detectBpm (clickTrack (bpm, rate, 12.0), rate, first);
            ASSERT_TRUE (found == 0.0 || (found >= 100.0 && found <= 200.5)) << bpm << " BPM at " << rate << ": " << found;
        }
}

// Arrangement clips take the octave of the detected tempo nearest the project's tempo; the fold
// alone reads a 90 BPM loop as 180.
TEST (TempoDetect, TheOctaveNearestTheProjectTempo)
{
    struct Case
    {
        double detected, project, expected;
    };
    const Case cases[] = {
        { 180.0, 90.0, 90.0 },     { 170.0, 85.0, 85.0 },   { 200.0, 100.0, 100.0 },
        { 180.0, 174.0, 180.0 },   { 128.0, 128.0, 128.0 }, { 128.0, 60.0, 64.0 },
        { 110.0, 240.0, 220.0 },   { 0.0, 120.0, 0.0 },     { 140.0, 0.0, 140.0 },
        // As ratios: 75 and 150 lie equally far from 106.07.
        { 150.0, 107.0, 150.0 },   { 150.0, 106.0, 75.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (zdaw::tempoNearProject (c.detected, c.project), c.expected) << c.detected << " at " << c.project;

    // The detection itself keeps its fold, as the DJ decks use it.
    const auto loop = clickTrack (90.0, 48000.0, 20.0);
    double firstBeat = -1.0;
    const double detected = zdaw::detectBpm (loop, 48000.0, firstBeat);
    EXPECT_DOUBLE_EQ (detected, 180.0);
    EXPECT_DOUBLE_EQ (zdaw::tempoNearProject (detected, 90.0), 90.0);
}
