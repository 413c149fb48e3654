#include "mixing/core/LoudnessTarget.h"

#include "mixing/core/MixAnalysis.h"
#include "mixing/core/TruePeak.h"

#include <cmath>
#include <vector>

namespace zdaw
{
    float dbToGainOrZero (float db) noexcept
    {
        return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }

    void gainAndLimit (juce::AudioBuffer<float>& buffer, double sampleRate, float gainDb, float ceilingDb)
    {
        const int n = buffer.getNumSamples();
        const int channels = buffer.getNumChannels();
        if (n < 1 || channels < 1)
            return;

        const float g = dbToGainOrZero (gainDb);
        const float ceiling = dbToGainOrZero (ceilingDb);
        const double rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
        const int w = juce::jmax (1, (int) (0.005 * rate));
        const double r = std::exp (-1.0 / (0.08 * rate));

        // The gain each sample needs to keep the true peak under the ceiling: the peak of the
        // oversampled signal from the sample to the next one, over the channels.
        std::vector<float> need ((size_t) n, 0.0f), peaks ((size_t) n);
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (x[i]))
                    x[i] = 0.0f;
            // Where the gain cannot bring any point over the ceiling, it is not computed.
            truepeak::intervalPeaks (x, n, peaks.data(), g > 0.0f ? ceiling / g : 0.0f);
            for (int i = 0; i < n; ++i)
                need[(size_t) i] = juce::jmax (need[(size_t) i], peaks[(size_t) i]);
        }
        for (auto& v : need)
        {
            const float peak = v * g;
            v = peak > ceiling ? ceiling / peak : 1.0f;
        }

        // The smallest need from each sample to w samples ahead, from the end towards the start
        // with a monotonic queue of indices (front: the smallest within reach).
        std::vector<float> ahead ((size_t) n);
        std::vector<int> queue ((size_t) n);
        int head = 0, tail = 0;   // queue[head .. tail): falling indices, rising needs
        for (int i = n - 1; i >= 0; --i)
        {
            while (tail > head && need[(size_t) queue[(size_t) tail - 1]] >= need[(size_t) i])
                --tail;
            queue[(size_t) tail++] = i;
            while (queue[(size_t) head] > i + w)
                ++head;
            ahead[(size_t) i] = need[(size_t) queue[(size_t) head]];
        }

        // Smoothing over the last w look-ahead values, then instant attack and the release.
        double sum = 0.0;
        double t = 1.0;
        for (int i = 0; i < n; ++i)
        {
            sum += ahead[(size_t) i];
            if (i >= w)
                sum -= ahead[(size_t) (i - w)];
            const double smooth = sum / (double) juce::jmin (i + 1, w);
            const double u = juce::jmin ((double) need[(size_t) i], smooth);
            t = u < t ? u : u + (t - u) * r;

            const auto factor = (float) (g * t);
            for (int ch = 0; ch < channels; ++ch)
            {
                auto& x = buffer.getWritePointer (ch)[i];
                x = juce::jlimit (-ceiling, ceiling, x * factor);
            }
        }
    }

    double loudnessToTarget (juce::AudioBuffer<float>& buffer, double sampleRate, double targetLufs, float ceilingDb)
    {
        const juce::AudioBuffer<float> source (buffer);
        const float ceiling = dbToGainOrZero (ceilingDb);
        const float knee = 0.5f * ceiling;
        const float span = 1.41f * ceiling - knee;

        double gainDb = targetLufs - integratedLoudness (source, sampleRate);
        double reached = -70.0;

        for (int pass = 0; pass < 8; ++pass)
        {
            buffer.makeCopyOf (source, true);
            const float factor = dbToGainOrZero ((float) gainDb);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                auto* x = buffer.getWritePointer (ch);
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    float y = std::isfinite (x[i]) ? x[i] * factor : 0.0f;
                    const float a = std::abs (y);
                    if (a > knee && span > 0.0f)
                        y = std::copysign (knee + span * std::tanh ((a - knee) / span), y);
                    else if (a > knee)
                        y = std::copysign (knee, y);
                    x[i] = y;
                }
            }
            gainAndLimit (buffer, sampleRate, 0.0f, ceilingDb);

            reached = integratedLoudness (buffer, sampleRate);
            if (std::abs (reached - targetLufs) < 0.15)
                break;

            gainDb = juce::jlimit (-30.0, 36.0, gainDb + (targetLufs - reached) * (pass < 3 ? 1.0 : 1.3));
        }

        return reached;
    }
}
