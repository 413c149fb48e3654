/*
 * Sends sines, square waves, noise, constant levels, silence and non-finite values through a
 * master bus and checks the output, the gain reductions, the automatic gain and the meter
 * readings. Many tests start from bypassed settings and switch on the stage they measure. The Bus
 * helper calls prepare before setParams, because setParams designs the filters for the rate it
 * finds. Filters, envelopes, delay line and meter carry over between process calls, so
 * measurements wait for them to settle or start with a new Bus.
 */
#include "engine/dsp/MasterBus.h"
#include "engine/dsp/SilenceSkip.h"
#include "tests/engine/dsp/DspTestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

namespace
{
    // Every stage off: the bus passes its input unchanged (apart from the meter).
    zdsp::MasterParams bypassed()
    {
        // The defaults change nothing but what the limiter does, including its delay, so turning
        // that off is enough. BypassedStagesLeaveTheSignalUntouched holds this to exact equality.
        auto p = zdsp::MasterParams::workstationDefaults();
        p.limOn = false;
        return p;
    }

    // Every stage on, as the instrument can set it.
    zdsp::MasterParams everythingOn()
    {
        zdsp::MasterParams p;
        p.lowCutFreq = 30.0f;
        p.eqLowGain = 3.0f;
        p.eqMidGain = -2.0f;
        p.eqHighGain = 2.0f;
        p.geqOn = true;
        for (size_t i = 0; i < p.geqGain.size(); ++i)
            p.geqGain[i] = (float) i * 0.3f - 3.0f;
        p.compOn = true;
        p.satOn = true;
        p.width = 1.3f;
        p.lufsAuto = true;
        return p;
    }

    // Successive run and sine calls continue in the same bus state, but sine starts a new
    // generator, so the phase begins again at each call.
    struct Bus
    {
        explicit Bus (const zdsp::MasterParams& p, float rate = 48000.0f)
        {
            bus.prepare (rate);
            bus.setParams (p);
        }

        // Runs a mono signal through both channels; returns the left output.
        std::vector<float> run (const std::vector<float>& in)
        {
            std::vector<float> out (in.size());
            for (size_t i = 0; i < in.size(); ++i)
            {
                float l = in[i], r = in[i];
                bus.process (l, r);
                out[i] = l;
            }
            return out;
        }

        std::vector<float> sine (double frequency, double amplitude, double seconds)
        {
            // The rate comes from the bus, so the frequency stays right after a second prepare at
            // another rate.
            ztest::Sine s { frequency, amplitude, (double) bus.getSampleRate() };
            std::vector<float> in ((size_t) (seconds * bus.getSampleRate()));
            for (auto& x : in)
                x = s.next();
            return run (in);
        }

        zdsp::MasterBus bus;
    };

    // Gain of a steady sine through the bus, in dB, from its RMS over the last quarter second.
    double sineGainDb (const zdsp::MasterParams& p, double frequency)
    {
        Bus b (p);
        const auto out = b.sine (frequency, 0.25, 1.0);
        // At 48 kHz the last 12000 of 48000 samples are measured, after the filters have settled.
        // RMS times the square root of 2 gives the peak of the sine, which is then divided by the
        // input peak of 0.25.
        return ztest::gainToDb (ztest::rmsOf (out, out.size() - 12000) * std::sqrt (2.0) / 0.25);
    }
}

