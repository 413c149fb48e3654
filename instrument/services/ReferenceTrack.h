#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace zavo
{
    // Decoding and loudness matching of the reference track: a finished song that the user can play
    // in place of the instrument's output, at the instrument's own loudness.
    struct ReferenceTrack
    {
        static constexpr const char* unreadableText = "This file type can not be read (use WAV, AIFF, FLAC, OGG or MP3).";
        static constexpr const char* tooShortText = "The track is shorter than 1 second.";
        static constexpr const char* silentText = "The track is silent.";

        static constexpr int maxSeconds = 360;

        // A decoded reference: two channels (a mono file in both), at most six minutes.
        struct Decoded
        {
            juce::AudioBuffer<float> buffer;
            double sampleRate = 44100.0;
            float rms = 0.0f;
            juce::String name;
        };

        // Decodes a WAV, AIFF, FLAC or Ogg Vorbis file. Returns an empty string and fills out on
        // success, otherwise one of the three error texts (out is then unchanged).
        static juce::String decode (const juce::File& file, Decoded& out);

        // The gain that brings a reference of the given RMS to the program's loudness, from the
        // program's running mean square; 0.05 to 4.
        static float matchingGain (float programMeanSquare, float referenceRms) noexcept;
    };
}
