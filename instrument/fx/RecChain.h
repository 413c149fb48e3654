#pragma once

#include "engine/dsp/Biquad.h"

#include <array>
#include <atomic>

namespace zavo
{
    // The recording chain's settings, taken from the "rec_" parameters once per block.
    struct RecParams
    {
        bool mbOn = true;
        float loThr = -18.0f, midThr = -18.0f, hiThr = -20.0f; // dB
        float ratio = 3.0f;
        float attack = 10.0f;   // ms
        float release = 150.0f; // ms
        float makeup = 3.0f;    // dB
        float xLo = 200.0f, xHi = 3000.0f; // Hz
        bool limOn = true;
        float ceiling = -0.3f;  // dB
        float limGain = 0.0f;   // dB
        bool onOut = false;     // the rack puts the chain on the output
    };

    // The recording chain: a stereo-linked three-band compressor on fourth-order Linkwitz-Riley
    // crossovers, then a look-ahead peak limiter, with gain-reduction meters for the recorder page.
    struct RecChain
    {
        static constexpr int maxLookAhead = 256;

        float rate = 44100.0f;
        // Two identical Butterworth sections in series per crossover filter and channel.
        std::array<zdsp::Biquad, 2> lowPassLoL, lowPassLoR, highPassLoL, highPassLoR;
        std::array<zdsp::Biquad, 2> lowPassHiL, lowPassHiR, highPassHiL, highPassHiR;
        float bandEnv[3] {};
        float bandGr[3] {};
        float designedXLo = -1.0f, designedXHi = -1.0f;

        float limDelayL[maxLookAhead] {};
        float limDelayR[maxLookAhead] {};
        float limNeed[maxLookAhead] {};
        int limPos = 0;
        int limLen = 8;
        float limGain = 1.0f; // current limiter gain, at most 1

        std::atomic<float> grMeters[3] { { 0.0f }, { 0.0f }, { 0.0f } };
        std::atomic<float> limMeter { 0.0f };

        // At the sample rate, and again when a recording starts: clears the limiter and asks for a
        // new crossover design.
        void prepare (double sampleRate) noexcept;

        // One stereo sample in place (audio thread).
        void process (float& left, float& right, const RecParams& p) noexcept;

    private:
        void designCrossovers (float xLo, float xHi) noexcept;
        void updateCoefficients (const RecParams& p) noexcept;

        // Values derived from the settings, recomputed when a setting changes.
        float cachedAttack = -1.0f, cachedRelease = -1.0f, cachedRatio = -1.0f, cachedMakeup = -1000.0f;
        float cachedCeiling = -1000.0f, cachedLimGain = -1000.0f;
        float attackCoef = 0.0f, releaseCoef = 0.0f, slope = 0.0f, makeupGain = 1.0f;
        float ceilingGain = 1.0f, limInputGain = 1.0f;
        float limAttackCoef = 0.0f, limReleaseCoef = 0.0f;
    };
}
