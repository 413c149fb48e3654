/*
 * Computes the coefficients of a second-order filter section for five filter shapes. Each design
 * works in double precision and hands its six raw values to setCoefficients, which scales, checks
 * and stores them. The section's states are left alone, so a design can change while audio runs
 * through it.
 */
#include "engine/dsp/Biquad.h"

#include <cmath>

namespace zdsp
{
    void Biquad::setCoefficients (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept
    {
        // process has no a0 term, so the other five values are divided by it here.
        const double inv = 1.0 / na0;
        const float c[] = { (float) (nb0 * inv), (float) (nb1 * inv), (float) (nb2 * inv),
                            (float) (na1 * inv), (float) (na2 * inv) };

        // A design that does not come out finite (an absurd gain) would ruin the state for good:
        // such a section passes its input instead.
        for (float v : c)
        {
            if (! std::isfinite (v))
            {
                b0 = 1.0f;
                b1 = b2 = a1 = a2 = 0.0f;
                return;
            }
        }

        // Stored only after all five passed the check, so a bad design cannot leave a mix of old
        // and new values.
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
    }

    void Biquad::makeLowPass (double w, double alpha) noexcept
    {
        const double cw = std::cos (w);
        // The feedforward and feedback sums match at frequency zero, so low frequencies keep their
        // level whatever alpha is.
        setCoefficients ((1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    }

    void Biquad::makeHighPass (double w, double alpha) noexcept
    {
        const double cw = std::cos (w);
        // The feedforward terms add up to zero, which blocks a constant offset.
        setCoefficients ((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    }

    void Biquad::makeLowShelf (double w, double A) noexcept
    {
        const double cw = std::cos (w);
        // This alpha is the cookbook's for a shelf slope of 1.
        const double alpha = std::sin (w) / 2.0 * std::sqrt (2.0);
        const double twoRootAAlpha = 2.0 * std::sqrt (A) * alpha;

        // Gain is A squared at the bottom and 1 at the top, so +6 dB comes in as A of about 1.41.
        // At A = 1 both halves are equal, as passesUnchanged expects.
        setCoefficients (A * ((A + 1.0) - (A - 1.0) * cw + twoRootAAlpha),
                         2.0 * A * ((A - 1.0) - (A + 1.0) * cw),
                         A * ((A + 1.0) - (A - 1.0) * cw - twoRootAAlpha),
                         (A + 1.0) + (A - 1.0) * cw + twoRootAAlpha,
                         -2.0 * ((A - 1.0) + (A + 1.0) * cw),
                         (A + 1.0) + (A - 1.0) * cw - twoRootAAlpha);
    }

    void Biquad::makeHighShelf (double w, double A) noexcept
    {
        const double cw = std::cos (w);
        const double alpha = std::sin (w) / 2.0 * std::sqrt (2.0);
        const double twoRootAAlpha = 2.0 * std::sqrt (A) * alpha;

        // The low shelf with the sign of cw turned round, which moves the A squared gain to the
        // top.
        setCoefficients (A * ((A + 1.0) + (A - 1.0) * cw + twoRootAAlpha),
                         -2.0 * A * ((A - 1.0) + (A + 1.0) * cw),
                         A * ((A + 1.0) + (A - 1.0) * cw - twoRootAAlpha),
                         (A + 1.0) - (A - 1.0) * cw + twoRootAAlpha,
                         2.0 * ((A - 1.0) - (A + 1.0) * cw),
                         (A + 1.0) - (A - 1.0) * cw - twoRootAAlpha);
    }

    void Biquad::makePeak (double w, double alpha, double A) noexcept
    {
        const double cw = std::cos (w);
        // The gain at w is alpha * A over alpha / A, again A squared; 1 / A swaps the two halves,
        // so a cut exactly mirrors a boost.
        setCoefficients (1.0 + alpha * A, -2.0 * cw, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cw, 1.0 - alpha / A);
    }
}
