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

        // Returns one sample at the current phase (plus phaseMod, in cycles) and advances the phase.
        float process (float increment, float shape, float pulseWidth, float phaseMod) noexcept
        {
            const float t = VoiceMath::frac (phase + phaseMod);
            const float out = render (t, increment, shape, pulseWidth);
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
                phase = VoiceMath::frac (phase);
                wrapped = true;
            }
            else if (phase < 0.0f)
            {
                phase = VoiceMath::frac (phase);
            }
        }

        // The correction of a unit step at t = 0 for a phase advancing by dt per sample.
        static float blep (float t, float dt) noexcept
        {
            if (t < dt)
            {
                const float u = t / dt;
                return u + u - u * u - 1.0f;
            }
            if (t > 1.0f - dt)
            {
                const float e = (t - 1.0f) / dt;
                return e * e + e + e + 1.0f;
            }
            return 0.0f;
        }

        // Wave 0 sine, 1 triangle, 2 saw, 3 pulse at phase t.
        static float wave (int index, float t, float dt, float pulseWidth) noexcept
        {
            switch (index)
            {
                case 0:
                    return std::sin (VoiceMath::twoPi * t);
                case 1:
                    return 1.0f - 4.0f * std::abs (t - 0.5f);
                case 2:
                    return 2.0f * t - 1.0f - blep (t, dt);
                default:
                {
                    const float pw = VoiceMath::clamp (pulseWidth, 0.05f, 0.95f);
                    return (t < pw ? 1.0f : -1.0f) + blep (t, dt) - blep (VoiceMath::frac (t + 1.0f - pw), dt);
                }
            }
        }

        // The blended wave at phase t, without advancing.
        static float render (float t, float increment, float shape, float pulseWidth) noexcept
        {
            const float dt = VoiceMath::clamp (std::abs (increment), 1.0e-6f, 0.5f);
            shape = VoiceMath::clamp (shape, 0.0f, 3.0f);
            const int i = shape >= 2.0f ? 2 : static_cast<int> (shape);
            float out = wave (i, t, dt, pulseWidth);
            const float blend = shape - static_cast<float> (i);
            if (blend > 0.0001f)
                out += (wave (i + 1, t, dt, pulseWidth) - out) * blend;
            return out;
        }
    };
}
