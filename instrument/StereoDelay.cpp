/*
 * Runs a stereo feedback delay one sample at a time. prepare() sizes the two circular lines and
 * must come before process(), which passes the input through while they are empty. Each call reads
 * both lines, filters and saturates the echoes, then writes them back with the new input.
 */
#include "instrument/StereoDelay.h"

#include "instrument/EffectMath.h"

#include <algorithm>
#include <cmath>

namespace zdsp
{
    void StereoDelay::prepare (float sampleRate)
    {
        rate = sampleRate;
        // Room for 4.1 seconds plus four samples, more than the 4 seconds process() allows: at 48
        // kHz, 196804 samples against 192000.
        const double length = std::floor (41.0 * static_cast<double> (sampleRate) / 10.0) + 4.0;
        const auto size = static_cast<size_t> (std::clamp (std::isfinite (length) ? length : 8.0, 8.0, 1.0e8));
        bufL.assign (size, 0.0f);
        bufR.assign (size, 0.0f);
        writeL = writeR = 0;
        delay = 0.0f;
        toneL = toneR = dcL = dcR = 0.0f;
    }

    void StereoDelay::reset() noexcept
    {
        std::fill (bufL.begin(), bufL.end(), 0.0f);
        std::fill (bufR.begin(), bufR.end(), 0.0f);
        toneL = toneR = dcL = dcR = 0.0f;
        // Zero marks "no delay yet": the next process() jumps to its target instead of gliding
        // there.
        delay = 0.0f;
    }

    void StereoDelay::process (float& left, float& right, float seconds, float feedback, float tone,
                               bool pingPong, float mix) noexcept
    {
        if (bufL.empty() || bufR.empty())
            return;

        const float target = std::clamp (seconds, 0.001f, 4.0f) * rate;
        // Later changes glide, closing 0.05% of the gap per sample, a time constant of about 42 ms
        // at 48 kHz.
        if (delay <= 0.0f)
            delay = target;
        else
            delay += (target - delay) * 0.0005f;

        const float readL = EffectMath::readLine (bufL, writeL, delay);
        const float readR = EffectMath::readLine (bufR, writeR, delay);

        // A low-pass whose coefficient is tone, then a slow follower whose output is subtracted to
        // keep DC out of the feedback.
        toneL += tone * (readL - toneL);
        dcL += 0.004f * (toneL - dcL);
        toneR += tone * (readR - toneR);
        dcR += 0.004f * (toneR - dcR);
        const float fbL = EffectMath::sat ((toneL - dcL) * feedback);
        const float fbR = EffectMath::sat ((toneR - dcR) * feedback);

        // Keep a sample that is not finite out of the loop, where it would circulate for good.
        const float inL = std::isfinite (left) ? left : 0.0f;
        const float inR = std::isfinite (right) ? right : 0.0f;

        if (pingPong)
        {
            // The mono input enters on the left only and each side feeds the other, so echoes
            // alternate: left after one delay, right after two.
            bufL[static_cast<size_t> (writeL)] = (inL + inR) * 0.5f + fbR;
            bufR[static_cast<size_t> (writeR)] = fbL;
        }
        else
        {
            bufL[static_cast<size_t> (writeL)] = inL + fbL;
            bufR[static_cast<size_t> (writeR)] = inR + fbR;
        }
        if (++writeL >= static_cast<int> (bufL.size()))
            writeL = 0;
        if (++writeR >= static_cast<int> (bufR.size()))
            writeR = 0;

        left += readL * mix;
        right += readR * mix;
    }
}
