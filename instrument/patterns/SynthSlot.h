#pragma once

#include <array>
#include <cstdint>

namespace zavo
{
    // One step of a parsed synth pattern.
    struct SynthStep
    {
        int32_t note = 0;
        bool gate = true;
        bool acc = false;
        bool slide = false;

        bool operator== (const SynthStep& other) const noexcept
        {
            return note == other.note && gate == other.gate && acc == other.acc && slide == other.slide;
        }

        bool operator!= (const SynthStep& other) const noexcept { return ! operator== (other); }
    };

    // The parsed form of a synth slot text: sixteen steps and a length. A plain value that the
    // song copies whole; valid turns true once a non-empty text was parsed into it.
    struct SynthSlot
    {
        std::array<SynthStep, 16> steps {};
        int32_t length = 16;
        bool valid = false;

        bool operator== (const SynthSlot& other) const noexcept
        {
            return steps == other.steps && length == other.length && valid == other.valid;
        }

        bool operator!= (const SynthSlot& other) const noexcept { return ! operator== (other); }
    };
}
