#pragma once

#include <array>
#include <vector>

namespace zavo
{
    // A named drum pattern of the factory table: nine rows of 16 "x"/"." characters, one per
    // drum voice in voice order, and last the accent row.
    struct DrumPreset
    {
        const char* name;
        std::array<const char*, 9> rows;
    };

    // The 13 factory drum patterns, built on first use and read-only afterwards. The first eight
    // fill a new instrument's drum slots.
    const std::vector<DrumPreset>& drumPresets();
}
