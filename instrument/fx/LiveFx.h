#pragma once

#include "instrument/fx/FxParams.h"

#include <cstdint>
#include <vector>

namespace zavo
{
    // The live performance effects of one target, played from held buttons: stutter (loops the
    // last slice), tape stop, a tempo-synced gate and a noise riser. A six-second ring keeps the
    // recent signal for the stutter and the tape stop. Sized by prepare; process allocates nothing.
    struct LiveFx
    {
        float sampleRate = 44100.0f;
        std::vector<float> ringL, ringR;
        int write = 0;

        struct Stutter { bool on = false; int start = 0, length = 0, position = 0; } stutter;
        struct Tape { bool on = false; double position = 0.0; float speed = 1.0f; } tape;
        struct Riser { bool on = false; float elapsed = 0.0f; float ic1L = 0, ic2L = 0, ic1R = 0, ic2R = 0; uint32_t rng = 2654435769u; } riser;
        float gateGain = 1.0f;

        // Sizes the rings (six seconds) and clears every effect.
        void prepare (double rate);

        // One stereo sample in place: beat is the play position in beats (the free-running beat
        // when stopped), bpm the tempo; the four flags are the held buttons.
        void process (float& l, float& r, const FxParams& p, double beat, double bpm, bool stutterOn, bool tapeOn,
                      bool gateOn, bool riserOn) noexcept;

    private:
        float readRing (const std::vector<float>& ring, double position) const noexcept;
        float noise() noexcept;
    };
}
