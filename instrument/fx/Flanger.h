#pragma once

#include <vector>

namespace zavo
{
    // The rack's flanger: a short modulated delay per channel (the right channel half a period
    // apart) with saturated feedback. Sized by prepare; process allocates nothing.
    struct Flanger
    {
        std::vector<float> ringL;
        int writeL = 0;
        std::vector<float> ringR;
        int writeR = 0;
        float phase = 0.0f;
        float sampleRate = 44100.0f;
        // Samples in a row in which only zeros went into both rings: once it covers a ring, both
        // hold only zeros and a silent input leaves them so.
        int zeroRun = 1 << 30;

        // Sizes both rings (30 ms plus 4 samples) and clears them.
        void prepare (double rate);
        void reset() noexcept;

        // One stereo sample in place; before prepare the sample passes unchanged.
        void process (float& l, float& r, float rateHz, float depth, float feedback, float mix) noexcept;
    };
}
