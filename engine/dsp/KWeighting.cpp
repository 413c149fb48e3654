/*
 * Computes the coefficients of the two K-weighting filters for a sample rate. For each filter,
 * design turns the corner frequency into K = tan(pi * f / fs) and scales the feedback terms by a0,
 * so that run can take a0 as 1. Channel states are not touched.
 */
#include "engine/dsp/KWeighting.h"

#include <cmath>

namespace zdsp
{
    namespace
    {
        constexpr double pi = 3.14159265358979323846;
        constexpr double shelfHz = 1681.974450955533;
        constexpr double shelfQ = 0.7071752369554196;
        constexpr double shelfVh = 1.5848647011308556;   // +3.999843853973347 dB
        constexpr double shelfVb = 1.2587209302325617;
        constexpr double highPassHz = 38.13547087602444;
        constexpr double highPassQ = 0.5003270373238773;
    }

    bool KWeighting::State::isFinite() const noexcept
    {
        return std::isfinite (s1) && std::isfinite (s2);
    }

    void KWeighting::design (double fs) noexcept
    {
        {
            const double K = std::tan (pi * shelfHz / fs);
            const double a0 = 1.0 + K / shelfQ + K * K;

            shelf.b0 = (shelfVh + shelfVb * K / shelfQ + K * K) / a0;
            shelf.b1 = 2.0 * (K * K - shelfVh) / a0;
            shelf.b2 = (shelfVh - shelfVb * K / shelfQ + K * K) / a0;
            shelf.a1 = 2.0 * (K * K - 1.0) / a0;
            shelf.a2 = (1.0 - K / shelfQ + K * K) / a0;
        }

        {
            const double K = std::tan (pi * highPassHz / fs);
            const double a0 = 1.0 + K / highPassQ + K * K;

            // This numerator is not divided by a0, so the gain at high frequencies is a0 rather
            // than 1: about 1.005 at 48000 Hz.
            highPass.b0 = 1.0;
            highPass.b1 = -2.0;
            highPass.b2 = 1.0;
            highPass.a1 = 2.0 * (K * K - 1.0) / a0;
            highPass.a2 = (1.0 - K / highPassQ + K * K) / a0;
        }
    }
}
