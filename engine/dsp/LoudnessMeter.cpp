/*
 * Turns a stereo sample stream into loudness readings. Weighted squares of both channels gather in
 * one sum, and each finished block of a tenth of a second goes to finishBlock, which stores its
 * power in a 30-slot ring. The momentary and short-term readings come from that ring, the
 * integrated one from a growing history of 400 ms powers. prepare must run first to give the
 * history its room, because the block path never allocates.
 */
#include "engine/dsp/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zdsp
{
    namespace
    {
        constexpr double absoluteGate = 1.1724653045822981e-7; // -70 LUFS as a block power
        constexpr double silentPower = 1.0e-12;
        constexpr float floorLufs = -70.0f;

        // A power of 0.01 gives -0.691 - 20 = -20.691. The early return keeps zero away from the
        // logarithm.
        float toLufs (double power) noexcept
        {
            if (power <= silentPower)
                return floorLufs;

            return std::max (floorLufs, (float) (-0.691 + 10.0 * std::log10 (power)));
        }
    }

    LoudnessMeter::LoudnessMeter()
    {
        weighting.design (44100.0);
    }

    void LoudnessMeter::prepare (double sampleRate)
    {
        weighting.design (sampleRate);
        // 44100 Hz gives 4410 samples. The minimum of 1 keeps the division in finishBlock valid.
        blockLength = std::max (1, (int) (sampleRate * 0.1));

        history.assign ((size_t) historySize, 0.0f);
        historyFill = 0;
        clearRing();
        channelState = {};

        momentary = floorLufs;
        shortTerm = floorLufs;
        integrated = floorLufs;
    }

    void LoudnessMeter::clearRing() noexcept
    {
        ring.fill (0.0);
        ringWrite = 0;
        ringFill = 0;
        blockSum = 0.0;
        blockCount = 0;
    }

    bool LoudnessMeter::process (float left, float right) noexcept
    {
        const float in[2] = { std::isfinite (left) ? left : 0.0f, std::isfinite (right) ? right : 0.0f };

        for (int ch = 0; ch < 2; ++ch)
        {
            const double y = weighting.process (channelState[(size_t) ch], (double) in[ch]);
            blockSum += y * y;
        }

        if (++blockCount < blockLength)
            return false;

        finishBlock();
        return true;
    }

    bool LoudnessMeter::processSilence() noexcept
    {
        // blockSum stays as it is, since zeros would add nothing, so one block may mix calls to
        // process and processSilence.
        if (++blockCount < blockLength)
            return false;

        finishBlock();
        return true;
    }

    void LoudnessMeter::finishBlock() noexcept
    {
        const double meanSquare = blockSum / (double) blockLength;
        blockSum = 0.0;
        blockCount = 0;

        // The filters are stable, so a state can only stop being finite through an absurd input;
        // start them afresh rather than read nonsense for ever.
        for (auto& state : channelState)
            if (! state.isFinite())
                state = {};

        // The exchange takes the request once. The block just finished is stored after the
        // clearing and becomes the first of the new history.
        if (clearHistory.exchange (false))
        {
            ring.fill (0.0);
            ringWrite = 0;
            ringFill = 0;
            historyFill = 0;
        }

        ring[(size_t) ringWrite] = std::isfinite (meanSquare) ? meanSquare : 0.0;
        ringWrite = (ringWrite + 1) % ringSize;
        ringFill = std::min (ringFill + 1, ringSize);

        double sum4 = 0.0, sum30 = 0.0;

        for (int i = 0; i < ringFill; ++i)
        {
            // ringWrite has already moved on, so i = 0 is the newest block. Adding ringSize keeps
            // the index from going negative: with ringWrite at 0 it gives 29.
            const double v = ring[(size_t) ((ringWrite - 1 - i + ringSize) % ringSize)];

            if (i < 4)
                sum4 += v;

            sum30 += v;
        }

        // The divisors are fixed, so slots not yet filled count as silence and both readings climb
        // after a clear.
        const double power400 = sum4 / 4.0;
        momentary = toLufs (power400);
        shortTerm = toLufs (sum30 / (double) ringSize);

        // Once the history is full, later blocks are left out of the integrated reading.
        if (ringFill >= 4 && historyFill < (int) history.size())
            history[(size_t) historyFill++] = (float) std::min (power400, (double) std::numeric_limits<float>::max());

        double gatedSum = 0.0;
        int gatedCount = 0;

        for (int i = 0; i < historyFill; ++i)
        {
            const double p = history[(size_t) i];

            if (p > absoluteGate)
            {
                gatedSum += p;
                ++gatedCount;
            }
        }

        if (gatedCount == 0)
            return;

        // A tenth of the mean power is 10 dB below it. Powers 0.1, 0.1 and 0.001 have a mean of
        // 0.067 and a gate of 0.0067, so the third is dropped and the result is -10.69.
        const double relativeGate = gatedSum / (double) gatedCount * 0.1;
        double sum = 0.0;
        int count = 0;

        for (int i = 0; i < historyFill; ++i)
        {
            const double p = history[(size_t) i];

            if (p > absoluteGate && p > relativeGate)
            {
                sum += p;
                ++count;
            }
        }

        integrated = count > 0 ? toLufs (sum / (double) count) : floorLufs;
    }
}
