/*
 * Checks the mastering advice at two levels. Hand-made analyses go straight to masterSuggest,
 * where the report lines, the EQ, the mono switch and the thresholds can be worked out on paper.
 * Synthetic songs go through analyseMasterBuffer, which measures the buffer, takes a profile or a
 * reference track as the target, searches for the gain and writes its results into the settings,
 * the two analyses and the curve passed to it. Measured results are compared within tolerances,
 * the notes and the target's name as exact text.
 */
#include "mixing/core/MasterAdvice.h"
#include "mixing/core/MasterProfile.h"
#include "tests/support/HostileAudio.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
    using Curve = std::array<float, 6>;

    // Loudness and peak are fixed, so the first report line varies only in its crest. The three
    // band levels differ from one another, which makes a threshold computed from the wrong band
    // show up.
    zdaw::MasterAnalysis mixOf (const Curve& curve, double crest, float sideLow)
    {
        zdaw::MasterAnalysis m;
        m.lufs = -10.0;
        m.peakDb = -0.5;
        m.crestDb = crest;
        m.curve = curve;
        m.lowDb = -20.0f;
        m.midDb = -24.0f;
        m.highDb = -30.0f;
        m.sideRatioLow = sideLow;
        m.valid = true;
        return m;
    }

    // A dense stand-in for a mix: a decaying 55 Hz kick every half second over a chord, at a level.
    juce::AudioBuffer<float> song (double seconds, double rate, float level)
    {
        constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
        const int n = (int) (seconds * rate);
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            // The kick's clock restarts every half second. By then exp (-6) has brought it down to
            // about 0.25 %, and 55 Hz has made 27.5 cycles, so the sine ends at zero where the
            // next one begins and the restart gives no click.
            const double k = std::fmod (t, 0.5);
            const double kick = std::exp (-k * 12.0) * std::sin (twoPi * 55.0 * k);
            const double pad = 0.25 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t) + std::sin (twoPi * 329.6 * t));
            // The kick is equal in both channels, while the right one has a softer chord and lacks
            // the 3100 Hz tone. The lowest part is therefore mono and the rest has some side
            // signal.
            b.setSample (0, i, level * (float) (kick + pad + 0.05 * std::sin (twoPi * 3100.0 * t)));
            b.setSample (1, i, level * (float) (kick + 0.9 * pad));
        }
        return b;
    }
}

