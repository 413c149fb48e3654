#pragma once

#include "engine/Track.h"

#include <array>

namespace zdaw
{
    // What the eight learnable instrument knobs can be mapped to on one track: for a built-in
    // instrument every parameter that carries an id (the id and its name), for a VST3 instrument
    // its first 128 parameters (the index as text and its name). The mapping itself is one per
    // application: ids for built-in instruments, indexes for VST3 instruments.
    struct KnobChoices
    {
        static constexpr int maxPluginParameters = 128;
        static constexpr int knobCount = 8;

        // The choices of a track; empty (and available false) for a track without either.
        static KnobChoices of (const Track& track);

        // The index of the current mapping of knob (0-7) among the choices, or -1.
        int current (int knob, const juce::StringArray& knobs, const std::array<int, 8>& plugKnobs) const;

        // Stores choice j as the mapping of knob (0-7); false for an index outside the choices.
        bool choose (int knob, int j, juce::StringArray& knobs, std::array<int, 8>& plugKnobs) const;

        bool available = false;
        bool builtIn = false;
        juce::StringArray ids;
        juce::StringArray names;   // cut to 40 characters
    };
}
