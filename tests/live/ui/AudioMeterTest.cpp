#include "live/ui/SvxAudioMeter.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/StubAudioDevice.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

using svx::zavo::AudioMeter;

namespace
{
    using Spec = ztest::StubInputType::Spec;

    // A meter whose device managers see only stand-in device types (no sound card here).
    struct MeterTest : ztest::TempHomeTest
    {
        // "Line In" is in both types on purpose, to show that the input list drops the second one,
        // while "Other Only" can be opened only through the second type. The last field is the
        // error a device gives when opened; empty braces mean it opens.
        std::vector<std::pair<juce::String, std::vector<Spec>>> types {
            { "Stub", { { "Line In", 2, 48000.0, {} },
                        { "Blackmagic ATEM Mini USB Audio", 2, 48000.0, {} },
                        { "Mono Mic", 1, 48000.0, {} },
                        { "Busy Card", 2, 48000.0, "device busy" },
                        { "Slow Card", 2, 8000.0, {} },
                        { "CD Card", 2, 44100.0, {} } } },
            { "Other", { { "Line In", 2, 48000.0, {} }, { "Other Only", 2, 48000.0, {} } } },
        };

        void SetUp() override
        {
            // The hook is static and captures this, so it outlives the fixture unless TearDown
            // clears it. It reads types when it is called, which lets a test edit the table before
            // it makes another meter.
            AudioMeter::deviceTypes() = [this] (juce::AudioDeviceManager& m) {
                for (const auto& [name, specs] : types)
                    m.addAudioDeviceType (std::make_unique<ztest::StubInputType> (name, specs));
            };
        }
        void TearDown() override { AudioMeter::deviceTypes() = nullptr; }

        // Feeds seconds of a sine (amplitude in dBFS; silence below -200) through the callback
        // in buffers of 480 samples.
        static constexpr int block = 480;
        // A default member initialiser can't use parentheses directly, and braces round the size
        // would risk being read as a list, hence the assignment form. The buffers are reused by
        // every feed(), so feeding allocates nothing itself.
        std::vector<float> left = std::vector<float> ((size_t) block), right = std::vector<float> ((size_t) block);

        // The phase runs on across the buffers of one call because t counts from done + i, but it
        // starts at zero again with the next call. With 1000 Hz at 48000 there are 48 samples to a
        // cycle, so calls lasting a whole number of milliseconds join without a jump.
        void feed (AudioMeter& meter, double rate, double seconds, double dBFS, int channels = 2, double hz = 1000.0)
        {
            const float* ins[2] = { left.data(), right.data() };
            // Rounded, not truncated: a product landing just under a whole number would lose a
            // sample and leave the last sub-block unfinished.
            const auto total = (juce::int64) std::llround (seconds * rate);
            // -20 dBFS gives 10^-1 = 0.1. Silence has to be exactly zero, since -300 dBFS taken
            // literally would still be a tiny signal.
            const double amp = dBFS < -200.0 ? 0.0 : std::pow (10.0, dBFS / 20.0);
            for (juce::int64 done = 0; done < total; done += block)
            {
                // The last buffer may be short: 10 s at 8000 is 80000 samples, which is 166 full
                // buffers and one of 320.
                const int n = (int) std::min<juce::int64> (block, total - done);
                for (int i = 0; i < n; ++i)
                {
                    const double t = (double) (done + i) / rate;
                    left[(size_t) i] = right[(size_t) i] = (float) (amp * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t));
                }
                meter.audioDeviceIOCallbackWithContext (ins, channels, nullptr, 0, n, {});
            }
        }
    };

    // The high shelf and high pass as BS.1770 designs them for a rate.
    zdsp::KWeighting::Section shelfFor (double fs)
    {
        // The rate enters through K alone, so the same constants serve any device rate.
        const double K = std::tan (5284.078578647628 / fs), Q = 0.7071752369554196;
        const double Vh = 1.5848647011308556, Vb = 1.2587209302325617, a0 = 1.0 + K / Q + K * K;
        // The values are b0, b1, b2, a1, a2, divided by a0 so that the leading feedback
        // coefficient is 1 and needs no field.
        return { (Vh + Vb * K / Q + K * K) / a0, 2.0 * (K * K - Vh) / a0, (Vh - Vb * K / Q + K * K) / a0,
                 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0 };
    }
    zdsp::KWeighting::Section highPassFor (double fs)
    {
        const double K = std::tan (119.8061151453059 / fs), Q = 0.5003270373238773, a0 = 1.0 + K / Q + K * K;
        // Unlike the shelf, the numerator stays at 1, -2, 1 and is not divided by a0, which is how
        // the standard tables this section.
        return { 1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0 };
    }

    // A failure here reports a line inside this helper, so what carries the name of the section
    // and rate that went wrong.
    void expectSection (const zdsp::KWeighting::Section& got, const zdsp::KWeighting::Section& want, const char* what)
    {
        EXPECT_NEAR (got.b0, want.b0, 1e-12) << what;
        EXPECT_NEAR (got.b1, want.b1, 1e-12) << what;
        EXPECT_NEAR (got.b2, want.b2, 1e-12) << what;
        EXPECT_NEAR (got.a1, want.a1, 1e-12) << what;
        EXPECT_NEAR (got.a2, want.a2, 1e-12) << what;
    }
}

