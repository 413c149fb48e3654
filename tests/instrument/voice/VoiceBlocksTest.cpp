#include "instrument/voice/Chorus.h"
#include "instrument/voice/Decimator2.h"
#include "instrument/voice/Distortion.h"
#include "instrument/voice/Envelope.h"
#include "instrument/voice/Lfo.h"
#include "instrument/voice/Osc.h"
#include "instrument/voice/VoiceFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using zdsp::Osc;

namespace
{
    constexpr double twoPi = 6.283185307179586;

    float sawAt (float t, float dt) { return Osc::wave (2, t, dt, 0.5f); }
    float pulseAt (float t, float dt, float pw) { return Osc::wave (3, t, dt, pw); }

    // Amplitude of the decimator's output for a sine of the given frequency (cycles per input sample).
    double decimatedAmplitude (double cyclesPerInput)
    {
        zdsp::Decimator2 d;
        double peak = 0.0;
        for (int i = 0; i < 4000; ++i)
        {
            const double a = std::cos (twoPi * cyclesPerInput * (2 * i));
            const double b = std::cos (twoPi * cyclesPerInput * (2 * i + 1));
            const float y = d.process (static_cast<float> (a), static_cast<float> (b));
            if (i > 100)
                peak = std::max (peak, static_cast<double> (std::abs (y)));
        }
        return peak;
    }
}

TEST (VoiceOsc, ShapeBlendsNeighbouringWavesAndClamps)
{
    const float dt = 0.01f;
    for (float t : { 0.05f, 0.2f, 0.45f, 0.7f, 0.93f })
    {
        const float saw = sawAt (t, dt);
        const float pulse = pulseAt (t, dt, 0.3f);
        EXPECT_NEAR (Osc::render (t, dt, 2.5f, 0.3f), 0.5f * (saw + pulse), 1.0e-5f) << t;
        EXPECT_NEAR (Osc::render (t, dt, 3.0f, 0.3f), pulse, 1.0e-6f) << t;
        EXPECT_NEAR (Osc::render (t, dt, 7.0f, 0.3f), pulse, 1.0e-6f) << t;
        EXPECT_NEAR (Osc::render (t, dt, -2.0f, 0.3f), std::sin (6.2831853f * t), 1.0e-5f) << t;
        const float triangle = 1.0f - 4.0f * std::abs (t - 0.5f);
        EXPECT_NEAR (Osc::render (t, dt, 1.25f, 0.3f), 0.75f * triangle + 0.25f * saw, 1.0e-5f) << t;
    }
}

TEST (VoiceOsc, EdgesAreSmoothedAndPhaseWraps)
{
    // Around the saw's reset the correction replaces the jump of 2 by a short ramp through zero.
    const float dt = 0.05f;
    EXPECT_NEAR (sawAt (0.0f, dt), 0.0f, 1.0e-6f);
    EXPECT_NEAR (sawAt (0.999999f, dt), 0.0f, 1.0e-4f);
    EXPECT_NEAR (sawAt (0.5f, dt), 0.0f, 1.0e-6f);

    Osc o;
    int wraps = 0;
    for (int i = 0; i < 1000; ++i)
    {
        o.process (0.013f, 2.0f, 0.5f, 0.0f);
        wraps += o.wrapped ? 1 : 0;
        ASSERT_GE (o.phase, 0.0f);
        ASSERT_LT (o.phase, 1.0f);
    }
    EXPECT_EQ (wraps, 13);
}

TEST (VoiceDecimator, PassesTheLowBandAndStopsTheHighOne)
{
    EXPECT_NEAR (decimatedAmplitude (0.0), 1.0, 1.0e-5); // taps sum to 1
    EXPECT_NEAR (decimatedAmplitude (0.05), 1.0, 0.002); // 4.8 kHz at 96 kHz
    EXPECT_NEAR (decimatedAmplitude (0.15), 1.0, 0.01);  // 14.4 kHz
    EXPECT_LT (decimatedAmplitude (0.34), 1.0e-3);       // 32.6 kHz would fold to 15.4 kHz
    EXPECT_LT (decimatedAmplitude (0.45), 1.0e-3);
}

TEST (VoiceEnvelope, StagesFollowTheirTimes)
{
    zdsp::Envelope e;
    e.rate = 48000.0f;
    e.setTimes (0.01f, 0.1f, 0.4f, 0.05f);
    e.start();

    int samples = 0;
    while (e.stage == zdsp::Envelope::attack && samples < 100000)
    {
        e.process();
        ++samples;
    }
    EXPECT_NEAR (samples, 480, 2); // the attack time, from zero
    EXPECT_FLOAT_EQ (e.value, 1.0f);

    for (int i = 0; i < 4800; ++i)
        e.process();
    EXPECT_NEAR (e.value - 0.4f, 0.6f * std::exp (-4.6f), 0.002f); // after the decay time, 99 % of the way
    EXPECT_EQ (e.stage, zdsp::Envelope::decaySustain);

    for (int i = 0; i < 48000; ++i)
        e.process();
    EXPECT_NEAR (e.value, 0.4f, 1.0e-4f);

    e.releaseNote();
    samples = 0;
    while (e.stage != zdsp::Envelope::idle && samples < 100000)
    {
        e.process();
        ++samples;
    }
    // 4.6 time constants per 50 ms, from 0.4 down to 0.00001.
    EXPECT_NEAR (samples, 2400.0 * std::log (0.4 / 0.00001) / 4.6, 3.0);
    EXPECT_EQ (e.value, 0.0f);

    // A new attack starts where the envelope stands.
    e.value = 0.5f;
    e.stage = zdsp::Envelope::release;
    e.start();
    const float first = e.process();
    EXPECT_GT (first, 0.5f);
    EXPECT_LT (first, 0.52f);

    // Releasing an idle envelope leaves it idle.
    zdsp::Envelope idle;
    idle.releaseNote();
    EXPECT_EQ (idle.stage, zdsp::Envelope::idle);
}

