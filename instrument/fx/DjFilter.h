#pragma once

#include "engine/dsp/SilenceSkip.h"

namespace zavo
{
    // The rack's DJ filter: one knob from low-pass (below 0, down to 24 Hz) through off (around 0)
    // to high-pass (above 0, up to 16 kHz), a trapezoidal state-variable filter with resonance.
    struct DjFilter
    {
        float ic1L = 0.0f, ic2L = 0.0f, ic1R = 0.0f, ic2R = 0.0f;
        float sampleRate = 44100.0f;

        void prepare (double rate) noexcept;
        void reset() noexcept;

        // One stereo sample in place; freq -1 to 1, reso 0 to 1.
        void process (float& l, float& r, float freq, float reso) noexcept;

    private:
        void design (float freq, float reso) noexcept;

        float designedFreq = 2.0f, designedReso = -1.0f, designedRate = 0.0f;
        bool lowPass = true;
        float k = 2.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        zdsp::SilenceWatch silence;
    };
}
