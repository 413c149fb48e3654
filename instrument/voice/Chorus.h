#pragma once

#include <vector>

namespace zdsp
{
    // A stereo chorus: two delay lines of 7 to 13.5 ms swept in quadrature by one sine LFO, mixed
    // with the dry signal. Sized by prepare; process allocates nothing.
    struct Chorus
    {
        std::vector<float> ringL, ringR;
        int writeL = 0, writeR = 0;
        float phase = 0.0f;
        float sampleRate = 44100.0f;
        // Samples in a row in which zeros were written to both rings: once it covers a ring,
        // both hold only zeros and a silent input gives silence without reading them.
        int zeroRun = 1 << 30;

        // Sizes each line for 50 ms at the rate and clears it.
        void prepare (float newSampleRate);

        // Clears the lines and write positions; the sweep phase stays.
        void reset() noexcept;

        // One stereo sample in place. Below a mix of 0.0001 the sample passes unchanged, though the
        // lines keep listening so that raising the mix never replays old sound.
        void process (float& left, float& right, float rateHz, float depth, float mix) noexcept;
    };
}
