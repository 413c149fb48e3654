#pragma once

#include <cstdint>

namespace zavo
{
    // One block of the instrument's song: so many bars of one synth slot and one drum slot.
    struct SongBlock
    {
        int32_t bars = 4;   // 1-64
        int32_t synth = 0;  // synth slot 0-7, -1 = none
        int32_t drums = 0;  // drum slot 0-7, -1 = none

        bool operator== (const SongBlock& other) const noexcept
        {
            return bars == other.bars && synth == other.synth && drums == other.drums;
        }
    };
}
