/*
 * Checks the visualizer from both ends of its link to the processor. Generated or really rendered
 * samples go into the processor's mono and stereo scope FIFOs, an update call drains them, and the
 * tests read the resulting correlation, trace, spectrum and wave history from the visualizer's
 * members. Samples must be fed before the update that should see them, and one running sample
 * counter keeps the generated waves continuous from feed to feed. Tests of clicks and drawing
 * render the component first, which gives it the size its panels are laid out from.
 */
#include "instrument/ui/Visualizer.h"
#include "tests/instrument/ui/UiFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Mouse.h"

namespace
{
    using ztest::UiTest;

    // Writes generated frames into the processor's two scope FIFOs as its audio thread does.
    class Visualizer : public UiTest
    {
    protected:
        // The signal receives the running sample number and returns the left and right values. The
        // clock advances even when a full FIFO drops the sample, so a wave keeps its phase.
        template <typename Signal> void feed (int frames, Signal&& signal)
        {
            for (int i = 0; i < frames; ++i, ++clock)
            {
                const auto [l, r] = signal (clock);
                // The write handle commits its slot when it goes out of scope at the end of the
                // pass, after the sample has been stored. A block size of 0 means the FIFO is
                // full.
                auto mono = proc->scopeFifo.write (1);
                if (mono.blockSize1 == 1)
                    proc->scopeBuffer[(size_t)mono.startIndex1] = (l + r) * 0.5f;
                auto stereo = proc->stereoScopeFifo.write (1);
                if (stereo.blockSize1 == 1)
                {
                    // The stereo FIFO counts frames while its buffer holds interleaved samples:
                    // frame 5 occupies elements 10 and 11.
                    proc->stereoScopeBuffer[(size_t)(2 * stereo.startIndex1)] = l;
                    proc->stereoScopeBuffer[(size_t)(2 * stereo.startIndex1 + 1)] = r;
                }
            }
        }

        static std::pair<float, float> sine (long long n, float freq, float amp, float rightSign = 1.0f)
        {
            const float v = amp * std::sin (juce::MathConstants<float>::twoPi * freq * (float)n / 48000.0f);
            return {v, rightSign * v};
        }

        // One editor tick of 1600 samples (48 kHz at 30 ticks a second).
        template <typename Signal> void ticks (zui::Visualizer& v, int count, Signal&& signal)
        {
            for (int i = 0; i < count; ++i)
            {
                feed (1600, signal);
                v.update();
            }
        }

        // Shared by all feeds of a test, so a second visualizer in the same test continues the
        // wave instead of starting it at phase 0.
        long long clock = 0;
    };

    // The first of equal maxima wins, so an all-zero spectrum gives band 0.
    int peakBand (const std::array<float, 160>& s)
    {
        return (int)(std::max_element (s.begin(), s.end()) - s.begin());
    }

    TEST_F (Visualizer, SilenceReadsAsMonoWithAFlatScopeAndEmptySpectrum)
    {
        zui::Visualizer v (*proc);
        ticks (v, 3, [] (long long) { return std::pair{0.0f, 0.0f}; });
        // Silence has no energy to divide by, so the reading must be exactly 1 and not NaN.
        EXPECT_EQ (v.correlation, 1.0f);
        EXPECT_EQ (zui::Visualizer::verdict (v.correlation), "mono");
        EXPECT_EQ (v.scopeGain, 0.0f);
        // The display floor: -100 dB tilted by 4.5 dB an octave shows only at the top bands.
        for (int l = 0; l < 100; ++l)
            EXPECT_EQ (v.spectrum[(size_t)l], 0.0f) << l;
        EXPECT_LT (*std::max_element (v.spectrum.begin(), v.spectrum.end()), 0.05f);
        for (float t : v.trace)
            EXPECT_EQ (t, 0.0f);
    }

