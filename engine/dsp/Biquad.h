#pragma once

namespace zdsp
{
    // One second-order filter section in transposed direct form II, single precision, with the
    // audio-EQ-cookbook designs the master section uses. A new section passes its input unchanged.
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;

        float process (float x) noexcept
        {
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }

        void reset() noexcept { s1 = s2 = 0.0f; }

        // A design whose numerator equals its denominator (a shelf or peak at 0 dB): from states
        // at zero it gives its input exactly and keeps the states at zero (b1 x - a1 y and
        // b2 x - a2 y are differences of equal products), so running it can be left out then.
        bool passesUnchanged() const noexcept { return b0 == 1.0f && b1 == a1 && b2 == a2; }

        // process, or the input itself while a design that passes it unchanged has states at zero.
        float processOrPass (float x, bool passes) noexcept
        {
            return passes && s1 == 0.0f && s2 == 0.0f ? x : process (x);
        }

        // Takes another section's coefficients and keeps this section's states.
        void copyDesign (const Biquad& other) noexcept
        {
            b0 = other.b0;
            b1 = other.b1;
            b2 = other.b2;
            a1 = other.a1;
            a2 = other.a2;
        }

        // Stores the coefficients divided by a0.
        void setCoefficients (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept;

        // Cookbook designs; w = 2 pi f / fs, alpha as the caller chose it, A = 10^(gain / 40).
        void makeLowPass (double w, double alpha) noexcept;
        void makeHighPass (double w, double alpha) noexcept;
        void makeLowShelf (double w, double A) noexcept;
        void makeHighShelf (double w, double A) noexcept;
        void makePeak (double w, double alpha, double A) noexcept;
    };
}
