#include "tests/instrument/voice/EngineTestHelpers.h"

#include "engine/dsp/SilenceSkip.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SampleCompare.h"

#include <juce_dsp/juce_dsp.h>

using ztest::EngineTest;

namespace
{
    // Power away from the harmonics of f0 between 30 Hz and 18 kHz (below the decimators' transition
    // band), relative to the harmonics' power, in dB: what aliasing and noise add. Blackman-Harris
    // window over 2^15 samples.
    double inharmonicDb (const std::vector<float>& x, double f0, double rate)
    {
        constexpr int order = 15;
        constexpr int n = 1 << order;
        std::vector<float> data (2 * n, 0.0f);
        for (int i = 0; i < n; ++i)
        {
            const double t = 2.0 * 3.141592653589793 * i / (n - 1);
            const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
            data[static_cast<size_t> (i)] = static_cast<float> (w * x[x.size() - n + static_cast<size_t> (i)]);
        }
        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (data.data());

        const double binHz = rate / n;
        double harmonic = 0.0, other = 0.0;
        for (int bin = 1; bin < n / 2; ++bin)
        {
            const double hz = bin * binHz;
            if (hz < 30.0 || hz > 18000.0)
                continue;
            const double power = static_cast<double> (data[static_cast<size_t> (bin)]) * data[static_cast<size_t> (bin)];
            const double k = std::round (hz / f0);
            const bool nearHarmonic = k >= 1.0 && std::abs (hz - k * f0) <= 8.0 * binHz;
            (nearHarmonic ? harmonic : other) += power;
        }
        return 10.0 * std::log10 (other / harmonic);
    }

    // A second engine beside the fixture's, set up the same way.
    struct SecondEngine : ztest::EngineTest
    {
        void TestBody() override {}
        using EngineTest::SetUp;
        using EngineTest::render;
        using EngineTest::engine;
    };

    // The largest step between neighbouring samples, relative to the largest sample.
    double largestStep (const std::vector<float>& x, size_t from, size_t to)
    {
        double step = 0.0, peak = 1.0e-12;
        for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
        {
            step = std::max (step, static_cast<double> (std::abs (x[i] - x[i - 1])));
            peak = std::max (peak, static_cast<double> (std::abs (x[i])));
        }
        return step / peak;
    }
}

TEST_F (EngineTest, UnisonVoicesSitAtTheirDetuneAroundAnInTuneMain)
{
    struct Case
    {
        int voices;
        std::vector<double> offsets; // in units of the spread, rising
    };
    const Case cases[] {
        { 2, { -1.0, 0.0 } },
        { 3, { -1.0, 0.0, 1.0 } },
        { 7, { -1.0, -2.0 / 3.0, -1.0 / 3.0, 0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0 } },
    };

    const double spread = 4.0 + 60.0; // cents at a detune of 1
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.voices);
        SetUp();
        engine->params.uniVoices = c.voices;
        engine->params.uniDetune = 1.0f;
        engine->noteOn (81, 1.0f); // 880 Hz
        render (4800);
        const auto x = render (48000);

        const auto found = peaks (x, 820.0, 940.0, 0.5);
        ASSERT_EQ (found.size(), c.offsets.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR (found[i], 880.0 * std::pow (2.0, c.offsets[i] * spread / 1200.0), 1.0) << i;
    }
}

TEST_F (EngineTest, UnisonKeepsItsLevelWhenTheVoiceCountChangesBack)
{
    // Detuned voices sum in power: any count keeps the single voice's level.
    engine->params.uniDetune = 1.0f;
    engine->noteOn (81, 1.0f);
    render (4800);
    const double single = rms (render (24000));
    for (int voices : { 3, 1, 3 })
    {
        SCOPED_TRACE (voices);
        engine->params.uniVoices = voices;
        render (4800);
        EXPECT_NEAR (rms (render (24000)), single, 0.15 * single);
    }
}

TEST_F (EngineTest, OneVoiceIsOneTone)
{
    engine->noteOn (69, 1.0f);
    render (4800);
    const auto found = peaks (render (48000), 380.0, 500.0, 0.5);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_NEAR (found[0], 440.0, 0.5);
}

