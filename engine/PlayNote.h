#pragma once

#include <cstdint>

namespace zdaw
{
    // A note as the audio thread plays it: absolute start and end beats, pitch 0..127 and
    // velocity 1..127.
    struct PlayNote
    {
        double start = 0.0;
        double end = 0.0;
        int32_t pitch = 0;
        uint8_t vel = 1;
    };
}
