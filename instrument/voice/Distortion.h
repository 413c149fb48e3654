#pragma once

#include "engine/dsp/SilenceSkip.h"

#include "instrument/voice/VoiceMath.h"

namespace zdsp
{
    // The synth's distortion: "Tube" (biased soft clip), "Hard Clip", "Fold" (sine folder) and
    // "Crush" (bit and rate reduction), each followed by a one-pole tone low-pass and a dry/wet mix.
    struct Distortion
    {
        enum Type
        {
            tube = 0,
            hardClip = 1,
            fold = 2,
            crush = 3
        };

        float toneState = 0.0f;
        float held = 0.0f;    // crush: the held sample
        float counter = 0.0f; // crush: samples since the last hold
        SilenceWatch silence;

        void reset() noexcept { toneState = held = counter = 0.0f; }

        // drive 0 ... 1; toneCoef is the tone low-pass coefficient (1 passes everything).
        float process (float x, int type, float drive, float toneCoef, float mix) noexcept;
    };
}
