/*
 * Checks the equaliser and compressor of a channel strip by running known signals through it and
 * comparing the output or its inner state. The helpers set up a strip, feed it in blocks as a host
 * would, and turn a settled sine into a gain in dB. A strip keeps filter and envelope state
 * between calls, so tests that need a clean start make a new strip, while others reuse one on
 * purpose to see what survives a change. Many comparisons are exact, which works because the noise
 * is repeatable.
 */
#include "engine/dsp/ChannelStrip.h"
#include "tests/engine/dsp/DspTestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // The fixed seed gives the same samples on each call, so separately made inputs can be
    // compared bit for bit. Values run from -0.7 to just under 0.7.
    std::vector<float> noise (size_t n)
    {
        juce::Random r (1234);
        std::vector<float> v (n);
        for (auto& x : v)
            x = r.nextFloat() * 1.4f - 0.7f;
        return v;
    }

    // Runs a mono signal through both channels in blocks; returns the left output.
    std::vector<float> run (zdaw::ChannelStrip& strip, std::vector<float> left, double rate = 48000.0,
                            int blockSize = 512)
    {
        // process works in place. The left signal came in by value, so the caller's input stays
        // intact for comparison with the result.
        auto right = left;
        for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
        {
            // The last block may be shorter: 1000 samples run as 512 and then 488.
            const int n = (int) std::min ((size_t) blockSize, left.size() - start);
            strip.process (left.data() + start, right.data() + start, n, rate);
        }
        return left;
    }

    // Gain at one frequency once the filters have settled: one second is played and only the last
    // 12000 samples (0.25 s) are measured. The root of 2 turns RMS into amplitude, and 0.25 is the
    // input amplitude. The frequencies used here fit a whole number of half cycles into that
    // window (30 Hz gives 7.5), so a cut-off cycle does not skew the RMS.
    double sineGainDb (zdaw::ChannelStrip& strip, double frequency)
    {
        ztest::Sine s { frequency, 0.25, 48000.0 };
        std::vector<float> in (48000);
        for (auto& x : in)
            x = s.next();
        const auto out = run (strip, in);
        return ztest::gainToDb (ztest::rmsOf (out, 36000) * std::sqrt (2.0) / 0.25);
    }

    struct EqSettings
    {
        // The tables below fill these by position, so the order matters: midHz comes last here,
        // although the strip's XML has it before high.
        float lowCut = 0.0f, low = 0.0f, mid = 0.0f, high = 0.0f, midHz = 1000.0f;
    };

    void apply (zdaw::ChannelStrip& strip, const EqSettings& s)
    {
        strip.eq = true;
        strip.lowCut = s.lowCut;
        strip.low = s.low;
        strip.mid = s.mid;
        strip.high = s.high;
        strip.midHz = s.midHz;
    }
}

TEST (ChannelStrip, SectionsAreMadeOnlyForSettingsThatDoSomething)
{
    struct Case
    {
        const char* name;
        EqSettings settings;
        int sections;
    };

    // The rows bracket the limits. A low cut needs more than 20 Hz and a gain must move more than
    // about 0.05 dB either way before it costs a section.
    const Case cases[] = {
        { "defaults", {}, 0 },
        { "low cut at 20 Hz", { 20.0f }, 0 },
        { "low cut at 20.5 Hz", { 20.5f }, 1 },
        { "low +0.04 dB", { 0.0f, 0.04f }, 0 },
        { "low -0.06 dB", { 0.0f, -0.06f }, 1 },
        { "mid and high", { 0.0f, 0.0f, 3.0f, -3.0f }, 2 },
        { "everything", { 80.0f, 2.0f, 3.0f, -3.0f }, 4 },
    };

    const auto in = noise (4096);

    for (const auto& c : cases)
    {
        zdaw::ChannelStrip strip;
        apply (strip, c.settings);
        const auto out = run (strip, in);

        EXPECT_EQ (strip.numSections, c.sections) << c.name;
        // With no sections the samples must be bit-identical, not merely close.
        if (c.sections == 0)
            EXPECT_EQ (out, in) << c.name << ": the signal passes unchanged";
        else
            EXPECT_NE (out, in) << c.name;
    }
}