TEST_F (MeterTest, StartsStopsAndReportsEveryCaseInItsStatus)
{
    AudioMeter meter;
    EXPECT_EQ (meter.getStatus(), "Uit");

    // The list: every type's inputs, each name once.
    EXPECT_EQ (AudioMeter::listInputs().joinIntoString ("|"),
               "Line In|Blackmagic ATEM Mini USB Audio|Mono Mic|Busy Card|Slow Card|CD Card|Other Only");

    struct Case
    {
        juce::String input;
        juce::String status;
        bool running;
    };
    // The cases run in this order on one meter with no stop() between them. That way "Busy Card"
    // also shows that a failed start closes the device that was running, and "Other Only" that a
    // meter recovers after two failures. The empty input finds the switcher's entry by its name,
    // although another device comes first in the list.
    const Case cases[] = {
        { "", "Meet: Blackmagic ATEM Mini USB Audio", true },
        { "Line In", "Meet: Line In", true },
        { "Busy Card", "Kan Busy Card niet openen: device busy", false },
        { "Gone", "Kan Gone niet openen: No such device: Gone", false },
        { "Other Only", "Meet: Other Only", true },   // listed by the second type: opened with it
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (meter.start (c.input), c.status) << c.input;
        EXPECT_EQ (meter.getStatus(), c.status) << c.input;
        EXPECT_EQ (meter.running.load(), c.running) << c.input;
        EXPECT_EQ (meter.deviceManager.getCurrentAudioDevice() != nullptr, c.running) << c.input;
    }
    meter.stop();
    EXPECT_EQ (meter.getStatus(), "Uit");
    EXPECT_FALSE (meter.running.load());
    EXPECT_EQ (meter.deviceManager.getCurrentAudioDevice(), nullptr);

    // Nothing that names the switcher: nothing is opened.
    types.pop_back();
    // Index 1 is the switcher's entry. The second type is already gone, and the new meter is made
    // after both edits, so it sees the reduced list.
    types[0].second.erase (types[0].second.begin() + 1);
    AudioMeter other;
    EXPECT_EQ (other.start (""), "Geen ATEM-audio gevonden (USB)");
    EXPECT_FALSE (other.running.load());
    EXPECT_EQ (other.deviceManager.getCurrentAudioDevice(), nullptr);
}

