/*
 * Mixes each channel with a copy of itself delayed by a sine-swept time, feeding that copy back
 * into the channel's ring. One phase drives both sweeps, and a shared count of zero writes lets
 * silence skip the work once both rings are empty. prepare has to size the rings first.
 */
#include "instrument/fx/Flanger.h"

#include "instrument/fx/EffectMath.h"
#include "engine/dsp/SilenceSkip.h"

#include <algorithm>
#include <cmath>

namespace zavo
{
    namespace
    {
        constexpr float twoPi = 6.28318530717958647692f;
    }

    void Flanger::prepare (double rate)
    {
        sampleRate = static_cast<float> (rate);
        // At 48000 Hz this is 1444 samples; the longest delay at depth 1, 6.7 ms, needs about 322.
        const auto length = static_cast<size_t> (std::max (0.0, 0.03 * rate)) + 4;
        ringL.assign (length, 0.0f);
        ringR.assign (length, 0.0f);
        writeL = writeR = 0;
        phase = 0.0f;
        zeroRun = 1 << 30;
    }

    void Flanger::reset() noexcept
    {
        std::fill (ringL.begin(), ringL.end(), 0.0f);
        std::fill (ringR.begin(), ringR.end(), 0.0f);
        phase = 0.0f;
        zeroRun = 1 << 30;
    }

    void Flanger::process (float& l, float& r, float rateHz, float depth, float feedback, float mix) noexcept
    {
        if (ringL.size() < 8)
            return;

        // Advanced before the silence shortcut, so the sweep keeps moving through pauses.
        phase += rateHz / sampleRate;
        phase -= std::floor (phase);

        // Silence into rings of zeros reads zeros, writes zeros and gives zeros.
        if (zdsp::skipSilence && l == 0.0f && r == 0.0f && zeroRun >= static_cast<int> (std::max (ringL.size(), ringR.size())))
        {
            if (++writeL >= static_cast<int> (ringL.size()))
                writeL = 0;
            if (++writeR >= static_cast<int> (ringR.size()))
                writeR = 0;
            return;
        }

        bool written = false;
        auto side = [&] (float in, float modulator, std::vector<float>& ring, int& write)
        {
            const int length = static_cast<int> (ring.size());
            // At depth 1 the delay runs from 0.7 to 6.7 ms.
            const float delayed = zdsp::EffectMath::readLine (ring, write,
                                                              ((0.5f * modulator + 0.5f) * 0.006f * depth + 0.0007f) * sampleRate);

            // The soft clip limits the feedback to +-1, so it cannot build up without bound.
            const float fed = in + zdsp::EffectMath::sat (0.95f * feedback * delayed);
            ring[static_cast<size_t> (write)] = std::isfinite (fed) ? fed : 0.0f;
            written = written || ring[static_cast<size_t> (write)] != 0.0f;
            if (++write >= length)
                write = 0;
            // Full mix gives half the input plus 0.7 of the delayed signal.
            return in * (1.0f - 0.5f * mix) + 0.7f * mix * delayed;
        };

        l = side (l, std::sin (twoPi * phase), ringL, writeL);
        r = side (r, std::sin (twoPi * (phase + 0.5f)), ringR, writeR);
        // A nonzero write on either side restarts the count; the cap before adding keeps it from
        // overflowing.
        zeroRun = written ? 0 : std::min (zeroRun, 1 << 30) + 1;
    }
}