TEST (MasterBus, LimiterHoldsTheCeilingAfterTheLookAhead)
{
    struct Case
    {
        float rate;
        int lookAhead;
    };

    // The look-ahead is 1.5 ms in whole samples, kept within 8 and 512. 44100 Hz gives 66.15 and
    // so 66, while 4000 Hz would give 6 and is raised to 8, and 400000 Hz would give 600 and is
    // cut to 512.
    for (const auto& c : { Case { 48000.0f, 72 }, Case { 44100.0f, 66 }, Case { 96000.0f, 144 },
                           Case { 4000.0f, 8 }, Case { 400000.0f, 512 } })
    {
        Bus b (zdsp::MasterParams::workstationDefaults(), c.rate);
        EXPECT_EQ (b.bus.getLookAhead(), c.lookAhead) << c.rate;

        // A full-scale square wave with its first sample marked.
        std::vector<float> in (20000);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = (i / 50) % 2 == 0 ? 1.0f : -1.0f;

        const auto out = b.run (in);
        const float ceiling = std::pow (10.0f, -0.3f / 20.0f);

        // The delay line starts out filled with zeros, so the output is exactly zero until the
        // first input sample has travelled through it.
        for (int i = 0; i < c.lookAhead; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0f) << c.rate << " sample " << i;

        EXPECT_NE (out[(size_t) c.lookAhead], 0.0f) << c.rate;
        // The small factor allows for rounding of the ceiling. The next check is the other side of
        // this one: once settled, the limiter must also reach the ceiling and not reduce too much.
        EXPECT_LE (ztest::peakOf (out), ceiling * 1.000001) << c.rate;
        EXPECT_NEAR (ztest::peakOf (out, 10000), ceiling, 1.0e-4) << c.rate;
        EXPECT_NEAR (b.bus.limReductionDb.load(), 0.3, 0.02) << c.rate;
    }
}

// The limiter against a plain reading of its rules: gain window scanned in full every sample.
TEST (MasterBus, LimiterMatchesAFullWindowScan)
{
    // A limiter for one channel. The gain that each incoming sample needs goes into a ring of 72
    // entries, a smoothed gain follows the smallest of them, and it is applied to the sample that
    // came in 72 calls earlier.
    struct Reference
    {
        int length = 72;
        float ceiling = std::pow (10.0f, -0.3f / 20.0f);
        // The time constant is a quarter of the look-ahead, 18 samples. In 72 samples the gain
        // covers about 98 % of the way to its target, and the clamp at the end of process catches
        // the rest.
        float attack = std::exp (-1.0f / (72.0f * 0.25f));
        float release = (float) std::exp (-1.0 / (80.0 * 0.001 * 48000.0));
        std::vector<float> window = std::vector<float> (72, 1.0f), delay = std::vector<float> (72, 0.0f);
        size_t write = 0;
        float gain = 1.0f;

        float process (float x)
        {
            const float p = std::abs (x);
            window[write] = p > ceiling ? ceiling / p : 1.0f;
            const float m = std::min (1.0f, *std::min_element (window.begin(), window.end()));
            const float c = m < gain ? attack : release;
            gain = std::min (1.0f, c * gain + (1.0f - c) * m);
            // The old sample must be read before the new one takes its slot, otherwise the delay
            // would vanish.
            const float d = delay[write];
            delay[write] = x;
            write = (write + 1) % window.size();
            return std::clamp (d * gain, -ceiling, ceiling);
        }
    };

    Reference reference;
    Bus b (zdsp::MasterParams::workstationDefaults());
    juce::Random random (42);

    // The level changes every 700 samples and runs from 0 to 3.0 in steps of 0.5, so peaks reach
    // about three times the ceiling of 0.966. The fixed seed makes a failure repeatable.
    for (int i = 0; i < 48000; ++i)
    {
        // Bursts of varying loudness, some far over the ceiling, with short gaps between.
        const float level = (i / 700) % 5 == 0 ? 0.0f : (float) ((i / 700) % 7) * 0.5f;
        const float x = (random.nextFloat() * 2.0f - 1.0f) * level;
        float l = x, r = x;
        // Both channels get the same sample, so the one-channel reference can stand for either of
        // them.
        b.bus.process (l, r);
        ASSERT_NEAR (l, reference.process (x), 1.0e-6f) << i;
    }
}