// The advice against the exact report lines, in their order, and the settings it leaves.
TEST (MasterSuggest, LinesEqAndThresholdsFollowTheMixAndTheTarget)
{
    // The mix curves below are read against this one: 12 against 14 in the first band is 2 dB too
    // soft, and a quarter of that gives +0.5 dB at amount 1.
    const Curve target { 14.0f, 15.0f, 7.0f, 0.0f, -8.0f, -14.0f };

    struct Case
    {
        const char* what;
        Curve mixCurve;
        double crest;
        float sideLow;
        int eqAmt, punch;
        Curve eq;
        bool mono;
        float h;   // the threshold offset: thresholds are level + 6 - h
        std::vector<juce::String> lines;
    };

    // In the first case band 1 is 1 dB too loud and gets -0.25 dB without a line, while band 3 is
    // 5 dB off and gets neither EQ nor line. In the third, 10 dB times 0.95 would be 9.5 dB and is
    // cut to 4.5. In the last, amount 0 cancels the 2 dB difference, and the report shows the
    // result as +0.0 although the band is too loud.
    const Case cases[] {
        { "a quarter of each difference; under 1.5 dB silently; band 3 never; 0.12 is not wide; crest 8.5 has no line",
          { 12.0f, 16.0f, 7.0f, 5.0f, -8.0f, -10.8f }, 8.5, 0.12f, 1, 3,
          { 0.5f, -0.25f, 0.0f, 0.0f, 0.0f, -0.8f }, false, -1.5f,
          { "Mix: -10.0 LUFS, piek -0.5 dB, dynamiek 8.5 dB.  Doel: TECHNO, -8.5 LUFS",
            "SUB (45 Hz): 2.0 dB te zacht  ->  +0.5 dB",
            "LUCHT (10000 Hz): 3.2 dB te hard  ->  -0.8 dB",
            "Luidheid: -10.0  ->  -8.5 LUFS, pieken max -1.0 dB." } },
        { "on target: no EQ; 0.121 switches the mono bass on and shows 12; crest 7.9 is flat",
          target, 7.9, 0.121f, 3, 3,
          {}, true, -1.5f,
          { "Mix: -10.0 LUFS, piek -0.5 dB, dynamiek 7.9 dB.  Doel: TECHNO, -8.5 LUFS",
            "De klankbalans zit al dicht bij het doel: de EQ doet bijna niets.",
            "De bas is breed in stereo (12 % zijkant): MONO BAS onder 120 Hz staat aan.",
            "De mix is al erg plat (7.9 dB): de compressor blijft rustig.",
            "Luidheid: -10.0  ->  -8.5 LUFS, pieken max -1.0 dB." } },
        { "an amount past 5 counts as 5 (0.95) and the EQ stops at 4.5 dB; crest 15.1 is dynamic, punch 5 presses",
          { 14.0f, 5.0f, 7.0f, 0.0f, -8.0f, -14.0f }, 15.1, 0.0f, 9, 5,
          { 0.0f, 4.5f, 0.0f, 0.0f, 0.0f, 0.0f }, false, 4.5f,
          { "Mix: -10.0 LUFS, piek -0.5 dB, dynamiek 15.1 dB.  Doel: TECHNO, -8.5 LUFS",
            "BAS (100 Hz): 10.0 dB te zacht  ->  +4.5 dB",
            "Veel dynamiek (15.1 dB): de compressor pakt iets steviger aan.",
            "Luidheid: -10.0  ->  -8.5 LUFS, pieken max -1.0 dB." } },
        { "amount 0 changes nothing but still names the difference; crest 12 is neither",
          { 14.0f, 15.0f, 9.0f, 0.0f, -8.0f, -14.0f }, 12.0, 0.0f, 0, 1,
          {}, false, -3.0f,
          { "Mix: -10.0 LUFS, piek -0.5 dB, dynamiek 12.0 dB.  Doel: TECHNO, -8.5 LUFS",
            "LAAG-MID (300 Hz): 2.0 dB te hard  ->  +0.0 dB",
            "Luidheid: -10.0  ->  -8.5 LUFS, pieken max -1.0 dB." } },
    };

    for (const auto& c : cases)
    {
        zdaw::MasterSettings s;
        s.lufs = -8.5;
        // Off at the start, so a true afterwards can only come from the advice.
        s.mono = false;
        s.eqAmt = c.eqAmt;
        s.punch = c.punch;
        s.eq = { 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f };   // every band is written, band 3 as 0

        const auto lines = zdaw::masterSuggest (mixOf (c.mixCurve, c.crest, c.sideLow), target, s, "TECHNO");
        // A wrong number of lines ends the test here with the whole report printed, before the
        // lines are compared by index.
        ASSERT_EQ (lines.size(), (int) c.lines.size()) << c.what << "\n" << lines.joinIntoString ("\n");
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ (lines[(int) i], c.lines[i]) << c.what;

        for (size_t b = 0; b < 6; ++b)
            EXPECT_NEAR (s.eq[b], c.eq[b], 1.0e-5) << c.what << " band " << b;
        EXPECT_EQ (s.mono, c.mono) << c.what;
        // With the low level at -20 dB, an h of -1.5 gives a threshold of -12.5 dB and an h of 4.5
        // gives -18.5 dB, so a larger h leaves more of the signal above the threshold.
        EXPECT_FLOAT_EQ (s.thresholdDb[0], -20.0f + 6.0f - c.h) << c.what;
        EXPECT_FLOAT_EQ (s.thresholdDb[1], -24.0f + 6.0f - c.h) << c.what;
        EXPECT_FLOAT_EQ (s.thresholdDb[2], -30.0f + 6.0f - c.h) << c.what;
        EXPECT_TRUE (s.analysed) << c.what;
    }

    // A mix already in mono keeps the switch as the user left it.
    zdaw::MasterSettings on;
    on.mono = true;
    // A side ratio of 0.05 is under the 0.12 limit and gives no reason to switch the mono bass on;
    // the advice must not take that as a reason to switch it off.
    zdaw::masterSuggest (mixOf (target, 10.0, 0.05f), target, on, "X");
    EXPECT_TRUE (on.mono);
}

class MasterBuffer : public ztest::TempHomeTest
{
protected:
    static constexpr double rate = 48000.0;

    // The buffer needs two channels, the count the header is given. A JUCE file stream starts at
    // the end of an existing file, so write each name only once per folder. The writer owns the
    // stream, and its destruction at the end of the scope completes the header and closes the
    // file, which makes the file ready to read on return.
    static void writeWav (const juce::File& file, const juce::AudioBuffer<float>& b, double fileRate)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), fileRate, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }

    zdaw::MasterProfile profile = zdaw::masterProfileCopy (3);   // TECHNO
};