TEST_F (EngineTest, HighNotesStayFreeOfAliasing)
{
    // A bright saw near the top of the keyboard, and a pulse driven hard into the resonant ladder:
    // everything the oscillators and filter make above half the rate must not fold back.
    struct Case
    {
        const char* name;
        float shape;
        int filterType;
        float drive, reso, cutoff;
        double limit2x, limit4x; // dB
    };
    const Case cases[] {
        { "saw, open filter", 2.0f, 2, 0.0f, 0.0f, 18000.0f, -52.0, -64.0 },
        { "saw, acid at its defaults", 2.0f, 0, 0.3f, 0.7f, 3000.0f, -38.0, -44.0 },
        { "pulse, driven ladder", 3.0f, 1, 1.0f, 0.6f, 6000.0f, -29.0, -35.0 },
    };

    for (const auto& c : cases)
    {
        double db[2] {};
        for (int quality = 0; quality < 2; ++quality)
        {
            SetUp();
            auto& p = engine->params;
            p.o1Shape = c.shape;
            p.filterType = c.filterType;
            p.drive = c.drive;
            p.reso = c.reso;
            p.cutoff = c.cutoff;
            p.oversample = quality == 0 ? 2 : 4;
            engine->noteOn (100, 1.0f);
            const auto x = render (4800 + 32768);
            db[quality] = inharmonicDb (x, hzOf (100.0), rate);
        }
        SCOPED_TRACE (c.name);
        EXPECT_LT (db[0], c.limit2x);
        EXPECT_LT (db[1], c.limit4x);
        std::printf ("%s: inharmonic %.1f dB at 2x, %.1f dB at 4x\n", c.name, db[0], db[1]);
    }
}

TEST_F (EngineTest, HardSyncStaysFreeOfAliasing)
{
    // Oscillator 2 a fifth and a bit above oscillator 1 and restarted by it: the output repeats at
    // oscillator 1's period, so everything between its harmonics is folded sound.
    for (float shape : { 2.0f, 3.0f })
    {
        SCOPED_TRACE (shape);
        SetUp();
        auto& p = engine->params;
        p.o1Level = 0.0f;
        p.o2Level = 0.5f;
        p.o2Shape = shape;
        p.o2Semi = 7.0f;
        p.o2Fine = 30.0f;
        p.o2Sync = true;
        engine->noteOn (84, 1.0f);
        const auto x = render (4800 + 32768);
        const double db = inharmonicDb (x, hzOf (84.0), rate);
        std::printf ("sync, shape %.0f: inharmonic %.1f dB at 2x\n", shape, db);
        EXPECT_LT (db, -54.0); // about -40 and -35 dB without the correction at the restart
    }
}

TEST_F (EngineTest, NotesStartAndEndWithoutClicks)
{
    engine->params.e2R = 0.02f;
    engine->noteOn (45, 1.0f); // 110 Hz sine
    auto x = render (9600);
    engine->noteOff (45);
    const auto tail = render (4800);
    x.insert (x.end(), tail.begin(), tail.end());

    // A 110 Hz sine moves at most 1.44 % of its peak per sample.
    EXPECT_LT (largestStep (x, 0, 960), 0.05);
    EXPECT_LT (largestStep (x, 9000, x.size()), 0.05);
    EXPECT_LT (std::abs (x.back()), 1.0e-4f);
}

TEST_F (EngineTest, AccentedStepsChangeLevelWithoutClicks)
{
    // Full-length gates with a long release: each step starts while the previous note still sounds
    // at full level, and the accent raises every second step by 42 %.
    auto& p = engine->params;
    p.playMode = zavo::Engine::sequencerMode;
    p.seqRoot = 45;
    p.seqGate = 1.0f;
    p.e2R = 0.5f;
    p.accent = 0.7f;
    for (size_t i = 0; i < 16; ++i)
        p.steps[i] = { 0, true, i % 2 == 0, false };
    engine->playing = true;
    engine->setSequencerBeat (0.0);

    const auto x = render (6000 * 6);
    EXPECT_LT (largestStep (x, 1000, x.size()), 0.05);
}

