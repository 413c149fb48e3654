#pragma once

namespace zavo
{
    // One second-order filter section in transposed direct form II: coefficients normalised by a0,
    // then the two states. The designs are the audio-EQ-cookbook ones, computed in double precision
    // and stored as floats; w = 2 pi f / rate, A = 10^(dB / 40). A new section passes its input.
    struct FilterSection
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

        // Takes another section's design and keeps this section's states.
        void copyDesign (const FilterSection& other) noexcept
        {
            b0 = other.b0;
            b1 = other.b1;
            b2 = other.b2;
            a1 = other.a1;
            a2 = other.a2;
        }

        void setLowPass (double w, double alpha) noexcept;
        void setHighPass (double w, double alpha) noexcept;
        void setPeak (double w, double alpha, double A) noexcept;
        // Shelves of slope 1 (2 sqrt(A) alpha = sin(w) sqrt(2) sqrt(A)).
        void setLowShelf (double w, double A) noexcept;
        void setHighShelf (double w, double A) noexcept;

    private:
        void set (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept;
    };
}