// The two early failures leave settings, mastered analysis and curve as they were.
TEST_F (MasterBuffer, ATooShortOrSilentSongChangesNothingElse)
{
    // Four seconds without sound and 0.1 s (4800 samples) with sound keep the two reasons for
    // refusal apart, though both give the same message.
    juce::AudioBuffer<float> silent (2, (int) rate * 4);
    silent.clear();
    const juce::AudioBuffer<float> tooShort = song (0.1, rate, 0.2f);
    for (const auto* buffer : std::initializer_list<const juce::AudioBuffer<float>*> { &silent, &tooShort })
    {
        zdaw::MasterSettings s;
        // This gain, the loudness of 1.0 and the curve 1 to 6 are markers: an analysis that went
        // on past the early return would overwrite them.
        s.outputGainDb = 3.0f;
        zdaw::MasterAnalysis mix, mastered;
        mastered.lufs = 1.0;
        std::array<float, 6> curve { 1, 2, 3, 4, 5, 6 };
        // The empty function means no progress reports, and the chain counter is left out; both
        // are optional.
        const auto lines = zdaw::analyseMasterBuffer (*buffer, rate, profile, s, mix, mastered, curve, {});
        EXPECT_EQ (lines.joinIntoString ("|"), "Het nummer is te kort of stil om te analyseren");
        EXPECT_FALSE (s.analysed);
        EXPECT_FLOAT_EQ (s.outputGainDb, 3.0f);
        EXPECT_EQ (mastered.lufs, 1.0);
        EXPECT_EQ (curve[5], 6.0f);
    }
}

// The gain search stops at the first limited pass within 0.3 LU: a quiet target needs two
// chains; a loud one on a punchy song more, at most six; the preview lands near the target.
TEST_F (MasterBuffer, GainSearchRunsTwoChainsWhenTheFirstLimitedPassLands)
{
    const auto mix = song (20.0, rate, 0.1f);
    struct Case { double target; int minChains, maxChains; double tolerance; };
    // Equal bounds demand exactly two chains for the quiet target. The loud one may take three to
    // six and end up to 1 LU away.
    for (const auto& c : { Case { -16.0, 2, 2, 0.3 }, Case { -6.0, 3, 6, 1.0 } })
    {
        zdaw::MasterSettings s;
        s.lufs = c.target;
        zdaw::MasterAnalysis analysed, mastered;
        std::array<float, 6> curve {};
        int chains = 0;
        std::vector<float> steps;
        const auto lines = zdaw::analyseMasterBuffer (mix, rate, profile, s, analysed, mastered, curve,
                                                      [&steps] (float p) { steps.push_back (p); }, &chains);
        EXPECT_GE (chains, c.minChains) << c.target;
        EXPECT_LE (chains, c.maxChains) << c.target;
        ASSERT_TRUE (mastered.valid);
        EXPECT_NEAR (mastered.lufs, c.target, c.tolerance);
        EXPECT_TRUE (lines[lines.size() - 1].startsWith ("Voorbeeld (luidste 30 s door de keten): "));
        // These settings name no reference, so the curve handed back is the profile's own, value
        // for value.
        EXPECT_EQ (curve, profile.curve);
        // 0.7 after the measuring, a step for each limited pass after the first, 0.9 and 1.
        ASSERT_EQ ((int) steps.size(), chains + 1) << c.target;
        // Two chains give the steps 0.7, 0.9 and 1; six chains give four more between 0.7 and 0.9,
        // seven in all.
        EXPECT_EQ (steps.front(), 0.7f);
        EXPECT_EQ (std::vector<float> (steps.end() - 2, steps.end()), (std::vector<float> { 0.9f, 1.0f }));
        // Leaves out the last two steps, checked above. With three steps the loop does not run at
        // all.
        for (size_t i = 1; i + 2 < steps.size(); ++i)
            EXPECT_TRUE (steps[i] > steps[i - 1] && steps[i] < 0.9f) << c.target << " step " << i;
        EXPECT_TRUE (s.analysed);
    }
}

