#pragma once

#include "engine/dsp/SilenceSkip.h"

#include <algorithm>
#include <cmath>

namespace zavo
{
    // The rack's bit crusher: sample-and-hold downsampling and quantisation, mixed with the input.
    struct BitCrusher
    {
        float heldL = 0.0f, heldR = 0.0f;
        int count = 0;

        void reset() noexcept
        {
            heldL = heldR = 0.0f;
            count = 0;
        }

        // One stereo sample in place: a new sample every int(down) samples (at least every one),
        // quantised to 2^bits / 2 levels per unit (bits clamped to 2-16).
        void process (float& l, float& r, float bits, float down, float mix) noexcept
        {
            if (++count >= std::max (1, static_cast<int> (down)))
            {
                count = 0;
                heldL = l;
                heldR = r;
            }
            // At mix 0 only the held samples move on: a finite sample passes unchanged.
            if (zdsp::skipSilence && mix == 0.0f && std::isfinite (l) && std::isfinite (r) && std::isfinite (heldL) && std::isfinite (heldR))
                return;
            const float levels = std::pow (2.0f, std::clamp (bits, 2.0f, 16.0f)) * 0.5f;
            l += (std::round (heldL * levels) / levels - l) * mix;
            r += (std::round (heldR * levels) / levels - r) * mix;
        }
    };
}
