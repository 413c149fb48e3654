#pragma once

#include <vector>

namespace zdsp
{
    // A stereo Freeverb-type reverb: eight damped comb filters and four all-pass filters per
    // channel. Sized by prepare; process allocates nothing.
    struct Reverb
    {
        struct Comb
        {
            std::vector<float> buffer;
            int position = 0;
            float state = 0.0f;
        };

        struct AllPass
        {
            std::vector<float> buffer;
            int position = 0;
        };

        Comb combsL[8], combsR[8];
        AllPass allPassL[4], allPassR[4];

        // True while every line and comb state holds zero: a silent input then leaves it silent,
        // so process only moves the positions on. zeroRun counts the samples in a row in which
        // nothing but zeros went into the lines; once it covers the longest line the state is
        // silent again.
        bool quiet = true;
        int zeroRun = 0;
        int longestLine = 1;
        // Quiet samples whose steps of the positions are still to be taken: they are taken at
        // once (modulo each line) when the lines are next read.
        int pendingSteps = 0;

        // Sizes every line for the rate (the classic tunings at 44100 Hz, scaled) and clears it.
        void prepare (float sampleRate);

        // Clears every line and comb state; positions stay.
        void reset() noexcept;

        // One stereo sample in place; size, damp, width and mix in 0 to 1. At mix 1 the dry signal
        // is halved; at mix 0 (or before prepare) the sample passes unchanged.
        void process (float& left, float& right, float size, float damp, float width, float mix) noexcept;

    private:
        void takePendingSteps() noexcept;
    };
}
