#pragma once

#include <juce_core/juce_core.h>
#include <array>

namespace zdaw
{
    // The cue side file of a DJ track: a ".zavocue" JSON file next to the audio file with
    // the tempo, the first beat and up to eight named hot cues.
    struct DJCueFile
    {
        bool valid = false;       // the file was read and holds a JSON object
        double bpm = 0.0;         // 0 = no tempo given
        double firstBeat = 0.0;
        int numCues = 0;
        std::array<double, 8> cues { -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0 };
        juce::StringArray cueNames;

        // Highest tempo taken from a side file; anything above counts as not given.
        static constexpr double maxBpm = 999.0;
        static constexpr juce::int64 maxBytes = 1 << 20;   // larger side files are not read

        bool hasTempo() const noexcept { return valid && bpm > 0.0; }

        // The side file that belongs to an audio file.
        static juce::File fileFor (const juce::File& audioFile);

        // Reads the side file of an audio file. Numbers that are not finite or out of range
        // (a negative time, an absurd tempo) count as not given.
        static DJCueFile read (const juce::File& audioFile);

        // Parses side-file text.
        static DJCueFile parse (const juce::String& json);
    };
}