TEST_F (MeterTest, KWeightingIsDesignedFromTheDeviceRate)
{
    AudioMeter meter;
    ASSERT_EQ (meter.start ("Line In"), "Meet: Line In");
    // Used only until the next start(); the coefficients for the second rate are fetched with new
    // calls.
    const auto& k = meter.weighting();
    // The coefficients tabled in ITU-R BS.1770-4 for 48 kHz.
    expectSection (k.shelf, { 1.5351248595869702, -2.6916961894063807, 1.19839281085285, -1.6906592931824103, 0.7324807742158501 }, "shelf 48k");
    EXPECT_NEAR (k.highPass.a1, -1.9900474548339797, 1e-12);
    EXPECT_NEAR (k.highPass.a2, 0.9900722503662099, 1e-12);
    // Compared exactly, because these three are constants and not the result of a calculation.
    EXPECT_EQ (k.highPass.b0, 1.0);
    EXPECT_EQ (k.highPass.b1, -2.0);
    EXPECT_EQ (k.highPass.b2, 1.0);
    // A sub-block is a tenth of a second: 48000 / 10 here and 44100 / 10 below.
    EXPECT_EQ (meter.blockLength(), 4800);

    ASSERT_EQ (meter.start ("CD Card"), "Meet: CD Card");
    // The table covers 48 kHz alone, so for this rate the expected values come from the design
    // formulas above.
    expectSection (meter.weighting().shelf, shelfFor (44100.0), "shelf 44.1k");
    expectSection (meter.weighting().highPass, highPassFor (44100.0), "high pass 44.1k");
    EXPECT_EQ (meter.blockLength(), 4410);
}

TEST_F (MeterTest, SineAtMinus20ReadsMinus20OnEveryMeasureAndSilenceReadsNothing)
{
    AudioMeter meter;
    ASSERT_TRUE (meter.start ("Line In").startsWith ("Meet"));
    feed (meter, 48000.0, 10.0, -20.0);
    // The amplitude 0.1 has a mean square of 0.005, and two channels add up to 0.01, which is -20
    // dB. The standard's fixed offset cancels the weighting filter's gain near 1 kHz, so loudness
    // and peak level agree for this tone.
    EXPECT_NEAR (meter.momentary.load(), -20.0f, 0.1f);
    EXPECT_NEAR (meter.shortTerm.load(), -20.0f, 0.1f);
    EXPECT_NEAR (meter.integrated.load(), -20.0f, 0.1f);
    // Every twelfth of 48 samples in a cycle hits the crest, so the sample peak really reaches
    // 0.1. maxPeak is in dB, while peakL and peakR are linear.
    EXPECT_NEAR (meter.maxPeak.load(), -20.0f, 0.01f);
    EXPECT_NEAR (meter.peakL.load(), 0.1f, 0.001f);
    EXPECT_NEAR (meter.peakR.load(), 0.1f, 0.001f);

    // Silence afterwards: momentary and short-term fall to nothing (the filters' tails read far
    // under -70), and once the tone has left the gating blocks the integration keeps its value.
    feed (meter, 48000.0, 3.5, -300.0);
    EXPECT_LE (meter.momentary.load(), -70.0f);
    EXPECT_LE (meter.shortTerm.load(), -70.0f);
    const float before = meter.integrated.load();
    // The three gating blocks across the end of the tone hold 3/4, 1/2 and 1/4 of its energy and
    // still pass the relative gate. With 97 full ones that makes 98.5 / 100, about 0.07 dB low and
    // inside the tolerance.
    EXPECT_NEAR (before, -20.0f, 0.1f);
    feed (meter, 48000.0, 2.0, -300.0);
    EXPECT_EQ (meter.integrated.load(), before);
    EXPECT_NEAR (meter.maxPeak.load(), -20.0f, 0.01f);

    // Silence from a fresh start reads nothing at all.
    ASSERT_TRUE (meter.start ("Line In").startsWith ("Meet"));
    // These two survive a restart, so they are put at the floor by hand; still finding -70
    // afterwards shows that pure silence moved neither.
    meter.momentary = -70.0f;
    meter.shortTerm = -70.0f;
    feed (meter, 48000.0, 2.0, -300.0);
    EXPECT_EQ (meter.momentary.load(), -70.0f);
    EXPECT_EQ (meter.shortTerm.load(), -70.0f);
    EXPECT_EQ (meter.integrated.load(), -70.0f);
    EXPECT_EQ (meter.maxPeak.load(), -100.0f);
}

