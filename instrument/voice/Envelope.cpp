/*
 * Turns stage times into the per-sample coefficients that process applies.
 */
#include "instrument/voice/Envelope.h"

#include <algorithm>
#include <cmath>

namespace zdsp
{
    void Envelope::setTimes (float attackSeconds, float decaySeconds, float sustainLevel,
                             float releaseSeconds) noexcept
    {
        // exp(-1.79) is about 1/6: the gap to 1.2 falls from 1.2 to 0.2.
        attackCoef = 1.0f - std::exp (-1.79f / (std::max (0.0003f, attackSeconds) * rate));
        decayCoef = std::exp (-4.6f / (std::max (0.002f, decayScale * decaySeconds) * rate));
        releaseCoef = std::exp (-4.6f / (std::max (0.002f, releaseSeconds) * rate));
        sustain = sustainLevel;
    }
}
