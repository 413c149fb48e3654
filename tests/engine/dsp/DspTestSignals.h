/*
 * Makes sine input and measures gain, peak and RMS for the DSP tests; the measurements can skip a
 * settling period through their start index.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace ztest
{
    // A sine generator for the DSP tests.
    struct Sine
    {
        double frequency = 1000.0;
        double amplitude = 1.0;
        double sampleRate = 48000.0;
        long long index = 0;

        float next() noexcept
        {
            // Computed from the sample count instead of a running sum, so rounding errors do not
            // build up.
            const double phase = 6.283185307179586 * frequency * (double) index++ / sampleRate;
            return (float) (amplitude * std::sin (phase));
        }
    };

    inline double gainToDb (double gain) { return 20.0 * std::log10 (gain); }

    inline double peakOf (const std::vector<float>& v, size_t from = 0)
    {
        double p = 0.0;
        for (size_t i = from; i < v.size(); ++i)
            p = std::max (p, (double) std::abs (v[i]));
        return p;
    }

    // Gives 0 when nothing lies past the start index, which avoids dividing by zero.
    inline double rmsOf (const std::vector<float>& v, size_t from = 0)
    {
        double sum = 0.0;
        for (size_t i = from; i < v.size(); ++i)
            sum += (double) v[i] * (double) v[i];
        return v.size() > from ? std::sqrt (sum / (double) (v.size() - from)) : 0.0;
    }
}
