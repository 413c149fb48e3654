#pragma once

#include <cstdint>

namespace zavo
{
    // The drum machine's step clock and the roll clock, both driven by a beat position: they say
    // when a new step (with shuffle on every second step) or a new roll hit begins.
    struct DrumClock
    {
        int64_t lastDrumTick = -1; // -1: the next tick triggers
        double lastRollTick = -1.0;

        int length = 16;
        double stepBeats = 0.25;
        double secondStepStart = 0.25; // start of the second step of each pair, in beats

        // Once per block: drum length (clamped 1-16), step-rate index (clamped 0-4) and shuffle
        // (below 0 plays straight; 1 delays every second step by half a step).
        void beginBlock (int drumLength, int rateIndex, float shuffle) noexcept;

        // The step that starts at this beat, or -1 while the current step goes on.
        int stepAt (double beat) noexcept;

        // True when a new roll hit of rollBeats begins at this beat.
        bool rollAt (double beat, double rollBeats) noexcept;

        // While the clock does not run: the next tick triggers again.
        void stop() noexcept { lastDrumTick = -1; }
        void stopRoll() noexcept { lastRollTick = -1.0; }
    };
}
