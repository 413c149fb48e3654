#pragma once

#include <cstdint>

namespace zdaw
{
    // One note of a note clip: start and length in beats from the clip start, MIDI pitch and
    // velocity as an editor wrote them (the play-list builder keeps them in range).
    struct Note
    {
        double start = 0.0;
        double len = 0.0;
        int32_t pitch = 0;
        int32_t vel = 0;
    };
}