TEST_F (MeterTest, FewerThanFourBlocksGiveMomentaryAndShortTermButNoIntegration)
{
    AudioMeter meter;
    ASSERT_TRUE (meter.start ("Line In").startsWith ("Meet"));
    // 14400 samples are three sub-blocks of 4800. A gating block spans four and advances by one,
    // so n sub-blocks give n - 3 gating blocks: none here, one after the next 0.1 s.
    feed (meter, 48000.0, 0.3, -20.0);   // three sub-blocks
    EXPECT_NEAR (meter.momentary.load(), -20.0f, 0.2f);
    EXPECT_NEAR (meter.shortTerm.load(), -20.0f, 0.2f);
    EXPECT_EQ (meter.gatingBlocks(), 0);
    EXPECT_EQ (meter.integrated.load(), -70.0f);
    feed (meter, 48000.0, 0.1, -20.0);
    EXPECT_EQ (meter.gatingBlocks(), 1);
    EXPECT_NEAR (meter.integrated.load(), -20.0f, 0.2f);
}

TEST_F (MeterTest, ResetClearsIntegrationAndMaxPeakAndARestartDoesTooButMomentaryStays)
{
    AudioMeter meter;
    ASSERT_TRUE (meter.start ("Line In").startsWith ("Meet"));
    feed (meter, 48000.0, 2.0, -20.0);
    const float m = meter.momentary.load(), s = meter.shortTerm.load();
    meter.reset();
    EXPECT_EQ (meter.integrated.load(), -70.0f);
    EXPECT_EQ (meter.maxPeak.load(), -100.0f);
    EXPECT_EQ (meter.gatingBlocks(), 0);
    EXPECT_EQ (meter.momentary.load(), m);
    EXPECT_EQ (meter.shortTerm.load(), s);

    // After the reset a quieter tone is integrated alone (its first three gating blocks still
    // overlap the louder tone).
    feed (meter, 48000.0, 20.0, -30.0);
    // Against the quiet tone the louder one has ten times the energy, so the three overlapping
    // blocks weigh 7.75, 5.5 and 3.25. With 197 plain ones the mean is 213.5 / 200, about 0.28 dB
    // too high, which is why the tolerance is 0.35.
    EXPECT_NEAR (meter.integrated.load(), -30.0f, 0.35f);
    EXPECT_NEAR (meter.maxPeak.load(), -30.0f, 0.01f);

    ASSERT_TRUE (meter.start ("Line In").startsWith ("Meet"));
    EXPECT_EQ (meter.integrated.load(), -70.0f);
    EXPECT_EQ (meter.maxPeak.load(), -100.0f);
    EXPECT_EQ (meter.gatingBlocks(), 0);
    // The old reading is still there, since start() clears the integration and the maximum but not
    // the momentary value.
    EXPECT_NE (meter.momentary.load(), -70.0f);
}

TEST_F (MeterTest, AOneChannelDeviceIsCountedTwiceAndReadsThreeDecibelsOverTheMonoRule)
{
    AudioMeter meter;
    ASSERT_TRUE (meter.start ("Mono Mic").startsWith ("Meet"));
    // The callback is told of one channel. Its mean square of 0.005 is counted twice, giving 0.01
    // or -20; counted once it would be 3 dB lower.
    feed (meter, 48000.0, 5.0, -20.0, 1);
    // BS.1770's mono rule gives -23 LUFS for this tone; the doubled channel reads -20.
    EXPECT_NEAR (meter.integrated.load(), -20.0f, 0.1f);
    EXPECT_NEAR (meter.peakR.load(), 0.1f, 0.001f);
}

