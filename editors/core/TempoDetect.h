#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace zdaw
{
    // Measures the tempo of a decoded file and the time of its first beat, from the
    // autocorrelation of an onset envelope (rise of the RMS level per 128-sample frame).
    // Reads channel 0 only. Returns the tempo in BPM (two decimals, folded into the range
    // above 100 and up to 200.5), or 0 when no tempo is found; firstBeat is in seconds and
    // is 0 whenever the result is 0. Keeps no state; runs on the caller's thread.
    double detectBpm (const juce::AudioBuffer<float>& buffer, double sampleRate, double& firstBeat);
}
