#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>

namespace zavo
{
    struct DrumPreset;

    // One drum pattern: nine 16-bit step masks, rows 0-7 the drum voices (kick, snare, clap,
    // closed hat, open hat, low tom, high tom, cowbell) and row 8 the accent row.
    // Bit s of a row (0 = least significant) is step s.
    struct DrumPattern
    {
        static constexpr int numRows = 9;
        static constexpr int numSteps = 16;

        std::array<uint16_t, numRows> rows {};

        // The drum-pattern text: nine rows of 16 "x" or "." characters joined with "|"
        // (always 152 characters).
        juce::String toString() const;

        // Sets all nine rows from a drum-pattern text. Anything malformed reads as silent steps:
        // missing rows and characters clear their bits, extra rows and characters are ignored.
        void fromString (const juce::String& text);

        bool isSet (int row, int step) const noexcept;
        void set (int row, int step, bool on) noexcept;

        bool operator== (const DrumPattern& other) const noexcept { return rows == other.rows; }
        bool operator!= (const DrumPattern& other) const noexcept { return rows != other.rows; }
    };

    // The pattern of a drum preset: its nine row texts joined with "|" and read with fromString.
    DrumPattern patternFromPreset (const DrumPreset& preset);
}
