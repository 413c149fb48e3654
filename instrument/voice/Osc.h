#pragma once

#include "instrument/voice/VoiceMath.h"

namespace zdsp
{
    // One oscillator of the synth voice: sine, triangle, saw and pulse with a continuous blend
    // between neighbours (shape 0 ... 3), the saw and pulse edges smoothed by polynomial band-limited
    // steps. Holds only its phase; the caller passes increment, shape and pulse width each sample.
    struct Osc
    {
        float phase = 0.0f;  // 0 ... 1
        bool wrapped = false; // set when the last advance passed 1
        float stepOf = -1.0f, step = 0.5f, invStep = 2.0f; // the last increment's clamped step and inverse

        // A shape and pulse width made ready once for many samples: the lower of the two blended
        // waves, the blend towards the next one, and the clamped pulse width.
        struct Wave
        {
            int index = 2;
            float blend = 0.0f;
            float pulseWidth = 0.5f;
        };

        static Wave makeWave (float shape, float pulseWidth) noexcept
        {
            shape = VoiceMath::clamp (shape, 0.0f, 3.0f);
            Wave w;
            w.index = shape >= 2.0f ? 2 : static_cast<int> (shape);
            w.blend = shape - static_cast<float> (w.index);
            w.pulseWidth = VoiceMath::clamp (pulseWidth, 0.05f, 0.95f);
            return w;
        }

        // Returns one sample at the current phase (plus phaseMod, in cycles) and advances the phase.
        float process (float increment, float shape, float pulseWidth, float phaseMod) noexcept
        {
            return process (increment, makeWave (shape, pulseWidth), phaseMod);
        }

        float process (float increment, const Wave& w, float phaseMod) noexcept
        {
            const float t = phaseMod == 0.0f ? phase : VoiceMath::frac (phase + phaseMod);
            // The step and its inverse hold while the increment does (a held note, every
            // oversampled step of a sample): worked out once for it.
            if (increment != stepOf)
            {
                stepOf = increment;
                step = VoiceMath::clamp (std::abs (increment), 1.0e-6f, 0.5f);
                invStep = 1.0f / step;
            }
            const float out = render (t, step, invStep, w);
            advance (increment);
            return out;
        }

        // Moves the phase on by increment, wrapping into 0 ... 1; wrapped tells whether it passed 1.
        void advance (float increment) noexcept
        {
            phase += increment;
            wrapped = false;
            if (phase >= 1.0f)
            {
                phase -= 1.0f;
                if (phase >= 1.0f)
                    phase = VoiceMath::frac (phase);
                wrapped = true;
            }
            else if (phase < 0.0f)
            {
                phase = VoiceMath::frac (phase);
            }
        }

        // The correction of a unit step at t = 0 for a phase advancing by dt (1 / invDt) per sample.
        static float blep (float t, float dt, float invDt) noexcept
        {
            if (t < dt)
            {
                const float u = t * invDt;
                return u + u - u * u - 1.0f;
            }
            if (t > 1.0f - dt)
            {
                const float e = (t - 1.0f) * invDt;
                return e * e + e + e + 1.0f;
            }
            return 0.0f;
        }

        static float blep (float t, float dt) noexcept { return blep (t, dt, 1.0f / dt); }

        // Wave 0 sine, 1 triangle, 2 saw, 3 pulse at phase t.
        static float wave (int index, float t, float dt, float invDt, float pulseWidth) noexcept
        {
            switch (index)
            {
                case 0:
                    return std::sin (VoiceMath::twoPi * t);
                case 1:
                    return 1.0f - 4.0f * std::abs (t - 0.5f);
                case 2:
                    return 2.0f * t - 1.0f - blep (t, dt, invDt);
                default:
                {
                    float shifted = t + 1.0f - pulseWidth;
                    if (shifted >= 1.0f)
                        shifted -= 1.0f;
                    return (t < pulseWidth ? 1.0f : -1.0f) + blep (t, dt, invDt) - blep (shifted, dt, invDt);
                }
            }
        }

        static float wave (int index, float t, float dt, float pulseWidth) noexcept
        {
            return wave (index, t, dt, 1.0f / dt, VoiceMath::clamp (pulseWidth, 0.05f, 0.95f));
        }

        // The waves without edge correction, for measuring a jump.
        static float naiveWave (int index, float t, float pulseWidth) noexcept
        {
            switch (index)
            {
                case 0: return std::sin (VoiceMath::twoPi * t);
                case 1: return 1.0f - 4.0f * std::abs (t - 0.5f);
                case 2: return 2.0f * t - 1.0f;
                default: return t < pulseWidth ? 1.0f : -1.0f;
            }
        }

        static float naive (const Wave& w, float t) noexcept
        {
            float out = naiveWave (w.index, t, w.pulseWidth);
            if (w.blend > 0.0001f)
                out += (naiveWave (w.index + 1, t, w.pulseWidth) - out) * w.blend;
            return out;
        }

        // The jump of the blended wave where its phase wraps, which render corrects by itself.
        static float jumpAtWrap (const Wave& w) noexcept
        {
            constexpr float jumps[4] { 0.0f, 0.0f, -2.0f, 2.0f };
            float jump = jumps[w.index];
            if (w.blend > 0.0001f)
                jump += (jumps[w.index + 1] - jump) * w.blend;
            return jump;
        }

        // The blended wave at phase t, without advancing.
        static float render (float t, float increment, const Wave& w) noexcept
        {
            const float dt = VoiceMath::clamp (std::abs (increment), 1.0e-6f, 0.5f);
            return render (t, dt, 1.0f / dt, w);
        }

        // The same for a step dt (the clamped increment) and its inverse.
        static float render (float t, float dt, float invDt, const Wave& w) noexcept
        {
            float out = wave (w.index, t, dt, invDt, w.pulseWidth);
            if (w.blend > 0.0001f)
                out += (wave (w.index + 1, t, dt, invDt, w.pulseWidth) - out) * w.blend;
            return out;
        }

        static float render (float t, float increment, float shape, float pulseWidth) noexcept
        {
            return render (t, increment, makeWave (shape, pulseWidth));
        }
    };
}