TEST (MasterBus, QuietSignalPassesTheLimiterOnlyDelayed)
{
    Bus b (zdsp::MasterParams::workstationDefaults());
    std::vector<float> in (400, 0.0f);
    in[10] = 0.5f;
    in[11] = -0.25f;

    const auto out = b.run (in);
    // Input sample 10 comes out at 10 + 72 = 82. Its level is under the ceiling, so the gain stays
    // at exactly 1 and the values can be compared without a tolerance.
    EXPECT_EQ (out[82], 0.5f);
    EXPECT_EQ (out[83], -0.25f);
    EXPECT_EQ (ztest::peakOf (out), 0.5);
    EXPECT_EQ (b.bus.limReductionDb.load(), 0.0f);
}

TEST (MasterBus, BypassedStagesLeaveTheSignalUntouched)
{
    // The defaults (eq on with 0 dB gains, low cut at 20 Hz), a graphic EQ of zero bands and width 1.
    std::vector<zdsp::MasterParams> settings (3, bypassed());
    // 20.5 Hz still counts as off, while the low cut test below finds 20.6 Hz on.
    settings[1].lowCutFreq = 20.5f;
    settings[2].geqOn = true;

    // A band set back to exactly 0 dB is skipped even though it was designed with a gain before.
    Bus b (bypassed());
    auto p = bypassed();
    p.geqOn = true;
    p.geqGain[7] = 6.0f;
    b.bus.setParams (p);
    p.geqGain[7] = 0.0f;
    b.bus.setParams (p);

    std::vector<float> in (2000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin ((float) i * 0.37f) * 0.7f;

    for (const auto& s : settings)
    {
        Bus plain (s);
        // Even a filter with 0 dB gain could alter the last bits of a sample, so exact equality
        // shows that the stage was skipped.
        EXPECT_EQ (plain.run (in), in);
    }

    EXPECT_EQ (b.run (in), in);
}

TEST (MasterBus, LowCutIsAFourthOrderHighPassAboveTwentyHz)
{
    auto p = bypassed();
    EXPECT_NEAR (sineGainDb (p, 25.0), 0.0, 0.01) << "20 Hz means off";

    p.lowCutFreq = 20.6f;
    EXPECT_LT (sineGainDb (p, 10.0), -20.0) << "20.6 Hz is on";

    p.lowCutFreq = 100.0f;
    EXPECT_NEAR (sineGainDb (p, 100.0), -3.01, 0.1);
    // A fourth-order Butterworth one octave under its corner has a gain of 1 / sqrt (257), about
    // -24.1 dB. A second-order one would give only about -12.3 dB.
    EXPECT_NEAR (sineGainDb (p, 50.0), ztest::gainToDb (1.0 / std::sqrt (1.0 + std::pow (2.0, 8.0))), 0.2);
    EXPECT_NEAR (sineGainDb (p, 2000.0), 0.0, 0.05);
}

TEST (MasterBus, NewRateRedesignsAtTheNextSetParams)
{
    auto lowCut = bypassed();
    lowCut.lowCutFreq = 100.0f;
    auto peak = bypassed();
    peak.eqOn = true;
    peak.eqMidGain = 6.0f;

    struct Case
    {
        zdsp::MasterParams params;
        double frequency, gainDb;
    };

    for (const auto& c : { Case { lowCut, 100.0, -3.01 }, Case { peak, 1000.0, 6.0 } })
    {
        Bus b (c.params, 48000.0f);
        b.bus.prepare (96000.0f);
        // Settings equal to the previous ones must not be skipped here. Coefficients left from 48
        // kHz would put the 100 Hz corner at 200 Hz, and the gain at 100 Hz would be near -24 dB
        // instead of -3.
        b.bus.setParams (c.params); // the same record: only the rate changed

        const auto out = b.sine (c.frequency, 0.25, 1.0);
        EXPECT_NEAR (ztest::gainToDb (ztest::rmsOf (out, 72000) * std::sqrt (2.0) / 0.25), c.gainDb, 0.05)
            << c.frequency;
    }
}

TEST (MasterBus, EqualiserBandsReachTheirGains)
{
    struct Case
    {
        const char* name;
        // The setters capture nothing, so a plain function pointer can hold them. They are applied
        // to fresh bypassed settings, so one band works at a time.
        void (*set) (zdsp::MasterParams&);
        double frequency, gainDb;
    };

    // The shelves are measured near the ends of the spectrum, where they have reached their full
    // gain, and the other bands at their centre.
    const Case cases[] = {
        { "low shelf", [] (zdsp::MasterParams& p) { p.eqOn = true; p.eqLowGain = 6.0f; }, 30.0, 6.0 },
        { "peak", [] (zdsp::MasterParams& p) { p.eqOn = true; p.eqMidGain = -9.0f; }, 1000.0, -9.0 },
        { "high shelf", [] (zdsp::MasterParams& p) { p.eqOn = true; p.eqHighGain = 4.0f; }, 18000.0, 4.0 },
        { "graphic band 10", [] (zdsp::MasterParams& p) { p.geqOn = true; p.geqGain[10] = 5.0f; },
          (double) zdsp::MasterBus::graphicBandFrequency (10), 5.0 },
        { "graphic band 19", [] (zdsp::MasterParams& p) { p.geqOn = true; p.geqGain[19] = -6.0f; }, 16000.0, -6.0 },
    };

    EXPECT_NEAR (zdsp::MasterBus::graphicBandFrequency (0), 25.0f, 1.0e-3f);

    for (const auto& c : cases)
    {
        auto p = bypassed();
        c.set (p);
        EXPECT_NEAR (sineGainDb (p, c.frequency), c.gainDb, 0.15) << c.name;
    }
}

TEST (MasterBus, CompressorKneeAndRatio)
{
    // A steady level (DC on both channels) so that the envelope settles exactly on it.
    struct Case
    {
        float overDb, reductionDb;
    };

    // At ratio 3 the reduction above the knee is two thirds of the overshoot, so 10 dB over gives
    // 6.67 dB. The knee runs from 3 dB below the threshold to 3 dB above it and is quadratic:
    // exactly at the threshold it gives 3 * 3 / 12 * 2/3 = 0.5 dB.
    for (const auto& c : { Case { 3.0f, 2.0f }, Case { 10.0f, 20.0f / 3.0f }, Case { -3.0f, 0.0f },
                           Case { 0.0f, 0.5f }, Case { -10.0f, 0.0f } })
    {
        auto p = bypassed();
        p.compOn = true;
        p.compRatio = 3.0f;
        p.compThreshold = -20.0f - c.overDb; // input level is -20 dBFS
        Bus b (p);

        // A constant 0.1 is -20 dBFS, which makes the threshold set above lie overDb below the
        // input.
        const auto out = b.run (std::vector<float> (48000, 0.1f));
        EXPECT_NEAR (b.bus.compReductionDb.load(), c.reductionDb, 0.01) << c.overDb;
        EXPECT_NEAR (ztest::gainToDb (out.back() / 0.1), -c.reductionDb, 0.01) << c.overDb;
    }

    // Ratio 1 never reduces; make-up and dry/wet mix act on the result.
    auto p = bypassed();
    p.compOn = true;
    p.compRatio = 1.0f;
    p.compThreshold = -60.0f;
    p.compMakeup = 6.0f;
    p.compMix = 0.5f;
    Bus b (p);
    const auto out = b.run (std::vector<float> (4800, 0.1f));
    EXPECT_EQ (b.bus.compReductionDb.load(), 0.0f);
    // Make-up of 6 dB lifts 0.1 to about 0.1995, and half of that difference added to the dry 0.1
    // gives about 0.1498.
    EXPECT_NEAR (out.back(), 0.1 + (0.1 * std::pow (10.0, 6.0 / 20.0) - 0.1) * 0.5, 1.0e-5);
}

TEST (MasterBus, SaturationKeepsHalfScaleAndRoundsPeaks)
{
    auto p = bypassed();
    p.satOn = true;
    p.satDrive = 0.3f;
    Bus b (p);

    // Passes one value as a single sample on both channels, so the curve has to act at once
    // without time to settle.
    auto through = [&] (float x)
    {
        float l = x, r = x;
        b.bus.process (l, r);
        return l;
    };

    EXPECT_NEAR (through (0.0f), 0.0f, 1.0e-6f) << "the bias is taken out again";
    EXPECT_NEAR (through (0.5f), 0.5f, 0.02f) << "half scale is the unity point";
    // A straight line through the unity point would return 1.0 here; the curve has to press it
    // under 0.75.
    EXPECT_LT (through (1.0f), 0.75f);
    EXPECT_LT (through (-1.0f), -0.5f);
}

TEST (MasterBus, WidthMixesMidAndSide)
{
    struct Case
    {
        float width, left, right;
    };

    // Left 0.6 and right -0.2 have mid 0.2 and side 0.4. Width scales the side, so width 2 gives
    // 0.2 + 0.8 = 1.0 and 0.2 - 0.8 = -0.6, and width 0 leaves the mid on both channels.
    for (const auto& c : { Case { 1.0f, 0.6f, -0.2f }, Case { 0.0f, 0.2f, 0.2f }, Case { 2.0f, 1.0f, -0.6f } })
    {
        auto p = bypassed();
        p.width = c.width;
        Bus b (p);
        float l = 0.6f, r = -0.2f;
        b.bus.process (l, r);
        EXPECT_FLOAT_EQ (l, c.left) << c.width;
        EXPECT_FLOAT_EQ (r, c.right) << c.width;
    }
}

TEST (MasterBus, AutomaticGainWalksToTheTarget)
{
    struct Case
    {
        double amplitude;  // stereo 1 kHz sine; 0.1 reads -20 LUFS
        double seconds;
        float expectedGainDb;
        float tolerance;
    };

    // The zero tolerances ask for exact values: the gain must not have moved at all in the second
    // case and must sit on its limit in the third.
    const Case cases[] = {
        { 0.1, 40.0, 6.0f, 0.3f },     // -20 LUFS to -14: +6 dB
        { 0.001, 10.0, 0.0f, 0.0f },   // -60 LUFS is below -45: no change
        { 0.006, 20.0, 18.0f, 0.0f }, // -44.4 LUFS would need +30 dB: held at +18
    };

    for (const auto& c : cases)
    {
        auto p = zdsp::MasterParams::workstationDefaults();
        p.lufsAuto = true;
        p.lufsTarget = -14.0f;
        Bus b (p);

        float lastGain = 0.0f;
        float largestStep = 0.0f;
        ztest::Sine s { 1000.0, c.amplitude, 48000.0 };

        for (long long i = 0; i < (long long) (c.seconds * 48000.0); ++i)
        {
            float l = s.next(), r = l;
            b.bus.process (l, r);
            // The gain is read after every sample, so this is the largest jump between two
            // neighbouring samples. At no more than 0.4 dB a step, reaching +18 dB takes at least
            // 45 steps.
            largestStep = std::max (largestStep, std::abs (b.bus.getAutoGainDb() - lastGain));
            lastGain = b.bus.getAutoGainDb();
        }

        EXPECT_NEAR (b.bus.getAutoGainDb(), c.expectedGainDb, c.tolerance) << c.amplitude;
        EXPECT_EQ (b.bus.autoGainShown.load(), b.bus.getAutoGainDb());
        EXPECT_LE (largestStep, 0.4f + 1.0e-6f);
    }
}

TEST (MasterBus, ResetClearsStateButKeepsMeterAndAutoGain)
{
    auto p = everythingOn();
    Bus b (p);
    // Three seconds of sound give the meter and the automatic gain values that a reset could
    // wrongly clear.
    b.sine (1000.0, 0.5, 3.0);
    const float integrated = b.bus.loudness.integrated;
    const float gain = b.bus.getAutoGainDb();

    b.bus.reset();
    EXPECT_EQ (b.bus.loudness.integrated.load(), integrated);
    EXPECT_EQ (b.bus.getAutoGainDb(), gain);

    // Silence in gives silence out at once: no filter, envelope or delay line rings on.
    auto quiet = bypassed();
    quiet.limOn = true;
    b.bus.setParams (quiet);
    // 200 samples are more than the look-ahead of 72, so sound left in the delay line would come
    // out within this run.
    const auto out = b.run (std::vector<float> (200, 0.0f));
    EXPECT_EQ (ztest::peakOf (out), 0.0);
}

TEST (MasterBus, NonFiniteInputLeavesNoTrace)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (const auto& p : { zdsp::MasterParams::workstationDefaults(), everythingOn(), bypassed() })
    {
        // Both buses hear the same sines; the three bad samples go to b alone.
        Bus reference (p), b (p);
        reference.sine (1000.0, 0.3, 1.0);
        b.sine (1000.0, 0.3, 1.0);

        for (float bad : { nan, inf, -inf })
        {
            // One bad channel is enough for the test, since the other carries a valid sample that
            // must stay finite too.
            float l = bad, r = 0.2f;
            b.bus.process (l, r);
            EXPECT_TRUE (std::isfinite (l) && std::isfinite (r));
        }

        const auto expected = reference.sine (1000.0, 0.3, 4.0);
        const auto out = b.sine (1000.0, 0.3, 4.0);

        // b is three samples ahead of the reference, so its meter blocks fall at other points in
        // the sine. Peaks over the last two seconds are compared within a tolerance, not sample by
        // sample.
        EXPECT_NEAR (ztest::peakOf (out, out.size() / 2), ztest::peakOf (expected, expected.size() / 2), 1.0e-3);
        EXPECT_TRUE (std::isfinite (b.bus.loudness.integrated.load()));
        EXPECT_NEAR (b.bus.loudness.shortTerm.load(), reference.bus.loudness.shortTerm.load(), 0.1);
        EXPECT_TRUE (std::isfinite (b.bus.peakL.load()) && std::isfinite (b.bus.limReductionDb.load()));
    }
}

