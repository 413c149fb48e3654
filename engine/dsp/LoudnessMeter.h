#pragma once

#include "engine/dsp/KWeighting.h"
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

        // process (0, 0) for a meter whose weighting filters hold only zeros (weightingAtZero):
        // they give and keep zeros, so only the block count moves.
        bool processSilence() noexcept;

        // Calls visit on every state of the weighting filters (to settle a tail).
        template <typename Visit>
        void visitWeighting (Visit&& visit)
        {
            for (auto& s : channelState)
                for (auto* state : { &s.shelf, &s.highPass })
                {
                    visit (state->s1);
                    visit (state->s2);
                }
        }

        // Set from any thread: the history is cleared at the next block end.
        std::atomic<bool> clearHistory { false };

        RelaxedAtomic<float> momentary { -70.0f };
        RelaxedAtomic<float> shortTerm { -70.0f };
        RelaxedAtomic<float> integrated { -70.0f };

        static constexpr int ringSize = 30;
        static constexpr int historySize = 36000;

    private:
        void clearRing() noexcept;
        void finishBlock() noexcept;

        KWeighting weighting;
        std::array<KWeighting::ChannelState, 2> channelState {};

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
