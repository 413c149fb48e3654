/*
 * Filters stereo samples through a low-pass or high-pass chosen by the sign of freq. process
 * redesigns only when freq, reso or the rate differs from the last design, then runs both channels
 * with shared coefficients and separate integrator states.
 */
#include "instrument/fx/DjFilter.h"


#include <algorithm>
#include <cmath>

namespace zavo
{
    void DjFilter::prepare (double rate) noexcept
    {
        sampleRate = static_cast<float> (rate);
        // A rate of 0 matches no real one, so the next sample to be filtered triggers a design.
        designedRate = 0.0f;
        reset();
    }

    void DjFilter::reset() noexcept
    {
        ic1L = ic2L = ic1R = ic2R = 0.0f;
    }

    void DjFilter::design (float freq, float reso) noexcept
    {
        designedFreq = freq;
        designedReso = reso;
        designedRate = sampleRate;

        lowPass = freq < 0.0f;
        const float amount = std::abs (freq);
        const float corner = lowPass ? 20000.0f * std::pow (0.0012f, amount) : 20.0f * std::pow (800.0f, amount);
        // The upper limit stays below half the rate, where tan would grow without bound.
        const float fc = std::clamp (corner, 20.0f, std::max (20.0f, 0.45f * sampleRate));
        const float g = std::tan (3.14159265f * fc / sampleRate);
        // Damping falls from 2 at reso 0 to 0.2 at reso 1, never reaching 0.
        k = 2.0f - 1.8f * std::clamp (reso, 0.0f, 1.0f);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void DjFilter::process (float& l, float& r, float freq, float reso) noexcept
    {
        if (std::abs (freq) < 0.02f)
            return;
        // Silence into states settled at zero gives zeros and keeps them.
        if (silence.rests (l == 0.0f && r == 0.0f, [this] { return zdsp::settleTail<float> ({ &ic1L, &ic2L, &ic1R, &ic2R }); }))
            return;
        if (freq != designedFreq || reso != designedReso || sampleRate != designedRate)
            design (freq, reso);

        auto run = [this] (float in, float& ic1, float& ic2)
        {
            const float x3 = in - ic2;
            const float x1 = a1 * ic1 + a2 * x3;
            const float x2 = ic2 + a2 * ic1 + a3 * x3;
            ic1 = 2.0f * x1 - ic1;
            ic2 = 2.0f * x2 - ic2;
            return lowPass ? x2 : in - k * x1 - x2;
        };
        l = run (l, ic1L, ic2L);
        r = run (r, ic1R, ic2R);

        if (! std::isfinite (l) || ! std::isfinite (r))
        {
            // A non-finite value would circulate in the integrators, so they are cleared along
            // with the output.
            l = r = 0.0f;
            reset();
        }
    }
}
