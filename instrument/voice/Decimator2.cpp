/*
 * Designs the taps from a windowed sinc that cuts at a quarter of the input rate, then scales them
 * so that a constant input keeps its level.
 */
#include "instrument/voice/Decimator2.h"

#include <cmath>

namespace zdsp
{
    Decimator2::Decimator2() noexcept
    {
        designTaps();
    }

    void Decimator2::designTaps() noexcept
    {
        const double pi = 3.14159265358979323846;
        double taps[numTaps];
        double sum = 0.0;

        for (int i = 0; i < numTaps; ++i)
        {
            const int k = i - centre;
            double h = 0.5;
            // Even offsets from the centre are exact zeros, which is why process can visit the odd
            // offsets alone.
            if (k != 0)
                h = (k % 2 == 0) ? 0.0 : std::sin (k * pi / 2.0) / (k * pi);

            const double w = 0.42 - 0.5 * std::cos (2.0 * pi * i / (numTaps - 1))
                             + 0.08 * std::cos (4.0 * pi * i / (numTaps - 1));
            taps[i] = h * w;
            sum += taps[i];
        }

        for (int i = 0; i < numTaps; ++i)
            coef[i] = static_cast<float> (taps[i] / sum);
    }

    void Decimator2::reset() noexcept
    {
        for (auto& v : buf)
            v = 0.0f;
        pos = 0;
    }
}