TEST_F (EngineTest, NonFiniteSampleResetsAndTheNextNotePlays)
{
    engine->noteOn (60, 1.0f);
    render (2000);
    engine->pitchBend = std::numeric_limits<float>::quiet_NaN();
    const auto broken = render (512);
    for (size_t i = 0; i < broken.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (broken[i]));
        if (i >= 2) // the decimator's newest taps are zero: the fault shows a sample late
        {
            ASSERT_EQ (broken[i], 0.0f) << i;
        }
    }
    EXPECT_EQ (engine->heldCount, 0);
    EXPECT_EQ (engine->env2.stage, zdsp::Envelope::idle);
    EXPECT_FALSE (engine->gateOn);

    engine->noteOn (62, 1.0f);
    const auto again = render (4800);
    for (float v : again)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (rms (again, 1000), 0.05);
}

TEST_F (EngineTest, ATempoOfZeroOrNoneKeepsTheDelaySoundingAndTheClockStill)
{
    auto& p = engine->params;
    p.delayMix = 0.5f;
    p.playMode = zavo::Engine::sequencerMode;
    engine->playing = true;
    for (double tempo : { 0.0, -10.0, std::numeric_limits<double>::quiet_NaN() })
    {
        engine->bpm = tempo;
        engine->setSequencerBeat (0.0);
        const auto x = render (4800);
        for (float v : x)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_EQ (engine->seqClock, 0.0);
        EXPECT_FLOAT_EQ (engine->delaySeconds, 0.25f); // an eighth at 120 BPM
    }
    engine->bpm = 120.0;
    render (4800);
    EXPECT_GT (engine->seqClock, 0.19);
}

TEST_F (EngineTest, SwitchingQualityKeepsTheNoteGoing)
{
    engine->noteOn (57, 1.0f);
    const double before = rms (render (4800), 2400);
    engine->params.oversample = 4;
    const auto after = render (4800);
    EXPECT_EQ (engine->osFactor, 4);
    EXPECT_FLOAT_EQ (engine->osRate, 4.0f * 48000.0f);
    EXPECT_EQ (engine->env2.stage, zdsp::Envelope::decaySustain);
    EXPECT_NEAR (rms (after, 2400), before, 0.1 * before);
}

TEST_F (EngineTest, ProcessAllocatesNothing)
{
    auto& p = engine->params;
    p.uniVoices = 7;
    p.oversample = 4;
    p.distMix = p.chorusMix = p.delayMix = p.revMix = 0.5f;
    p.playMode = zavo::Engine::arpeggiatorMode;
    engine->noteOn (60, 1.0f);
    engine->noteOn (64, 1.0f);
    std::vector<float> l (512), r (512);
    engine->process (l.data(), r.data(), 512);

    int allocations = 0;
    {
        ztest::AllocationCounter counter;
        for (int i = 0; i < 20; ++i)
            engine->process (l.data(), r.data(), 512);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0);
}

