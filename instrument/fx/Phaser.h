#pragma once

#include "engine/dsp/SilenceSkip.h"

namespace zavo
{
    // The rack's phaser: six first-order all-pass stages per channel swept by a sine LFO (the right
    // channel a quarter period ahead), with feedback and a wet mix.
    struct Phaser
    {
        float stagesL[6] {}, stagesR[6] {};
        float phase = 0.0f;
        float lastL = 0.0f, lastR = 0.0f;
        float sampleRate = 44100.0f;

        void prepare (double rate) noexcept;
        void reset() noexcept;

        zdsp::SilenceWatch silence;

        // One stereo sample in place.
        void process (float& l, float& r, float rateHz, float depth, float feedback, float mix) noexcept;
    };
}
