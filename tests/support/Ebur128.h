#pragma once

// libebur128, the independent loudness and true-peak meter the mastering tests check against.
// Header only: a test program that includes it links PkgConfig::ZTEST_EBUR128.

#include <ebur128.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace ztest
{
    struct Ebur128Reading
    {
        double lufs = -70.0;       // integrated loudness
        double truePeakDb = -100.0; // the largest true peak over the channels, dBTP
    };

    // The buffer (one or two channels) measured by libebur128.
    inline Ebur128Reading ebur128Measure (const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        Ebur128Reading reading;
        const int channels = juce::jlimit (1, 2, buffer.getNumChannels());
        auto* state = ebur128_init ((unsigned) channels, (unsigned long) sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        if (state == nullptr)
            return reading;

        std::vector<float> frames ((size_t) buffer.getNumSamples() * (size_t) channels);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int c = 0; c < channels; ++c)
                frames[(size_t) i * (size_t) channels + (size_t) c] = buffer.getSample (c, i);
        ebur128_add_frames_float (state, frames.data(), (size_t) buffer.getNumSamples());

        double lufs = 0.0;
        if (ebur128_loudness_global (state, &lufs) == EBUR128_SUCCESS && std::isfinite (lufs))
            reading.lufs = lufs;
        double peak = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            double p = 0.0;
            if (ebur128_true_peak (state, (unsigned) c, &p) == EBUR128_SUCCESS)
                peak = std::max (peak, p);
        }
        reading.truePeakDb = peak > 0.0 ? 20.0 * std::log10 (peak) : -100.0;
        ebur128_destroy (&state);
        return reading;
    }
}
