#pragma once

#include "instrument/fx/ChannelStrip.h"
#include "instrument/fx/Reverb.h"
#include "instrument/fx/StereoDelay.h"

namespace zavo
{
    // The block's snapshot of the mixer: both channels, crossfader, sends and the second output.
    struct MixerParams
    {
        ChannelParams channels[2]; // 0 synth (mx1_), 1 drums (mx2_)
        float xfader = 0.0f;       // -1 (A) to 1 (B)
        int xfCurve = 0;           // 0 "Smooth", 1 "Sharp"
        bool sendAOn = true;
        float sendASize = 0.75f;
        float sendADamp = 0.4f;
        bool sendBOn = true;
        int sendBDiv = 6;          // division list index
        float sendBFeedback = 0.45f;
        float out2Level = 0.8f;

        MixerParams() { channels[1].xf = 2; }
    };

    // Gains of the crossfader's two sides for a fader position and curve.
    struct CrossfaderGains
    {
        float a = 1.0f, b = 1.0f;
    };

    // "Smooth": equal-power sine/cosine; "Sharp": both sides full except near the ends.
    CrossfaderGains crossfaderGains (float fader, int curve) noexcept;

    // The instrument's two-channel mixer: each channel's strip, mute and solo, crossfader side,
    // output bus (main or Out 2), and the two send effects (A reverb, B delay) into the main mix.
    struct RackMixer
    {
        ChannelStrip strips[2];
        zdsp::Reverb sendAReverb;
        zdsp::StereoDelay sendBDelay;

        // Sizes the send effects and prepares the strips (not on the audio thread).
        void prepare (double rate);

        // Once per block: takes the snapshot, designs the strips, works out the crossfader gains,
        // the channel gains from mute and solo, the send levels with the throw buttons (0 or 1
        // added to every send) and the send B time at this tempo.
        void beginBlock (const MixerParams& p, double bpm, float reverbThrow, float delayThrow) noexcept;

        // One sample: the synth and drum pairs through their strips into the main mix and the
        // Out 2 mix (already at the Out 2 level). The sends' wet signals go to the main mix.
        void process (float synthL, float synthR, float drumL, float drumR, float& mainL, float& mainR,
                      float& out2L, float& out2R) noexcept;

        MixerParams params;
        CrossfaderGains xf;
        float channelGain[2] { 1.0f, 1.0f };
        float sendA[2] {}, sendB[2] {};
        float sendBSeconds = 0.375f;
    };
}
