#pragma once

#include <vector>

namespace zdsp
{
    // A stereo delay of up to 4 seconds with a smoothed time, a low-passed and saturated feedback
    // path and an optional ping-pong mode. Sized by prepare; process allocates nothing.
    struct StereoDelay
    {
        std::vector<float> bufL;
        int writeL = 0;
        std::vector<float> bufR;
        int writeR = 0;
        float rate = 44100.0f;
        float delay = 0.0f; // smoothed delay in samples; 0 = not yet set
        float toneL = 0.0f, toneR = 0.0f;
        float dcL = 0.0f, dcR = 0.0f;

        // True while both lines and the feedback states hold zero: a silent input then leaves it
        // silent, so process only smooths the time and moves the write indices on. zeroRun counts
        // the samples in a row in which only zeros were written; once it covers the line the
        // state is silent again.
        bool quiet = true;
        int zeroRun = 0;
        // Quiet samples whose steps of the write indices are still to be taken (all at once,
        // modulo each line, when the lines are next read).
        int pendingSteps = 0;

        // Sizes both lines for 4.1 seconds at the rate and clears everything.
        void prepare (float sampleRate);

        // Clears the lines and the feedback states; the time starts anew at the next target.
        void reset() noexcept;

        // One stereo sample in place. tone is the feedback low-pass coefficient (1 passes all),
        // feedback 0 to 0.95. The direct signal is kept; the echoes are added at mix.
        void process (float& left, float& right, float seconds, float feedback, float tone, bool pingPong,
                      float mix) noexcept;

    private:
        void takePendingSteps() noexcept;
    };
}