TEST_F (EngineTest, ADelayAtMixZeroRestsWithTheOutputUnchangedAndComesBackFromSilence)
{
    // Two engines, one of whose delay must run at mix 0 (a matrix slot from a macro at 0 aims at
    // the delay mix): what both play is the same, sample for sample, while the other rests.
    SecondEngine other;
    other.SetUp();
    auto& a = engine->params;
    auto& b = other.engine->params;
    for (auto* p : { &a, &b })
    {
        p->o1Shape = 2.0f;
        p->delayFb = 0.6f;
        p->delayMix = 0.0f;
        p->chorusMix = 0.3f;
        p->revMix = 0.2f;
    }
    b.modSrc[0] = 12;   // Macro 1, at 0
    b.modDst[0] = 18;   // Delay Mix
    b.modAmt[0] = 1.0f;

    std::vector<float> x, y;
    for (int note = 0; note < 6; ++note)
    {
        engine->noteOn (48 + note, 0.9f);
        other.engine->noteOn (48 + note, 0.9f);
        const auto l = render (3000), r = other.render (3000);
        x.insert (x.end(), l.begin(), l.end());
        y.insert (y.end(), r.begin(), r.end());
        engine->noteOff (48 + note);
        other.engine->noteOff (48 + note);
        const auto l2 = render (2000), r2 = other.render (2000);
        x.insert (x.end(), l2.begin(), l2.end());
        y.insert (y.end(), r2.begin(), r2.end());
    }
    EXPECT_TRUE (engine->delayResting);
    EXPECT_FALSE (other.engine->delayResting);
    EXPECT_GT (rms (x), 0.01);
    ASSERT_EQ (x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (x[i], y[i]) << i;

    // Raised again, the resting delay plays only what comes after: its line starts silent.
    a.delayMix = 1.0f;
    a.revMix = a.chorusMix = 0.0f;
    engine->releaseVoice();
    const auto tail = render (48000);
    EXPECT_FALSE (engine->delayResting);
    float loudest = 0.0f;
    for (size_t i = 2000; i < tail.size(); ++i)
        loudest = std::max (loudest, std::abs (tail[i]));
    EXPECT_LT (loudest, 1.0e-3f);
}

TEST_F (EngineTest, AnLfoNoSlotReadsRunsOnAndSoundsInStepOnceASlotTakesIt)
{
    // Two engines play the same note. In one, LFO 1 (sine) and LFO 2 (sample and hold, which
    // draws a new value at each cycle) move the level from the last two matrix slots all along;
    // the other routes them only after a second. From then on both must play the same samples:
    // the LFO nobody read kept its phase and its random draws going.
    SecondEngine other;
    other.SetUp();
    auto route = [] (zavo::EngineParams& p)
    {
        p.modSrc[6] = 1;
        p.modDst[6] = 14;
        p.modAmt[6] = 0.4f;
        p.modSrc[7] = 2;
        p.modDst[7] = 14;
        p.modAmt[7] = 0.3f;
    };
    for (auto* p : { &engine->params, &other.engine->params })
    {
        p->l1Rate = 5.3f;
        p->l2Rate = 7.1f;
        p->l2Shape = 5;
    }
    route (engine->params);

    engine->noteOn (57, 0.9f);
    other.engine->noteOn (57, 0.9f);
    const auto routed = render (48000);
    const auto unrouted = other.render (48000);
    EXPECT_GT (std::abs (rms (routed) - rms (unrouted)), 1.0e-4) << "the routed LFOs should move the level";

    route (other.engine->params);
    const auto a = render (24000), b = other.render (24000);
    EXPECT_GT (rms (a), 0.05);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;
}

TEST_F (EngineTest, UnheardOscillatorAndUnreadLfosChangeNoSampleWhenSkipped)
{
    // Oscillator 2 falls silent and comes back, is synced after a silent stretch (its held value
    // then sounds), runs under unison and FM; an LFO is routed in and out. Rendered with its
    // work skipped and with everything computed, the two must match to the bit.
    const auto run = [this] (bool skip)
    {
        const bool before = zdsp::skipSilence;
        zdsp::skipSilence = skip;
        SetUp();
        auto& p = engine->params;
        p.o1Shape = 2.0f;
        p.o2Shape = 2.6f;
        p.o2Fm = 0.3f;
        p.uniVoices = 3;
        p.filterType = 0;
        p.cutoff = 900.0f;
        p.reso = 0.5f;
        p.drift = 0.2f;
        std::vector<float> out;
        for (int block = 0; block < 240; ++block)
        {
            if (block % 60 == 0)
                engine->noteOn (45 + block / 60, 0.8f);
            p.o2Level = (block / 20) % 2 == 0 ? 0.0f : 0.6f;
            p.o2Sync = block >= 120 && block % 40 >= 20;   // from a silent block straight into a heard, synced one
            p.modSrc[3] = block % 50 < 25 ? 1 : 0;
            p.modDst[3] = 1;
            p.modAmt[3] = 0.3f;
            const int n = 1 + (block * 53) % 300;
            std::vector<float> l ((size_t) n), r ((size_t) n);
            engine->process (l.data(), r.data(), n);
            out.insert (out.end(), l.begin(), l.end());
        }
        zdsp::skipSilence = before;
        return out;
    };
    const auto reference = run (false);
    const auto skipped = run (true);
    EXPECT_GT (rms (reference), 0.01);
    EXPECT_EQ (ztest::firstDifference (reference, skipped), -1);
}