// A reference track sets the curve and (clamped) loudness and names the target; one that
// cannot be read, or is too short, gives the second-line note and the profile is used.
TEST_F (MasterBuffer, ReferenceTrackTargetsAndItsNotes)
{
    const auto mix = song (12.0, rate, 0.1f);
    const auto dir = tempHome.home().getChildFile ("Muziek");
    ASSERT_TRUE (dir.createDirectory());

    // A reference at about -3 LUFS (a loud square-ish kick over the chord, clipped hard).
    auto loud = song (12.0, 44100.0, 4.0f);
    // At level 4 the kick goes far over full scale; cutting it at 0.999 flattens the peaks while
    // the average level stays high, which is what makes the reference so loud.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loud.getNumSamples(); ++i)
            loud.setSample (ch, i, juce::jlimit (-0.999f, 0.999f, loud.getSample (ch, i)));
    // The clamp to -5 LUFS can only be seen with a reference louder than that, so this has to hold
    // before the first case means anything.
    ASSERT_GT (zdaw::integratedLoudness (loud, 44100.0), -5.0);
    // The reference is at 44.1 kHz and the mix at 48 kHz, so its curve only comes out right when
    // it is analysed at its own rate.
    writeWav (dir.getChildFile ("Luid.wav"), loud, 44100.0);
    writeWav (dir.getChildFile ("Kort.wav"), song (0.05, 44100.0, 0.3f), 44100.0);
    ASSERT_TRUE (dir.getChildFile ("Kapot.wav").replaceWithText ("geen audio"));
    // Headers the guarded reader refuses: a rate of 0 and one above 768 kHz.
    for (const auto& [name, fileRate] : { std::pair<const char*, juce::uint32> { "Nul.wav", 0u }, { "Snel.wav", 900000u } })
    {
        const auto bytes = ztest::hostileAudio::wav (2, 16, fileRate, 96000);
        ASSERT_TRUE (dir.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // Taken from the buffer in memory. The 24-bit file rounds the samples so little that the curve
    // read back stays within the 0.05 allowed below.
    const auto referenceCurve = zdaw::analyseMix (loud, 44100.0).curve;

    struct Case { const char* file; bool useRef; juce::String note; double lufs; juce::String target; };
    // An empty note means that none is expected. Ontbreekt.wav is never written and covers the
    // missing file; the last case names a readable reference but has it switched off.
    const Case cases[] {
        { "Luid.wav", true, "", -5.0, "referentie Luid, -5.0 LUFS" },
        { "Kapot.wav", true, "Kon de referentie niet lezen (gebruik WAV, AIFF of FLAC): profiel TECHNO gebruikt", -8.5, "TECHNO, -8.5 LUFS" },
        { "Kort.wav", true, "De referentie is te kort of stil: profiel TECHNO gebruikt", -8.5, "TECHNO, -8.5 LUFS" },
        { "Nul.wav", true, "Kon de referentie niet lezen (gebruik WAV, AIFF of FLAC): profiel TECHNO gebruikt", -8.5, "TECHNO, -8.5 LUFS" },
        { "Snel.wav", true, "Kon de referentie niet lezen (gebruik WAV, AIFF of FLAC): profiel TECHNO gebruikt", -8.5, "TECHNO, -8.5 LUFS" },
        { "Ontbreekt.wav", true, "Kon de referentie niet lezen (gebruik WAV, AIFF of FLAC): profiel TECHNO gebruikt", -8.5, "TECHNO, -8.5 LUFS" },
        { "Luid.wav", false, "", -8.5, "TECHNO, -8.5 LUFS" },
    };
    for (const auto& c : cases)
    {
        zdaw::MasterSettings s;
        s.lufs = -8.5;
        s.useRef = c.useRef;
        s.ref = dir.getChildFile (c.file).getFullPathName();
        zdaw::MasterAnalysis analysed, mastered;
        std::array<float, 6> curve {};
        const auto lines = zdaw::analyseMasterBuffer (mix, rate, profile, s, analysed, mastered, curve, {});
        ASSERT_GE (lines.size(), 3) << c.file;
        EXPECT_TRUE (lines[0].endsWith ("Doel: " + c.target)) << lines[0];
        if (c.note.isNotEmpty())
            EXPECT_EQ (lines[1], c.note) << c.file;
        else
            EXPECT_FALSE (lines.joinIntoString ("|").contains ("gebruikt")) << c.file;
        // The target's loudness is written back into the settings: they start at -8.5 and come out
        // at -5 with the loud reference, and stay at -8.5 whenever the profile is used.
        EXPECT_DOUBLE_EQ (s.lufs, c.lufs) << c.file;
        const bool referenceUsed = c.useRef && c.note.isEmpty();
        const auto& expected = referenceUsed ? referenceCurve : profile.curve;
        for (size_t b = 0; b < 6; ++b)
            EXPECT_NEAR (curve[b], expected[b], 0.05) << c.file << " band " << b;
    }
}
