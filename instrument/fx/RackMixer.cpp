/*
 * Mixes the synth and drum channels into a main and a second stereo bus, with a reverb and a delay
 * fed from both. beginBlock turns the settings into plain gains and a delay time, and process
 * applies them to each sample until the next block. prepare must come before either, and
 * beginBlock before the first process.
 */
#include "instrument/fx/RackMixer.h"

#include "instrument/params/Params.h"

#include <algorithm>
#include <cmath>

namespace zavo
{
    CrossfaderGains crossfaderGains (float fader, int curve) noexcept
    {
        const float x = (std::clamp (fader, -1.0f, 1.0f) + 1.0f) * 0.5f;
        // The slope of 12 leaves both sides at 1 except in the last twelfth of the travel: fader
        // 0.9 gives x = 0.95, so a = 0.6 and b = 1.
        if (curve == 1)
            return { std::clamp (12.0f * (1.0f - x), 0.0f, 1.0f), std::clamp (12.0f * x, 0.0f, 1.0f) };
        const float angle = x * 1.57079632679489661923f;
        // The squares of the two gains add up to one; at the centre both are about 0.707.
        return { std::cos (angle), std::sin (angle) };
    }

    void RackMixer::prepare (double rate)
    {
        for (auto& s : strips)
            s.prepare (rate);
        sendAReverb.prepare (static_cast<float> (rate));
        sendBDelay.prepare (static_cast<float> (rate));
    }

    void RackMixer::beginBlock (const MixerParams& p, double bpm, float reverbThrow, float delayThrow) noexcept
    {
        params = p;
        xf = crossfaderGains (p.xfader, p.xfCurve);
        const bool anySolo = p.channels[0].solo || p.channels[1].solo;

        for (int c = 0; c < 2; ++c)
        {
            const auto& ch = p.channels[c];
            strips[c].update (ch);
            // Mute wins over solo: a channel that is both stays silent, and its solo still
            // silences the other one.
            const bool audible = ! ch.mute && (! anySolo || ch.solo);
            // Values other than 0 and 2 bypass the crossfader.
            const float side = ch.xf == 0 ? xf.a : (ch.xf == 2 ? xf.b : 1.0f);
            channelGain[c] = audible ? side : 0.0f;
            // A throw of 1 lifts any send level from 0 up to full, and the cap stops it from going
            // beyond.
            sendA[c] = std::min (1.0f, ch.sendA + reverbThrow);
            sendB[c] = std::min (1.0f, ch.sendB + delayThrow);
        }

        const double tempo = (std::isfinite (bpm) && bpm > 0.0) ? bpm : 120.0;
        const auto& divisions = divisionTable();
        // Table entries count beats: 0.75 at 120 BPM gives 0.375 s.
        sendBSeconds = static_cast<float> (divisions[static_cast<size_t> (std::clamp (p.sendBDiv, 0, 13))] * 60.0 / tempo);
    }

    void RackMixer::process (float synthL, float synthR, float drumL, float drumR, float& mainL, float& mainR,
                             float& out2L, float& out2R) noexcept
    {
        float chL[2] { synthL, drumL };
        float chR[2] { synthR, drumR };
        mainL = mainR = out2L = out2R = 0.0f;

        for (int c = 0; c < 2; ++c)
        {
            // The strip comes before the gain, so it keeps processing a muted channel, which then
            // adds nothing to the buses or sends.
            strips[c].process (chL[c], chR[c], params.channels[c]);
            chL[c] *= channelGain[c];
            chR[c] *= channelGain[c];
            if (params.channels[c].out == 0)
            {
                mainL += chL[c];
                mainR += chR[c];
            }
            else
            {
                out2L += chL[c];
                out2R += chR[c];
            }
        }

        // The sends take every channel after its gain, whichever output it goes to.
        if (params.sendAOn)
        {
            const float inL = chL[0] * sendA[0] + chL[1] * sendA[1];
            const float inR = chR[0] * sendA[0] + chR[1] * sendA[1];
            float l = inL, r = inR;
            sendAReverb.process (l, r, params.sendASize, params.sendADamp, 1.0f, 1.0f);
            // The channels are already in their buses, so the dry part must come off the return.
            // Half the input is subtracted here and all of it for the delay below; these factors
            // depend on how much dry signal each effect passes at mix 1.
            mainL += l - 0.5f * inL;
            mainR += r - 0.5f * inR;
        }
        if (params.sendBOn)
        {
            const float inL = chL[0] * sendB[0] + chL[1] * sendB[1];
            const float inR = chR[0] * sendB[0] + chR[1] * sendB[1];
            float l = inL, r = inR;
            sendBDelay.process (l, r, sendBSeconds, params.sendBFeedback, 0.4f, true, 1.0f);
            mainL += l - inL;
            mainR += r - inR;
        }

        // Applied last, so this level does not change what an Out 2 channel feeds to the sends.
        out2L *= params.out2Level;
        out2R *= params.out2Level;
    }
}
