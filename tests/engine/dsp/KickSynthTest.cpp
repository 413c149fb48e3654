/*
 * Checks the kick synthesizer by sending MIDI notes into a render call and measuring the samples
 * that come out. The Kick helper owns one synth, so successive renders continue the same sound,
 * while separate helpers start fresh and can be compared. Most tests turn the click noise off,
 * because exact comparison needs repeatable output. Some also set or read the voice's age, gain
 * and filter state directly, where rendering alone would be slow or show too little.
 */
#include "engine/dsp/KickSynth.h"
#include "tests/engine/dsp/DspTestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    constexpr double rate = 48000.0;

    // A kick without noise, so that two renders of it are identical.
    zdaw::KickParams quietClick (const char* preset = "GABBER")
    {
        auto p = zdaw::KickParams::fromPreset (preset);
        p.click = 0.0f;
        return p;
    }

    struct Kick
    {
        explicit Kick (const zdaw::KickParams& p)
        {
            synth.params = p;
            // The parameters are in place before prepare, and prepare must run before the first
            // render.
            synth.prepare (rate);
        }

        // Renders n samples with note-ons (sample, key, velocity) in one block.
        std::vector<float> render (int n, std::initializer_list<std::array<int, 3>> notes = {})
        {
            juce::MidiBuffer midi;
            for (const auto& note : notes)
                midi.addEvent (juce::MidiMessage::noteOn (1, note[1], (juce::uint8) note[2]), note[0]);

            std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
            synth.render (midi, l.data(), r.data(), n);
            // The kick is mono: both channels must match in each render, so returning the left one
            // loses nothing.
            EXPECT_EQ (l, r);
            return l;
        }

        zdaw::KickSynth synth;
    };

    // Frequency from the upward zero crossings between two times.
    double frequencyOf (const std::vector<float>& v, double from, double to)
    {
        // The first crossing only marks the start, so the count is that of whole periods between
        // first and last. With fewer than two crossings the result is 0. The start time must be at
        // least one sample in, as the loop reads the sample before it.
        int crossings = 0;
        double first = -1.0, last = -1.0;
        for (size_t i = (size_t) (from * rate); i < (size_t) (to * rate); ++i)
        {
            if (v[i - 1] < 0.0f && v[i] >= 0.0f)
            {
                // Linear interpolation places the crossing between two samples: from -0.1 to 0.3
                // it lies 0.25 of a sample after the first. Without it, whole-sample steps would
                // blur the result.
                const double t = (double) (i - 1) + v[i - 1] / (v[i - 1] - v[i]);
                if (first < 0.0)
                    first = t;
                else
                    ++crossings;
                last = t;
            }
        }
        return crossings > 0 ? crossings * rate / (last - first) : 0.0;
    }
}