TEST (ChannelStrip, BandsSitWhereTheyShould)
{
    struct Case
    {
        const char* name;
        EqSettings settings;
        double frequency, gainDb, tolerance;
    };

    // The low cut is second order: at its corner the gain is 1/sqrt(2), or -3.01 dB, and two
    // octaves below, at 100 Hz for a 400 Hz cut, it is 0.0625/sqrt(1.0039), or -24.1 dB. The mid
    // centre is held to 100 to 8000 Hz, so the outer settings are measured at those limits.
    const Case cases[] = {
        { "low cut corner", { 200.0f }, 200.0, -3.01, 0.05 },
        { "low cut slope", { 400.0f }, 100.0, -24.1, 0.3 },
        { "low shelf", { 0.0f, 9.0f }, 30.0, 9.0, 0.3 },
        { "mid at its centre", { 0.0f, 0.0f, 6.0f, 0.0f, 2500.0f }, 2500.0, 6.0, 0.02 },
        { "mid below 100 Hz sits at 100 Hz", { 0.0f, 0.0f, 12.0f, 0.0f, 50.0f }, 100.0, 12.0, 0.02 },
        { "mid above 8 kHz sits at 8 kHz", { 0.0f, 0.0f, 12.0f, 0.0f, 12000.0f }, 8000.0, 12.0, 0.02 },
        { "high shelf", { 0.0f, 0.0f, 0.0f, -6.0f }, 20000.0, -6.0, 0.3 },
    };

    for (const auto& c : cases)
    {
        zdaw::ChannelStrip strip;
        apply (strip, c.settings);
        EXPECT_NEAR (sineGainDb (strip, c.frequency), c.gainDb, c.tolerance) << c.name;
    }
}

TEST (ChannelStrip, CompressorSettlesOnItsHardKnee)
{
    struct Case
    {
        float level, thresh, ratio, makeup, reductionDb;
    };

    // The expected reduction is (level - thresh) * (1 - 1/ratio) in dB. The last row has -20 dBFS
    // in, 10 dB over, so 10 * 19/20 = 9.5 dB; with 6 dB of make-up the output gain is -3.5 dB.
    // Used as it stands, a ratio of 0.5 would give -10 dB, a boost.
    const Case cases[] = {
        { 1.0f, -18.0f, 3.0f, 0.0f, 12.0f },   // full scale, 18 dB over at 3:1
        { 0.1f, -18.0f, 3.0f, 0.0f, 0.0f },    // -20 dBFS is under the threshold
        { 0.1f, -20.0f, 3.0f, 0.0f, 0.0f },    // exactly at the threshold: nothing yet
        { 0.1f, -30.0f, 0.5f, 0.0f, 0.0f },    // a ratio below 1 acts as 1
        { 0.1f, -30.0f, 20.0f, 6.0f, 9.5f },   // make-up applies on top
    };

    for (const auto& c : cases)
    {
        zdaw::ChannelStrip strip;
        strip.comp = true;
        strip.thresh = c.thresh;
        strip.ratio = c.ratio;
        strip.makeup = c.makeup;

        // A constant level held for one second lets the envelope settle, so the last sample shows
        // the final gain.
        const auto out = run (strip, std::vector<float> (48000, c.level));
        EXPECT_NEAR (ztest::gainToDb (out.back() / c.level), c.makeup - c.reductionDb, 0.01) << c.thresh;
        // The meter shows the reduction alone, without the make-up gain.
        EXPECT_NEAR (strip.grMeter.load(), c.reductionDb, 0.01) << c.thresh;
    }

    zdaw::ChannelStrip off;
    // A stale reading is planted first, so that the 0 must have been written by process.
    off.grMeter = 5.0f;
    run (off, std::vector<float> (16, 0.5f));
    EXPECT_EQ (off.grMeter.load(), 0.0f) << "the meter reads 0 while the compressor is off";
}

