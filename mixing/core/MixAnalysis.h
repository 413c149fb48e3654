#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>

namespace zdaw
{
    // What the analysis measures of a rendered stereo mix.
    struct MasterAnalysis
    {
        double lufs = -70.0;      // integrated loudness
        double peakDb = -100.0;   // sample peak of both channels, dBFS
        double crestDb = 0.0;     // peak minus RMS level, dB
        // Mean power of each tonal band in dB relative to the MID band (entry 3 is 0).
        std::array<float, 6> curve {};
        float lowDb = -60.0f;     // share of the power below 150 Hz in dB, plus the RMS level
        float midDb = -60.0f;     // the same for 150 Hz up to 2500 Hz
        float highDb = -60.0f;    // the same for 2500 Hz and up
        float sideRatioLow = 0.0f;   // share of side power below 120 Hz (0 mono .. 1)
        bool valid = false;       // at least one spectral frame was measured
    };

    constexpr int numMasterBands = 6;

    // Name and display centre (Hz) of tonal band i (0..5); an empty name and 0 outside.
    const char* masterBandName (int band);
    int masterBandHz (int band);
    // Where band i is measured, in Hz.
    float masterBandLow (int band);
    float masterBandHigh (int band);

    // Describes a mix. Buffers of fewer than 8192 samples give the defaults. "Left" is channel 0,
    // "right" channel 1 or channel 0 again for a mono buffer; samples that are not finite count
    // as silence.
    MasterAnalysis analyseMix (const juce::AudioBuffer<float>& buffer, double sampleRate);

    // Integrated loudness after ITU-R BS.1770-4 (K-weighting, 400 ms blocks every 100 ms, the
    // absolute gate at -70 LUFS and the relative gate 10 LU below the gated mean), in LUFS;
    // -70 when nothing can be measured (no samples, shorter than one block, silence).
    double integratedLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate);

    // The loudest stretch of `seconds` (by the left channel's energy, one-second steps), as a
    // new two-channel buffer; a song shorter than that is returned whole.
    juce::AudioBuffer<float> loudestExcerpt (const juce::AudioBuffer<float>& buffer, double sampleRate,
                                             double seconds);
}
