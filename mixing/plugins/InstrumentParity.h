#pragma once

#include "engine/Track.h"

#include <memory>
#include <vector>

namespace zdaw
{
    // The report of how the built-in instrument inside the workstation differs from a fresh
    // standalone instance: the defaults the studio set-up changes, what the workstation sets up
    // on purpose, and per synth or drum track the settings away from the instrument's defaults.
    // Builds two instruments of its own; reads the tracks' instruments without a lock (message
    // thread, while the audio thread plays them).
    struct InstrumentParity
    {
        static juce::String report (const std::vector<std::unique_ptr<Track>>& tracks);

        // Normalised values closer than this count as equal.
        static constexpr float tolerance = 0.0001f;
    };
}
