#pragma once

namespace zdsp
{
    // Halves the sample rate: a 47-tap half-band low-pass FIR (Blackman window, taps summing to 1)
    // that takes two input samples and returns one. Every second tap is zero and skipped.
    struct Decimator2
    {
        static constexpr int numTaps = 47;
        static constexpr int centre = 23;

        float coef[numTaps] {};
        float buf[2 * numTaps] {}; // the last 47 inputs, each stored twice so they read contiguously
        int pos = 0;

        Decimator2() noexcept;

        // Builds the taps; called by the constructor.
        void designTaps() noexcept;

        void reset() noexcept;

        float process (float a, float b) noexcept
        {
            push (a);
            push (b);
            // buf[pos] is the oldest of the last 47 values. The taps are symmetric: pair them.
            const float* x = buf + pos;
            float sum = coef[centre] * x[centre];
            for (int i = 1; i < centre; i += 2)
                sum += coef[centre - i] * (x[centre - i] + x[centre + i]);
            return sum;
        }

    private:
        void push (float v) noexcept
        {
            buf[pos] = v;
            buf[pos + numTaps] = v;
            pos = pos + 1 == numTaps ? 0 : pos + 1;
        }
    };
}
