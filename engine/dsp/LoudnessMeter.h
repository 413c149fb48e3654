#pragma once

#include "engine/dsp/RelaxedAtomic.h"

#include <array>
#include <atomic>
#include <vector>

namespace zdsp
{
    // Loudness after ITU-R BS.1770-4 / EBU R128: K-weighting, 100 ms blocks, momentary (400 ms),
    // short-term (3 s) and gated integrated loudness over up to one hour. Readings are in LUFS and
    // can be polled from any thread.
    class LoudnessMeter
    {
    public:
        LoudnessMeter();

        // Designs the weighting for the rate, sizes and clears the history; allocates.
        void prepare (double sampleRate);

        // Adds one stereo sample; true when it completed a 100 ms block (the readings changed).
        // A sample that is not finite counts as silence.
        bool process (float left, float right) noexcept;

        // Set from any thread: the history is cleared at the next block end.
        std::atomic<bool> clearHistory { false };

        RelaxedAtomic<float> momentary { -70.0f };
        RelaxedAtomic<float> shortTerm { -70.0f };
        RelaxedAtomic<float> integrated { -70.0f };

        static constexpr int ringSize = 30;
        static constexpr int historySize = 36000;

    private:
        struct Section
        {
            double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        };

        struct State
        {
            double s1 = 0.0, s2 = 0.0;
        };

        void design (double sampleRate) noexcept;
        void clearRing() noexcept;
        void finishBlock() noexcept;
        static double weigh (const Section& c, State& s, double x) noexcept;

        Section shelf, highPass;
        std::array<State, 2> shelfState {}, highPassState {};

        double blockSum = 0.0;
        int blockCount = 0;
        int blockLength = 4410;

        std::array<double, ringSize> ring {};
        int ringWrite = 0;
        int ringFill = 0;

        std::vector<float> history;
        int historyFill = 0;
    };
}
