#pragma once

#include <cmath>

namespace zdaw
{
    // x modulo y for x >= 0 and y > 0, equal to std::fmod (x, y) to the bit and much cheaper: the
    // remainder of the right whole quotient q is x - q y exactly, which one fused multiply-add
    // gives without rounding. The quotient from the division may be one off near a whole
    // number; the remainder's sign and size show that and correct it.
    inline double loopRemainder (double x, double y) noexcept
    {
        double q = std::floor (x / y);
        double r = std::fma (-q, y, x);
        for (int step = 0; step < 4; ++step)
        {
            if (std::signbit (r))
                q -= 1.0;
            else if (r >= y)
                q += 1.0;
            else
                return r;
            r = std::fma (-q, y, x);
        }
        return std::fmod (x, y);
    }
}
