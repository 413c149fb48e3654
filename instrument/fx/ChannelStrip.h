#pragma once

#include "engine/dsp/Biquad.h"
#include "engine/dsp/SilenceSkip.h"

#include <algorithm>
#include <cmath>

namespace zavo
{
    // The settings of one mixer channel, taken from its "mx<n>_" parameters once per block.
    struct ChannelParams
    {
        float level = 0.8f;
        float pan = 0.0f;
        float gain = 0.0f;    // input gain, dB
        float hi = 0.0f;      // 4500 Hz shelf, dB
        float mid = 0.0f;     // mid peak, dB
        float mfreq = 1000.0f;
        float lo = 0.0f;      // 180 Hz shelf, dB
        float filt = 0.0f;    // DJ filter: below 0 low-pass, above 0 high-pass
        float sendA = 0.0f;
        float sendB = 0.0f;
        bool mute = false;
        bool solo = false;
        bool hpf = false;     // 100 Hz high-pass
        int xf = 0;           // crossfader side: 0 A, 1 THRU, 2 B
        int out = 0;          // 0 Out 1 (Master), 1 Out 2
    };

    // One channel of the instrument's two-channel mixer (synth, drums): input gain, switchable
    // 100 Hz high-pass, three-band EQ cutting down to -26 dB, DJ filter, equal-power pan with level
    // and a peak meter. Mute, solo, sends, crossfader and routing are the rack's business.
    struct ChannelStrip
    {
        float rate = 44100.0f;
        zdsp::Biquad hpfL, hpfR, lowL, lowR, midL, midR, highL, highR;
        float djL[2] {}, djR[2] {};
        float djRate = 44100.0f;
        ChannelParams designed;
        int out = 0;
        bool dirty = true;
        float peakMeter = 0.0f;

        // DJ filter coefficients of the designed setting; djMode 0 off, -1 low-pass, 1 high-pass.
        int djMode = 0;
        float djA1 = 0.0f, djA2 = 0.0f, djA3 = 0.0f;
        // Input gain and the pan/level gain of each side, from the last update.
        float inputGain = 1.0f, gainL = 0.8f, gainR = 0.8f;

        // Sets the rate, clears every state and asks for a full design at the next update.
        void prepare (double sampleRate) noexcept;

        // Once per block, before the samples: redesigns the sections whose settings changed.
        void update (const ChannelParams& p) noexcept;

        // One stereo sample in place (audio thread); p is the record of the last update.
        void process (float& left, float& right, const ChannelParams& p) noexcept
        {
            left *= inputGain;
            right *= inputGain;

            // Silence into filters whose states settled at zero gives zeros and keeps them.
            const bool filters = p.hpf || p.lo != 0.0f || p.mid != 0.0f || p.hi != 0.0f || djMode != 0;
            if (filters && ! silence.rests (left == 0.0f && right == 0.0f, [this, &p] { return settleFilters (p); }))
                filter (left, right, p);

            left *= gainL;
            right *= gainR;

            // A sample that is not finite would poison the filter states for good: drop it and start clean.
            if (! std::isfinite (left) || ! std::isfinite (right))
            {
                left = right = 0.0f;
                clearStates();
            }

            peakMeter = std::max (0.9995f * peakMeter, std::max (std::abs (left), std::abs (right)));
        }

        static constexpr float djDamping = 1.37f;

    private:
        void designDjFilter (float filt) noexcept;
        void filter (float& left, float& right, const ChannelParams& p) noexcept;
        bool settleFilters (const ChannelParams& p) noexcept;

        zdsp::SilenceWatch silence;
        int designedDjMode = 0;
        void clearStates() noexcept;
    };
}
