#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <vector>

namespace zdaw
{
    // A named mastering target: a loudness and a tonal curve over the six tonal bands,
    // each band's level in dB relative to the MID band.
    struct MasterProfile
    {
        juce::String name;
        double lufs = -7.0;
        std::array<float, 6> curve {};
    };

    // The one process-wide profile list; the built-in profiles are always its first entries.
    std::vector<MasterProfile>& masterProfiles();

    // Number of built-in profiles at the start of the list.
    constexpr int numBuiltInMasterProfiles = 6;
}
