/*
 * Filters one channel of samples, one at a time. A set method turns a frequency and shape into
 * coefficients, which setCoefficients divides by a0; process then runs them over the two state
 * values s1 and s2. Changing coefficients keeps that state, so a filter can be retuned while
 * running, and reset clears it for a fresh start. Nothing is locked, so design and processing must
 * not overlap on different threads.
 */
#pragma once

#include <cmath>

namespace zdaw
{
    // A second-order filter section in double precision, transposed direct form II, with
    // a0 normalised to 1. A new section passes its input unchanged. The designs follow the
    // usual audio-EQ cookbook formulas.
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1 = 0.0, s2 = 0.0;

        double process (double x) noexcept
        {
            // The order matters: y needs the old s1, and s1 needs the old s2, so s2 is updated
            // last.
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }

        void reset() noexcept { s1 = s2 = 0.0; }

        // A NaN or infinity in the state feeds back through y and stays, even with pass-through
        // coefficients; reset is what clears it.
        bool stateIsFinite() const noexcept { return std::isfinite (s1) && std::isfinite (s2); }

        void setPassThrough() noexcept
        {
            // The state is kept, so what s1 and s2 still hold is added to the next two samples
            // before the output equals the input.
            b0 = 1.0;
            b1 = b2 = a1 = a2 = 0.0;
        }

        // Takes normalised coefficients (b0, b1, b2, a1, a2); the state is kept.
        void setCoefficients (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept
        {
            // na0, the fourth argument, divides the other five and must not be 0.
            b0 = nb0 / na0;
            b1 = nb1 / na0;
            b2 = nb2 / na0;
            a1 = na1 / na0;
            a2 = na2 / na0;
        }

        // Cookbook shelves with slope S; A = 10^(dB/40).
        void setLowShelf (double sampleRate, double freq, double A, double slope) noexcept
        {
            // w is the angle per sample; freq belongs between 0 and half the sample rate. Gain
            // reaches A * A at 0 Hz and 1 at the top: +6 dB gives A = 1.413 and a factor of about
            // 2.
            const double w = 2.0 * pi * freq / sampleRate;
            const double cw = std::cos (w);
            const double alpha = shelfAlpha (w, A, slope);
            const double r = 2.0 * std::sqrt (A) * alpha;
            setCoefficients (A * ((A + 1.0) - (A - 1.0) * cw + r),
                             2.0 * A * ((A - 1.0) - (A + 1.0) * cw),
                             A * ((A + 1.0) - (A - 1.0) * cw - r),
                             (A + 1.0) + (A - 1.0) * cw + r,
                             -2.0 * ((A - 1.0) + (A + 1.0) * cw),
                             (A + 1.0) + (A - 1.0) * cw - r);
        }

        void setHighShelf (double sampleRate, double freq, double A, double slope) noexcept
        {
            // Mirror of the low shelf: gain is 1 at 0 Hz and A * A at half the sample rate. With A
            // = 1 both sets of coefficients match and the input passes unchanged.
            const double w = 2.0 * pi * freq / sampleRate;
            const double cw = std::cos (w);
            const double alpha = shelfAlpha (w, A, slope);
            const double r = 2.0 * std::sqrt (A) * alpha;
            setCoefficients (A * ((A + 1.0) + (A - 1.0) * cw + r),
                             -2.0 * A * ((A - 1.0) + (A + 1.0) * cw),
                             A * ((A + 1.0) + (A - 1.0) * cw - r),
                             (A + 1.0) - (A - 1.0) * cw + r,
                             2.0 * ((A - 1.0) - (A + 1.0) * cw),
                             (A + 1.0) - (A - 1.0) * cw - r);
        }

        void setPeak (double sampleRate, double freq, double q, double A) noexcept
        {
            const double w = 2.0 * pi * freq / sampleRate;
            // A larger q narrows the bell. At freq the gain is alpha * A over alpha / A, which is
            // A * A; q and A must both be above 0.
            const double alpha = std::sin (w) / (2.0 * q);
            const double cw = std::cos (w);
            setCoefficients (1.0 + alpha * A, -2.0 * cw, 1.0 - alpha * A,
                             1.0 + alpha / A, -2.0 * cw, 1.0 - alpha / A);
        }

        void setLowPass (double sampleRate, double freq, double q) noexcept
        {
            // Gain is 1 at 0 Hz and q at freq. At a quarter of the sample rate with q = 0.7071, cw
            // is 0 and b0 becomes 0.5 / 1.7071, about 0.293.
            const double w = 2.0 * pi * freq / sampleRate;
            const double alpha = std::sin (w) / (2.0 * q);
            const double cw = std::cos (w);
            setCoefficients ((1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0,
                             1.0 + alpha, -2.0 * cw, 1.0 - alpha);
        }

        void setHighPass (double sampleRate, double freq, double q) noexcept
        {
            // The b terms sum to zero, which blocks a constant input; gain is 1 at half the sample
            // rate and q at freq.
            const double w = 2.0 * pi * freq / sampleRate;
            const double alpha = std::sin (w) / (2.0 * q);
            const double cw = std::cos (w);
            setCoefficients ((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0,
                             1.0 + alpha, -2.0 * cw, 1.0 - alpha);
        }

        // Magnitude of the response at a frequency, for checks and displays.
        double magnitudeAt (double sampleRate, double freq) const noexcept
        {
            // Evaluates the transfer function on the unit circle from the coefficients alone, so
            // the running state plays no part. The result is a linear factor, not dB: a
            // pass-through section gives 1.
            const double w = 2.0 * pi * freq / sampleRate;
            const double c1 = std::cos (w), sn1 = std::sin (w);
            const double c2 = std::cos (2.0 * w), sn2 = std::sin (2.0 * w);
            const double nr = b0 + b1 * c1 + b2 * c2, ni = -(b1 * sn1 + b2 * sn2);
            const double dr = 1.0 + a1 * c1 + a2 * c2, di = -(a1 * sn1 + a2 * sn2);
            return std::sqrt ((nr * nr + ni * ni) / (dr * dr + di * di));
        }

    private:
        static constexpr double pi = 3.14159265358979323846;

        static double shelfAlpha (double w, double A, double slope) noexcept
        {
            // With slope 1 the root is sqrt (2) whatever A is. Slope must be above 0; steeper than
            // 1 with a large gain can make the root's argument negative and the result NaN.
            return std::sin (w) / 2.0 * std::sqrt ((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0);
        }
    };
}