TEST (VoiceLfo, ShapesAndRandomHolds)
{
    // One sample as the voice takes it: the phase moves on, then the shape is read.
    const auto process = [] (zdsp::Lfo& l, float increment, int shape)
    {
        l.advance (increment);
        return l.value (shape);
    };
    zdsp::Lfo lfo;
    EXPECT_NEAR (process (lfo, 0.25f, 0), 1.0f, 1.0e-6f); // sine at a quarter
    EXPECT_NEAR (process (lfo, 0.25f, 1), 1.0f, 1.0e-6f); // triangle at a half
    EXPECT_NEAR (process (lfo, 0.25f, 2), 0.5f, 1.0e-6f); // saw up at three quarters
    EXPECT_NEAR (process (lfo, 0.5f, 3), 0.5f, 1.0e-6f);  // wrapped to a quarter: saw down
    EXPECT_FLOAT_EQ (process (lfo, 0.5f, 4), -1.0f);      // square, second half

    // Sample and hold keeps one value through a cycle and draws a new one at the wrap.
    zdsp::Lfo sh;
    std::vector<float> held;
    for (int i = 0; i < 400; ++i)
        held.push_back (process (sh, 0.01f, 5));
    for (size_t i = 101; i < 195; ++i)
        EXPECT_EQ (held[i], held[100]);
    EXPECT_NE (held[150], held[250]);

    // Smooth random is continuous across its wraps.
    zdsp::Lfo smooth;
    float previous = process (smooth, 0.001f, 6);
    for (int i = 0; i < 5000; ++i)
    {
        const float v = process (smooth, 0.001f, 6);
        ASSERT_LT (std::abs (v - previous), 0.01f);
        previous = v;
    }
}

TEST (VoiceFilter, TypesShapeTheSpectrum)
{
    // Gain of a small sine through each type at a 1 kHz cut-off, no resonance, at 96 kHz.
    auto gain = [] (int type, double hz) {
        zdsp::VoiceFilter f;
        f.setRate (96000.0f);
        f.setup (type, 1000.0f, 0.0f, 1.0f);
        double inPower = 0.0, outPower = 0.0;
        for (int i = 0; i < 96000; ++i)
        {
            const float x = 0.05f * static_cast<float> (std::sin (twoPi * hz * i / 96000.0));
            const float y = f.process (x);
            if (i >= 48000)
            {
                inPower += static_cast<double> (x) * x;
                outPower += static_cast<double> (y) * y;
            }
        }
        return std::sqrt (outPower / inPower);
    };

    for (int type : { 0, 1, 2 })
    {
        SCOPED_TRACE (type);
        EXPECT_LT (gain (type, 8000.0) / gain (type, 100.0), 0.02); // low-pass
    }
    EXPECT_LT (gain (4, 100.0) / gain (4, 8000.0), 0.05); // high-pass
    EXPECT_GT (gain (3, 1000.0), 4.0 * gain (3, 100.0));  // band-pass
    EXPECT_GT (gain (3, 1000.0), 4.0 * gain (3, 10000.0));
    EXPECT_NEAR (gain (9, 100.0), gain (0, 100.0), 1.0e-9); // an unknown type plays acid
}

TEST (VoiceFilter, FullResonanceStaysBounded)
{
    for (int type : { 0, 1, 2, 3, 4 })
    {
        zdsp::VoiceFilter f;
        f.setRate (96000.0f);
        f.setup (type, 2000.0f, 1.0f, 10.0f);
        float peak = 0.0f;
        for (int i = 0; i < 96000; ++i)
        {
            const float y = f.process (i < 100 ? 1.0f : 0.0f);
            ASSERT_TRUE (std::isfinite (y));
            peak = std::max (peak, std::abs (y));
        }
        EXPECT_LT (peak, 20.0f) << type;
    }
}

TEST (VoiceDistortion, MixZeroPassesAndTypesStayBounded)
{
    zdsp::Distortion d;
    EXPECT_EQ (d.process (0.37f, 0, 1.0f, 1.0f, 0.0f), 0.37f);
    for (int type : { 0, 1, 2, 3 })
    {
        zdsp::Distortion dist;
        for (int i = 0; i < 1000; ++i)
        {
            const float x = 1.5f * std::sin (0.05f * static_cast<float> (i));
            const float y = dist.process (x, type, 1.0f, 1.0f, 1.0f);
            ASSERT_LE (std::abs (y), 1.6f) << type;
        }
    }
    zdsp::Distortion clip;
    EXPECT_NEAR (clip.process (0.9f, 1, 0.5f, 1.0f, 1.0f), 1.0f / 1.25f + 0.3f, 1.0e-6f);
}

TEST (VoiceChorus, MixZeroLeavesTheSignalAndALaterMixReplaysNothingOld)
{
    zdsp::Chorus c;
    c.prepare (48000.0f);
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        l = r = 0.8f;
        c.process (l, r, 0.5f, 0.5f, 0.0f);
        ASSERT_EQ (l, 0.8f);
    }
    // Silence follows; once the mix is raised only silence may come back from the lines.
    for (int i = 0; i < 2000; ++i)
    {
        l = r = 0.0f;
        c.process (l, r, 0.5f, 0.5f, 0.0f);
    }
    for (int i = 0; i < 2000; ++i)
    {
        l = r = 0.0f;
        c.process (l, r, 0.5f, 0.5f, 1.0f);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
    }
}