TEST (MasterBus, NonFiniteSettingsNeverBreakTheOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto p = everythingOn();
    p.eqLowGain = nan;
    p.eqMidQ = 0.0f;
    p.compRatio = 0.0f;
    p.lufsTarget = nan;
    Bus b (p);

    const auto out = b.sine (1000.0, 0.3, 1.0);
    for (float x : out)
        ASSERT_TRUE (std::isfinite (x));

    // Finite output could still be silence. Good settings must bring the sound back, which also
    // shows that no NaN stayed behind in a filter or gain.
    b.bus.setParams (everythingOn());
    const auto after = b.sine (1000.0, 0.3, 1.0);
    EXPECT_GT (ztest::peakOf (after, after.size() / 2), 0.1);
}

TEST (MasterBus, ProcessAndSetParamsDoNotAllocate)
{
    Bus b (everythingOn());
    auto p = everythingOn();

    // Created after the bus and its settings, so the allocations of the set-up fall outside the
    // count.
    ztest::AllocationCounter allocations;
    for (int block = 0; block < 100; ++block)
    {
        // A changed band in each block gives setParams a filter to redesign, so the count covers
        // that work too.
        p.geqGain[(size_t) (block % 20)] += 0.1f;
        b.bus.setParams (p);
        for (int i = 0; i < 480; ++i)
        {
            float l = std::sin ((float) i * 0.1f), r = l;
            b.bus.process (l, r);
        }
        b.bus.publishDisplay();
    }
    b.bus.reset();

    EXPECT_EQ (allocations.count(), 0);
}

