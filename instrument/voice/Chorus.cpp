/*
 * Writes each input sample into the two rings, reads each ring back at a moving delay and blends
 * the result into the sample in place. One phase drives both sides, the left by its sine and the
 * right by its cosine. prepare has to size the rings first: below 8 samples process leaves its
 * input alone.
 */
#include "instrument/voice/Chorus.h"

#include "engine/dsp/SilenceSkip.h"

#include "instrument/voice/VoiceMath.h"

#include <algorithm>

namespace zdsp
{
    void Chorus::prepare (float newSampleRate)
    {
        sampleRate = newSampleRate;
        const auto length = static_cast<size_t> (static_cast<int> (0.05f * sampleRate) + 4);
        ringL.assign (length, 0.0f);
        ringR.assign (length, 0.0f);
        writeL = writeR = 0;
        // Cleared lines count as having heard silence for longer than their length.
        zeroRun = 1 << 30;
    }

    void Chorus::reset() noexcept
    {
        std::fill (ringL.begin(), ringL.end(), 0.0f);
        std::fill (ringR.begin(), ringR.end(), 0.0f);
        writeL = writeR = 0;
        zeroRun = 1 << 30;
    }

    namespace
    {
        float readRing (const std::vector<float>& ring, int write, float delay) noexcept
        {
            const int length = static_cast<int> (ring.size());
            float position = static_cast<float> (write) - delay;
            // A delay reaching back past the start wraps: write 10 with delay 300.5 in a ring of
            // 2209 gives 1918.5, halfway between samples 1918 and 1919.
            while (position < 0.0f)
                position += static_cast<float> (length);
            int i0 = static_cast<int> (position);
            const float f = position - static_cast<float> (i0);
            // Adding the length to a tiny negative position can round to the length itself.
            if (i0 >= length)
                i0 -= length;
            const int i1 = i0 + 1 == length ? 0 : i0 + 1;
            const float a = ring[static_cast<size_t> (i0)];
            const float b = ring[static_cast<size_t> (i1)];
            return a + (b - a) * f;
        }
    }

    void Chorus::process (float& left, float& right, float rateHz, float depth, float mix) noexcept
    {
        const int length = static_cast<int> (ringL.size());
        if (length < 8)
            return;

        phase += rateHz / sampleRate;
        if (phase >= 1.0f)
            phase -= std::floor (phase);

        ringL[static_cast<size_t> (writeL)] = left;
        ringR[static_cast<size_t> (writeR)] = right;
        writeL = writeL + 1 == length ? 0 : writeL + 1;
        writeR = writeR + 1 == length ? 0 : writeR + 1;
        // The cap stops the count from overflowing in a long silence.
        zeroRun = left != 0.0f || right != 0.0f ? 0 : std::min (zeroRun, 1 << 30) + 1;

        if (mix <= 0.0001f || (skipSilence && zeroRun >= length && static_cast<int> (ringR.size()) <= length))
            return;

        const float span = (0.006f * depth + 0.0005f) * sampleRate;
        const float base = 0.007f * sampleRate;
        const float maxDelay = static_cast<float> (length - 3);
        const float angle = VoiceMath::twoPi * phase;
        // The write position has already moved on, so a delay of 1 reads the sample just written;
        // less would blend in the oldest one.
        const float dL = VoiceMath::clamp ((0.5f * std::sin (angle) + 0.5f) * span + base, 1.0f, maxDelay);
        const float dR = VoiceMath::clamp ((0.5f * std::cos (angle) + 0.5f) * span + base, 1.0f, maxDelay);

        const float wetL = readRing (ringL, writeL, dL);
        const float wetR = readRing (ringR, writeR, dR);
        left += 0.6f * mix * (wetL - left);
        right += 0.6f * mix * (wetR - right);
    }
}