    TEST_F (Visualizer, SineOfOneKilohertzPeaksNearBandNinetyAndFallsByThirtyPercent)
    {
        zui::Visualizer v (*proc);
        ticks (v, 4, [] (long long n) { return sine (n, 1000.0f, 0.5f); });
        EXPECT_NEAR (peakBand (v.spectrum), 90, 1);
        const float peak = v.spectrum[90];
        EXPECT_GT (peak, 0.85f);
        EXPECT_LT (peak, 1.0f);
        EXPECT_GT (v.correlation, 0.99f);

        // Silence afterwards: the spectrum falls by 30 % of the difference each tick.
        feed (4096, [] (long long) { return std::pair{0.0f, 0.0f}; });
        // The 4096 zeros have displaced the sine, so the target is now 0 and 0.7 of the peak
        // remains. The next update gets no new samples but still decays, leaving 0.7 * 0.7 = 0.49.
        v.update();
        EXPECT_NEAR (v.spectrum[90], 0.7f * peak, 1e-5f);
        v.update();
        EXPECT_NEAR (v.spectrum[90], 0.49f * peak, 1e-5f);

        // The sine's trace: gain normalises it to about full scale, triggered on a rising crossing.
        zui::Visualizer w (*proc);
        // The scope takes its time base from this frequency, not from the samples: 48000 / 1000 =
        // 48 samples a period, with two periods shown. The gain of 2 is 1 / 0.5, the inverse of
        // the sine's peak.
        proc->engine.displayFreq = 1000.0f;
        ticks (w, 3, [] (long long n) { return sine (n, 1000.0f, 0.5f); });
        EXPECT_DOUBLE_EQ (w.period, 48.0);
        EXPECT_DOUBLE_EQ (w.span, 96.0);
        EXPECT_NEAR (w.scopeGain, 2.0f, 0.01f);
        // At full scale this sine moves by about 0.13 per sample near zero, so the tolerance
        // accepts a trigger one sample away from the crossing.
        EXPECT_NEAR (w.trace[0], 0.0f, 0.15f);
        EXPECT_GT (w.trace[20], 0.0f);
        // historyPos is the row to be written next in a ring of 40, so adding 39 modulo 40 steps
        // back to the newest row: position 0 gives row 39.
        const auto& row = w.waveHistory[(size_t)((w.historyPos + 39) % 40)];
        EXPECT_NEAR (*std::max_element (row.begin(), row.end()), 1.0f, 0.02f);
    }

    TEST_F (Visualizer, InvertedRightChannelTendsToMinusOne)
    {
        zui::Visualizer v (*proc);
        // Opposite channels cancel in the mono FIFO, so only the stereo FIFO carries this signal.
        // Twelve ticks, 0.4 seconds, give the reading time to approach -1.
        ticks (v, 12, [] (long long n) { return sine (n, 440.0f, 0.4f, -1.0f); });
        EXPECT_LT (v.correlation, -0.95f);
        EXPECT_EQ (zui::Visualizer::verdict (v.correlation), "phase problem: mono will lose sound");
        EXPECT_EQ (zui::Visualizer::verdict (0.5f), "stereo, mono-safe");
    }

    TEST_F (Visualizer, QuietSignalDrawsAFlatScopeAndFlatWaveRows)
    {
        zui::Visualizer v (*proc);
        // Normalising a peak of 0.0007 would need a gain of about 1400 and draw near-silence at
        // full height. The gain must be exactly 0 here, which also flattens the trace and the
        // history rows.
        ticks (v, 3, [] (long long n) { return sine (n, 200.0f, 0.0007f); });
        EXPECT_EQ (v.scopeGain, 0.0f);
        for (float t : v.trace)
            ASSERT_EQ (t, 0.0f);
        for (const auto& row : v.waveHistory)
            for (float p : row)
                ASSERT_EQ (p, 0.0f);
    }

    TEST_F (Visualizer, ScopeFrequencyZeroReadsAsTwentyHertz)
    {
        zui::Visualizer v (*proc);
        proc->engine.displayFreq = 0.0f;
        ticks (v, 1, [] (long long n) { return sine (n, 30.0f, 0.5f); });
        // 20 Hz would give 2400 samples a period, but the period stops at 1800 so that two of
        // them, 3600 samples, can be shown. From start 494 that span ends at 4094.
        EXPECT_DOUBLE_EQ (v.period, 1800.0);
        EXPECT_DOUBLE_EQ (v.span, 3600.0);
        EXPECT_EQ (v.triggerStart, 494); // no search below sample 1097
        proc->engine.displayFreq = 1.0e6f;
        v.update();
        EXPECT_DOUBLE_EQ (v.period, 12.0); // 4000 Hz at most
    }

    TEST_F (Visualizer, ClickSwitchesTheLeftAndMiddlePanels)
    {
        zui::Visualizer v (*proc);
        // The left panel ends at 1456 * 0.46 = 669.76, so x = 100 falls in it, 800 in the middle
        // panel and 1400 in the right one, where a click must change neither switch.
        UiTest::render (v, 1456, 140);
        EXPECT_EQ (v.leftPanel, juce::Rectangle<float> (0.0f, 0.0f, 1456.0f * 0.46f, 140.0f));
        ztest::click (v, {100.0f, 70.0f});
        EXPECT_TRUE (v.spectrumIn3D);
        EXPECT_FALSE (v.vectorScope);
        ztest::click (v, {800.0f, 70.0f});
        EXPECT_TRUE (v.vectorScope);
        ztest::click (v, {1400.0f, 70.0f});
        EXPECT_TRUE (v.spectrumIn3D);
        EXPECT_TRUE (v.vectorScope);
        ztest::click (v, {100.0f, 70.0f});
        EXPECT_FALSE (v.spectrumIn3D);
    }

