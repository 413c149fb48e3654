#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zdaw
{
    // Applies gainDb to every sample and holds the true peaks (truepeak: the peaks between
    // samples too) at ceilingDb with a 5 ms look-ahead limiter (instant attack, 80 ms release),
    // in place. No output sample exceeds the ceiling;
    // -100 dB or below for either value means a factor of 0. Samples that are not finite
    // become silence.
    void gainAndLimit (juce::AudioBuffer<float>& buffer, double sampleRate, float gainDb, float ceilingDb);

    // Searches (up to eight passes) the gain that brings the buffer, after a soft knee at half
    // the ceiling and the limiter, to targetLufs; in place. Returns the loudness reached.
    double loudnessToTarget (juce::AudioBuffer<float>& buffer, double sampleRate, double targetLufs, float ceilingDb);

    // 10^(dB / 20), or 0 at -100 dB and below.
    float dbToGainOrZero (float db) noexcept;
}
