/*
 * Feeds a loudness meter sample by sample with stereo sines, near silence, huge values and
 * non-finite values, then compares its momentary, short-term and integrated readings with levels
 * worked out beforehand. The helper feed turns a list of levels and durations into process calls,
 * and the tests load the readings from the meter afterwards. The meter keeps its history between
 * calls, so each test builds its own and calls prepare with the sample rate before the first
 * sample.
 */
#include "engine/dsp/LoudnessMeter.h"
#include "tests/engine/dsp/DspTestSignals.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

namespace
{
    struct Segment
    {
        double dbfs;    // peak level of the stereo 1 kHz sine
        double seconds;
    };

    // Runs a stereo 1 kHz sine through the meter, segment after segment, in one continuous phase.
    void feed (zdsp::LoudnessMeter& meter, ztest::Sine& sine, const std::vector<Segment>& segments)
    {
        for (const auto& s : segments)
        {
            sine.amplitude = std::pow (10.0, s.dbfs / 20.0);
            // Rounding keeps the last sample when seconds times rate lands just under a whole
            // number.
            const auto n = (long long) std::llround (s.seconds * sine.sampleRate);

            for (long long i = 0; i < n; ++i)
            {
                const float x = sine.next();
                meter.process (x, x);
            }
        }
    }

    struct GatingCase
    {
        const char* name;
        std::vector<Segment> segments;
        double integrated;
    };
}

// The stereo sine cases of EBU Tech 3341: steady levels and the absolute and relative gates.
TEST (LoudnessMeter, MatchesTheReferenceCasesToATenthOfALU)
{
    // A 1 kHz sine on both channels reads its own peak level: the two mean powers of half the
    // squared peak add up to the squared peak, and the weighting's gain at 1 kHz cancels the
    // -0.691 offset. In the relative gate case the ungated mean is about -24.2, which puts the
    // gate near -34.2 and shuts out the -36 parts; without it the reading would miss by more than
    // 1 LU.
    const GatingCase cases[] = {
        { "steady -23", { { -23.0, 20.0 } }, -23.0 },
        { "steady -33", { { -33.0, 20.0 } }, -33.0 },
        { "relative gate", { { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 } }, -23.0 },
        { "both gates", { { -72.0, 10.0 }, { -36.0, 10.0 }, { -23.0, 60.0 }, { -36.0, 10.0 }, { -72.0, 10.0 } }, -23.0 },
        { "level steps", { { -26.0, 20.0 }, { -20.0, 20.1 }, { -26.0, 20.0 } }, -23.0 },
    };

    for (const auto& c : cases)
    {
        zdsp::LoudnessMeter meter;
        meter.prepare (48000.0);
        ztest::Sine sine;
        feed (meter, sine, c.segments);

        EXPECT_NEAR (meter.integrated.load(), c.integrated, 0.1) << c.name;

        // After level steps the short windows hold just the end of the signal, so they are
        // compared for steady cases alone.
        if (c.segments.size() == 1)
        {
            EXPECT_NEAR (meter.momentary.load(), c.segments[0].dbfs, 0.1) << c.name;
            EXPECT_NEAR (meter.shortTerm.load(), c.segments[0].dbfs, 0.1) << c.name;
        }
    }
}

TEST (LoudnessMeter, SteadySineReadsTheSameAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        zdsp::LoudnessMeter meter;
        meter.prepare (rate);
        ztest::Sine sine { 1000.0, 1.0, rate };
        feed (meter, sine, { { -20.0, 5.0 } });

        EXPECT_NEAR (meter.shortTerm.load(), -20.0, 0.05) << rate;
        EXPECT_NEAR (meter.integrated.load(), -20.0, 0.05) << rate;
    }
}

// The weighting across the band, against the 48 kHz filter coefficients published in BS.1770-4.
TEST (LoudnessMeter, WeightingFollowsThePublishedFilters)
{
    // Evaluates the high shelf and the high-pass on the unit circle, with z1 standing for a delay
    // of one sample at 48 kHz. The magnitude of their product is the steady gain at f.
    auto publishedGain = [] (double f)
    {
        const std::complex<double> z1 = std::polar (1.0, -6.283185307179586 * f / 48000.0);
        const auto z2 = z1 * z1;
        const auto pre = (1.53512485958697 - 2.69169618940638 * z1 + 1.19839281085285 * z2)
                         / (1.0 - 1.69065929318241 * z1 + 0.73248077421585 * z2);
        const auto rlb = (1.0 - 2.0 * z1 + z2) / (1.0 - 1.99004745483398 * z1 + 0.99007225036621 * z2);
        return std::abs (pre * rlb);
    };

    for (double f : { 25.0, 60.0, 100.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 16000.0 })
    {
        zdsp::LoudnessMeter meter;
        meter.prepare (48000.0);
        ztest::Sine sine { f, 1.0, 48000.0 };
        feed (meter, sine, { { -20.0, 5.0 } });

        const double a = std::pow (10.0, -20.0 / 20.0) * publishedGain (f);
        // Each channel has a mean power of a * a / 2 and the two are added. With a filter gain of
        // 1, a is 0.1 and the result is -20.691.
        const double expected = -0.691 + 10.0 * std::log10 (2.0 * a * a / 2.0);
        EXPECT_NEAR (meter.shortTerm.load(), expected, 0.05) << f << " Hz";
    }
}

