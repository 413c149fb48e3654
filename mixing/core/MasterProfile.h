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
    // Only the message thread changes it (loadCustomProfiles) and may read it through this
    // reference; other threads take copies with masterProfileCopy.
    std::vector<MasterProfile>& masterProfiles();

    // A copy of entry `index` clamped to the list, for jobs on other threads; safe while the
    // message thread reloads the own profiles.
    MasterProfile masterProfileCopy (int index);

    // Number of built-in profiles at the start of the list, and the most the list holds.
    constexpr int numBuiltInMasterProfiles = 6;
    constexpr int maxMasterProfiles = 12;

    // Documents/ZavoStudio/"Profielen", where own profiles are kept as JSON files; created
    // when missing.
    juce::File masterProfileFolder();

    // Rebuilds the own part of the list from the profile folder: the built-ins stay, then the
    // readable "*.json" files in the order of their paths (ignoring case), at most six. A file
    // that is not a JSON object with a six-number "curve" is skipped. Message thread.
    void loadCustomProfiles();

    // Reads one own profile file; false for a file that cannot be read or is not a profile.
    bool readCustomProfile (const juce::File& file, MasterProfile& profile);

    // The JSON text of an own profile as saveCustomProfile writes it.
    juce::String customProfileJson (const juce::String& name, double lufs, const std::array<float, 6>& curve);

    // Writes (or replaces) the profile file named after the profile's legal file name. Does not
    // reload the list. False when the name is empty or writing failed.
    bool saveCustomProfile (const juce::String& name, double lufs, const std::array<float, 6>& curve);

    // The built-in profile for a style name (case-sensitive; 1, hardstyle, when nothing matches).
    int masterProfileForGenre (const juce::String& style);
}