namespace
{
    // One render of a script of sound and silence through a bus with every stage on: every output
    // sample, and every 64 samples the readings the pages show.
    struct RestRun
    {
        std::vector<float> out, readings;
        bool restedBeforeSwitch = false;
        double loudestAfterSwitch = 0.0;
    };

    // Plays the same script with silence skipping on or off. The fixed seed and the fixed order of
    // calls give both runs the same input, so their results can be compared value by value.
    RestRun restScript (bool skip)
    {
        const juce::ScopedNoDenormals noDenormals;   // as on the audio thread
        // The switch is shared by the whole program, so its old value is put back before
        // returning.
        const bool before = zdsp::skipSilence;
        zdsp::skipSilence = skip;
        auto p = everythingOn();
        p.limGain = 6.0f;
        Bus b (p);
        RestRun run;
        juce::Random random (5);
        long long t = 0;
        const auto play = [&] (int samples, float level)
        {
            for (int i = 0; i < samples; ++i, ++t)
            {
                float l = level * (random.nextFloat() * 2.0f - 1.0f), r = level * (random.nextFloat() * 2.0f - 1.0f);
                b.bus.process (l, r);
                run.out.push_back (l);
                run.out.push_back (r);
                // The counter t runs on from one play call to the next, so readings stay 64
                // samples apart over the whole script.
                if (t % 64 == 0)
                    for (const float v : { b.bus.peakL.load(), b.bus.peakR.load(), b.bus.limReductionDb.load(),
                                           b.bus.compReductionDb.load(), b.bus.loudness.momentary.load(),
                                           b.bus.loudness.shortTerm.load(), b.bus.loudness.integrated.load(),
                                           b.bus.getAutoGainDb(), b.bus.autoGainShown.load() })
                        run.readings.push_back (v);
            }
        };

        play (24000, 0.6f);
        // The graphic EQ stops running with sound still in its states, then the silence comes.
        p.geqOn = false;
        b.bus.setParams (p);
        // Six seconds outlast the 3 s loudness window and give the tails time to settle, so the
        // bus can come to rest.
        play (6 * 48000, 0.0f);
        run.restedBeforeSwitch = b.bus.isResting();
        // Running again, it rings out what it kept: the bus must not rest over that.
        p.geqOn = true;
        b.bus.setParams (p);
        const auto from = run.out.size();
        play (4800, 0.0f);
        run.loudestAfterSwitch = ztest::peakOf (run.out, from);
        // Sound after the rest checks that the bus wakes up with the state it would have had by
        // running on.
        play (9600, 0.3f);
        play (3 * 48000, 0.0f);
        zdsp::skipSilence = before;
        return run;
    }
}

TEST (MasterBus, RestingInSilenceChangesNoSampleOrReading)
{
    const auto reference = restScript (false);
    const auto skipped = restScript (true);
    EXPECT_TRUE (reference.restedBeforeSwitch);   // the tails settle whether or not silence is skipped
    EXPECT_TRUE (skipped.restedBeforeSwitch) << "the bus never came to rest: nothing was skipped";
    EXPECT_GT (reference.loudestAfterSwitch, 0.0) << "the graphic EQ kept nothing to ring out";
    ASSERT_EQ (reference.out.size(), skipped.out.size());
    // Left and right alternate in the output, so the index is halved to get the sample. Readings
    // come in groups of nine, one group per 64 samples.
    for (size_t i = 0; i < reference.out.size(); ++i)
        ASSERT_EQ (reference.out[i], skipped.out[i]) << "sample " << i / 2;
    ASSERT_EQ (reference.readings.size(), skipped.readings.size());
    for (size_t i = 0; i < reference.readings.size(); ++i)
        ASSERT_EQ (reference.readings[i], skipped.readings[i]) << "reading " << i % 9 << " at " << i / 9 * 64;
}
