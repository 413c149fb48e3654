#pragma once

#include <juce_core/juce_core.h>

namespace svx::zatem
{
    // The switcher's Fairlight values, all integers in its own units: hundredths of a dB for
    // gains, faders and thresholds (-10000 is a silent fader, 1000 is +10 dB), hundredths for the
    // compressor ratio (200 is 2:1), hundredths of a millisecond for times, and -10000..10000 for
    // balance from full left to full right.

    // The compressor and limiter of one source or of the master.
    struct Dynamics
    {
        bool compOn = false;
        int compThreshold = -1000;
        int compRatio = 200;
        int compAttack = 140;
        int compHold = 0;
        int compRelease = 9300;
        bool limOn = false;
        int limThreshold = -100;
        int limAttack = 70;
        int limHold = 0;
        int limRelease = 9300;

        bool operator== (const Dynamics& o) const
        {
            return compOn == o.compOn && compThreshold == o.compThreshold && compRatio == o.compRatio
                   && compAttack == o.compAttack && compHold == o.compHold && compRelease == o.compRelease
                   && limOn == o.limOn && limThreshold == o.limThreshold && limAttack == o.limAttack
                   && limHold == o.limHold && limRelease == o.limRelease;
        }
        bool operator!= (const Dynamics& o) const { return ! operator== (o); }
    };

    // Mix options as the switcher numbers them.
    enum MixOption
    {
        mixOff = 1,
        mixOn = 2,
        mixAudioFollowsVideo = 4
    };

    // One Fairlight source of one switcher input (a stereo input split into dual mono has two).
    struct AudioSource
    {
        int inputId = 0;
        juce::int64 sourceId = 0;
        int fader = 0;
        int gain = 0;
        int balance = 0;
        int mixOption = mixOn;
        bool eqOn = false;
        int makeUp = 0;
        Dynamics dynamics;

        bool sameSource (const AudioSource& o) const { return inputId == o.inputId && sourceId == o.sourceId; }
        // The mirror's order: by input, then by source id as a signed 64-bit number.
        bool operator< (const AudioSource& o) const
        {
            return inputId != o.inputId ? inputId < o.inputId : sourceId < o.sourceId;
        }
    };

    // The most sources the mirror holds (a switcher reports a few hundred at most).
    constexpr int maxAudioSources = 1024;

    // The value ranges the setters clamp to.
    namespace audioLimits
    {
        constexpr int faderMin = -10000, faderMax = 1000;
        constexpr int gainMin = -10000, gainMax = 600;
        constexpr int balanceMin = -10000, balanceMax = 10000;
        constexpr int makeUpMin = 0, makeUpMax = 2000;
    }
}
