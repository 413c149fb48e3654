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

    // The octave of a detected tempo (half, the same or double) nearest to the project tempo,
    // compared as ratios: the fold above reads a loop at 85 to 100 BPM as 170 to 200, which an
    // arrangement clip following the tempo would play at half speed. Returns detected as it is
    // when either tempo is not above 0.
    double tempoNearProject (double detected, double projectBpm);
}