TEST (LoudnessMeter, FirstReadingsBuildUpOverFourBlocks)
{
    zdsp::LoudnessMeter meter;
    meter.prepare (48000.0);
    ztest::Sine sine;
    sine.amplitude = 0.1; // -20 LUFS once settled

    auto runBlock = [&]
    {
        bool completed = false;
        for (int i = 0; i < 4800; ++i)
        {
            const float x = sine.next();
            completed = meter.process (x, x);
            EXPECT_EQ (completed, i == 4799) << "a block is 100 ms";
        }
        return completed;
    };

    EXPECT_TRUE (runBlock());
    // One of the four 100 ms parts of the momentary window holds sound, and 10 * log10 (1/4) is
    // -6.02 dB.
    EXPECT_NEAR (meter.momentary.load(), -20.0 - 6.02, 0.15) << "a quarter of the power";
    EXPECT_EQ (meter.integrated.load(), -70.0f);

    runBlock();
    runBlock();
    EXPECT_EQ (meter.integrated.load(), -70.0f) << "no 400 ms block yet";

    runBlock();
    EXPECT_NEAR (meter.momentary.load(), -20.0, 0.1);
    EXPECT_NEAR (meter.integrated.load(), -20.0, 0.1);
    // The 3 s window has 30 parts of 100 ms and four are filled, so the reading is about -28.75.
    EXPECT_NEAR (meter.shortTerm.load(), -20.0 + 10.0 * std::log10 (4.0 / 30.0), 0.1);
}

TEST (LoudnessMeter, SilenceReadsTheFloor)
{
    zdsp::LoudnessMeter meter;
    meter.prepare (48000.0);
    ztest::Sine sine;
    // An amplitude of 1e-10 is not zero, so this tests the floor on a very small power.
    feed (meter, sine, { { -200.0, 2.0 } });

    EXPECT_EQ (meter.momentary.load(), -70.0f);
    EXPECT_EQ (meter.shortTerm.load(), -70.0f);
    EXPECT_EQ (meter.integrated.load(), -70.0f);
}

TEST (LoudnessMeter, ResetRequestRestartsTheIntegratedHistory)
{
    zdsp::LoudnessMeter meter;
    meter.prepare (48000.0);
    ztest::Sine sine;
    feed (meter, sine, { { -20.0, 10.0 } });

    // The flag is a request that the meter lowers itself while processing. If the old history
    // stayed, the two halves would average to about -22.6 instead of -30.
    meter.clearHistory = true;
    feed (meter, sine, { { -30.0, 10.0 } });

    EXPECT_FALSE (meter.clearHistory.load());
    EXPECT_NEAR (meter.integrated.load(), -30.0, 0.1);
}

TEST (LoudnessMeter, NonFiniteSamplesCountAsSilenceAndLeaveNoTrace)
{
    zdsp::LoudnessMeter meter;
    meter.prepare (48000.0);

    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    // The right channel runs one step ahead in the list, so both channels are bad in the same
    // sample but with different values. One NaN kept in a filter state would spoil the readings
    // that follow.
    for (int i = 0; i < 48000; ++i)
        meter.process (bad[i % 3], bad[(i + 1) % 3]);

    ztest::Sine sine;
    feed (meter, sine, { { -23.0, 10.0 } });

    EXPECT_NEAR (meter.momentary.load(), -23.0, 0.1);
    EXPECT_NEAR (meter.shortTerm.load(), -23.0, 0.1);
    EXPECT_NEAR (meter.integrated.load(), -23.0, 0.1);
}

TEST (LoudnessMeter, HugeFiniteSamplesGiveFiniteReadings)
{
    zdsp::LoudnessMeter meter;
    meter.prepare (48000.0);

    // These values are close to the largest float, so their squares would overflow in single
    // precision.
    for (int i = 0; i < 48000; ++i)
        meter.process (i % 2 == 0 ? 3.0e38f : -3.0e38f, 3.0e38f);

    ztest::Sine sine;
    feed (meter, sine, { { -23.0, 4.0 } });

    // The integrated history still contains the huge samples, so it is only required to be finite;
    // the 4 s of sine are longer than the short-term window.
    EXPECT_TRUE (std::isfinite (meter.integrated.load()));
    EXPECT_NEAR (meter.shortTerm.load(), -23.0, 0.1) << "the 3 s window has moved past them";
}