TEST (ChannelStrip, TimeConstantsHaveFloors)
{
    struct Pair
    {
        float attackA, releaseA, attackB, releaseB;
    };

    // Each pair must sound the same: the first is below the floor, the second at it.
    for (const auto& p : { Pair { 0.0f, 120.0f, 0.1f, 120.0f }, Pair { 10.0f, 1.0f, 10.0f, 5.0f } })
    {
        zdaw::ChannelStrip a, b;
        for (auto* s : { &a, &b })
        {
            s->comp = true;
            // Low enough for the noise to exceed it; if the compressor never acted, the pairs
            // would match whatever their times.
            s->thresh = -30.0f;
        }
        a.attack = p.attackA;
        a.release = p.releaseA;
        b.attack = p.attackB;
        b.release = p.releaseB;

        const auto in = noise (8192);
        EXPECT_EQ (run (a, in), run (b, in));
    }
}

TEST (ChannelStrip, RateChangeRedesignsButKeepsFilterState)
{
    zdaw::ChannelStrip strip;
    apply (strip, { 0.0f, 6.0f });
    run (strip, noise (1000));

    const auto before = strip.sectionsL[0];
    // The state must be non-zero here, or keeping it could not be told from clearing it.
    ASSERT_NE (before.s1, 0.0);

    float l = 0.0f, r = 0.0f;
    // Zero samples at a new rate: the coefficients are redesigned, but no audio runs that could
    // change the state.
    strip.process (&l, &r, 0, 44100.0);

    EXPECT_EQ (strip.designRate, 44100.0);
    EXPECT_NE (strip.sectionsL[0].b0, before.b0);
    EXPECT_EQ (strip.sectionsL[0].s1, before.s1);
    EXPECT_EQ (strip.sectionsL[0].s2, before.s2);

    // A change of the section count starts the filters afresh.
    strip.mid = 3.0f;
    strip.process (&l, &r, 0, 44100.0);
    EXPECT_EQ (strip.numSections, 2);
    EXPECT_EQ (strip.sectionsL[0].s1, 0.0);
}

TEST (ChannelStrip, NonFiniteSamplesComeOutSilentAndLeaveNoTrace)
{
    auto in = noise (4096);
    auto clean = in;
    in[1000] = std::numeric_limits<float>::quiet_NaN();
    in[2000] = std::numeric_limits<float>::infinity();
    // The reference has zeros where the other input has NaN and infinity. Equal output means that
    // such samples are replaced before they reach the filters, where feedback would spread them to
    // later samples.
    clean[1000] = clean[2000] = 0.0f;

    zdaw::ChannelStrip a, b;
    for (auto* s : { &a, &b })
    {
        apply (*s, { 80.0f, 2.0f, 3.0f, -3.0f });
        s->comp = true;
        s->thresh = -20.0f;
    }

    EXPECT_EQ (run (a, in), run (b, clean));
    // The envelope feeds back on itself too, so a NaN in it would never decay.
    EXPECT_TRUE (std::isfinite (a.env));
}

TEST (ChannelStrip, AbsurdSettingsNeverBreakTheFilters)
{
    zdaw::ChannelStrip strip;
    // A cut above half the sample rate, and gains of 2000 and -3000 dB. The make-up of 1000 dB is
    // a factor of 1e50, beyond what a float can hold.
    apply (strip, { 40000.0f, 2000.0f, -3000.0f, 0.0f });
    strip.comp = true;
    strip.makeup = 1000.0f;

    for (float x : run (strip, noise (4096)))
        ASSERT_TRUE (std::isfinite (x));

    // The same strip is used again, so leftover state from the absurd settings would spoil this
    // measurement.
    apply (strip, { 0.0f, 3.0f });
    strip.comp = false;
    EXPECT_NEAR (sineGainDb (strip, 30.0), 3.0, 0.3) << "sane settings work again at once";
}

TEST (ChannelStrip, ProcessDoesNotAllocate)
{
    zdaw::ChannelStrip strip;
    strip.comp = true;
    auto in = noise (512), right = in;

    ztest::AllocationCounter allocations;
    for (int block = 0; block < 50; ++block)
    {
        // The low cut moves with each block, which forces a redesign each time, and the rate
        // changes at block 25. Designing filters must therefore not allocate either.
        apply (strip, { 30.0f + (float) block, 1.0f, 2.0f, 3.0f, 500.0f });
        strip.process (in.data(), right.data(), 512, block < 25 ? 48000.0 : 44100.0);
    }
    EXPECT_EQ (allocations.count(), 0);
}