TEST (KickSynth, SilentUntilANoteOnAndVelocityZeroStartsNothing)
{
    Kick k (zdaw::KickParams::fromPreset ("GABBER"));
    EXPECT_EQ (ztest::peakOf (k.render (4800)), 0.0);

    EXPECT_EQ (ztest::peakOf (k.render (4800, { { { 0, 36, 0 } } })), 0.0) << "velocity 0 is a note-off";
    EXPECT_FALSE (k.synth.isSounding());

    juce::MidiBuffer midi;
    // Events other than a note-on must not start the voice either.
    midi.addEvent (juce::MidiMessage::noteOff (1, 36, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 10);
    std::vector<float> l (480, 0.0f), r (480, 0.0f);
    k.synth.render (midi, l.data(), r.data(), 480);
    EXPECT_EQ (ztest::peakOf (l), 0.0);
}

TEST (KickSynth, VelocityScalesTheLevel)
{
    EXPECT_NEAR (zdaw::KickSynth::velocityGain (1), 0.355f, 0.001f);
    EXPECT_EQ (zdaw::KickSynth::velocityGain (127), 1.0f);

    Kick loud (quietClick()), soft (quietClick());
    const auto a = loud.render (9600, { { { 0, 36, 127 } } });
    const auto b = soft.render (9600, { { { 0, 36, 1 } } });
    // Velocity scales the finished sound: the peaks must be in the same ratio as the gains, within
    // 0.0001.
    EXPECT_NEAR (ztest::peakOf (b) / ztest::peakOf (a), zdaw::KickSynth::velocityGain (1), 1.0e-4);
}

TEST (KickSynth, KeysMovePitchByHalfTheirInterval)
{
    auto p = quietClick();
    p.ps = p.pe = 100.0f; // no sweep: a steady 100 Hz body
    p.drive = 0.0f;
    p.tone = 1.0f;

    struct Case
    {
        int key;
        double hz;
    };

    // Key 36 plays the set pitch, and 12 keys up move it by half an octave: 100 Hz becomes 141.4
    // Hz at key 48 and 70.7 Hz at key 24.
    for (const auto& c : { Case { 36, 100.0 }, Case { 48, 100.0 * std::sqrt (2.0) }, Case { 24, 100.0 / std::sqrt (2.0) } })
    {
        Kick k (p);
        const auto out = k.render (48000, { { { 0, c.key, 127 } } });
        EXPECT_NEAR (frequencyOf (out, 0.1, 0.9), c.hz, 0.2) << c.key;
    }

    // The sweep falls from ps towards pe.
    auto sweep = quietClick();
    sweep.drive = 0.0f;
    sweep.tone = 1.0f;
    Kick k (sweep);
    const auto out = k.render (48000, { { { 0, 36, 127 } } });
    // Two windows on one render: early on the pitch is still high, and by half a second it has
    // settled near 52 Hz.
    EXPECT_GT (frequencyOf (out, 0.002, 0.02), 200.0);
    EXPECT_NEAR (frequencyOf (out, 0.5, 0.9), 52.0, 0.5);
}

TEST (KickSynth, VoiceLastsTwoAndAHalfDecaysPlusTheFade)
{
    auto p = quietClick();
    // 2.5 * 0.9 s puts the start of the fade at 2.25 s and its end at 2.30 s; the windows below
    // are placed around these times.
    p.ad = 900.0f;
    p.tail = 1.0f;
    p.tone = 1.0f;
    Kick k (p);
    const auto out = k.render ((int) (2.4 * rate), { { { 0, 36, 127 } } });

    auto peakBetween = [&] (double from, double to)
    {
        return ztest::peakOf (std::vector<float> (out.begin() + (long) (from * rate), out.begin() + (long) (to * rate)));
    };

    const double beforeFade = peakBetween (2.20, 2.25);
    EXPECT_GT (beforeFade, 0.0);
    EXPECT_NEAR (peakBetween (2.27, 2.28) / beforeFade, 0.5, 0.15) << "halfway down the 50 ms fade";
    EXPECT_LT (peakBetween (2.302, 2.4), 1.0e-3 * beforeFade) << "only the tone filter rings on";
    EXPECT_FALSE (k.synth.isSounding());

    zdaw::KickSynth shortKick;
    shortKick.params.ad = 900.0f;
    shortKick.prepare (rate);
    shortKick.trigger (1.0f, 1.0f);
    // Setting the age directly avoids rendering over two seconds. The voice counts as sounding
    // until 2.31 s, which is 10 ms past the end of the fade.
    shortKick.age = 2.309;
    EXPECT_TRUE (shortKick.isSounding());
    shortKick.age = 2.311;
    EXPECT_FALSE (shortKick.isSounding());
}

TEST (KickSynth, SecondNoteOnRestartsTheVoiceAtItsSample)
{
    Kick once (quietClick()), twice (quietClick());
    const auto a = once.render (4000, { { { 0, 36, 127 } } });
    const auto b = twice.render (4000, { { { 0, 36, 127 } }, { { 1500, 48, 64 } } });

    // Up to sample 1500 the second note must have no effect, although both notes arrive in the
    // same block.
    EXPECT_EQ (std::vector<float> (a.begin(), a.begin() + 1500), std::vector<float> (b.begin(), b.begin() + 1500));
    EXPECT_NE (a[1600], b[1600]);
    // The age restarts at the second note: 4000 - 1500 = 2500 samples.
    EXPECT_NEAR (twice.synth.age, 2500.0 / rate, 1.0e-9);
    EXPECT_EQ (twice.synth.velGain, zdaw::KickSynth::velocityGain (64));
    EXPECT_FLOAT_EQ (twice.synth.pitchMul, std::sqrt (2.0f));
}

TEST (KickSynth, RumbleLayer)
{
    // At 0.001 or less the layer and its reverb are skipped: the dry kick alone.
    auto dry = quietClick();
    auto barely = dry;
    barely.rumble = 0.001f;
    Kick a (dry), b (barely);
    EXPECT_EQ (a.render (20000, { { { 0, 36, 127 } } }), b.render (20000, { { { 0, 36, 127 } } }));

    // With it on, a long block is cut into 8192-sample chunks whose states run on: the same sound as
    // small blocks.
    auto wet = quietClick ("RUMBLE TECHNO");
    Kick whole (wet), pieces (wet);
    // 20000 samples are cut into 8192, 8192 and 3616.
    const auto oneBlock = whole.render (20000, { { { 0, 36, 127 } } });

    std::vector<float> smallBlocks;
    const auto first = pieces.render (300, { { { 0, 36, 127 } } });
    smallBlocks.insert (smallBlocks.end(), first.begin(), first.end());
    while (smallBlocks.size() < 20000)
    {
        // No note is sent here, so the voice and the reverb must carry on from the previous call.
        // After the first 300 samples come blocks of 700 and a last one of 100, whose edges do not
        // line up with the 8192-sample chunks.
        const auto next = pieces.render (std::min (700, 20000 - (int) smallBlocks.size()));
        smallBlocks.insert (smallBlocks.end(), next.begin(), next.end());
    }

    ASSERT_EQ (smallBlocks.size(), oneBlock.size());
    for (size_t i = 0; i < oneBlock.size(); ++i)
        ASSERT_NEAR (smallBlocks[i], oneBlock[i], 1.0e-6f) << i;

    // The layer adds low energy after the dry kick has gone.
    Kick dryRumble (quietClick ("RUMBLE TECHNO"));
    dryRumble.synth.params.rumble = 0.0f;
    const auto tailDry = dryRumble.render (48000, { { { 0, 36, 127 } } });
    // Both sounds are measured over samples 12000 to 20000, so the longer dry render is cut to the
    // same length first.
    EXPECT_GT (ztest::rmsOf (oneBlock, 12000), 2.0 * ztest::rmsOf (std::vector<float> (tailDry.begin(), tailDry.begin() + 20000), 12000));
}

TEST (KickSynth, NonFiniteValuesLeaveNoTrace)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Values that are not numbers play as their defaults.
    Kick k (quietClick ("RUMBLE TECHNO"));
    for (int i = 0; i < zdaw::KickParams::numValues; ++i)
        k.synth.params.value (i) = nan;
    // Click would otherwise play at its default and add noise, which would make the two renders
    // differ.
    k.synth.params.click = 0.0f;

    Kick defaults (quietClick());
    defaults.synth.params.tail = 0.25f; // the record defaults, not the GABBER row
    EXPECT_EQ (k.render (9600, { { { 0, 36, 127 } } }), defaults.render (9600, { { { 0, 36, 127 } } }));
}

