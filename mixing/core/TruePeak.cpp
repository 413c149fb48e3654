/*
 * Finds the loudest point of a signal on and between its samples, by weighing twelve neighbouring
 * samples for each of three points after a sample. The weights are computed once during static
 * initialisation and only read afterwards, so calls share them without a lock. A whole buffer goes
 * channel by channel through a pass that gives one peak per sample; the largest finite one is the
 * result, and the decibel form is derived from it.
 */
#include "mixing/core/TruePeak.h"

#include <cmath>
#include <vector>

namespace zdaw::truepeak
{
    namespace
    {
        using Table = std::array<std::array<float, taps>, 3>;

        // sinc (t) under a Hann window reaching zero at |t| = samplesAhead, each phase scaled
        // to pass a constant unchanged.
        Table design()
        {
            Table table {};
            const double pi = juce::MathConstants<double>::pi;
            for (int p = 0; p < 3; ++p)
            {
                const double fraction = (p + 1) / 4.0;
                double sum = 0.0;
                for (int k = 0; k < taps; ++k)
                {
                    // t is the distance from the wanted point to tap k: for p = 0 it runs from
                    // 5.25 (k = 0) to -5.75 (k = 11). The fraction is never whole, so t is never 0
                    // and the division below is defined.
                    const double t = fraction - (double) (k - samplesBehind);
                    const double sinc = std::sin (pi * t) / (pi * t);
                    const double window = 0.5 * (1.0 + std::cos (pi * t / (double) samplesAhead));
                    table[(size_t) p][(size_t) k] = (float) (sinc * window);
                    sum += sinc * window;
                }
                for (auto& tap : table[(size_t) p])
                    tap = (float) (tap / sum);
            }
            return table;
        }

        // Made once at start-up, before any audio thread reads it.
        const Table table = design();

        // The most any point between samples can be, for taps' samples of magnitude up to 1.
        float largestGain()
        {
            float most = 0.0f;
            for (const auto& phase : table)
            {
                // Samples of magnitude m can give at most m times this sum, reached when every
                // sample's sign lines up with its tap.
                float sum = 0.0f;
                for (const float tap : phase)
                    sum += std::abs (tap);
                most = std::max (most, sum);
            }
            return most;
        }

        // Must stay below table: objects in one source file are initialised in the order of their
        // declaration.
        const float tapGain = largestGain();
    }

    const std::array<std::array<float, taps>, 3>& phases() noexcept
    {
        return table;
    }

    float intervalPeak (const float* around) noexcept
    {
        float peak = std::abs (around[samplesBehind]);
        for (const auto& phase : table)
        {
            float v = 0.0f;
            for (int k = 0; k < taps; ++k)
                v += phase[(size_t) k] * around[k];
            peak = std::max (peak, std::abs (v));
        }
        return peak;
    }

    void intervalPeaks (const float* x, int n, float* peaks, float skipBelow) noexcept
    {
        float around[taps];
        for (int i = 0; i < n; ++i)
        {
            // The channel is read in place only where all twelve samples exist: with n = 20 that
            // is i = 5 to 13.
            if (i >= samplesBehind && i + samplesAhead < n)
            {
                const float* window = x + i - samplesBehind;
                if (skipBelow > 0.0f)
                {
                    float most = 0.0f;
                    for (int k = 0; k < taps; ++k)
                        most = std::max (most, std::abs (window[k]));
                    if (most * tapGain <= skipBelow)
                    {
                        peaks[i] = std::abs (x[i]);
                        continue;
                    }
                }
                peaks[i] = intervalPeak (window);
                continue;
            }
            // Near the ends the window is copied with zeros filled in; these samples are computed
            // whatever skipBelow is.
            for (int k = 0; k < taps; ++k)
            {
                const int j = i - samplesBehind + k;
                around[k] = j >= 0 && j < n ? x[j] : 0.0f;
            }
            peaks[i] = intervalPeak (around);
        }
    }

    float of (const juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        if (n < 1)
            return 0.0f;
        std::vector<float> peaks ((size_t) n);
        float peak = 0.0f;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            intervalPeaks (buffer.getReadPointer (ch), n, peaks.data());
            // A NaN or infinite sample makes the peak of its own interval not finite, and such
            // peaks are left out.
            for (const float p : peaks)
                if (std::isfinite (p))
                    peak = std::max (peak, p);
        }
        return peak;
    }

    double db (const juce::AudioBuffer<float>& buffer)
    {
        const float peak = of (buffer);
        return peak > 0.0f ? juce::jmax (-100.0, 20.0 * std::log10 ((double) peak)) : -100.0;
    }
}
