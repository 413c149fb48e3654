/*
 * Runs a stereo echo one sample at a time: each call glides the delay time towards its target,
 * reads both lines, filters and saturates what was read, and writes it back mixed with the input.
 * The ping-pong switch decides which line each feedback signal enters. While everything held is
 * zero, process returns early and only counts the index steps it owes, which takePendingSteps
 * makes up before the next read. prepare has to run first, because empty lines make process return
 * at once.
 */
#include "instrument/fx/StereoDelay.h"

#include "engine/dsp/SilenceSkip.h"

#include "instrument/fx/EffectMath.h"

#include <algorithm>
#include <cmath>

namespace zdsp
{
    void StereoDelay::prepare (float sampleRate)
    {
        rate = sampleRate;
        // At 44100 Hz this gives 180814 cells, while the longest delay process asks for is 4 s or
        // 176400 samples, so the read point stays inside the line with room to spare.
        const double length = std::floor (41.0 * static_cast<double> (sampleRate) / 10.0) + 4.0;
        const auto size = static_cast<size_t> (std::clamp (std::isfinite (length) ? length : 8.0, 8.0, 1.0e8));
        bufL.assign (size, 0.0f);
        bufR.assign (size, 0.0f);
        writeL = writeR = 0;
        delay = 0.0f;
        toneL = toneR = dcL = dcR = 0.0f;
        quiet = true;
        zeroRun = 0;
        pendingSteps = 0;
    }

    void StereoDelay::reset() noexcept
    {
        std::fill (bufL.begin(), bufL.end(), 0.0f);
        std::fill (bufR.begin(), bufR.end(), 0.0f);
        toneL = toneR = dcL = dcR = 0.0f;
        // Zero makes the next process call jump straight to its target instead of gliding there
        // from the old time.
        delay = 0.0f;
        quiet = true;
        zeroRun = 0;
    }

    void StereoDelay::takePendingSteps() noexcept
    {
        writeL = static_cast<int> ((static_cast<long long> (writeL) + pendingSteps) % static_cast<long long> (bufL.size()));
        writeR = static_cast<int> ((static_cast<long long> (writeR) + pendingSteps) % static_cast<long long> (bufR.size()));
        pendingSteps = 0;
    }

    void StereoDelay::process (float& left, float& right, float seconds, float feedback, float tone,
                               bool pingPong, float mix) noexcept
    {
        if (bufL.empty() || bufR.empty())
            return;

        // Clamped before scaling, so the target stays above zero at a positive rate and within the
        // line.
        const float target = std::clamp (seconds, 0.001f, 4.0f) * rate;
        if (delay <= 0.0f)
            delay = target;
        else if (delay != target)   // at the target the step adds exactly nothing
            delay += (target - delay) * 0.0005f;

        // Keep a sample that is not finite out of the loop, where it would circulate for good.
        const float inL = std::isfinite (left) ? left : 0.0f;
        const float inR = std::isfinite (right) ? right : 0.0f;

        if (quiet && skipSilence)
        {
            if (inL == 0.0f && inR == 0.0f)
            {
                // Both lines read zero: no echo, and zeros go back in. The write indices move on
                // by one, taken later all at once.
                if (++pendingSteps >= (1 << 30))
                    takePendingSteps();
                left += 0.0f;
                right += 0.0f;
                return;
            }
            quiet = false;
        }

        if (pendingSteps > 0)
            takePendingSteps();

        const float readL = EffectMath::readLine (bufL, writeL, delay);
        const float readR = EffectMath::readLine (bufR, writeR, delay);

        toneL += tone * (readL - toneL);
        // dcL slowly follows the average of toneL. Subtracting it below keeps a constant offset
        // from going round the loop and building up.
        dcL += 0.004f * (toneL - dcL);
        toneR += tone * (readR - toneR);
        dcR += 0.004f * (toneR - dcR);
        const float fbL = EffectMath::sat ((toneL - dcL) * feedback);
        const float fbR = EffectMath::sat ((toneR - dcR) * feedback);

        // In ping-pong the mono sum enters only the left line, whose feedback feeds the right
        // line, whose feedback returns to the left: the echoes sound left, right, left. Otherwise
        // each side loops on itself.
        const float wL = pingPong ? (inL + inR) * 0.5f + fbR : inL + fbL;
        const float wR = pingPong ? fbL : inR + fbR;
        bufL[static_cast<size_t> (writeL)] = wL;
        bufR[static_cast<size_t> (writeR)] = wR;
        // The filter states can still be non-zero when both writes are zero, and they would feed
        // the loop again, so they must have died away too.
        const bool written = wL != 0.0f || wR != 0.0f || toneL != 0.0f || toneR != 0.0f || dcL != 0.0f
                             || dcR != 0.0f;
        zeroRun = written ? 0 : zeroRun + 1;
        if (zeroRun >= static_cast<int> (std::max (bufL.size(), bufR.size())))
            quiet = true;
        if (++writeL >= static_cast<int> (bufL.size()))
            writeL = 0;
        if (++writeR >= static_cast<int> (bufR.size()))
            writeR = 0;

        // The echo added is the raw line output; tone, offset removal and saturation affect only
        // what is fed back, so the first echo is unfiltered.
        left += readL * mix;
        right += readR * mix;
    }
}