TEST_F (MeterTest, PeaksDecayOncePerCallback)
{
    AudioMeter meter;
    ASSERT_TRUE (meter.start ("Line In").startsWith ("Meet"));
    // Built by hand instead of with feed(), because the decay is counted in callbacks and the test
    // needs to know exactly how many there were.
    std::vector<float> loud (256, 0.0f), quiet (256, 0.0f);
    loud[10] = 0.5f;
    // The largest sample is negative, so the peak must be taken from absolute values.
    loud[20] = -0.8f;
    const float* ins[2] = { loud.data(), quiet.data() };
    meter.audioDeviceIOCallbackWithContext (ins, 2, nullptr, 0, 256, {});
    EXPECT_FLOAT_EQ (meter.peakL.load(), 0.8f);
    EXPECT_FLOAT_EQ (meter.peakR.load(), 0.0f);
    const float* silent[2] = { quiet.data(), quiet.data() };
    for (int i = 0; i < 3; ++i)
        meter.audioDeviceIOCallbackWithContext (silent, 2, nullptr, 0, 256, {});
    // Three silent callbacks take 0.8 down to about 0.623, whatever the buffer length. The maximum
    // below does not decay and stays at about -1.94 dB.
    EXPECT_NEAR (meter.peakL.load(), 0.8f * 0.92f * 0.92f * 0.92f, 1e-6f);
    EXPECT_NEAR (meter.maxPeak.load(), 20.0f * std::log10 (0.8f), 1e-4f);

    // Outputs are cleared; null channels read as silence; nothing at all is ignored.
    std::vector<float> out (256, 1.0f);
    // The second output is null as well, so clearing has to skip a missing channel.
    float* outs[2] = { out.data(), nullptr };
    const float* nulls[2] = { nullptr, nullptr };
    meter.audioDeviceIOCallbackWithContext (nulls, 2, outs, 2, 256, {});
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);
    // These two calls have no expectation of their own: they pass by returning with no channels
    // and with no samples.
    meter.audioDeviceIOCallbackWithContext (nullptr, 0, nullptr, 0, 256, {});
    meter.audioDeviceIOCallbackWithContext (ins, 2, nullptr, 0, 0, {});
}

TEST_F (MeterTest, TheIntegrationCoversAtMostTheLastHour)
{
    AudioMeter meter;
    // The low rate keeps the simulated hour affordable: 3620 s are about 29 million samples here,
    // against 174 million at 48 kHz.
    ASSERT_TRUE (meter.start ("Slow Card").startsWith ("Meet"));
    ASSERT_EQ (meter.blockLength(), 800);
    feed (meter, 8000.0, 10.0, -10.0, 2, 500.0);          // 100 loud blocks
    feed (meter, 8000.0, 3500.0, -30.0, 2, 500.0);        // 35,000 quiet ones
    const float withLoud = meter.integrated.load();
    // 100 + 35,000 sub-blocks, less the three before the first gating block.
    EXPECT_EQ (meter.gatingBlocks(), 35097);
    feed (meter, 8000.0, 110.0, -30.0, 2, 500.0);         // the loud part falls out of the hour
    // 1,100 more would make 36,197, but an hour of tenths is 36,000, so the oldest 197 drop out.
    // The loud part reaches into the first 100 of them only.
    EXPECT_EQ (meter.gatingBlocks(), 36000);
    const float quietOnly = meter.integrated.load();
    // The loud blocks have a hundred times the energy of the quiet ones, which lifts the mean by
    // about 1.1 dB while they are in it.
    EXPECT_GT (withLoud, quietOnly + 0.5f);
    // Compared with the short-term value of the same steady tone, so the filter's gain at 500 Hz
    // need not be known.
    EXPECT_NEAR (quietOnly, meter.shortTerm.load(), 0.01f);
}

TEST_F (MeterTest, TheCallbackAllocatesNothing)
{
    AudioMeter meter;
    ASSERT_TRUE (meter.start ("Line In").startsWith ("Meet"));
    feed (meter, 48000.0, 0.5, -20.0);   // warm up: the first blocks
    // Made after the warm-up so that anything allocated on first use is not counted. The audio
    // thread must not wait for the heap, hence the demand for exactly zero.
    ztest::AllocationCounter counter;
    feed (meter, 48000.0, 5.0, -20.0);   // 50 sub-blocks with their gating passes
    EXPECT_EQ (counter.count(), 0);
}
