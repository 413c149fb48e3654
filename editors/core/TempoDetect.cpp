#include "TempoDetect.h"

#include <cmath>
#include <vector>

namespace zdaw
{
    namespace
    {
        constexpr int frameSize = 128;
        constexpr int minimumSamples = 8192;

        // Rise of the RMS level from frame to frame; non-finite samples count as silence.
        std::vector<float> onsetEnvelope (const float* x, int numFrames)
        {
            std::vector<float> env ((size_t) numFrames);
            float previous = 0.0f;

            for (int k = 0; k < numFrames; ++k)
            {
                const float* frame = x + (size_t) k * frameSize;
                float sum = 0.0f;

                for (int s = 0; s < frameSize; ++s)
                {
                    const float v = frame[s];
                    if (std::isfinite (v))
                        sum += v * v;
                }

                const float r = std::sqrt (sum / (float) frameSize);
                const float rise = r - previous;
                env[(size_t) k] = std::isfinite (rise) && rise > 0.0f ? rise : 0.0f;
                previous = std::isfinite (r) ? r : 0.0f;
            }

            return env;
        }

        // Autocorrelation of the envelope at the beat lag of a tempo, interpolated between frames.
        double score (const std::vector<float>& env, double framesPerMinute, double bpm)
        {
            const auto numFrames = (long long) env.size();
            const double lag = framesPerMinute / bpm;
            const auto whole = (long long) lag;
            const double frac = lag - (double) whole;

            if (whole + 1 >= numFrames)
                return 0.0;

            double sum = 0.0;
            for (long long j = 0; j <= numFrames - whole - 2; ++j)
            {
                const double a = env[(size_t) (j + whole)];
                const double b = env[(size_t) (j + whole + 1)];
                sum += (double) env[(size_t) j] * (a * (1.0 - frac) + b * frac);
            }
            return sum;
        }

        double refineBetweenFrames (const std::vector<float>& env, double framesPerMinute, double bpm)
        {
            const auto centre = (long long) std::llround (framesPerMinute / bpm);
            double weighted = 0.0, total = 0.0;

            for (long long lag = centre - 1; lag <= centre + 1; ++lag)
            {
                if (lag < 1)
                    continue;
                const double s = score (env, framesPerMinute, framesPerMinute / (double) lag);
                weighted += s * (double) lag;
                total += s;
            }

            return total > 0.0 ? framesPerMinute / (weighted / total) : bpm;
        }

        // Frame offset within one beat whose comb of beat-spaced frames holds the most onset energy.
        int beatPhase (const std::vector<float>& env, double framesPerBeat)
        {
            const auto period = (long long) framesPerBeat;
            const auto numFrames = (double) env.size();
            int best = 0;
            double bestSum = -1.0;

            for (long long offset = 0; offset < period; ++offset)
            {
                double sum = 0.0;
                for (double u = (double) offset; u < numFrames; u += framesPerBeat)
                    sum += env[(size_t) u];

                if (sum > bestSum)
                {
                    bestSum = sum;
                    best = (int) offset;
                }
            }
            return best;
        }
    }

    double tempoNearProject (double detected, double projectBpm)
    {
        if (! (detected > 0.0 && projectBpm > 0.0) || ! std::isfinite (detected) || ! std::isfinite (projectBpm))
            return detected;

        double best = detected;
        for (const double candidate : { detected * 0.5, detected * 2.0 })
            if (std::abs (std::log (candidate / projectBpm)) < std::abs (std::log (best / projectBpm)))
                best = candidate;
        return best;
    }

    double detectBpm (const juce::AudioBuffer<float>& buffer, double sampleRate, double& firstBeat)
    {
        firstBeat = 0.0;

        const int numSamples = buffer.getNumSamples();
        if (buffer.getNumChannels() < 1 || numSamples < minimumSamples
            || ! std::isfinite (sampleRate) || sampleRate <= 0.0)
            return 0.0;

        const int numFrames = numSamples / frameSize;
        const auto env = onsetEnvelope (buffer.getReadPointer (0), numFrames);
        const double framesPerSecond = sampleRate / frameSize;
        const double framesPerMinute = 60.0 * framesPerSecond;

        double coarse = 0.0;
        double bestScore = 0.0;
        for (int step = 0; step <= 240; ++step)
        {
            const double bpm = 80.0 + 0.5 * step;
            const double s = score (env, framesPerMinute, bpm);
            if (s > bestScore)
            {
                bestScore = s;
                coarse = bpm;
            }
        }

        if (coarse <= 0.0)
            return 0.0;

        double bpm = coarse;
        for (double t = coarse - 0.5; t <= coarse + 0.5; t += 0.02)
        {
            const double s = score (env, framesPerMinute, t);
            if (s > bestScore)
            {
                bestScore = s;
                bpm = t;
            }
        }

        // The interpolated score peaks at whole-frame lags, so the searches alone land on
        // D / lag: up to half a lag step (about 0.4 BPM at 128, 0.7 at 174) from the true
        // tempo, too far for the snap below. The centroid of the score at the neighbouring
        // whole lags places the beat between frames.
        bpm = refineBetweenFrames (env, framesPerMinute, bpm);

        // The refinement can leave the searched range near its top: fold back into it.
        while (bpm > 200.5)
            bpm *= 0.5;

        while (bpm < 120.0 && 2.0 * bpm <= 200.0)
            bpm *= 2.0;

        const double whole = std::round (bpm);
        if (std::abs (bpm - whole) < 0.3)
            bpm = whole;
        bpm = std::round (bpm * 100.0) / 100.0;

        // The phase is searched at the tempo that is reported, so that a beat grid built from
        // the result lines up with the clicks; the search lags come in whole frames, and their
        // small tempo error would otherwise slide the comb off the beats over a long file.
        const double framesPerBeat = framesPerMinute / bpm;
        if ((long long) framesPerBeat > 0)
            firstBeat = beatPhase (env, framesPerBeat) / framesPerSecond;

        return bpm;
    }
}
