#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace zdaw
{
    // The true peak of a signal as BS.1770 measures it: the largest magnitude of the signal
    // four times oversampled, so that peaks between samples, which any player or encoder
    // reconstructs, count too. The three points between two samples come from a windowed-sinc
    // interpolator of twelve taps (six samples on either side).
    namespace truepeak
    {
        constexpr int taps = 12;
        // The points between samples i and i + 1 need samples up to i + 6.
        constexpr int samplesAhead = taps / 2;
        constexpr int samplesBehind = taps / 2 - 1;

        // The taps for the points at i + 1/4, i + 1/2 and i + 3/4; tap k weighs sample
        // i - samplesBehind + k.
        const std::array<std::array<float, taps>, 3>& phases() noexcept;

        // The largest magnitude of the oversampled signal from sample i to (not including)
        // i + 1: |x[i]| and the three points after it. `around` holds the taps' samples
        // x[i - samplesBehind] .. x[i + samplesAhead].
        float intervalPeak (const float* around) noexcept;

        // The interval peaks of a whole channel, samples outside it taken as silence. Where no
        // point between the samples can exceed `skipBelow` (the taps' samples are too small),
        // the peak is not computed and |x[i]| stands in for it.
        void intervalPeaks (const float* x, int n, float* peaks, float skipBelow = 0.0f) noexcept;

        // The true peak of a buffer over all its channels, linear; 0 for an empty buffer.
        float of (const juce::AudioBuffer<float>& buffer);

        // The same in dBTP, -100 for silence.
        double db (const juce::AudioBuffer<float>& buffer);
    }
}