    TEST_F (Visualizer, ReferenceCurveNeedsExactlyOneHundredSixtyValues)
    {
        useTheme (1, 1.0f);
        zui::Visualizer v (*proc);
        // Sets a flat reference of the given length and counts near-white pixels in one column
        // around y = 102, where the curve should cross. No samples are fed, so the live spectrum
        // adds nothing there.
        auto whiteInRight = [&] (size_t values)
        {
            proc->refSpectrum.assign (values, 0.5f);
            proc->refOn = true;
            const auto image = UiTest::render (v, 1456, 200);
            // The right panel's plot: 164 - 12 high from y 26; value 0.5 lies at 26 + 76.
            const int x = (int)v.middlePanel.getRight() + 6 + 150;
            int white = 0;
            for (int y = 90; y < 115; ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f &&
                    image.getPixelAt (x, y).getSaturation() < 0.2f)
                    ++white;
            return white;
        };
        EXPECT_GT (whiteInRight (160), 0);
        // The reference stays switched on here, so the wrong length alone must keep the curve from
        // being drawn.
        EXPECT_EQ (whiteInRight (159), 0);
        EXPECT_EQ (whiteInRight (0), 0);
    }

    TEST_F (Visualizer, AverageSpectrumFramesSpreadOverTheBuffer)
    {
        EXPECT_TRUE (zui::Visualizer::averageFrameStarts (2047).empty());
        EXPECT_EQ (zui::Visualizer::averageFrameStarts (4095), std::vector<int>{0});
        EXPECT_EQ (zui::Visualizer::averageFrameStarts (8192), (std::vector<int>{0, 2048, 4096, 6144}));
        // A frame is 2048 samples and at most 600 are used. Up to 600 * 2048 = 1228800 samples the
        // frames lie end to end; in a longer buffer they are spread so that the first starts at 0
        // and the last ends with the buffer.
        const int halfHour = 30 * 60 * 48000;
        const auto starts = zui::Visualizer::averageFrameStarts (halfHour);
        ASSERT_EQ (starts.size(), 600u);
        EXPECT_EQ (starts.front(), 0);
        EXPECT_EQ (starts.back(), halfHour - 2048);
        EXPECT_EQ (zui::Visualizer::averageFrameStarts (1228799).size(), 599u);
        EXPECT_EQ (zui::Visualizer::averageFrameStarts (1228800).size(), 600u);

        // Short buffer: zeros. A sine: its band, like the live spectrum's.
        juce::AudioBuffer<float> tiny (2, 1000);
        tiny.clear();
        const auto none = zui::Visualizer::averageSpectrum (tiny, 48000.0);
        ASSERT_EQ (none.size(), 160u);
        EXPECT_EQ (*std::max_element (none.begin(), none.end()), 0.0f);

        juce::AudioBuffer<float> tone (2, 48000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
        {
            const auto [l, r] = sine (i, 1000.0f, 0.5f);
            tone.setSample (0, i, l);
            tone.setSample (1, i, r);
        }
        const auto avg = zui::Visualizer::averageSpectrum (tone, 48000.0);
        std::array<float, 160> asArray{};
        // The copy relies on the result having no more than 160 values, the size checked above for
        // the short buffer.
        std::copy (avg.begin(), avg.end(), asArray.begin());
        EXPECT_NEAR (peakBand (asArray), 90, 1);
        EXPECT_GT (avg[90], 0.85f);
    }

    TEST_F (Visualizer, UpdateAllocatesNothing)
    {
        zui::Visualizer v (*proc);
        ticks (v, 2, [] (long long n) { return sine (n, 300.0f, 0.5f); });
        feed (1600, [] (long long n) { return sine (n, 300.0f, 0.5f); });
        // Counting starts only after the warm-up ticks and the feed, so allocations made by those
        // do not count against update.
        const ztest::AllocationCounter counter;
        v.update();
        EXPECT_EQ (counter.count(), 0);
    }

    TEST_F (Visualizer, UpdateReadsTheProcessorsOwnOutput)
    {
        // Offline blocks of the real processor with a held note fill both FIFOs.
        zui::Visualizer v (*proc);
        juce::AudioBuffer<float> buffer (proc->getTotalNumOutputChannels(), 256);
        // The note is never released, so it sounds through all 40 blocks, 10240 samples or about
        // 0.2 seconds.
        for (int b = 0; b < 40; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, 0.9f), 0);
            buffer.clear();
            proc->processBlock (buffer, midi);
        }
        v.update();
        EXPECT_GT (*std::max_element (v.spectrum.begin(), v.spectrum.end()), 0.3f);
        // A single update must empty both FIFOs, however much has gathered since the last one.
        EXPECT_EQ (proc->scopeFifo.getNumReady(), 0);
        EXPECT_EQ (proc->stereoScopeFifo.getNumReady(), 0);
    }
} // namespace
