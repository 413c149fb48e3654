/*
 * Each design works out six double-precision coefficients and hands them to set, which stores five
 * floats and leaves the states alone, so a running section keeps its history when redesigned.
 */
#include "instrument/FilterSection.h"

#include <cmath>

namespace zavo
{
    // Dividing by na0 makes the leading feedback coefficient 1, so process needs no a0; na0 must
    // not be zero.
    void FilterSection::set (double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept
    {
        b0 = static_cast<float> (nb0 / na0);
        b1 = static_cast<float> (nb1 / na0);
        b2 = static_cast<float> (nb2 / na0);
        a1 = static_cast<float> (na1 / na0);
        a2 = static_cast<float> (na2 / na0);
    }

    void FilterSection::setLowPass (double w, double alpha) noexcept
    {
        const double c = std::cos (w);
        // For w = pi / 2 and alpha = 0.5, c is about 0, giving b = 1/3, 2/3, 1/3 and a = 0, 1/3:
        // unity gain at zero frequency.
        set ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    void FilterSection::setHighPass (double w, double alpha) noexcept
    {
        const double c = std::cos (w);
        set ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    void FilterSection::setPeak (double w, double alpha, double A) noexcept
    {
        const double c = std::cos (w);
        // The gain at w is A squared; A = 1 makes both sides equal and passes the input unchanged.
        set (1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
    }

    void FilterSection::setLowShelf (double w, double A) noexcept
    {
        const double c = std::cos (w);
        const double k = std::sin (w) * std::sqrt (2.0) * std::sqrt (A);
        set (A * ((A + 1.0) - (A - 1.0) * c + k),
             2.0 * A * ((A - 1.0) - (A + 1.0) * c),
             A * ((A + 1.0) - (A - 1.0) * c - k),
             (A + 1.0) + (A - 1.0) * c + k,
             -2.0 * ((A - 1.0) + (A + 1.0) * c),
             (A + 1.0) + (A - 1.0) * c - k);
    }

    // Mirrors setLowShelf: c and the middle coefficients change sign, which moves the gain to the
    // high end.
    void FilterSection::setHighShelf (double w, double A) noexcept
    {
        const double c = std::cos (w);
        const double k = std::sin (w) * std::sqrt (2.0) * std::sqrt (A);
        set (A * ((A + 1.0) + (A - 1.0) * c + k),
             -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
             A * ((A + 1.0) + (A - 1.0) * c - k),
             (A + 1.0) - (A - 1.0) * c + k,
             2.0 * ((A - 1.0) - (A + 1.0) * c),
             (A + 1.0) - (A - 1.0) * c - k);
    }
}
