/*
 * Passes each channel through a chain of swept all-pass stages and blends the result with the
 * input to form moving notches. One phase drives both channels, while the stage memories and the
 * feedback sample are separate. That state carries over from call to call, so process must see the
 * samples in order, after prepare has set the rate.
 */
#include "instrument/fx/Phaser.h"


#include <algorithm>
#include <cmath>

namespace zavo
{
    namespace
    {
        constexpr float twoPi = 6.28318530717958647692f;
        constexpr float pi = 3.14159265358979323846f;
    }

    void Phaser::prepare (double rate) noexcept
    {
        sampleRate = static_cast<float> (rate);
        reset();
    }

    void Phaser::reset() noexcept
    {
        std::fill (std::begin (stagesL), std::end (stagesL), 0.0f);
        std::fill (std::begin (stagesR), std::end (stagesR), 0.0f);
        phase = 0.0f;
        lastL = lastR = 0.0f;
    }

    void Phaser::process (float& l, float& r, float rateHz, float depth, float feedback, float mix) noexcept
    {
        phase += rateHz / sampleRate;
        // Keeps the phase between 0 and 1, so it loses no precision over a long run.
        phase -= std::floor (phase);

        // Silence into all-pass stages and feedback settled at zero gives zeros and keeps them;
        // only the sweep moves on.
        if (silence.rests (l == 0.0f && r == 0.0f, [this]
                           {
                               return zdsp::settleTail<float> ({ &lastL, &lastR, &stagesL[0], &stagesL[1], &stagesL[2],
                                                                 &stagesL[3], &stagesL[4], &stagesL[5], &stagesR[0],
                                                                 &stagesR[1], &stagesR[2], &stagesR[3], &stagesR[4],
                                                                 &stagesR[5] });
                           }))
            return;

        auto side = [&] (float in, float modulator, float* stages, float& last)
        {
            // At depth 1 the corner sweeps from 200 to 4000 Hz; at 0.7 it tops out near 1630 Hz,
            // and at 0 it stays at 200 Hz.
            const float fc = 200.0f * std::pow (20.0f, (0.5f * modulator + 0.5f) * depth);
            const float t = std::tan (pi * std::min (fc, 0.45f * sampleRate) / sampleRate);
            const float a = (t - 1.0f) / (t + 1.0f);
            // First-order all-pass (a + z^-1) / (1 + a z^-1): a quarter turn of phase at fc, so
            // the six stages notch the mix at fc.
            float v = in + 0.9f * feedback * last;
            for (int i = 0; i < 6; ++i)
            {
                const float y = a * v + stages[i];
                stages[i] = v - a * y;
                v = y;
            }
            last = v;
            // The notches are deepest with equal parts of v and input, so the blend stops there,
            // from mix 0.5 up. Mix 0.25 gives 0.75 of the input and 0.25 of v.
            return in + ((v + in) * 0.5f - in) * std::min (1.0f, 2.0f * mix);
        };

        l = side (l, std::sin (twoPi * phase), stagesL, lastL);
        r = side (r, std::sin (twoPi * (phase + 0.25f)), stagesR, lastR);

        if (! std::isfinite (l) || ! std::isfinite (r))
        {
            // reset also zeroes the phase, so it is saved here to let the sweep carry on without a
            // jump.
            const float keep = phase;
            reset();
            phase = keep;
            l = r = 0.0f;
        }
    }
}
