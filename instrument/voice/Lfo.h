#pragma once

#include "instrument/voice/VoiceMath.h"

namespace zdsp
{
    // A low-frequency oscillator with seven shapes: sine, triangle, saw up, saw down, square,
    // sample-and-hold and smoothed random. Random values come from its own generator, drawn once
    // per cycle.
    struct Lfo
    {
        float phase = 0.0f;
        float held = 0.0f;  // sample-and-hold value
        float from = 0.0f;  // smooth-random start of this cycle
        float to = 0.0f;    // smooth-random end of this cycle
        uint32_t rng = 2654435769u;

        // Moves the phase on by increment (cycles per sample), drawing the random values at each
        // new cycle.
        void advance (float increment) noexcept
        {
            phase += increment;
            if (phase >= 1.0f)
            {
                phase = VoiceMath::frac (phase);
                held = VoiceMath::bipolar (rng);
                from = to;
                to = VoiceMath::bipolar (rng);
            }
        }

        // The shape's value at the current phase, -1 ... 1.
        float value (int shape) const noexcept
        {
            switch (shape)
            {
                case 0: return std::sin (VoiceMath::twoPi * phase);
                case 1: return 1.0f - 4.0f * std::abs (phase - 0.5f);
                case 2: return 2.0f * phase - 1.0f;
                case 3: return 1.0f - 2.0f * phase;
                case 4: return phase < 0.5f ? 1.0f : -1.0f;
                case 5: return held;
                default: return from + (to - from) * (0.5f - 0.5f * std::cos (VoiceMath::pi * phase));
            }
        }
    };
}