TEST (ChannelStrip, StripElementRoundTripsInOrder)
{
    zdaw::ChannelStrip strip;
    strip.eq = true;
    strip.lowCut = 35.5f;
    strip.low = -2.25f;
    strip.mid = 1.5f;
    strip.midHz = 2200.0f;
    // 0.1 has no exact binary form, so the exact comparison below also checks that the text keeps
    // enough digits.
    strip.high = 0.1f;
    strip.comp = true;
    strip.thresh = -24.0f;
    strip.ratio = 4.0f;
    strip.attack = 3.0f;
    strip.release = 250.0f;
    strip.makeup = 2.0f;

    juce::XmlElement e ("Strip");
    strip.toXml (e);

    const char* order[] = { "eq", "lowCut", "low", "mid", "midHz", "high", "comp",
                            "thresh", "ratio", "attack", "release", "makeup" };
    ASSERT_EQ (e.getNumAttributes(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (e.getAttributeName (i), order[i]);
    EXPECT_EQ (e.getStringAttribute ("eq"), "1");

    zdaw::ChannelStrip back;
    back.fromXml (e);
    EXPECT_TRUE (back.eq.load());
    EXPECT_TRUE (back.comp.load());
    EXPECT_EQ (back.lowCut.load(), 35.5f);
    EXPECT_EQ (back.low.load(), -2.25f);
    EXPECT_EQ (back.mid.load(), 1.5f);
    EXPECT_EQ (back.midHz.load(), 2200.0f);
    EXPECT_EQ (back.high.load(), 0.1f);
    EXPECT_EQ (back.thresh.load(), -24.0f);
    EXPECT_EQ (back.ratio.load(), 4.0f);
    EXPECT_EQ (back.attack.load(), 3.0f);
    EXPECT_EQ (back.release.load(), 250.0f);
    EXPECT_EQ (back.makeup.load(), 2.0f);
}

TEST (ChannelStrip, StripElementFillsGapsWithDefaultsAndClampsNothing)
{
    struct Case
    {
        const char* xml;
        bool eq, comp;
        float lowCut, midHz, thresh, ratio, attack, release, makeup;
    };

    // Values out of range are kept as read, such as midHz 50, which only takes effect as 100 Hz
    // during processing. Text that is not a number or overflows, such as 1e999, counts as missing
    // and gives the default.
    const Case cases[] = {
        { "<Strip comp=\"1\"/>", false, true, 0, 1000, -18, 3, 10, 120, 0 },
        { "<Strip eq=\"1\" lowCut=\"5000\" midHz=\"50\" ratio=\"0.2\" attack=\"-4\"/>", true, false,
          5000, 50, -18, 0.2f, -4, 120, 0 },
        { "<Strip lowCut=\"nan\" midHz=\"inf\" thresh=\"-inf\" ratio=\"1e999\" attack=\"NaN\" release=\"-1e400\" makeup=\"7\"/>",
          false, false, 0, 1000, -18, 3, 10, 120, 7 },
    };

    for (const auto& c : cases)
    {
        zdaw::ChannelStrip strip;
        strip.lowCut = 99.0f; // values before reading do not survive: missing means default
        strip.ratio = 9.0f;
        strip.fromXml (*juce::parseXML (c.xml));

        EXPECT_EQ (strip.eq.load(), c.eq) << c.xml;
        EXPECT_EQ (strip.comp.load(), c.comp) << c.xml;
        EXPECT_EQ (strip.lowCut.load(), c.lowCut) << c.xml;
        EXPECT_EQ (strip.midHz.load(), c.midHz) << c.xml;
        EXPECT_EQ (strip.thresh.load(), c.thresh) << c.xml;
        EXPECT_EQ (strip.ratio.load(), c.ratio) << c.xml;
        EXPECT_EQ (strip.attack.load(), c.attack) << c.xml;
        EXPECT_EQ (strip.release.load(), c.release) << c.xml;
        EXPECT_EQ (strip.makeup.load(), c.makeup) << c.xml;
        // None of the cases names this attribute, so it must be at its default in each.
        EXPECT_EQ (strip.low.load(), 0.0f) << c.xml;
    }
}
