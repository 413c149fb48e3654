/*
 * Turns a beat position into step and roll triggers by remembering the last tick reported.
 * beginBlock() sets the timing that stepAt() relies on.
 */
#include "instrument/drums/DrumClock.h"

#include "instrument/params/Params.h"

#include <algorithm>
#include <cmath>

namespace zavo
{
    void DrumClock::beginBlock (int drumLength, int rateIndex, float shuffle) noexcept
    {
        length = std::clamp (drumLength, 1, 16);
        stepBeats = seqRateTable()[static_cast<size_t> (std::clamp (rateIndex, 0, 4))];
        // With shuffle 1 and quarter-beat steps, the second step starts at 0.375 of the half-beat
        // pair instead of 0.25.
        const double offsetFactor = shuffle < 0.0f ? 1.0 : 1.0 + 0.5 * std::min (1.0f, shuffle);
        secondStepStart = offsetFactor * stepBeats;
    }

    int DrumClock::stepAt (double beat) noexcept
    {
        const double pairLength = 2.0 * stepBeats;
        const double pair = std::floor (beat / pairLength);
        const auto tick = static_cast<int64_t> (2.0 * pair + (beat - pairLength * pair >= secondStepStart ? 1.0 : 0.0));
        if (tick == lastDrumTick)
            return -1;
        lastDrumTick = tick;
        // The remainder is negative before beat zero: tick -3 with length 16 gives -3, which
        // becomes step 13.
        const auto step = static_cast<int> (tick % length);
        return step < 0 ? step + length : step;
    }

    bool DrumClock::rollAt (double beat, double rollBeats) noexcept
    {
        const double tick = std::floor (beat / rollBeats);
        if (tick == lastRollTick)
            return false;
        lastRollTick = tick;
        return true;
    }
}
