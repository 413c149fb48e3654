#pragma once

#include <algorithm>
#include <vector>

namespace zdsp
{
    // Small helpers shared by the instrument's effects and drum machine: the soft clip on their
    // feedback and drive paths, and the fractional read of a circular delay line.
    struct EffectMath
    {
        // u (u^2 + 27) / (9 u^2 + 27) after clamping u to -3 ... 3: reaches +-1 at +-3.
        static float sat (float u) noexcept
        {
            u = std::clamp (u, -3.0f, 3.0f);
            return u * (u * u + 27.0f) / (9.0f * u * u + 27.0f);
        }

        // The line's value `delay` samples (clamped to 1 ... length - 3) before the write index,
        // interpolated linearly between its two neighbours.
        static float readLine (const std::vector<float>& line, int write, float delay) noexcept
        {
            const int length = static_cast<int> (line.size());
            const float d = std::clamp (delay, 1.0f, static_cast<float> (length - 3));
            float position = static_cast<float> (write) - d;
            if (position < 0.0f)
                position += static_cast<float> (length);
            int i0 = static_cast<int> (position);
            const float frac = position - static_cast<float> (i0);
            if (i0 >= length)
                i0 -= length;
            const int i1 = i0 + 1 < length ? i0 + 1 : 0;
            const float a = line[static_cast<size_t> (i0)];
            const float b = line[static_cast<size_t> (i1)];
            return a + (b - a) * frac;
        }
    };
}
