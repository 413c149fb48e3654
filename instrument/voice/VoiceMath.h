#pragma once

#include <cmath>
#include <cstdint>

namespace zdsp
{
    // Small helpers shared by the synth voice's blocks: the polynomial saturator, the xorshift
    // generator and wrapping of phases.
    struct VoiceMath
    {
        static constexpr float pi = 3.14159265358979f;
        static constexpr float twoPi = 6.28318530717959f;

        // u (u^2 + 27) / (9 u^2 + 27) after clamping u to -3 ... 3: a soft clip that reaches +-1 at +-3.
        static float sat (float u) noexcept
        {
            u = u < -3.0f ? -3.0f : (u > 3.0f ? 3.0f : u);
            const float u2 = u * u;
            return u * (u2 + 27.0f) / (9.0f * u2 + 27.0f);
        }

        // One step of the 32-bit xorshift generator (shifts 13, 17, 5).
        static uint32_t next (uint32_t& state) noexcept
        {
            uint32_t x = state;
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            state = x;
            return x;
        }

        // A draw in [-1, 1).
        static float bipolar (uint32_t& state) noexcept
        {
            return static_cast<float> (next (state) >> 8) * (2.0f / 16777216.0f) - 1.0f;
        }

        // A draw in [0, 1).
        static float unipolar (uint32_t& state) noexcept
        {
            return static_cast<float> (next (state) >> 8) * (1.0f / 16777216.0f);
        }

        // x minus the largest whole number not above it (for |x| below 2^31).
        static float frac (float x) noexcept
        {
            const float f = x - static_cast<float> (static_cast<int> (x));
            return f < 0.0f ? f + 1.0f : f;
        }

        static float clamp (float x, float lo, float hi) noexcept { return x < lo ? lo : (x > hi ? hi : x); }
    };
}