TEST (KickSynth, AbsurdValuesNeverGiveNonFiniteOutput)
{
    auto bad = quietClick ("RUMBLE TECHNO");
    // The level is close to the largest float, about 3.4e38, so almost any gain above 1 would
    // overflow.
    bad.crunch = 1.0e30f;
    bad.level = 3.0e38f;
    bad.ps = 1.0e30f;

    Kick k (bad);
    for (int block = 0; block < 4; ++block)
        for (float x : k.render (20000, { { { 0, 36, 127 } } }))
            ASSERT_TRUE (std::isfinite (x));

    // The same synth goes on with normal values and no new prepare. A NaN left in a filter would
    // feed back and spoil this render too.
    k.synth.params = quietClick ("RUMBLE TECHNO");
    for (float x : k.render (20000, { { { 0, 36, 127 } } }))
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_TRUE (std::isfinite (k.synth.toneLp1) && std::isfinite (k.synth.rumbleHp));
}

TEST (KickSynth, RenderDoesNotAllocate)
{
    Kick k (zdaw::KickParams::fromPreset ("RUMBLE TECHNO"));
    juce::MidiBuffer midi;
    // Both notes lie before sample 512, so they fall inside the short blocks as well as the long
    // ones.
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90), 300);
    std::vector<float> l (20000, 0.0f), r (20000, 0.0f);

    ztest::AllocationCounter allocations;
    for (int block = 0; block < 8; ++block)
        k.synth.render (midi, l.data(), r.data(), block % 2 == 0 ? 512 : 20000);
    EXPECT_EQ (allocations.count(), 0);
}

TEST (KickSynth, PreviewShapeOutlinesOneKickWithoutTouchingTheSynth)
{
    zdaw::KickSynth synth;
    synth.params = quietClick();
    // 2.5 * 0.08 s of decay, 50 ms of fade and the 10 ms margin make 0.26 s.
    synth.params.ad = 80.0f; // sounds for 0.26 s
    synth.prepare (rate);

    const auto shape = synth.previewShape (120, 1.2);
    ASSERT_EQ (shape.size(), 120u);
    // This large age marks a voice that is not sounding; the preview must not start or advance it.
    EXPECT_EQ (synth.age, 1.0e9) << "the track's synthesizer stays silent";

    // 120 points over 1.2 s are 10 ms each, so the first ten cover 0.1 s and index 30 is at 0.3 s.
    EXPECT_GT (*std::max_element (shape.begin(), shape.begin() + 10), 0.3f);
    for (size_t i = 30; i < shape.size(); ++i) // past 0.3 s
        EXPECT_LT (shape[i], 1.0e-3f) << i;

    EXPECT_TRUE (synth.previewShape (0, 1.2).empty());
    // A duration of zero still gives the requested number of points, each of them 0.
    EXPECT_EQ (synth.previewShape (5, 0.0), std::vector<float> (5, 0.0f));
}
